/*
 * Implements the dialog that creates or edits one supplier of the current site, and the store
 * routine behind it. The caller sets LieferantEditID before each show; the show clears the fields,
 * reloads the stored row into them and into a snapshot, and records that state as the
 * unsaved-changes baseline. OK checks the name and mail, then writes inside RunWrite through
 * StoreLieferant, which inserts or updates and returns the id. On success the dialog closes with
 * ResultOk and LieferantEditID holds the supplier's id; on a refusal it either reloads the stored
 * values or keeps the user's edits.
 */
#include "repairs/LieferantEdit.h"

#include "repairs/LieferantEdit_resstrings.h"
#include "repairs/RepairsUi.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_routines.h"

#include "platform/db/Query.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/Interaction.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Read by FormShow and BitBtn1Click at each use, so callers set it before every execDialog; values
// of 0 or less mean a new supplier, and InsertLieferant replaces it with the new id.
int LieferantEditID = -1;
// The constructor sets it, the destructor clears it only while it still points to this dialog, and
// LieferantEditDialog passes it to OnFirstUse.
TLieferantEditForm* LieferantEditForm = nullptr;

std::vector<const platform::ResourceString*> lieferantedit_ResourceStrings()
{
    // Expands the string table with KARVEX_RS_POINTER, one pointer per entry in table order.
    return {KARVEX_LIEFERANTEDIT_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// The lengths of the supplier's text columns.
constexpr int PhoneLength = 100;

}  // namespace

TLieferantEditForm::TLieferantEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LieferantEditForm"));
    LieferantEditForm = this;
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit2 = named(new QLineEdit(this), "Edit2");
    Edit3 = named(new QLineEdit(this), "Edit3");
    Edit4 = named(new QLineEdit(this), "Edit4");
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Edit1->setMaxLength(MaxNameLength);
    Edit2->setMaxLength(MaxNameLength);
    Edit3->setMaxLength(PhoneLength);
    Edit4->setMaxLength(MaxNameLength);
    // The order must match the captions array in FormShow: label i gets caption i, so name,
    // contact, phone, mail and address pair up by index.
    QWidget* fields[] = {Edit1, Edit2, Edit3, Edit4, Memo1};
    for (int i = 0; i < 5; ++i) {
        m_labels[i] = new QLabel(this);
        form->addRow(m_labels[i], fields[i]);
    }
    column->addLayout(form);
    column->addLayout(platform::okCancelRow(this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2"));
    resize(420, 360);
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TLieferantEditForm::BitBtn1Click));
    // Cancel asks the same unsaved-edits question as reject and closes with ResultCancel only when
    // the user may discard.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (m_unsaved.mayDiscard())
            done(ResultCancel);
    });
    // Typing a name only ever enables OK; clearing it does not disable it, so a blank name is left
    // to the check in BitBtn1Click.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            BitBtn1->setEnabled(true);
    });
}

TLieferantEditForm::~TLieferantEditForm()
{
    if (LieferantEditForm == this)
        LieferantEditForm = nullptr;
}

TLieferantEditForm& LieferantEditDialog()
{
    return OnFirstUse(LieferantEditForm);
}

void TLieferantEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs before rememberShown, so the unsaved-changes baseline is the freshly loaded
    // record, not edits from an earlier show.
    RunGuarded([this] { FormShow(); });
    m_unsaved.rememberShown(this);
}

void TLieferantEditForm::reject()
{
    if (m_unsaved.mayDiscard())
        QDialog::reject();
}

void TLieferantEditForm::FormShow()
{
    BitBtn1->setEnabled(false);
    setWindowTitle(LieferantEditID > 0 ? rseditsupplier : rsnewsupplier);
    const platform::ResourceString* captions[] = {&rsname, &rscontact, &rsphone, &rsmail, &rsaddress};
    for (int i = 0; i < 5; ++i)
        m_labels[i]->setText(*captions[i]);
    BitBtn2->setText(rscancel);
    showStoredLieferant();
    BitBtn1->setEnabled(!Edit1->text().isEmpty());
    Edit1->setFocus();
}

void TLieferantEditForm::showStoredLieferant()
{
    // Signals are blocked while filling so Edit1's textChanged handler does not enable OK
    // mid-load; FormShow sets OK's state explicitly afterwards.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        e->blockSignals(true);
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
    Memo1->clear();
    // Cleared first so a new supplier, or an id whose row is gone, keeps no values from an earlier
    // edit; a missing row leaves the fields empty too.
    m_read.clear();
    if (LieferantEditID > 0) {
        platform::Query q(&DataModul->ZConnection);
        q.sql() << QStringLiteral("select li.id as liid, li.name, li.partner, li.telefon, li.mail, li.adresse from lieferanten li")
                << QStringLiteral("where li.id = :lid");
        q.setParam(QStringLiteral("lid"), LieferantEditID);
        q.open();
        if (!q.isEmpty()) {
            m_read.take(q, LieferantEditID);
            Edit1->setText(q.fieldByName(QStringLiteral("name")).asString());
            Edit2->setText(q.fieldByName(QStringLiteral("partner")).asString());
            Edit3->setText(q.fieldByName(QStringLiteral("telefon")).asString());
            Edit4->setText(q.fieldByName(QStringLiteral("mail")).asString());
            Memo1->setPlainText(q.fieldByName(QStringLiteral("adresse")).asString());
        }
    }
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        e->blockSignals(false);
}

void TLieferantEditForm::BitBtn1Click()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    platform::Interaction& ui = platform::interaction();
    // A name of only spaces is refused here even though the textChanged handler enabled OK for it.
    if (Edit1->text().trimmed().isEmpty()) {
        ui.warning(rsentername);
        Edit1->setFocus();
        return;
    }
    // Mail is optional: an empty field skips the format check.
    if (!Edit4->text().isEmpty() && !IsValidEmail(Edit4->text())) {
        ui.warning(rsentervalidmail);
        Edit4->setFocus();
        return;
    }
    // Taken before the write because InsertLieferant changes LieferantEditID.
    const bool isNew = LieferantEditID <= 0;
    const bool saved = RunWrite([&] {
        if (isNew) {
            InsertLieferant();
            return;
        }
        // For an existing supplier the snapshot's lockUnchanged runs inside the same write, before
        // the update, with the text for a supplier deleted meanwhile.
        m_read.lockUnchanged(rssuppliergone);
        UpdateLieferant();
    });
    if (saved) {
        done(ResultOk);
        return;
    }
    // Resetting after a failed insert keeps the next OK an insert, whatever the failed attempt
    // left in LieferantEditID.
    if (isNew)
        LieferantEditID = -1;
    // When the snapshot reports a refusal and the supplier still exists, the fields reload from
    // the database and become the new baseline; after any other failure the user's edits stay and
    // focus returns to the name.
    if (m_read.refused() && !m_read.gone()) {
        showStoredLieferant();
        m_unsaved.remember();  // what is stored now is what the window holds
    }
    else
        Edit1->setFocus();
}

SupplierValues TLieferantEditForm::values() const
{
    SupplierValues v;
    // The site comes from AppConfig; the update statement does not write locid, so on an update it
    // serves only the name check.
    v.locid = AppConfig.LocationId;
    v.name = Edit1->text();
    v.partner = Edit2->text();
    v.telefon = Edit3->text();
    v.mail = Edit4->text();
    v.adresse = Memo1->toPlainText();
    return v;
}

void TLieferantEditForm::UpdateLieferant()
{
    StoreLieferant(DataModul->ZConnection, LieferantEditID, values());
}

void TLieferantEditForm::InsertLieferant()
{
    // StoreLieferant with id -1 inserts and returns the new id, which replaces -1.
    LieferantEditID = StoreLieferant(DataModul->ZConnection, -1, values());
}

int StoreLieferant(platform::Connection& c, int id, const SupplierValues& v)
{
    // The name check runs before either statement, for inserts and updates alike, with the edited
    // id and rsrecordexists passed along.
    RequireFreeName(c, QStringLiteral("lieferanten"), QStringLiteral("name"), v.locid, v.name, id, rsrecordexists);
    const bool isNew = id <= 0;
    platform::Query q(&c);
    if (isNew) {
        q.sql() << QStringLiteral("insert into lieferanten")
                << QStringLiteral("(locid, name, partner, telefon, mail, adresse)")
                << QStringLiteral("values (:locid, :name, :partner, :telefon, :mail, :adresse)");
        q.setParam(QStringLiteral("locid"), v.locid);
    } else {
        q.sql() << QStringLiteral("update lieferanten set")
                << QStringLiteral("name = :name, partner = :partner, telefon = :telefon, mail = :mail, adresse = :adresse")
                << QStringLiteral("where id = :lid");
        q.setParam(QStringLiteral("lid"), id);
    }
    q.setParam(QStringLiteral("name"), v.name);
    q.setParam(QStringLiteral("partner"), v.partner);
    q.setParam(QStringLiteral("telefon"), v.telefon);
    q.setParam(QStringLiteral("mail"), v.mail);
    // A blank or whitespace-only address is stored as NULL; any other address is written
    // untrimmed, exactly as typed.
    q.setParam(QStringLiteral("adresse"), v.adresse.trimmed().isEmpty() ? QVariant() : QVariant(v.adresse));
    ExecUnique(q, rsrecordexists);
    // MySQL's LAST_INSERT_ID() is kept per connection, so it yields this insert's id when nothing
    // else inserts on c in between; an update returns the id it was given.
    return isNew ? c.scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toInt() : id;
}
