/*
 * Creates or edits one mail template of the current site: a name, a mail code, a subject and a
 * body. The globals MailTemplateEditID and MailTemplateGroup choose the record and the code. Each
 * show resets the controls, fills the code list and the placeholder list, and loads the row into
 * the fields and the m_read snapshot. The event filter remembers which text box had the focus last
 * and where its selection was, so a double-click or Enter in the list inserts a placeholder there.
 * OK checks the fields in screen order. StoreMailTemplate then locks and re-checks the rows under
 * RunWrite before it inserts or updates. Depending on the outcome, the dialog closes, reloads the
 * template, or closes as cancelled.
 */
#include "documents/EditMailTemplate.h"

#include "documents/EditMailTemplate_resstrings.h"
#include "documents/uMainMailSystem.h"

#include "core/DialogOnDemand.h"
#include "core/GridLook.h"
#include "core/Guarded.h"
#include "core/WriteGuard.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_routines.h"

#include "platform/db/Query.h"
#include "platform/text/Cp1252.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QVBoxLayout>

using platform::named;

// Built from the same X-macro list as the declarations, so every text of the list is returned.
std::vector<const platform::ResourceString*> editmailtemplate_ResourceStrings()
{
    return {KARVEX_EDITMAILTEMPLATE_STRINGS(KARVEX_RS_POINTER)};
}

// -1 stands for a new template; every check below treats any value under 1 as new. After a new
// template is saved, it holds the new id.
int MailTemplateEditID = -1;
// The code preselected on show. A value missing from the combo box makes findData return -1, and
// qMax then picks the empty entry at index 0.
int MailTemplateGroup = 0;
TEditMailTemplateForm* EditMailTemplateForm = nullptr;

// Sends the text to code page 1252 and back, and compares the result unit by unit with i in the
// text and j in the copy. The first unit that differs is the first character that did not survive.
// For "a→b", the arrow has no code-page byte, so "→" is returned. A character made of two UTF-16
// units is returned whole. An empty result means every character can be stored.
QString FirstCharacterOutsideCp1252(const QString& text)
{
    const QString back = platform::fromCp1252(platform::toCp1252(text));
    for (qsizetype i = 0, j = 0; i < text.size(); ++i, ++j) {
        const bool surrogate = text.at(i).isHighSurrogate() && i + 1 < text.size();
        if (j >= back.size() || back.at(j) != text.at(i))
            return surrogate ? text.mid(i, 2) : text.mid(i, 1);
        if (surrogate)
            ++i;  // only a character outside the code page has two units; it differs above
    }
    return {};
}

namespace {

// What a placeholder stands for; the names stay as they are, stored templates use them.
QString placeholderDescription(const QString& name)
{
    // Names are matched exactly. A name that is not in this table gets an empty description, so
    // its list row shows no note.
    static const std::pair<const char*, const platform::ResourceString*> descriptions[] = {
        {"{location_name}", &rsphlocationname},
        {"{mail_id}", &rsphmailid},
        {"{mail_adresse}", &rsphmailadresse},
        {"{user_name}", &rsphusername},
        {"{user_group}", &rsphusergroup},
        {"{send_kw}", &rsphsendkw},
        {"{send_weekday}", &rsphsendweekday},
        {"{send_date}", &rsphsenddate},
        {"{send_time}", &rsphsendtime},
        {"{function_name}", &rsphfunctionname},
        {"{function_context}", &rsphfunctioncontext},
        {"{function_sqlid}", &rsphfunctionsqlid},
        {"{tool_name}", &rsphtoolname},
        {"{tool_version}", &rsphtoolversion},
        {"{function_files_attached}", &rsphfunctionfilesattached},
    };
    for (const auto& [placeholder, description] : descriptions)
        if (name == QLatin1String(placeholder))
            return description->text();
    return {};
}

}  // namespace

// Registers itself as the shared instance. Edit1, both memos and the list are watched by
// eventFilter, which tracks where a placeholder should go.
TEditMailTemplateForm::TEditMailTemplateForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditMailTemplateForm"));
    EditMailTemplateForm = this;
    resize(880, 540);
    Label_Bezeichnung = named(new QLabel(this), "Label_Bezeichnung");
    Edit1 = named(new QLineEdit(this), "Edit1");
    ComboBox = named(new QComboBox(this), "ComboBox");
    platform::fitToContents(ComboBox);
    Label_MailAdress = named(new QLabel(this), "Label_MailAdress");
    Label_MailAdress->setTextFormat(Qt::PlainText);
    auto memoBox = [this](QGroupBox*& box, QPlainTextEdit*& memo, const char* boxName, const char* memoName) {
        box = named(new QGroupBox(this), boxName);
        memo = named(new QPlainTextEdit(box), memoName);
        (new QVBoxLayout(box))->addWidget(memo);
        memo->installEventFilter(this);
    };
    memoBox(GroupBox_Subject, Memo_Subject, "GroupBox_Subject", "Memo_Subject");
    memoBox(GroupBox_Body, Memo_Body, "GroupBox_Body", "Memo_Body");
    Memo_Subject->setMaximumHeight(60);
    GroupBox_Parameter = named(new QGroupBox(this), "GroupBox_Parameter");
    ListBox = named(new QListWidget(GroupBox_Parameter), "ListBox");
    ColorListRows(ListBox);
    (new QVBoxLayout(GroupBox_Parameter))->addWidget(ListBox);
    ListBox->installEventFilter(this);
    Edit1->installEventFilter(this);
    BitBtn_OK = named(new QPushButton(this), "BitBtn_OK");
    // Neither button is an auto-default button, so Enter in the name field or the list does not
    // press OK.
    BitBtn_OK->setAutoDefault(false);
    BitBtn_Cancel = named(new QPushButton(this), "BitBtn_Cancel");
    BitBtn_Cancel->setAutoDefault(false);

    // Row 0 holds the label, the name and the code; row 1 holds the recipient label; rows 2 and 3
    // hold the subject and the body, beside the parameter box, which spans both rows. Only the
    // body row and the name column stretch.
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label_Bezeichnung, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(ComboBox, 0, 2);
    grid->addWidget(Label_MailAdress, 1, 1, 1, 2);
    grid->addWidget(GroupBox_Subject, 2, 0, 1, 2);
    grid->addWidget(GroupBox_Body, 3, 0, 1, 2);
    grid->addWidget(GroupBox_Parameter, 2, 2, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);

    connect(BitBtn_OK, &QPushButton::clicked, this, guarded(this, &TEditMailTemplateForm::BitBtn_OKClick));
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click inserts the placeholder at the remembered position, the same as Enter in the
    // list.
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] { InsertPlaceholder(); });
}

TEditMailTemplateForm::~TEditMailTemplateForm()
{
    if (EditMailTemplateForm == this)
        EditMailTemplateForm = nullptr;
}

TEditMailTemplateForm& EditMailTemplateDialog()
{
    return OnFirstUse(EditMailTemplateForm);
}

void TEditMailTemplateForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
    // Runs after FormShow, so it sees the fields as they were just loaded.
    m_unsaved.rememberShown(this);
}

void TEditMailTemplateForm::reject()
{
    // Escape, closing the window and Cancel all reach reject. When mayDiscard returns false, the
    // dialog stays open.
    if (m_unsaved.mayDiscard())
        QDialog::reject();
}

void TEditMailTemplateForm::FormShow()
{
    // Until a memo has lost the focus at least once, there is no insertion target. The list stays
    // disabled until a memo has the focus.
    m_target = nullptr;
    ComboBox->setEnabled(false);
    ListBox->setEnabled(false);
    Label_MailAdress->clear();
    setWindowTitle(rsfeditmailtemplate);
    Label_Bezeichnung->setText(rsbezeichnung);
    GroupBox_Subject->setTitle(rsmailbetreff);
    GroupBox_Body->setTitle(rsmailtext);
    GroupBox_Parameter->setTitle(rsparameter);
    BitBtn_OK->setText(rsok);
    BitBtn_Cancel->setText(rsabbrechen);

    ComboBox->clear();
    // An empty entry with data 0 comes first, so a code that is not found can fall back to it.
    ComboBox->addItem(QString(), 0);
    ComboBox->addItem(rsinbox, MailCodes::Inbox);
    ComboBox->addItem(rsaudits, MailCodes::Kontrolle);
    ComboBox->addItem(rsmessages, MailCodes::StatusReport);
    ListBox->clear();
    for (const QString& name : MailPlaceholderNames()) {
        auto* item = new QListWidgetItem(name, ListBox);
        item->setData(ListRowNoteRole, placeholderDescription(name));
    }
    // Names and descriptions whole, beside the texts.
    ListBox->setMinimumWidth(ListBox->sizeHintForColumn(0) + 2 * ListBox->frameWidth()
                             + ListBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    m_refusedSinceShown = false;
    loadTemplate();
    // The code comes from MailTemplateGroup, not from the hgroup of the loaded row. The combo box
    // is disabled, so the user cannot change it.
    ComboBox->setCurrentIndex(qMax(0, ComboBox->findData(MailTemplateGroup)));
    setRecipientLabel();
    if (MailTemplateEditID < 1)
        Edit1->setFocus();
    else
        Memo_Subject->setFocus();
}

void TEditMailTemplateForm::loadTemplate()
{
    platform::Query load(&DataModul->ZConnection);
    load.sql() << QStringLiteral("select") << QStringLiteral("mt.id as mtid, mt.bezeichnung, mt.hgroup, mt.subject, mt.body")
               << QStringLiteral("from mailtemplates mt") << QStringLiteral("where mt.id = :mtid");
    load.setParam(QStringLiteral("mtid"), MailTemplateEditID);
    load.open();
    // For a new template (id -1) or a deleted row, the snapshot is cleared and all fields are left
    // empty.
    if (load.isEmpty())
        m_read.clear();
    else
        m_read.take(load, MailTemplateEditID);
    Edit1->setText(load.isEmpty() ? QString() : load.fieldByName(QStringLiteral("bezeichnung")).asString());
    // Subject and body are stored as code-page 1252 bytes, and OK writes them back in the same
    // encoding.
    Memo_Subject->setPlainText(load.isEmpty() ? QString() : platform::fromCp1252(load.fieldByName(QStringLiteral("subject")).asBytes()));
    Memo_Body->setPlainText(load.isEmpty() ? QString() : platform::fromCp1252(load.fieldByName(QStringLiteral("body")).asBytes()));
}

void TEditMailTemplateForm::setRecipientLabel()
{
    QString address;
    switch (ComboBox->currentData().toInt()) {
    case MailCodes::Inbox: address = MailSettings.InboxMail; break;
    case MailCodes::Kontrolle: address = MailSettings.AuditMail; break;
    case MailCodes::StatusReport: address = MailSettings.LocationMail; break;
    // The empty entry (code 0), or any code not listed here, shows no recipient.
    default: Label_MailAdress->clear(); return;
    }
    // An empty configured address shows the no-recipient text instead of a blank.
    Label_MailAdress->setText(rsempfaenger.text() + QStringLiteral(": ") + (address.isEmpty() ? rsnorecipient.text() : address));
}

bool TEditMailTemplateForm::eventFilter(QObject* watched, QEvent* event)
{
    // Focusing the name field drops the target and disables the list, so a placeholder can never
    // go into the name.
    if (watched == Edit1 && event->type() == QEvent::FocusIn) {
        m_target = nullptr;
        ListBox->setEnabled(false);
    } else if (watched == Memo_Subject || watched == Memo_Body) {
        auto* memo = static_cast<QPlainTextEdit*>(watched);
        if (event->type() == QEvent::FocusIn) {
            ListBox->setEnabled(true);
        } else if (event->type() == QEvent::FocusOut) {
            // The position is saved on focus-out: clicking in the list takes the focus from the
            // memo, and after that the memo's selection can no longer be read here. Both anchor
            // and caret are kept, so a selection is replaced by the placeholder.
            m_target = memo;
            m_anchor = memo->textCursor().anchor();
            m_caret = memo->textCursor().position();
        }
    } else if (watched == ListBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            InsertPlaceholder();
            // Returning true consumes Enter, so it does not also reach the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TEditMailTemplateForm::InsertPlaceholder()
{
    QListWidgetItem* item = ListBox->currentItem();
    // Nothing is inserted until a memo has held the focus and lost it, or when no list row is
    // current.
    if (!m_target || !item)
        return;
    QTextCursor cursor(m_target->document());
    // characterCount includes the final block separator, hence the -1. Saved positions are clamped
    // because the text may have become shorter. For "abc", the count is 4, so length is 3, and a
    // saved caret of 10 becomes 3.
    const int length = m_target->document()->characterCount() - 1;
    cursor.setPosition(qBound(0, m_anchor, length));
    cursor.setPosition(qBound(0, m_caret, length), QTextCursor::KeepAnchor);
    // The selection is replaced by the name plus a space. With "xy" selected in "axyb", the result
    // is "a{user_name} b".
    cursor.insertText(item->text() + u' ');
    m_target->setTextCursor(cursor);
    // Both positions move past the insertion, so the next placeholder follows this one.
    m_anchor = m_caret = cursor.position();
}

void TEditMailTemplateForm::refuse(const QString& text, QWidget* field)
{
    platform::interaction().warning(text);
    field->setFocus();
}

namespace {

// Whether another template of the site and mail code has the name.
bool nameTakenInGroup(platform::Connection& connection, int locid, int group, const QString& name, int ownId)
{
    // With ownId under 1, every match counts. Otherwise the template's own row is skipped. For
    // ownId 7, rows {7} give false, and rows {7, 9} give true.
    platform::Query named(&connection);
    named.sql() << QStringLiteral("select mt.id as mtid from mailtemplates mt")
                << QStringLiteral("where mt.locid = :locid and mt.hgroup = :hgroup and mt.bezeichnung = :bezeichnung");
    named.setParam(QStringLiteral("locid"), locid);
    named.setParam(QStringLiteral("hgroup"), group);
    named.setParam(QStringLiteral("bezeichnung"), name);
    named.open();
    for (named.first(); !named.eof(); named.next())
        if (ownId < 1 || named.fieldByName(QStringLiteral("mtid")).asInteger() != ownId)
            return true;
    return false;
}

}  // namespace

MailTemplateStore StoreMailTemplate(platform::Connection& connection, const MailTemplateValues& v, int* newId)
{
    // An id of 1 or more updates that row; anything lower inserts a new one.
    const bool edit = v.id >= 1;
    // The code's templates under their locks: the name check and the write see the same rows.
    // A template deleted or changed meanwhile is not written over.
    LockSiteRow(connection, v.locid);
    platform::Query same(&connection);
    same.sql() << QStringLiteral("select mt.id as mtid, mt.locid, mt.hgroup, mt.bezeichnung")
               << QStringLiteral("from mailtemplates mt")
               << QStringLiteral("where mt.locid = :locid and mt.hgroup = :hgroup for update");
    same.setParam(QStringLiteral("locid"), v.locid);
    same.setParam(QStringLiteral("hgroup"), v.group);
    same.open();
    // With a loaded snapshot, the row is checked against it. Without one, the row only has to
    // exist, and a missing row throws StaleRecord.
    if (edit && v.read && !v.read->isEmpty()) {
        v.read->lockUnchanged(connection);
    } else if (edit) {
        platform::Query row(&connection);
        row.sql() << QStringLiteral("select id from mailtemplates where id = :mtid for update");
        row.setParam(QStringLiteral("mtid"), v.id);
        row.open();
        if (row.isEmpty())
            throw StaleRecord();
    }
    // Checked again here because the check in OK ran before the locks were taken. A clash returns
    // without writing anything.
    if (nameTakenInGroup(connection, v.locid, v.group, v.name, v.id))
        return MailTemplateStore::NameTaken;

    platform::Query save(&connection);
    // An insert sets the site, the code and zero for public and std. An update changes only the
    // name, the texts and the stamps, so an existing template keeps its site and code.
    if (!edit) {
        save.sql() << QStringLiteral("insert into mailtemplates")
                   << QStringLiteral("(locid, bezeichnung, hgroup, public, std, subject, body, last_update, last_user)")
                   << QStringLiteral("values")
                   << QStringLiteral("(:locid, :bezeichnung, :hgroup, :public, :std, :subject, :body, :last_update, :last_user)");
        save.setParam(QStringLiteral("locid"), v.locid);
        save.setParam(QStringLiteral("hgroup"), v.group);
        save.setParam(QStringLiteral("public"), 0);
        save.setParam(QStringLiteral("std"), 0);
    } else {
        save.sql() << QStringLiteral("update mailtemplates set") << QStringLiteral("bezeichnung = :bezeichnung,")
                   << QStringLiteral("subject = :subject, body = :body,")
                   << QStringLiteral("last_update = :last_update, last_user = :last_user") << QStringLiteral("where id = :sqlid");
        save.setParam(QStringLiteral("sqlid"), v.id);
    }
    save.setParam(QStringLiteral("bezeichnung"), v.name);
    save.paramByName(QStringLiteral("subject")).setAsBlob(v.subject);
    save.paramByName(QStringLiteral("body")).setAsBlob(v.body);
    save.paramByName(QStringLiteral("last_update")).setAsDateTime(QDateTime::currentDateTime());
    save.setParam(QStringLiteral("last_user"), v.userId);
    ExecUnique(save, rsuniquedescription);
    // The new id is reported only for an insert, and only when the caller passed a pointer.
    if (!edit && newId)
        *newId = int(save.lastInsertId());
    return MailTemplateStore::Stored;
}

void TEditMailTemplateForm::BitBtn_OKClick()
{
    // The right is checked again at OK, before any check or write.
    if (!RequireRight(&TUser::rmailtempl))
        return;
    const QString name = Edit1->text();
    const int group = ComboBox->currentData().toInt();
    // Checks run in the order of the fields. The first failure shows its message and puts the
    // focus on its field.
    if (name.isEmpty())
        return refuse(rsnodescription, Edit1);
    // The limit counts UTF-16 units of the name.
    if (name.size() > 255)
        return refuse(rsnametoolong, Edit1);
    // Checked here in the order of the fields, and again under the lock when writing.
    if (nameTakenInGroup(DataModul->ZConnection, AppConfig.LocationId, group, name, MailTemplateEditID))
        return refuse(rsuniquedescription, Edit1);
    const QString subject = Memo_Subject->toPlainText();
    const QString body = Memo_Body->toPlainText();
    // Text made only of whitespace counts as empty, but the text is stored untrimmed.
    if (subject.trimmed().isEmpty())
        return refuse(rsnosubject, Memo_Subject);
    if (body.trimmed().isEmpty())
        return refuse(rsnobody, Memo_Body);
    // Nothing is stored as "?" in place of a character the code page lacks.
    for (QPlainTextEdit* memo : {Memo_Subject, Memo_Body})
        if (const QString c = FirstCharacterOutsideCp1252(memo->toPlainText()); !c.isEmpty())
            return refuse(rsnotstorable.text() + c, memo);
    const QByteArray subjectBytes = platform::toCp1252(subject);
    // Each character of code page 1252 is one byte, and the loop above guarantees every character
    // fits, so this limits the subject to 1000 characters. The body has no limit here.
    if (subjectBytes.size() > 1000)
        return refuse(rssubjecttoolong, Memo_Subject);

    MailTemplateValues values;
    values.locid = AppConfig.LocationId;
    values.id = MailTemplateEditID;
    values.group = group;
    values.name = name;
    values.subject = subjectBytes;
    values.body = platform::toCp1252(body);
    values.userId = CurrentUser.Id;
    // The snapshot lets StoreMailTemplate refuse a row that was changed after it was loaded.
    values.read = &m_read;
    MailTemplateStore outcome = MailTemplateStore::Stored;
    int newId = 0;
    const bool saved = RunWrite([&] { outcome = StoreMailTemplate(DataModul->ZConnection, values, &newId); });
    // NameTaken comes back as a normal result of a finished write, not as a failure.
    const bool duplicate = saved && outcome == MailTemplateStore::NameTaken;
    if (duplicate)
        return refuse(rsuniquedescription, Edit1);
    if (!saved) {
        m_refusedSinceShown = true;
        // The template is gone: there is nothing left to edit.
        if (m_read.gone() || (MailTemplateEditID >= 1 && m_read.isEmpty()))
            return done(ResultCancel);
        // Changed elsewhere: the editor shows it as it is now, to edit again.
        if (m_read.refused()) {
            loadTemplate();
            m_unsaved.remember();  // what is stored now is what the window holds
        }
        else
            Edit1->setFocus();
        return;
    }
    // A new template's id is kept, so the global now names the stored row.
    if (MailTemplateEditID < 1)
        MailTemplateEditID = newId;
    done(ResultSaved);
}
