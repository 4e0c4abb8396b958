/*
 * Runs the account application dialog and stores its result. FormShow fills the fields according
 * to whether the session applies for itself or on somebody's behalf, ApplyForAccount checks them
 * in a fixed order, and StoreAccountApplication writes or reuses the site's users row inside a
 * write. A second part keeps one row in the data module's in-memory notice table that counts the
 * site's pending applications (account 0). AskForPendingAccountApplications refreshes that row at
 * a user manager's login. The dialog records itself in the global AccountApplyForm pointer, which
 * AccountApplyDialog passes to OnFirstUse. Captions are set on every showing, so a change of
 * language appears the next time the dialog opens.
 */
#include "core/AccountApply.h"

#include "core/AccountApply_resstrings.h"
#include "core/DialogOnDemand.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/Session.h"
#include "core/WriteGuard.h"

#include "platform/db/Query.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace AccountApplyTexts;

// The constructor sets this pointer and the destructor clears it, but only while it still points
// at that instance.
TAccountApplyForm* AccountApplyForm = nullptr;

// Expands the same macro list through KARVEX_RS_POINTER, so a text added to ACCOUNTAPPLY_STRINGS
// is listed without changing this function.
std::vector<const platform::ResourceString*> accountapply_ResourceStrings()
{
    return {ACCOUNTAPPLY_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

using platform::named;

// Lengths of the `users` columns the fields go into.
constexpr int LoginLength = 128;
constexpr int NameLength = 100;
constexpr int MailLength = 255;

// The group text the notice row was appended with, so that it is found again after a change of
// language.
QString appendedNoticeGroup;

// Accepts the group in three forms: its source text, its text in the current language, and the
// text stored when the row was appended. The third form lets RemoveNotices find a row appended
// before a change of language.
bool isAccountNoticeGroup(const QString& group)
{
    return group == QLatin1String(rsnoticegroupusermanagement.source) || group == rsnoticegroupusermanagement.text()
           || (!appendedNoticeGroup.isEmpty() && group == appendedNoticeGroup);
}

// A right counts as held only at exactly 1; 0 and every other value mean no right.
bool sessionHoldsRight(int right)
{
    return right == 1;
}

}  // namespace

// Builds the widgets only; the captions stay empty until FormShow sets them when the dialog is
// shown.
TAccountApplyForm::TAccountApplyForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AccountApplyForm"));
    AccountApplyForm = this;
    // The customize hint keeps only the title and the close button, so the dialog has no minimize
    // or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetHelpKeyword(this, QStringLiteral("html/Kontobeantragen.html"));

    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    // Each label becomes its field's buddy, so the label's mnemonic moves the focus to the field.
    auto addRow = [this, form](QLabel*& label, const char* labelName, auto* field) {
        label = named(new QLabel(this), labelName);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit1->setMaxLength(LoginLength);
    // The filter lets eventFilter see Edit1 lose its focus, which is the point where the mail
    // address is rebuilt.
    Edit1->installEventFilter(this);
    addRow(Label1, "Label1", Edit1);
    Edit2 = named(new QLineEdit(this), "Edit2");
    Edit2->setMaxLength(NameLength);
    addRow(Label2, "Label2", Edit2);
    Edit3 = named(new QLineEdit(this), "Edit3");
    Edit3->setMaxLength(NameLength);
    addRow(Label3, "Label3", Edit3);
    ComboBox_Areas = named(new QComboBox(this), "ComboBox_Areas");
    ComboBox_Areas->setEditable(false);
    platform::fitToContents(ComboBox_Areas);
    addRow(Label5, "Label5", ComboBox_Areas);
    Edit4 = named(new QLineEdit(this), "Edit4");
    Edit4->setMaxLength(MailLength);
    addRow(Label4, "Label4", Edit4);
    Edit1->setMinimumWidth(260);
    column->addLayout(form);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    column->addLayout(platform::okCancelRow(this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2", {.icons = true, .cancelAutoDefault = false}));
    // With a fixed size the dialog takes its layout's size hint and cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Cancel asks the same unsaved-edits question as reject, but closes with ResultCancel (2)
    // rather than the rejected code.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (m_unsaved.mayDiscard())
            done(ResultCancel);
    });
}

TAccountApplyForm::~TAccountApplyForm()
{
    if (AccountApplyForm == this)
        AccountApplyForm = nullptr;
}

TAccountApplyForm& AccountApplyDialog()
{
    return OnFirstUse(AccountApplyForm);
}

// The base class is shown first, then FormShow fills the fields. m_unsaved records the dialog only
// after that, so the prefilled values are its starting point.
void TAccountApplyForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
    m_unsaved.rememberShown(this);
}

void TAccountApplyForm::reject()
{
    if (m_unsaved.mayDiscard())
        QDialog::reject();
}

bool TAccountApplyForm::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the field for another control of the dialog, not the window losing its focus.
    if (watched == Edit1 && event->type() == QEvent::FocusOut) {
        // ActiveWindowFocusReason means another window was activated and PopupFocusReason means a
        // popup opened; in both cases the address is left alone. The event is passed on in every
        // case.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Edit1Exit();
    }
    return QDialog::eventFilter(watched, event);
}

// On somebody's behalf when the session holds either the admin right or the user-manager right;
// one of them is enough.
bool TAccountApplyForm::appliesOnBehalf() const
{
    return sessionHoldsRight(CurrentUser.radmin) || sessionHoldsRight(CurrentUser.ruserm);
}

void TAccountApplyForm::FormShow()
{
    setWindowTitle(rsfaccountapply);
    BitBtn2->setText(rscancel);
    Label1->setText(rslogin);
    Label2->setText(rsfirstname);
    Label3->setText(rslastname);
    Label5->setText(rsarea);
    Label4->setText(rsemail);

    // On behalf, the login starts empty and editable, and the address starts as '@' plus the
    // domain. For oneself, the login is the Windows user's name and is locked, and the address is
    // built from that name.
    const QString domain = AppConfig.Domain;
    if (appliesOnBehalf()) {
        Edit1->clear();
        Edit1->setEnabled(true);
        Edit1->setFocus();
        Edit4->setText(domain.isEmpty() ? QString() : u'@' + domain);
        Edit4->setEnabled(true);
    } else {
        const QString windowsUser = GetWindowsUserName();
        Edit1->setText(windowsUser);
        Edit1->setEnabled(false);
        Edit2->setFocus();
        // With a domain the address is the Windows user's own and cannot be changed.
        Edit4->setText(domain.isEmpty() ? QString() : windowsUser + u'@' + domain);
        // Without a domain the address field stays empty and editable. With a domain it is locked
        // to login + '@' + domain.
        Edit4->setEnabled(domain.isEmpty());
    }
    // The names are cleared and the departments reloaded on every showing, so nothing typed in an
    // earlier showing remains.
    Edit2->clear();
    Edit3->clear();
    LoadAreas();
}

void TAccountApplyForm::LoadAreas()
{
    ComboBox_Areas->clear();
    // Entry 0 is the empty choice carrying 0, so choosing no department yields area id 0.
    ComboBox_Areas->addItem(QString(), 0);
    platform::Query areas(&DataModul->ZConnection);
    areas.sql().add(QStringLiteral("select a.id, a.name"));
    areas.sql().add(QStringLiteral("from areas a"));
    areas.sql().add(QStringLiteral("where locid = :locid"));
    areas.sql().add(QStringLiteral("order by name"));
    // Only the departments of the configured site (AppConfig.LocationId) are offered, sorted by
    // name.
    areas.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    areas.open();
    for (areas.first(); !areas.eof(); areas.next())
        ComboBox_Areas->addItem(areas.fieldByName(QStringLiteral("name")).asString(),
                                areas.fieldByName(QStringLiteral("id")).asInteger());
    areas.close();
    ComboBox_Areas->setCurrentIndex(0);
}

void TAccountApplyForm::Edit1Exit()
{
    // Replaces whatever address was typed with login + '@' + domain. Without a domain the address
    // is emptied.
    Edit4->setText(AppConfig.Domain.isEmpty() ? QString() : Edit1->text() + u'@' + AppConfig.Domain);
}

void TAccountApplyForm::BitBtn1Click()
{
    RunGuarded([this] { ApplyForAccount(); });
}

// Shows the message, then puts the focus on the field to correct; the dialog stays open.
void TAccountApplyForm::refuse(const QString& message, QWidget* field)
{
    platform::interaction().information(message);
    field->setFocus();
}

void TAccountApplyForm::ApplyForAccount()
{
    // The checks stop at the first failure in this order: empty login, empty first name, empty
    // last name, an invalid mail address, then each field's single-line rule, then the department.
    const QString login = Edit1->text();
    if (login.isEmpty()) {
        refuse(rsenterlogin, Edit1);
        return;
    }
    if (Edit2->text().isEmpty()) {
        refuse(rsenterfirstname, Edit2);
        return;
    }
    if (Edit3->text().isEmpty()) {
        refuse(rsenterlastname, Edit3);
        return;
    }
    if (!IsValidEmail(Edit4->text())) {
        refuse(rsentervalidemail, Edit4);
        return;
    }
    // Each field with its caption and its users column length for SingleLineProblem; an empty
    // problem text means the field passes.
    const struct {
        QLineEdit* edit;
        const platform::ResourceString& field;
        int limit;
    } typed[] = {{Edit1, rslogin, LoginLength}, {Edit2, rsfirstname, NameLength}, {Edit3, rslastname, NameLength},
                 {Edit4, rsemail, MailLength}};
    for (const auto& t : typed) {
        const QString problem = SingleLineProblem(t.edit->text(), t.field, t.limit);
        if (!problem.isEmpty()) {
            refuse(problem, t.edit);
            return;
        }
    }
    // A site with departments has more entries than the empty one. Leaving the choice empty is
    // allowed only for a session holding both the admin and the user-manager rights, not just one
    // of them as appliesOnBehalf requires.
    const bool siteHasAreas = ComboBox_Areas->count() > 1;
    const bool fullManager = sessionHoldsRight(CurrentUser.radmin) && sessionHoldsRight(CurrentUser.ruserm);
    if (siteHasAreas && ComboBox_Areas->currentIndex() <= 0 && !fullManager) {
        refuse(rsselectarea, ComboBox_Areas);
        return;
    }
    // With the empty entry chosen, currentData is 0, so the application carries area 0.
    const int areaId = ComboBox_Areas->currentIndex() < 0 ? 0 : ComboBox_Areas->currentData().toInt();

    // Applying for another login than one's own needs a right to do so.
    if (login != GetWindowsUserName() && !RequireAnyRight({&TUser::radmin, &TUser::ruserm}))
        return;

    // Built only after every check has passed, from the texts as typed. The site is the configured
    // one and cannot be chosen in the dialog.
    const AccountApplication application{AppConfig.LocationId, login, Edit2->text(), Edit3->text(), Edit4->text(), areaId};
    // Exists is only a starting value. When RunWrite returns false, the dialog stays open and this
    // method shows no message.
    AccountApplied outcome = AccountApplied::Exists;
    if (!RunWrite([&] { outcome = StoreAccountApplication(DataModul->ZConnection, application); }))
        return;
    // Registered closes with ResultRegistered (1). Deactivated shows its message and leaves the
    // dialog open. Applied, AlreadyApplied and Exists close with ResultExisting (11).
    switch (outcome) {
    case AccountApplied::Registered:
        platform::interaction().information(rsaccountregistered);
        done(ResultRegistered);
        return;
    case AccountApplied::Deactivated:
        platform::interaction().information(rsaccountdeactivated);
        return;
    case AccountApplied::Applied: platform::interaction().information(rsaccountapplied); break;
    case AccountApplied::AlreadyApplied: platform::interaction().information(rsaccountalreadyapplied); break;
    case AccountApplied::Exists: platform::interaction().information(rsaccountexists); break;
    }
    done(ResultExisting);
}

namespace {

// Inside a write: the site's row of the login under its lock, or none. A login not stored yet is
// looked for without a lock: a locking read of a missing row takes a gap lock, on which two
// workstations applying for the same login deadlock each other; the site's key holds it instead.
void lockLogin(platform::Query& existingLogin, const AccountApplication& application)
{
    // The first pass reads without a lock and ends the function when no row is found. When a row
    // is found, the second pass reads it again with 'for update', so the decision is made on a
    // locked row.
    for (const bool locking : {false, true}) {
        existingLogin.sql().clear();
        existingLogin.sql().add(QStringLiteral("select u.id, u.login, u.account, u.disact"));
        existingLogin.sql().add(QStringLiteral("from users u"));
        existingLogin.sql().add(QStringLiteral("where locid = :locid and login = :sLogin")
                                + (locking ? QStringLiteral(" for update") : QString()));
        existingLogin.paramByName(QStringLiteral("locid")).setAsInteger(application.locid);
        existingLogin.paramByName(QStringLiteral("sLogin")).setAsString(application.login);
        existingLogin.open();
        // An empty result on either pass returns with the query open and empty, which is what the
        // caller tests.
        if (existingLogin.isEmpty())
            return;
    }
}

// Inside a write: the new application row; false when the unique key refused it because another
// workstation stored the login at this moment (only that statement is undone).
bool insertApplicant(platform::Connection& connection, const AccountApplication& application)
{
    // account 0 marks a pending application and disact 0 an active one; the area may be 0 for
    // none.
    platform::Query insert(&connection);
    insert.sql().add(QStringLiteral("insert into users (locid, vorname, nachname, login, account, disact, area_id, email)"));
    insert.sql().add(QStringLiteral("VALUES (:locid, :vorname, :nachname, :login, :account, :disact, :area_id, :usermail)"));
    insert.paramByName(QStringLiteral("locid")).setAsInteger(application.locid);
    insert.paramByName(QStringLiteral("vorname")).setAsString(application.firstName);
    insert.paramByName(QStringLiteral("nachname")).setAsString(application.lastName);
    insert.paramByName(QStringLiteral("login")).setAsString(application.login);
    insert.paramByName(QStringLiteral("account")).setAsInteger(0);
    insert.paramByName(QStringLiteral("disact")).setAsInteger(0);
    insert.paramByName(QStringLiteral("area_id")).setAsInteger(application.areaId);
    insert.paramByName(QStringLiteral("usermail")).setAsString(application.mail);
    // Only StaleRecord from ExecUnique becomes false; any other exception passes on to the caller.
    try {
        ExecUnique(insert, rsaccountalreadyapplied);
    } catch (const StaleRecord&) {
        return false;
    }
    return true;
}

}  // namespace

AccountApplied StoreAccountApplication(platform::Connection& connection, const AccountApplication& application)
{
    // The login as it is now, under its lock: an application typed at two workstations at once
    // is stored once.
    platform::Query existingLogin(&connection);
    lockLogin(existingLogin, application);
    if (existingLogin.isEmpty()) {
        if (insertApplicant(connection, application))
            return AccountApplied::Registered;
        // The row that won, read again under its lock, answers.
        existingLogin.close();
        existingLogin.open();
        // If the login's row is still missing after the refused insert, StaleRecord is thrown with
        // the already-applied text.
        if (existingLogin.isEmpty())
            throw StaleRecord(rsaccountalreadyapplied);
    }
    // account -1 is a row recorded by the automatic login, 0 a pending application, and any other
    // value an existing account. disact 1 outranks all of them.
    const int account = existingLogin.fieldByName(QStringLiteral("account")).asInteger();
    const int disact = existingLogin.fieldByName(QStringLiteral("disact")).asInteger();
    if (disact == 1)
        return AccountApplied::Deactivated;
    // For example, account 1 gives Exists and account 0 gives AlreadyApplied; only -1 goes on to
    // the update.
    if (account != -1)
        return account == 0 ? AccountApplied::AlreadyApplied : AccountApplied::Exists;
    // A Windows user recorded by the automatic login applies through his own row.
    platform::Query applyOwnRow(&connection);
    // The update is keyed on the same site and login that were read. It turns the row into a
    // pending application (account 0) with the typed names, area and mail.
    applyOwnRow.sql().add(QStringLiteral("update users set"));
    applyOwnRow.sql().add(QStringLiteral("account = :account, vorname = :vorname, nachname = :nachname, area_id = :area_id, email = :useremail"));
    applyOwnRow.sql().add(QStringLiteral("where locid = :locid and login = :sLogin"));
    applyOwnRow.paramByName(QStringLiteral("account")).setAsInteger(0);
    applyOwnRow.paramByName(QStringLiteral("vorname")).setAsString(application.firstName);
    applyOwnRow.paramByName(QStringLiteral("nachname")).setAsString(application.lastName);
    applyOwnRow.paramByName(QStringLiteral("area_id")).setAsInteger(application.areaId);
    applyOwnRow.paramByName(QStringLiteral("useremail")).setAsString(application.mail);
    applyOwnRow.paramByName(QStringLiteral("locid")).setAsInteger(application.locid);
    applyOwnRow.paramByName(QStringLiteral("sLogin")).setAsString(application.login);
    applyOwnRow.execSql();
    return AccountApplied::Applied;
}

int ShowAccountApplyForm()
{
    return platform::interaction().execDialog(AccountApplyDialog());
}

void RemoveNotices()
{
    // Removes every row of the account notice group, in any form isAccountNoticeGroup accepts, and
    // keeps the rows of other groups. An inactive table is left untouched.
    platform::MemDataset& notices = DataModul->MemDataset;
    if (!notices.active())
        return;
    notices.first();
    while (!notices.eof()) {
        if (isAccountNoticeGroup(notices.fieldByName(QStringLiteral("Group")).asString()))
            notices.deleteRecord();
        else
            notices.next();
    }
}

bool HasAccountApplicationNotice()
{
    // Scans the rows by index with valueAt rather than moving the cursor as RemoveNotices does.
    platform::MemDataset& notices = DataModul->MemDataset;
    if (!notices.active())
        return false;
    for (int row = 0; row < notices.recordCount(); ++row)
        if (isAccountNoticeGroup(notices.valueAt(row, notices.fieldIndex(QStringLiteral("Group"))).toString()))
            return true;
    return false;
}

void CheckAccountApplications()
{
    // Counts the site's users rows with account 0. The old notice row is always removed before a
    // new one is appended, so this call leaves at most one such row.
    platform::Query applications(&DataModul->ZConnection);
    applications.sql().add(QStringLiteral("select count(*) as Anzahl from users"));
    applications.sql().add(QStringLiteral("where locid = :locid and account = 0"));
    applications.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    applications.open();
    const int count = applications.fieldByName(QStringLiteral("Anzahl")).asInteger();
    applications.close();

    RemoveNotices();
    platform::MemDataset& notices = DataModul->MemDataset;
    // With no pending application the panel is hidden only when no other notice remains; either
    // way nothing is appended.
    if (count == 0) {
        if (!notices.active() || notices.isEmpty())
            Q_EMIT session().noticesChanged(false);
        return;
    }
    if (!notices.active())
        notices.open();
    // The group text is stored in the current language so that a later RemoveNotices still finds
    // the row after a change of language.
    appendedNoticeGroup = rsnoticegroupusermanagement.text();
    // The row's second value comes from countText, given the count and the singular and plural
    // texts.
    notices.appendRecord({appendedNoticeGroup, platform::countText(count, rsnewaccountapplication, rsnewaccountapplications)});
}

bool AskForPendingAccountApplications()
{
    // Only a user-manager right of exactly 1 continues. The check then runs anew, and the panel is
    // shown and the question asked only when the notice row exists.
    if (CurrentUser.ruserm != 1)
        return false;
    CheckAccountApplications();
    if (!HasAccountApplicationNotice())
        return false;
    Q_EMIT session().noticesChanged(true);
    // The question joins the plural text and the user-manager prompt with a space; the caller acts
    // on the answer.
    return platform::interaction().confirm(rsnewaccountapplications.text() + u' ' + rsgotousermanager.text());
}
