/*
 * A dialog that creates or edits a training record in `schulungen` for an expert. ShowSchulungForm
 * sets the two global ids and runs the single dialog instance. On showing, FormShow resets every
 * field and, for an edit id above zero, loads the stored row. OK validates the input, moves a
 * future start date back to today and runs store inside RunWrite. Inserting checks under a row
 * lock that the expert exists; updating checks that the record is unchanged since it was read and
 * not yet expired. Every close goes through done, which resets the ids to -1.
 */
#include "admin/Schulung.h"

#include "admin/Schulung_resstrings.h"
#include "admin/UserManager_lists.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/WriteGuard.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"

#include "platform/db/Query.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace SchulungTexts;
using platform::named;

// The one instance, created on first use by SchulungDialog and cleared again by the destructor.
TSchulungForm* SchulungForm = nullptr;
// Above zero: the training to edit; otherwise store inserts a new one for SchulungExpertID. Both
// ids are set by ShowSchulungForm and reset to -1 when the dialog closes.
int SchulungEditID = -1;
int SchulungExpertID = -1;

std::vector<const platform::ResourceString*> schulung_ResourceStrings()
{
    return {SCHULUNG_STRINGS(KARVEX_RS_POINTER)};
}

namespace {
// Maximum characters accepted in the name field.
constexpr int TitleLength = 255;
}

TSchulungForm::TSchulungForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SchulungForm"));
    SchulungForm = this;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetHelpKeyword(this, QStringLiteral("html/Schulung.html"));

    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    Label_Date = named(new QLabel(this), "Label_Date");
    DateTimePicker = named(new QDateEdit(this), "DateTimePicker");
    DateTimePicker->setCalendarPopup(true);
    DateTimePicker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateTimePicker->setMinimumDate(QDate(1900, 1, 1));
    // Lets eventFilter see focus leaving the date box, so a future date is pulled back to today.
    DateTimePicker->installEventFilter(this);
    Label_Expired = named(new QLabel(this), "Label_Expired");
    ComboBox_Expired = named(new QComboBox(this), "ComboBox_Expired");
    Label_Oder = named(new QLabel(this), "Label_Oder");
    ComboBox_Oder = named(new QComboBox(this), "ComboBox_Oder");
    for (QComboBox* box : {ComboBox_Expired, ComboBox_Oder})
        platform::fitToContents(box);
    Label_Name = named(new QLabel(this), "Label_Name");
    Edit_Name = named(new QLineEdit(this), "Edit_Name");
    Edit_Name->setMaxLength(TitleLength);
    Edit_Name->setMinimumWidth(320);
    for (auto [label, field] : {std::pair<QLabel*, QWidget*>{Label_Date, DateTimePicker}, {Label_Expired, ComboBox_Expired},
                                {Label_Oder, ComboBox_Oder}, {Label_Name, Edit_Name}}) {
        label->setBuddy(field);
        form->addRow(label, field);
    }
    column->addLayout(form);
    column->addLayout(platform::okCancelRow(this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2", {.icons = true, .cancelAutoDefault = false}));
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TSchulungForm::BitBtn1Click));
    // Cancel and reject both ask m_unsaved first, so unsaved changes can keep the dialog open.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (m_unsaved.mayDiscard())
            done(ResultCancel);
    });
    connect(ComboBox_Expired, &QComboBox::currentIndexChanged, this, [this] { ComboBox_ExpiredChange(); });
}

TSchulungForm::~TSchulungForm()
{
    if (SchulungForm == this)
        SchulungForm = nullptr;
}

TSchulungForm& SchulungDialog()
{
    return OnFirstUse(SchulungForm);
}

void TSchulungForm::SetSchulungCaptions()
{
    setWindowTitle(rsfschulung);
    BitBtn2->setText(rsabort);
    Label_Date->setText(rsdate);
    Label_Expired->setText(rsexpired);
    Label_Oder->setText(rsor);
    Label_Name->setText(rsbezeichnung);
}

void TSchulungForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow fills the fields before rememberShown is called.
    RunGuarded([this] { FormShow(); });
    m_unsaved.rememberShown(this);
}

void TSchulungForm::reject()
{
    if (m_unsaved.mayDiscard())
        QDialog::reject();
}

void TSchulungForm::FormShow()
{
    SetSchulungCaptions();
    {
        // Blocked so that refilling the box does not run ComboBox_ExpiredChange; the enabled state
        // of ComboBox_Oder is set explicitly afterwards.
        const QSignalBlocker block(ComboBox_Expired);
        ComboBox_Expired->clear();
        // The index is the number of years the training is valid: 0 means never expires, 1 to 3
        // mean years. store uses it directly as the year count.
        ComboBox_Expired->addItems({rsneverexpires, QStringLiteral("1 ") + rsyear.text(), QStringLiteral("2 ") + rsyears.text(),
                                    QStringLiteral("3 ") + rsyears.text()});
        ComboBox_Expired->setCurrentIndex(1);
    }
    ComboBox_Oder->clear();
    // Index 0 (empty) means no alternative; indexes 1 and 2 are stored as cancelexpired 0 and 1.
    ComboBox_Oder->addItems({QString(), rsatleastoneinternalauditintheperiod, rsatleastoneexternalreviewintheperiod});
    ComboBox_Oder->setCurrentIndex(0);
    DateTimePicker->setDate(QDate::currentDate());
    Edit_Name->clear();
    // A new training keeps m_read empty, which is why store refuses an update without a loaded
    // row.
    m_read.clear();
    if (SchulungEditID > 0)
        LoadSchulung();
    ComboBox_Oder->setEnabled(ComboBox_Expired->currentIndex() != 0);
    Edit_Name->setFocus();
}

void TSchulungForm::LoadSchulung()
{
    platform::Query q(&DataModul->ZConnection);
    q.sql().add(QStringLiteral("select s.id as sid, s.expert_id, confirm, sdatum, expired, cancelexpired, name"));
    q.sql().add(QStringLiteral("from schulungen s"));
    q.sql().add(QStringLiteral("left join users u on u.id = s.expert_id"));
    q.sql().add(QStringLiteral("where s.id = :Record_ID"));
    q.paramByName(QStringLiteral("Record_ID")).setAsInteger(SchulungEditID);
    q.open();
    if (q.isEmpty())
        return;
    // Records the row as read; lockUnchanged compares against it when saving.
    m_read.take(q, SchulungEditID);
    const QDate start = q.fieldByName(QStringLiteral("sdatum")).asDate();
    DateTimePicker->setDate(start);
    Edit_Name->setText(q.fieldByName(QStringLiteral("name")).asString());
    // Blocked so that setting the expiry does not reset ComboBox_Oder through
    // ComboBox_ExpiredChange.
    const QSignalBlocker block(ComboBox_Expired);
    // A NULL expiry date means the training never expires.
    if (q.fieldByName(QStringLiteral("expired")).isNull()) {
        ComboBox_Expired->setCurrentIndex(0);
        ComboBox_Oder->setCurrentIndex(0);
        return;
    }
    ComboBox_Expired->setCurrentIndex(ValidityYears(start, q.fieldByName(QStringLiteral("expired")).asDate()));
    const int alternative = q.fieldByName(QStringLiteral("cancelexpired")).asInteger();
    // cancelexpired 0 or 1 selects index 1 or 2; -1 or any other value selects the empty entry.
    ComboBox_Oder->setCurrentIndex(alternative >= 0 && alternative <= 1 ? alternative + 1 : 0);
}

QDate TSchulungForm::ExpiryDate(const QDate& start, int years)
{
    // Zero years gives a null date, which store writes as NULL (never expires).
    return years > 0 ? start.addYears(years) : QDate();
}

// Whole years from start to end, clamped to the choices of the box. Example: start 2020-03-15 and
// end 2022-03-14 give 2 years, but 2022-03-15 is after the end, so the result is 1. Five years
// shows as 3, and zero as 1.
int TSchulungForm::ValidityYears(const QDate& start, const QDate& end)
{
    int years = end.year() - start.year();
    if (ExpiryDate(start, years) > end)
        --years;
    return std::clamp(years, 1, 3);
}

bool TSchulungForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DateTimePicker && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to window deactivation or to the calendar popup does not count as leaving the
        // box, so opening the popup does not clamp the date.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            DateTimePickerExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TSchulungForm::DateTimePickerExit()
{
    if (DateTimePicker->date() > QDate::currentDate())
        DateTimePicker->setDate(QDate::currentDate());
}

void TSchulungForm::ComboBox_ExpiredChange()
{
    const bool expires = ComboBox_Expired->currentIndex() != 0;
    ComboBox_Oder->setEnabled(expires);
    // With no expiry there is no alternative; store writes -1 in that case anyway.
    if (!expires)
        ComboBox_Oder->setCurrentIndex(0);
}

void TSchulungForm::BitBtn1Click()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    if (Edit_Name->text().isEmpty()) {
        platform::interaction().warning(rspleaseinsertdescription);
        Edit_Name->setFocus();
        return;
    }
    // The date box may still hold a future date when OK is pressed without leaving it.
    DateTimePickerExit();
    // saved is false when the write did not complete.
    const bool saved = RunWrite([this] {
        if (SchulungEditID <= 0)
            InsertSchulung();
        else
            UpdateSchulung();
    });
    // Only a refused write whose record still exists and is not expired is reloaded;
    // m_read.refused tells such a refusal apart from other failures.
    if (!saved && m_read.refused() && stillEditable()) {
        // Changed at another workstation: the dialog shows the training as it is now, to be
        // edited again.
        LoadSchulung();
        m_unsaved.remember();  // what is stored now is what the window holds
        ComboBox_Oder->setEnabled(ComboBox_Expired->currentIndex() != 0);
        Edit_Name->setFocus();
        return;
    }
    // Any other refusal (the expert or the training gone, the training expired) closes the
    // dialog: its record is no longer there to edit.
    done(saved ? ResultSaved : ResultCancel);
}

bool TSchulungForm::stillEditable()
{
    // The record was deleted, so there is nothing to check in the database.
    if (m_read.gone())
        return false;
    platform::Query q(&DataModul->ZConnection);
    q.sql().add(QStringLiteral("select confirm from schulungen where id = :sid"));
    q.paramByName(QStringLiteral("sid")).setAsInteger(SchulungEditID);
    q.open();
    // A missing row or confirm 2 ends editing.
    return !q.isEmpty() && q.fieldByName(QStringLiteral("confirm")).asInteger() != 2;
}

void TSchulungForm::InsertSchulung()
{
    store(true);
}

void TSchulungForm::UpdateSchulung()
{
    store(false);
}

void TSchulungForm::store(bool insert)
{
    // Inside the write: the expert the training is for, or the training itself unchanged since
    // the dialog read it.
    if (insert) {
        platform::Query row(&DataModul->ZConnection);
        // Locks the expert's row for the rest of the write, so the expert cannot disappear before
        // the insert runs.
        row.sql().add(QStringLiteral("select id from experts where user_id = :id for update"));
        row.paramByName(QStringLiteral("id")).setAsInteger(SchulungExpertID);
        row.open();
        if (row.isEmpty())
            throw StaleRecord();
    } else {
        if (m_read.isEmpty())
            throw StaleRecord();
        // Presumably fails the write when the row differs from what LoadSchulung read, which is
        // the m_read.refused case in BitBtn1Click.
        m_read.lockUnchanged();
        // An expired training is not edited, also when it had expired when the dialog opened.
        if (!stillEditable())
            throw StaleRecord();
    }

    platform::Query q(&DataModul->ZConnection);
    if (insert) {
        q.sql().add(QStringLiteral("insert into schulungen"));
        q.sql().add(QStringLiteral("(expert_id, sdatum, expired, cancelexpired, name)"));
        q.sql().add(QStringLiteral("values (:expert_id, :sdatum, :expired, :cancelexpired, :name)"));
        q.paramByName(QStringLiteral("expert_id")).setAsInteger(SchulungExpertID);
    } else {
        q.sql().add(QStringLiteral("update schulungen set"));
        q.sql().add(QStringLiteral("sdatum = :sdatum, expired = :expired, cancelexpired = :cancelexpired, name = :name, confirm = :confirm"));
        q.sql().add(QStringLiteral("where id = :sid"));
        // Every edit resets confirm to -1.
        q.paramByName(QStringLiteral("confirm")).setAsInteger(-1);
        q.paramByName(QStringLiteral("sid")).setAsInteger(SchulungEditID);
    }
    const QDate start = DateTimePicker->date();
    const int years = ComboBox_Expired->currentIndex();
    q.paramByName(QStringLiteral("sdatum")).setAsDate(start);
    if (years > 0)
        q.paramByName(QStringLiteral("expired")).setAsDate(ExpiryDate(start, years));
    else
        q.paramByName(QStringLiteral("expired")).clear();
    // Stored as the Oder index minus one, so the empty entry gives -1; with no expiry the value is
    // always -1.
    q.paramByName(QStringLiteral("cancelexpired")).setAsInteger(years > 0 ? ComboBox_Oder->currentIndex() - 1 : -1);
    q.paramByName(QStringLiteral("name")).setAsString(Edit_Name->text());
    q.execSql();
}

void TSchulungForm::done(int result)
{
    // Reached from OK, Cancel and QDialog::reject alike, since these all end in the overridden
    // done, so the ids never carry over to the next call.
    FormCloseQuery();
    QDialog::done(result);
}

void TSchulungForm::FormCloseQuery()
{
    SchulungEditID = -1;
    SchulungExpertID = -1;
}

// Returns ResultSaved after a successful write, otherwise ResultCancel or the dialog's reject
// result.
int ShowSchulungForm(int editId, int expertId)
{
    SchulungEditID = editId;
    SchulungExpertID = expertId;
    return platform::interaction().execDialog(SchulungDialog());
}
