/*
 * Dialog that creates a site of the configured system or edits the name and mail address of an
 * existing one. ShowLocationEditForm checks the right, stores the site id in the shared
 * LocationEditID and runs the single dialog instance. showEvent then clears and reloads the
 * fields, and the OK button checks them and writes inside RunWrite. The write locks all sites of
 * the system, checks the row and the name again under those locks, and either updates the row or
 * calls InsertLocation, which also copies the creator's user row to the new site.
 */
#include "admin/LocationEdit.h"

#include "admin/LocationEdit_resstrings.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys_resstrings.h"
#include "core/karvex_mainsys_routines.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"

#include "platform/db/Query.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QDateTime>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace LocationEditTexts;
using platform::named;

// Set by the constructor and cleared by the destructor only while it still points at that
// instance; LocationEditDialog creates the dialog through OnFirstUse when this is null.
TLocationEditForm* LocationEditForm = nullptr;
int LocationEditID = -1;
std::function<void(int siteId)> OpenSiteMailAddresses;

// One pointer per entry of LOCATIONEDIT_STRINGS, in the list's order, built through
// KARVEX_RS_POINTER.
std::vector<const platform::ResourceString*> locationedit_ResourceStrings()
{
    return {LOCATIONEDIT_STRINGS(KARVEX_RS_POINTER)};
}

namespace {


// An empty address is allowed. Any other must pass IsValidEmail and fit in 255 characters, and
// both leaving the field and saving use this same test.
bool mailAcceptable(const QString& address)
{
    return address.isEmpty() || (IsValidEmail(address) && address.size() <= 255);
}

// Inside a write: the system's sites under their locks, so that the name check and the write see
// the same rows.
void lockSitesOfSystem(platform::Query& sites, const QString& systemId)
{
    // "for update" locks every row of the system until the write ends. BINARY compares the system
    // id byte for byte, so ids that differ only in case are kept apart.
    sites.sql().add(QStringLiteral("select id as sid, standort, std from standorte"));
    sites.sql().add(QStringLiteral("where BINARY systemid = :systemid for update"));
    sites.paramByName(QStringLiteral("systemid")).setAsString(systemId);
    sites.open();
}

// The id of the system's site with the name, 0 when there is none.
int siteNamed(platform::Connection& connection, const QString& systemId, const QString& name)
{
    // Runs on the caller's connection, so inside a write it sees the rows that the caller's lock
    // holds.
    platform::Query duplicate(&connection);
    duplicate.sql().add(QStringLiteral("select id as sid from standorte"));
    duplicate.sql().add(QStringLiteral("where BINARY systemid = :systemid and standort = :standort"));
    duplicate.paramByName(QStringLiteral("systemid")).setAsString(systemId);
    duplicate.paramByName(QStringLiteral("standort")).setAsString(name);
    duplicate.open();
    // When several rows match, only the first row's id is returned.
    return duplicate.isEmpty() ? 0 : duplicate.fieldByName(QStringLiteral("sid")).asInteger();
}

}  // namespace

// Builds the two fields and three buttons. OK runs BitBtn1Click through guarded, while Cancel and
// the close button ask m_unsaved.mayDiscard first.
TLocationEditForm::TLocationEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LocationEditForm"));
    LocationEditForm = this;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetHelpKeyword(this, QStringLiteral("html/Standorte.html"));

    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    Label1 = named(new QLabel(this), "Label1");
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit1->setMinimumWidth(320);
    Label2 = named(new QLabel(this), "Label2");
    Edit2 = named(new QLineEdit(this), "Edit2");
    // The filter lets eventFilter check the address when focus leaves the mail field.
    Edit2->installEventFilter(this);
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    form->addRow(Label1, Edit1);
    form->addRow(Label2, Edit2);
    column->addLayout(form);

    auto* buttons = new QHBoxLayout();
    BitBtn3 = named(new QPushButton(this), "BitBtn3");
    // Not auto-default, so Enter in a field does not press the mail-addresses button.
    BitBtn3->setAutoDefault(false);
    buttons->addWidget(BitBtn3);
    buttons->addStretch(1);
    platform::addOkCancel(buttons, this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2", {.icons = true, .cancelAutoDefault = false});
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TLocationEditForm::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (m_unsaved.mayDiscard())
            done(ResultCancel);
    });
    // LocationEditID is read at click time, so the button opens the addresses of the site now
    // shown. Nothing happens while OpenSiteMailAddresses is unset.
    connect(BitBtn3, &QPushButton::clicked, this, [] {
        if (OpenSiteMailAddresses)
            RunGuarded([] { OpenSiteMailAddresses(LocationEditID); });
    });
}

TLocationEditForm::~TLocationEditForm()
{
    if (LocationEditForm == this)
        LocationEditForm = nullptr;
}

TLocationEditForm& LocationEditDialog()
{
    return OnFirstUse(LocationEditForm);
}

void TLocationEditForm::SetLocationEditCaptions()
{
    // The title depends on LocationEditID, which changes between showings, so FormShow sets the
    // captions again each time.
    setWindowTitle(LocationEditID == -1 ? rsflocationneu : rsflocationedit);
    BitBtn2->setText(rscancel);
    BitBtn3->setText(rsmailaddr);
    Label1->setText(rslocation);
    Label2->setText(rsemail);
}

void TLocationEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow must run before rememberShown, so that m_unsaved records the freshly loaded site
    // and not the previous site's text.
    RunGuarded([this] { FormShow(); });
    m_unsaved.rememberShown(this);
}

void TLocationEditForm::reject()
{
    if (m_unsaved.mayDiscard())
        QDialog::reject();
}

void TLocationEditForm::FormShow()
{
    Edit1->clear();
    Edit2->clear();
    // Reset before loading, so that a new site or a missing row does not inherit the previous
    // site's name or default flag.
    m_storedName.clear();
    m_isDefaultSite = false;
    SetLocationEditCaptions();
    if (LocationEditID == -1) {
        // A site being created has no id yet, so the mail-addresses button is hidden.
        BitBtn3->setVisible(false);
        Edit1->setEnabled(true);
        Edit1->setFocus();
        return;
    }
    BitBtn3->setVisible(true);
    BitBtn3->setEnabled(bool(OpenSiteMailAddresses));
    // After loading, focus goes to the mail field for the default site, whose name field is
    // disabled, and to the name field otherwise.
    loadSite();
    (m_isDefaultSite ? Edit2 : Edit1)->setFocus();
}

void TLocationEditForm::loadSite()
{
    platform::Query site(&DataModul->ZConnection);
    site.sql().add(QStringLiteral("select id as sid, standort, email, std from standorte"));
    site.sql().add(QStringLiteral("where id = :sid"));
    site.paramByName(QStringLiteral("sid")).setAsInteger(LocationEditID);
    site.open();
    // Cleared first: when the row is gone the snapshot stays empty, and a later save refuses.
    m_read.clear();
    if (!site.isEmpty()) {
        m_read.take(site, LocationEditID);
        m_storedName = site.fieldByName(QStringLiteral("standort")).asString();
        Edit1->setText(m_storedName);
        Edit2->setText(site.fieldByName(QStringLiteral("email")).asString());
        // Only the value 1 marks the default site; any other std value leaves the name editable.
        m_isDefaultSite = site.fieldByName(QStringLiteral("std")).asInteger() == 1;
    }
    Edit1->setEnabled(!m_isDefaultSite);
}

void TLocationEditForm::Edit2Exit()
{
    // An empty field passes. The warning appears only for a non-empty address that fails the test,
    // and focus goes back to the field.
    if (!mailAcceptable(Edit2->text())) {
        platform::interaction().warning(rspleaseinsertvalidmailadress);
        Edit2->setFocus();
    }
}

// Checks in this order: the right, an empty name, the length, the single-line rule, then the mail.
// It stops at the first problem with a warning and focus on that field, and only then writes.
void TLocationEditForm::BitBtn1Click()
{
    // A new site needs the administrator right; changing one the master-data right.
    if (!RequireRight(LocationEditID == -1 ? &TUser::radmin : &TUser::rstamm))
        return;
    // The default site's name cannot be edited: it stays the stored one.
    const QString name = m_isDefaultSite ? m_storedName : Edit1->text();
    const QString mail = Edit2->text();
    if (name.isEmpty()) {
        platform::interaction().warning(rsderstandortdarfnichtleersein);
        Edit1->setFocus();
        return;
    }
    // A name of 256 characters stops here: NameLength is 255, and rsstandortzulang states the same
    // number.
    if (CharacterCount(name) > NameLength) {
        platform::interaction().warning(rsstandortzulang);
        Edit1->setFocus();
        return;
    }
    // The same rule as for the name given at the first start (no line breaks).
    if (const QString problem = SingleLineProblem(name, rsfieldsite, SiteNameLimit); !problem.isEmpty()) {
        platform::interaction().warning(problem);
        Edit1->setFocus();
        return;
    }
    if (!mailAcceptable(mail)) {
        platform::interaction().warning(rspleaseinsertvalidmailadress);
        Edit2->setFocus();
        return;
    }
    // Taken before the write, because after a successful insert LocationEditID is replaced by the
    // new id.
    const bool creating = LocationEditID == -1;
    int newId = -1;
    const bool saved = RunWrite([&] {
        if (creating) {
            // A new site skips the snapshot checks below, since no row has been read for it.
            newId = InsertLocation(DataModul->ZConnection, AppConfig.SystemID, name, mail, CurrentUser.Id);
            return;
        }
        platform::Query sites(&DataModul->ZConnection);
        lockSitesOfSystem(sites, AppConfig.SystemID);
        // The site as the window read it, and a site that became the default meanwhile keeps its
        // name.
        if (m_read.isEmpty())
            throw StaleRecord();
        m_read.lockUnchanged();
        // The row must still be among the system's locked sites. A site that was deleted or
        // belongs to another system refuses.
        if (!sites.locate(QStringLiteral("sid"), LocationEditID))
            throw StaleRecord();
        // If another workstation made this site the default after it was loaded, its name field
        // was still editable here. A changed name is then refused, and an unchanged one passes.
        if (sites.fieldByName(QStringLiteral("std")).asInteger() == 1 && name != m_storedName)
            throw StaleRecord();
        // Checked under the locks. Saving an unchanged name finds this site's own id and passes,
        // while another site with that name refuses with rsstandortexistiertbereits.
        const int foundId = siteNamed(DataModul->ZConnection, AppConfig.SystemID, name);
        if (foundId != 0 && foundId != LocationEditID)
            throw StaleRecord(rsstandortexistiertbereits);
        platform::Query update(&DataModul->ZConnection);
        update.sql().add(QStringLiteral("update standorte set"));
        update.sql().add(QStringLiteral("standort = :standort, email = :email, lastuser = :lastuser, lastupdate = :lastupdate"));
        update.sql().add(QStringLiteral("where id = :sid"));
        update.paramByName(QStringLiteral("standort")).setAsString(name);
        update.paramByName(QStringLiteral("email")).setAsString(mail);
        update.paramByName(QStringLiteral("lastuser")).setAsInteger(CurrentUser.Id);
        update.paramByName(QStringLiteral("lastupdate")).setAsDateTime(QDateTime::currentDateTime());
        update.paramByName(QStringLiteral("sid")).setAsInteger(LocationEditID);
        // As with the insert, a unique-key refusal is reported with the same "Standort existiert
        // bereits" text.
        ExecUnique(update, rsstandortexistiertbereits);
    });
    if (saved) {
        // ToolButton_AddClick reads LocationEditID after the dialog returns, to put the grid on
        // the new row.
        if (creating)
            LocationEditID = newId;
        done(ResultSaved);
        return;
    }
    // Changed at another workstation: the dialog shows the site as it is now.
    if (m_read.refused() && !m_read.gone()) {
        // Reloading replaces the typed values with the stored ones, so none of the edits survive
        // the refusal.
        loadSite();
        m_unsaved.remember();  // what is stored now is what the window holds
    }
    // After any refusal the dialog stays open with focus on the name.
    Edit1->setFocus();
}

// Must run inside a write. The locks taken by lockSitesOfSystem last until the write ends, so the
// duplicate check and the insert see the same rows.
int InsertLocation(platform::Connection& connection, const QString& systemId, const QString& name, const QString& mail,
                   int creatorId)
{
    platform::Query sites(&connection);
    lockSitesOfSystem(sites, systemId);
    if (siteNamed(connection, systemId, name) != 0)
        throw StaleRecord(rsstandortexistiertbereits);
    platform::Query site(&connection);
    site.sql().add(QStringLiteral("insert into standorte"));
    site.sql().add(QStringLiteral("(systemid, standort, email, std, lastuser, lastupdate)"));
    site.sql().add(QStringLiteral("values (:systemid, :standort, :email, :std, :lastuser, :lastupdate)"));
    site.paramByName(QStringLiteral("systemid")).setAsString(systemId);
    site.paramByName(QStringLiteral("standort")).setAsString(name);
    site.paramByName(QStringLiteral("email")).setAsString(mail);
    // A new site never starts as the default.
    site.paramByName(QStringLiteral("std")).setAsInteger(0);
    site.paramByName(QStringLiteral("lastuser")).setAsInteger(creatorId);
    site.paramByName(QStringLiteral("lastupdate")).setAsDateTime(QDateTime::currentDateTime());
    ExecUnique(site, rsstandortexistiertbereits);
    // Read right after the site insert and before the user insert below, which would become the
    // connection's last insert.
    const int newId = int(site.lastInsertId());

    // The creator becomes the new site's first user.
    platform::Query creator(&connection);
    // INSERT ... SELECT copies the creator's columns and puts the new site's id in locid. If
    // creatorId matches no row, the select yields nothing and no user row is added.
    creator.sql().add(QStringLiteral("insert into users"));
    creator.sql().add(QStringLiteral("(locid, vorname, nachname, login, radmin, email, passwrd, account, disact, ruserm)"));
    creator.sql().add(QStringLiteral("select :locid, vorname, nachname, login, radmin, email, passwrd, account, disact, ruserm"));
    creator.sql().add(QStringLiteral("from users where id = :uid"));
    creator.paramByName(QStringLiteral("locid")).setAsInteger(newId);
    creator.paramByName(QStringLiteral("uid")).setAsInteger(creatorId);
    creator.execSql();
    return newId;
}

bool TLocationEditForm::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the mail field for another control of the window, not the window losing its focus.
    if (watched == Edit2 && event->type() == QEvent::FocusOut) {
        // Losing focus to another window or to a popup is not leaving the field, so switching to
        // another program raises no warning.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Edit2Exit();
    }
    // Every event is passed on; the filter never consumes one.
    return QDialog::eventFilter(watched, event);
}

int ShowLocationEditForm(int siteId)
{
    // When the right is refused here, the dialog is not shown and the caller gets ResultCancel;
    // BitBtn1Click checks the same right again on save.
    if (!RequireRight(siteId == -1 ? &TUser::radmin : &TUser::rstamm))
        return TLocationEditForm::ResultCancel;
    // Set before the dialog runs, because showEvent reads it to choose between a new site and
    // loading one.
    LocationEditID = siteId;
    return platform::interaction().execDialog(LocationEditDialog());
}
