/*
 * Edits the inbox and inspection mail addresses of one site row in table standorte.
 * ShowEditMailAdressen checks the rstamm right, stores the site id in a global and runs the single
 * shared dialog modally. Each show sets the texts and reloads the row into the two fields and the
 * m_read snapshot. Leaving a field with the focus, and pressing OK, both check the address. OK
 * writes only when a field changed, inside RunWrite, and only if the snapshot still matches the
 * row. A refused write reloads the fields or closes the dialog.
 */
#include "documents/EditMailAdressen.h"

#include "documents/EditMailAdressen_resstrings.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/WriteGuard.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_routines.h"

#include "platform/db/Query.h"
#include "platform/text/MailAddress.h"
#include "platform/ui/FlagGuard.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"

#include <QDateTime>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::named;

// Built from the same X-macro list as the declarations, so a text added to the list is listed here
// too.
std::vector<const platform::ResourceString*> editmailadressen_ResourceStrings()
{
    return {KARVEX_EDITMAILADRESSEN_STRINGS(KARVEX_RS_POINTER)};
}

// Shared between ShowEditMailAdressen and the dialog: it is read both when loading and when
// writing, so it must not change while the dialog is open.
int MailAdressenLocationID = 0;
// Set by the fields' textChanged handler and reset after each load; OK skips the write while it is
// false.
bool MailAdressenChanged = false;
// Registered by the constructor and cleared by the destructor, but only while it still points to
// that instance.
TEditMailAdressenForm* EditMailAdressenForm = nullptr;

// An empty field is accepted and is later written as NULL; any other text must pass both checks.
bool IsAcceptableMailAddress(const QString& address)
{
    return address.isEmpty() || (IsValidEmail(address) && platform::IsPlainMailAddress(address));
}

TEditMailAdressenForm::TEditMailAdressenForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditMailAdressenForm"));
    EditMailAdressenForm = this;
    auto* form = new QFormLayout;
    Label_InboxMail = named(new QLabel(this), "Label_InboxMail");
    Edit_InboxMail = named(new QLineEdit(this), "Edit_InboxMail");
    Label_AuditMail = named(new QLabel(this), "Label_AuditMail");
    Edit_AuditMail = named(new QLineEdit(this), "Edit_AuditMail");
    for (QLineEdit* edit : {Edit_InboxMail, Edit_AuditMail}) {
        edit->setMinimumWidth(320);
        edit->installEventFilter(this);
        // textChanged also fires for the clear and setText calls in loadAddresses; m_loading keeps
        // those calls from counting as user edits.
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!m_loading)
                MailAdressenChanged = true;
        });
    }
    form->addRow(Label_InboxMail, Edit_InboxMail);
    form->addRow(Label_AuditMail, Edit_AuditMail);
    auto* buttons = platform::okCancelRow(this, BitBtn_OK, "BitBtn_OK", BitBtn_Cancel, "BitBtn_Cancel");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(BitBtn_OK, &QPushButton::clicked, this, guarded(this, &TEditMailAdressenForm::BitBtn_OKClick));
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TEditMailAdressenForm::~TEditMailAdressenForm()
{
    // The comparison keeps a pointer to a different, later instance from being cleared.
    if (EditMailAdressenForm == this)
        EditMailAdressenForm = nullptr;
}

TEditMailAdressenForm& EditMailAdressenDialog()
{
    return OnFirstUse(EditMailAdressenForm);
}

void ShowEditMailAdressen(int locationId)
{
    // The right is checked before the id is stored, so a refused call leaves the previous site id
    // in place.
    if (!RequireRight(&TUser::rstamm))
        return;
    MailAdressenLocationID = locationId;
    platform::interaction().execDialog(EditMailAdressenDialog());
}

void TEditMailAdressenForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs after the base showEvent on every show, so a reused dialog shows the row as
    // stored now, not the last edit.
    RunGuarded([this] { FormShow(); });
}

void TEditMailAdressenForm::FormShow()
{
    setWindowTitle(rsfeditmailadressen);
    Label_InboxMail->setText(rsinboxadresse);
    Label_AuditMail->setText(rskontrollenadresse);
    BitBtn_OK->setText(rsok);
    BitBtn_Cancel->setText(rsabbruch);
    loadAddresses();
}

void TEditMailAdressenForm::loadAddresses()
{
    {
        // m_loading is held for this block only, so the field changes made here do not set
        // MailAdressenChanged.
        const platform::FlagGuard loading(m_loading);
        Edit_InboxMail->clear();
        Edit_AuditMail->clear();
        Edit_InboxMail->setFocus();
        platform::Query site(&DataModul->ZConnection);
        site.sql() << QStringLiteral("select id, inbox_mailaddr, kontroll_mailaddr from standorte")
                   << QStringLiteral("where id = :SQLID");
        site.setParam(QStringLiteral("SQLID"), MailAdressenLocationID);
        site.open();
        // Cleared first so that a missing site row leaves the snapshot empty, which OK then treats
        // as a stale record.
        m_read.clear();
        if (!site.isEmpty()) {
            m_read.take(site, MailAdressenLocationID);
            Edit_InboxMail->setText(site.fieldByName(QStringLiteral("inbox_mailaddr")).asString());
            Edit_AuditMail->setText(site.fieldByName(QStringLiteral("kontroll_mailaddr")).asString());
        }
    }
    // Reset after the block, so a reload after a refused write also starts as unchanged.
    MailAdressenChanged = false;
}

bool TEditMailAdressenForm::checkField(QLineEdit* field)
{
    if (IsAcceptableMailAddress(field->text()))
        return true;
    // The focus goes back to the field, so the user stays on the bad address.
    platform::interaction().warning(rsinvalidmail);
    field->setFocus();
    return false;
}

bool TEditMailAdressenForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == Edit_InboxMail || watched == Edit_AuditMail)) {
        // Another window taking the focus (the message box itself) is no leaving of the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A field losing focus while the dialog is hidden gets no warning.
        if (isVisible() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            checkField(static_cast<QLineEdit*>(watched));
    }
    // The event is never consumed: the field loses focus as usual, and checkField then takes the
    // focus back.
    return QDialog::eventFilter(watched, event);
}

void TEditMailAdressenForm::BitBtn_OKClick()
{
    // The right is checked again because OK can be pressed long after the dialog was opened.
    if (!RequireRight(&TUser::rstamm))
        return;
    // Enter reaches OK without leaving a field: both are checked here too.
    if (!checkField(Edit_InboxMail) || !checkField(Edit_AuditMail))
        return;
    // With nothing changed, OK just closes the dialog without writing.
    if (MailAdressenChanged) {
        auto addressOrNull = [](QLineEdit* field) {
            // An emptied field becomes a null QVariant, so the column is written as NULL rather
            // than as an empty string.
            return field->text().isEmpty() ? QVariant() : QVariant(field->text());
        };
        // saved is false when the lambda did not finish, for instance when it threw StaleRecord.
        const bool saved = RunWrite([&] {
            // The site as it is now: one deleted meanwhile gets no addresses, and an address
            // changed meanwhile is not written over.
            if (m_read.isEmpty())
                throw StaleRecord();
            m_read.lockUnchanged();
            platform::Query update(&DataModul->ZConnection);
            update.sql() << QStringLiteral("update standorte set")
                         << QStringLiteral("inbox_mailaddr = :inbox, kontroll_mailaddr = :audit, lastuser = :lastuser, lastupdate = :lastupdate")
                         << QStringLiteral("where id = :SQLID");
            update.setParam(QStringLiteral("inbox"), addressOrNull(Edit_InboxMail));
            update.setParam(QStringLiteral("audit"), addressOrNull(Edit_AuditMail));
            update.setParam(QStringLiteral("lastuser"), CurrentUser.Id);
            update.paramByName(QStringLiteral("lastupdate")).setAsDateTime(QDateTime::currentDateTime());
            update.setParam(QStringLiteral("SQLID"), MailAdressenLocationID);
            update.execSql();
        });
        if (!saved) {
            // Changed elsewhere: the dialog shows the addresses as they are now.
            if (m_read.refused() && !m_read.gone())
                return loadAddresses();
            return reject();
        }
    }
    // Reached after a successful write, or when nothing changed.
    accept();
}
