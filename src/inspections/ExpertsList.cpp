/*
 * Covers the staff picker of an inspection, the staff rows it adds, removes and confirms, and the
 * text helpers for an inspection's external firm. The opener sets ExpertsListKontrollID. FormShow
 * resets the result globals, restores the user's saved search, sort and filter choices, and lists
 * the site's active users who are not yet on the inspection. OK leaves the chosen id and
 * qualification in globals for the opener. StoreKontrollUser checks them again under row locks.
 * ConfirmKontrollUser reads the row, the account and the throttle before asking for the password,
 * then confirms inside a write that checks everything again. Firm employees are kept as
 * CRLF-joined text.
 */
#include "inspections/ExpertsList.h"

#include "inspections/ExpertsList_resstrings.h"
#include "inspections/InspectionsUi.h"
#include "inspections/KontrollenRecords.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/UserPassword.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_routines.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/db/TextCollation.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace expertslist;
using platform::named;

// Set by the opener and read when the list is opened.
int ExpertsListKontrollID = -1;
// Result of the picker: FormShow resets it to -1 and OK sets it, so -1 after closing means nothing
// was chosen.
int ExpertsListUserID = -1;
// Set by OK to 1 when the chosen user is qualified and 0 when not; -1 like the user id otherwise.
int ExpertsListExpertFlag = -1;
TExpertsListForm* ExpertsListForm = nullptr;

std::vector<const platform::ResourceString*> expertslist_ResourceStrings()
{
    return {EXPERTSLIST_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// Text colour of qualified rows.
const QColor Blue(0, 0, 0xFF);

// The fields the search and sort lists name, by index.
const char* const ListFields[] = {"login", "vorname", "nachname"};

// Any index outside 1..2, including -1 from an empty box, falls back to "login". The result goes
// into the SQL order-by clause, so only these three column names can reach it.
const char* listField(int index)
{
    return ListFields[index >= 1 && index <= 2 ? index : 0];
}

// A value of the user's settings row for the grid; 0 when he has none for it.
int userSetValue(int gridId, const char* column)
{
    platform::Query& sets = DataModul->ZQuery_UserSets;
    // The settings row is located by users_id and dbg (the grid id). With no active query or no
    // row the result is 0, and selectIndex turns that into the first entry.
    if (!sets.active() || !sets.locate(QStringLiteral("users_id;dbg"), QVariantList{CurrentUser.Id, gridId}))
        return 0;
    return sets.fieldByName(QLatin1String(column)).asInteger();
}

void selectIndex(QComboBox* box, int index)
{
    // An index outside the box's range selects the first entry: a stored 5 with three entries
    // gives 0.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
}

int chosenIndex(const QComboBox* box)
{
    // currentIndex is -1 for an empty box, so this keeps saved settings from ever being negative.
    return std::max(0, box->currentIndex());
}

void showSortDirection(QCheckBox* box)
{
    // Checked means descending and shows a downward triangle (U+25BC); unchecked shows an upward
    // one (U+25B2).
    box->setText(box->isChecked() ? QString(QChar(0x25BC)) : QString(QChar(0x25B2)));
}

bool isQualified(const platform::DataSet& list)
{
    // Qualified means an active expert with at least one confirmed training. paintRow uses the
    // same test, so the blue rows are exactly those OK marks as experts.
    return list.fieldByName(QStringLiteral("schulungen")).asInteger() > 0
           && list.fieldByName(QStringLiteral("ex_active")).asInteger() == 1;
}

}  // namespace

// --- the picker ---

TExpertsListForm::TExpertsListForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExpertsListForm"));
    ExpertsListForm = this;
    SetHelpKeyword(this, QStringLiteral("html/Mitarbeiterauswahlen.html"));
    ZQuery_ExpertList.setName(QStringLiteral("ZQuery_ExpertList"));
    ZQuery_ExpertList.setKeyField(QStringLiteral("uid"));

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    ComboBox_SearchField = named(new QComboBox(this), "ComboBox_SearchField");
    Label_Search = named(new QLabel(this), "Label_Search");
    Search_Edit = named(new QLineEdit(this), "Search_Edit");
    ComboBox_Sort = named(new QComboBox(this), "ComboBox_Sort");
    CheckBox_SortOption = named(new QCheckBox(this), "CheckBox_SortOption");
    ComboBox_Filter = named(new QComboBox(this), "ComboBox_Filter");
    for (QComboBox* box : {ComboBox_SearchField, ComboBox_Sort, ComboBox_Filter})
        platform::fitToContents(box);
    top->addWidget(ComboBox_SearchField);
    top->addWidget(Label_Search);
    top->addWidget(Search_Edit, 1);
    Label_Search->setBuddy(Search_Edit);
    top->addWidget(ComboBox_Sort);
    top->addWidget(CheckBox_SortOption);
    top->addWidget(ComboBox_Filter);
    column->addLayout(top);

    DBGrid_ExpertList = named(new platform::DBGrid(this), "DBGrid_ExpertList");
    DBGrid_ExpertList->setGridId(GridId);
    DBGrid_ExpertList->setRowSelect(true);
    DBGrid_ExpertList->setDataSet(&ZQuery_ExpertList);
    // Each cell is painted through paintRow, which only sets the text colour.
    DBGrid_ExpertList->setPaintHook([this](platform::CellPaint& cell) { paintRow(cell); });
    column->addWidget(DBGrid_ExpertList, 1);

    column->addLayout(platform::okCancelRow(this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2"));
    setFixedSize(680, 460);

    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TExpertsListForm::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(ResultCancel); });
    connect(DBGrid_ExpertList, &platform::DBGrid::dblClick, this, guarded(this, &TExpertsListForm::BitBtn1Click));
    // The four list handlers receive m_filling. FormShow holds it true while it clears and refills
    // the boxes, then opens the list once itself.
    connect(Search_Edit, &QLineEdit::textChanged, this, guarded(this, &TExpertsListForm::Search_EditChange, m_filling));
    connect(ComboBox_SearchField, &QComboBox::currentIndexChanged, this, guarded(this, &TExpertsListForm::ComboBox_SearchFieldChange, m_filling));
    connect(ComboBox_Sort, &QComboBox::currentIndexChanged, this, guarded(this, &TExpertsListForm::ComboBox_SortChange, m_filling));
    // The direction box shares the sort handler, because direction is part of the same order-by
    // clause.
    connect(CheckBox_SortOption, &QCheckBox::toggled, this, guarded(this, &TExpertsListForm::ComboBox_SortChange, m_filling));
    connect(ComboBox_Filter, &QComboBox::currentIndexChanged, this, guarded(this, &TExpertsListForm::ComboBox_FilterChange, m_filling));
}

TExpertsListForm::~TExpertsListForm()
{
    if (ExpertsListForm == this)
        ExpertsListForm = nullptr;
}

TExpertsListForm& ExpertsListDialog()
{
    return OnFirstUse(ExpertsListForm);
}

void TExpertsListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    inspectionsui::centreOnOpener(this);
    RunGuarded([this] { FormShow(); });
}

void TExpertsListForm::setTexts()
{
    setWindowTitle(rsfexpertlist);
    BitBtn2->setText(rsabort);
    Label_Search->setText(rssearch);
    ComboBox_SearchField->setToolTip(rssearchfield);
    ComboBox_Sort->setToolTip(rssortierung);
    CheckBox_SortOption->setToolTip(rsinvert);
    ComboBox_Filter->setToolTip(rsfilter);
}

void TExpertsListForm::FormShow()
{
    // Reset on every show, so a cancelled picker leaves no result from an earlier choice.
    ExpertsListUserID = -1;
    ExpertsListExpertFlag = -1;
    setTexts();
    DBGrid_ExpertList->setColors(ConfiguredGridColors());
    m_filling = true;
    Search_Edit->clear();
    // A stored srto of 1 means descending.
    CheckBox_SortOption->setChecked(userSetValue(GridId, "srto") == 1);
    showSortDirection(CheckBox_SortOption);
    const QStringList fields{rslogin, rsfirstname, rslastname};
    for (QComboBox* box : {ComboBox_SearchField, ComboBox_Sort}) {
        box->clear();
        box->addItems(fields);
    }
    ComboBox_Filter->clear();
    ComboBox_Filter->addItems({rsallrecords, rsjustexperts});
    // The saved indexes are restored only after the items are added. Restoring into empty boxes
    // would always fall back to 0.
    selectIndex(ComboBox_SearchField, userSetValue(GridId, "src"));
    selectIndex(ComboBox_Sort, userSetValue(GridId, "srt"));
    selectIndex(ComboBox_Filter, userSetValue(GridId, "flt"));
    m_filling = false;
    // Opened once, after m_filling is cleared, with the restored sort and filter.
    OpenExpertsList();
    if (!inspectionsui::loadUserLayout(DBGrid_ExpertList))
        DBGrid_ExpertList->setColumns({{QStringLiteral("login"), rslogin, 200},
                                       {QStringLiteral("vorname"), rsfirstname, 200},
                                       {QStringLiteral("nachname"), rslastname, 200}});
    Search_Edit->setFocus();
}

void TExpertsListForm::OpenExpertsList()
{
    platform::Query& q = ZQuery_ExpertList;
    q.close();
    q.setConnection(&DataModul->ZConnection);
    q.setFilter(QString());
    q.setFiltered(false);
    q.sql().clear();
    // Users with no experts row have a null ex_active, so the correlated count finds nothing and
    // schulungen is 0. Only confirmed trainings of an active expert are counted.
    q.sql() << QStringLiteral("select u.id as uid, u.login, u.vorname, u.nachname, u.account, u.disact, ex.ex_active,")
            << QStringLiteral("(select count(confirm) from schulungen s where ex.user_id = s.expert_id and ex.ex_active = 1 and confirm = 1) as schulungen")
            << QStringLiteral("from users u")
            << QStringLiteral("left join experts ex on (ex.user_id = u.id)")
            << QStringLiteral("where u.locid = :locid and u.account = 1 and u.disact = 0")
            << QStringLiteral("and not exists (select 1 from kontrollusers ku where ku.kontroll_id = :kid and ku.users_id = u.id)")
            << QStringLiteral("order by ") + QLatin1String(listField(ComboBox_Sort->currentIndex()))
                   + (CheckBox_SortOption->isChecked() ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.setParam(QStringLiteral("kid"), ExpertsListKontrollID);
    q.open();
    // Index 0 keeps the unfiltered state set above.
    if (ComboBox_Filter->currentIndex() > 0)
        applyExpertFilter();
}

void TExpertsListForm::applyExpertFilter()
{
    // Index 1 shows active experts whether or not they have a training, so some listed rows still
    // paint black. Any other index sets an empty filter.
    ZQuery_ExpertList.setFilter(ComboBox_Filter->currentIndex() == 1 ? QStringLiteral("ex_active = 1") : QString());
    ZQuery_ExpertList.setFiltered(true);
    // Moves back to the first row after filtering.
    ZQuery_ExpertList.first();
}

void TExpertsListForm::Search_EditChange()
{
    if (!ZQuery_ExpertList.active())
        return;
    const QString text = Search_Edit->text();
    // The search column is chosen separately from the sort column.
    const QString field = QLatin1String(listField(ComboBox_SearchField->currentIndex()));
    inspectionsui::filterBySearchText(ZQuery_ExpertList, field, text);
    if (!text.isEmpty())
        ZQuery_ExpertList.locate(field, text, platform::LocateOption::CaseInsensitive | platform::LocateOption::PartialKey);
}

void TExpertsListForm::ComboBox_SearchFieldChange()
{
    // Clearing fires textChanged, which runs Search_EditChange with empty text and lifts the
    // previous search filter.
    Search_Edit->clear();
    Search_Edit->setFocus();
}

void TExpertsListForm::ComboBox_SortChange()
{
    // A sort change reopens the query, because the order is part of the SQL rather than a
    // client-side sort.
    showSortDirection(CheckBox_SortOption);
    OpenExpertsList();
}

void TExpertsListForm::ComboBox_FilterChange()
{
    applyExpertFilter();
}

void TExpertsListForm::paintRow(platform::CellPaint& cell) const
{
    // Selected rows keep the grid's own selection colours.
    if (cell.selected || !cell.dataSet || cell.dataSet->isEmpty())
        return;
    cell.textColor = cell.value(QStringLiteral("ex_active")).toInt() == 1 && cell.value(QStringLiteral("schulungen")).toInt() > 0
                         ? Blue
                         : QColor(Qt::black);
}

void TExpertsListForm::BitBtn1Click()
{
    if (!ZQuery_ExpertList.active() || ZQuery_ExpertList.isEmpty())
        return;
    ExpertsListUserID = ZQuery_ExpertList.fieldByName(QStringLiteral("uid")).asInteger();
    // The flag records the qualification as the list showed it. StoreKontrollUser refuses the add
    // if the qualification is different at the time of the add.
    ExpertsListExpertFlag = isQualified(ZQuery_ExpertList) ? 1 : 0;
    done(ResultOk);
}

void TExpertsListForm::FormCloseQuery()
{
    RunGuarded([this] {
        inspectionsui::saveUserLayout(DBGrid_ExpertList);
        // Stores the search, sort, direction and filter choices that FormShow reads back as src,
        // srt, srto and flt. This is skipped when CurrentUser.Id is not above 0.
        if (CurrentUser.Id > 0)
            SaveUserSet(GridId, 0, chosenIndex(ComboBox_SearchField), chosenIndex(ComboBox_Sort),
                        CheckBox_SortOption->isChecked() ? 1 : 0, chosenIndex(ComboBox_Filter));
    });
}

void TExpertsListForm::done(int result)
{
    // Each close path saves the layout and settings, since QDialog::reject also calls done.
    FormCloseQuery();
    QDialog::done(result);
}

// --- staff rows ---

bool InsertKontrollUser(int kid, int userId, bool expert)
{
    return RunWrite([&] { StoreKontrollUser(DataModul->ZConnection, kid, userId, expert); });
}

void StoreKontrollUser(platform::Connection& connection, int kid, int userId, bool expert)
{
    // The inspection is locked first, then the user row and then the staff row.
    LockOpenKontrolle(connection, kid);
    // The user as the picker offered him: of the site, with an active account, and an expert or
    // not as the picker showed him.
    platform::Query user(&connection);
    user.sql() << QStringLiteral("select u.locid, u.account, u.disact, ex.ex_active,")
               << QStringLiteral("(select count(confirm) from schulungen s where ex.user_id = s.expert_id and ex.ex_active = 1 and confirm = 1) as schulungen")
               << QStringLiteral("from users u left join experts ex on (ex.user_id = u.id)")
               << QStringLiteral("where u.id = :uid for update");
    user.setParam(QStringLiteral("uid"), userId);
    user.open();
    // Each mismatch ends the add without writing: another site, a disabled or deactivated account,
    // or a qualification that changed since the picker, such as a training confirmed meanwhile.
    if (user.isEmpty() || user.fieldByName(QStringLiteral("locid")).asInteger() != AppConfig.LocationId
        || user.fieldByName(QStringLiteral("account")).asInteger() != 1 || user.fieldByName(QStringLiteral("disact")).asInteger() != 0
        || isQualified(user) != expert)
        throw StaleRecord();
    platform::Query there(&connection);
    there.sql() << QStringLiteral("select ku.id from kontrollusers ku where ku.kontroll_id = :kid and ku.users_id = :uid for update");
    there.setParam(QStringLiteral("kid"), kid);
    there.setParam(QStringLiteral("uid"), userId);
    there.open();
    if (!there.isEmpty())
        throw StaleRecord();  // added by another workstation since the picker was read
    platform::Query q(&connection);
    q.sql() << QStringLiteral("insert into kontrollusers")
            << QStringLiteral("(kontroll_id, users_id, expert, validity, datum)")
            << QStringLiteral("values (:kid, :uid, :expert, :validity, :datum)");
    q.setParam(QStringLiteral("kid"), kid);
    q.setParam(QStringLiteral("uid"), userId);
    q.setParam(QStringLiteral("expert"), expert ? 1 : 0);
    // A user adding himself counts as confirmed; any other member starts unconfirmed.
    q.setParam(QStringLiteral("validity"), userId == CurrentUser.Id ? 1 : 0);
    q.setParam(QStringLiteral("datum"), QDateTime::currentDateTime());
    // Added by another workstation at this moment: the same as when it is there already.
    ExecUnique(q, QString());
}

namespace {

// Inside a write: locks the staff row and its inspection; throws StaleRecord when the row is gone
// or its inspection is closed (or is no longer `kid`, when given).
void lockStaffRow(int kuid, int kid = -1)
{
    platform::Query row(&DataModul->ZConnection);
    row.sql() << QStringLiteral("select ku.kontroll_id, ku.validity from kontrollusers ku where ku.id = :kuid for update");
    row.setParam(QStringLiteral("kuid"), kuid);
    row.open();
    // The default kid of -1 skips the inspection match. ConfirmKontrollUser relies on this,
    // because it knows only the row.
    if (row.isEmpty() || (kid > 0 && row.fieldByName(QStringLiteral("kontroll_id")).asInteger() != kid))
        throw StaleRecord();
    // The inspection is taken from the row itself, so a closed inspection refuses here as well.
    LockOpenKontrolle(row.fieldByName(QStringLiteral("kontroll_id")).asInteger());
}

}  // namespace

bool DeleteKontrollUser(int kuid, int kid)
{
    return RunWrite([&] {
        lockStaffRow(kuid, kid);
        platform::Query q(&DataModul->ZConnection);
        q.sql() << QStringLiteral("delete from kontrollusers") << QStringLiteral("where id = :kuid");
        q.setParam(QStringLiteral("kuid"), kuid);
        q.execSql();
    });
}

void ResetKontrollUsersValidity(int kid)
{
    // Overload for writes that run on the main connection.
    ResetKontrollUsersValidity(DataModul->ZConnection, kid);
}

void ResetKontrollUsersValidity(platform::Connection& connection, int kid)
{
    platform::Query q(&connection);
    // Every member of the inspection is reset, including the one whose action caused the change.
    q.sql() << QStringLiteral("update kontrollusers set")
            << QStringLiteral("validity = 0")
            << QStringLiteral("where kontroll_id = :kid");
    q.setParam(QStringLiteral("kid"), kid);
    q.execSql();
}

KontrollUserThrottle& ConfirmKontrollUserThrottle()
{
    // A function-local static, so the process has one throttle for all confirmations, created on
    // the first call and kept in memory only.
    static KontrollUserThrottle throttle;
    return throttle;
}

int KontrollUserThrottle::secondsToWait(int userId, const QDateTime& now) const
{
    const auto it = m_members.constFind(userId);
    // There is no wait when the user has no entry, has no lock set, or the lock time has passed.
    if (it == m_members.constEnd() || !it->lockedUntil.isValid() || it->lockedUntil <= now)
        return 0;
    // The remaining time is rounded up to whole seconds: 1500 ms left gives (1500 + 999) / 1000 =
    // 2. max keeps at least 1 while any lock is still ahead.
    return int(std::max<qint64>(1, (now.msecsTo(it->lockedUntil) + 999) / 1000));
}

void KontrollUserThrottle::failed(int userId, const QDateTime& now)
{
    // operator[] creates an entry with zero failures for a new user.
    Member& member = m_members[userId];
    // From the MaxFailures-th failure on, each further failure moves the lock to now plus
    // LockSeconds. The count is only cleared by succeeded, so after a lock expires the next wrong
    // password locks again at once.
    if (++member.failures >= MaxFailures)
        member.lockedUntil = now.addSecs(LockSeconds);
}

void KontrollUserThrottle::succeeded(int userId)
{
    // Success drops both the failure count and any lock.
    m_members.remove(userId);
}

namespace {

// Whether the member's user row (account, disact, passwrd) allows a confirmation by password.
bool accountAvailable(const platform::DataSet& user)
{
    // Needs an account above 0, disact other than 1 and a non-empty stored password.
    return !user.isEmpty() && user.fieldByName(QStringLiteral("account")).asInteger() > 0
           && user.fieldByName(QStringLiteral("disact")).asInteger() != 1
           && !user.fieldByName(QStringLiteral("passwrd")).asString().isEmpty();
}

}  // namespace

KontrollUserConfirm ConfirmKontrollUser(int kuid, bool shownUnconfirmed)
{
    platform::Query row(&DataModul->ZConnection);
    row.sql() << QStringLiteral("select ku.users_id as uid, ku.validity, k.status")
              << QStringLiteral("from kontrollusers ku")
              << QStringLiteral("left join kontrollen k on (k.id = ku.kontroll_id)")
              << QStringLiteral("where ku.id = :kuid");
    row.setParam(QStringLiteral("kuid"), kuid);
    row.open();
    // A row that is gone, already confirmed, or whose inspection is closed needs no confirmation.
    if (row.isEmpty() || row.fieldByName(QStringLiteral("validity")).asInteger() > 0
        || row.fieldByName(QStringLiteral("status")).asInteger() == KontrollCodes::Closed) {
        // Removed, confirmed or closed since the window showed it open and unconfirmed.
        if (shownUnconfirmed)
            platform::interaction().warning(rsrecordchangedelsewhere);
        return KontrollUserConfirm::NotNeeded;
    }

    platform::Query member(&DataModul->ZConnection);
    member.sql() << QStringLiteral("select u.id as uid, u.account, u.disact, u.passwrd")
                 << QStringLiteral("from users u")
                 << QStringLiteral("where")
                 << QStringLiteral("u.id = :uid");
    member.setParam(QStringLiteral("uid"), row.fieldByName(QStringLiteral("uid")).asInteger());
    member.open();
    platform::Interaction& ui = platform::interaction();
    if (!accountAvailable(member)) {
        ui.warning(rsaccountisnotavailable);
        return KontrollUserConfirm::AccountNotAvailable;
    }

    const int userId = member.fieldByName(QStringLiteral("uid")).asInteger();
    KontrollUserThrottle& throttle = ConfirmKontrollUserThrottle();
    // UTC is used here and in failed, so the lock times are compared on one clock.
    if (const int wait = throttle.secondsToWait(userId, QDateTime::currentDateTimeUtc()); wait > 0) {
        // %1 of the message receives the seconds still to wait.
        ui.warning(rstoomanywrongpasswords.text().arg(wait));
        return KontrollUserConfirm::Throttled;
    }
    const QString typed = ui.inputPassword(rspleaseconfirmwithyourpassword, rspasswort.text() + u':');
    // Cancelling or entering nothing is not counted as a failure by the throttle.
    if (typed.isEmpty())
        return KontrollUserConfirm::Refused;
    if (!userpassword::CheckUserPassword(userId, typed)) {
        // A wrong password is counted and returns Refused with no message from this function.
        throttle.failed(userId, QDateTime::currentDateTimeUtc());
        return KontrollUserConfirm::Refused;
    }
    // Cleared before the write, so a correct password resets the count even if the write then
    // refuses.
    throttle.succeeded(userId);
    // The row, its inspection and the member's account as they are after the password was typed:
    // confirmed, removed, closed or made unavailable meanwhile refuses.
    bool unavailable = false;
    const bool committed = RunWrite([&] {
        // Cleared at the start of each run of the write, so the outcome reflects only the last
        // run.
        unavailable = false;
        // Locks the row and its open inspection; a removed row or a closed inspection throws
        // StaleRecord.
        lockStaffRow(kuid);
        platform::Query account(&DataModul->ZConnection);
        account.sql() << QStringLiteral("select u.account, u.disact, u.passwrd from users u where u.id = :uid for update");
        account.setParam(QStringLiteral("uid"), userId);
        account.open();
        if (!accountAvailable(account)) {
            // Returning without a throw ends the write with committed true and nothing changed.
            // The check after the write turns that into AccountNotAvailable.
            unavailable = true;
            return;
        }
        platform::Query confirm(&DataModul->ZConnection);
        confirm.sql() << QStringLiteral("update kontrollusers set") << QStringLiteral("validity = 1")
                      << QStringLiteral("where id = :kuid and validity = 0");
        confirm.setParam(QStringLiteral("kuid"), kuid);
        confirm.execSql();
        if (confirm.rowsAffected() == 0)
            throw StaleRecord();
    });
    if (committed && unavailable) {
        ui.warning(rsaccountisnotavailable);
        return KontrollUserConfirm::AccountNotAvailable;
    }
    // A write that did not commit is reported as NotNeeded.
    return committed ? KontrollUserConfirm::Confirmed : KontrollUserConfirm::NotNeeded;
}

// --- the external firm ---

QString KontrollFirmaLines(const QStringList& employees)
{
    QString lines;
    // CRLF follows every name, the last included: {"A", "B"} gives "A\r\nB\r\n".
    for (const QString& name : employees)
        lines += name + QStringLiteral("\r\n");
    return lines;
}

QStringList KontrollFirmaEmployees(const QString& firmam)
{
    QStringList names;
    // The final CRLF leaves an empty last piece, which the empty check drops. This makes the
    // function the reverse of KontrollFirmaLines.
    for (const QString& line : firmam.split(QStringLiteral("\r\n"))) {
        const QString name = KontrollFirmaText(line);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QString KontrollFirmaText(const QString& typed)
{
    QString name = typed;
    // Control characters such as tabs or stray CR and LF become spaces, so a name cannot break the
    // CRLF-joined list: "Ab\tcd" becomes "Ab cd".
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return name.trimmed();
}

bool AddKontrollFirmaEmployee(QStringList& employees, const QString& typed)
{
    const QString name = KontrollFirmaText(typed);
    // Empty names and names already in the list, compared case-insensitively, are refused without
    // changing the list.
    if (name.isEmpty() || employees.contains(name, Qt::CaseInsensitive))
        return false;
    employees << name;
    // The whole list is sorted again after each add, using the collation on UTF-8 bytes.
    // stable_sort keeps the order of names that compare equal.
    std::stable_sort(employees.begin(), employees.end(), [](const QString& a, const QString& b) {
        return platform::TextCollation::compare(a.toUtf8().toStdString(), b.toUtf8().toStdString()) < 0;
    });
    return true;
}

QString KontrollFirmaName(const QString& typed)
{
    // Cleaned first, then cut to KontrollFirmaMaxLength characters counted as code points.
    return LeftCharacters(KontrollFirmaText(typed), KontrollFirmaMaxLength);
}

QString LeftCharacters(const QString& text, int count)
{
    qsizetype end = 0;
    // A valid surrogate pair counts as one character, so the cut never splits it. With count 2 on
    // "a", one pair and "b", end stops at 3 code units. A lone high surrogate counts as one.
    for (int seen = 0; end < text.size() && seen < count; ++seen)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
    return text.left(end);
}

namespace {

// Inside a write: the inspection must still be open and external, and its firm as shown.
void lockExternalKontrolle(int kid, RecordSnapshot* shown)
{
    // The value LockOpenKontrolle returns must equal KontrollCodes::External; otherwise the write
    // throws StaleRecord.
    if (LockOpenKontrolle(kid) != KontrollCodes::External)
        throw StaleRecord();
    if (shown)
        shown->lockUnchanged();
}

}  // namespace

RecordSnapshot ShownKontrollFirma(const platform::DataSet& list, int kid)
{
    // Only the two firm columns are recorded, so other changes to the inspection do not refuse a
    // firm save.
    RecordSnapshot shown(QStringLiteral("kontrollen"), {QStringLiteral("firma"), QStringLiteral("firmam")});
    shown.take(list, kid);
    return shown;
}

bool SaveKontrollFirma(int kid, const QString& firma, const QStringList& employees, RecordSnapshot* shown)
{
    const QString name = KontrollFirmaName(firma);
    // With neither a name nor employees there is nothing to store, so it returns false without a
    // write. Clearing goes through ClearKontrollFirma.
    if (name.isEmpty() && employees.isEmpty())
        return false;
    return RunWrite([&] {
        lockExternalKontrolle(kid, shown);
        platform::Query q(&DataModul->ZConnection);
        q.sql() << QStringLiteral("update kontrollen set")
                << QStringLiteral("firma = :firma, firmam = :firmam")
                << QStringLiteral("where id = :kid");
        // An empty name or employee list is stored as NULL rather than as empty text.
        q.setParam(QStringLiteral("firma"), name.isEmpty() ? QVariant() : QVariant(name));
        q.setParam(QStringLiteral("firmam"), employees.isEmpty() ? QVariant() : QVariant(KontrollFirmaLines(employees)));
        q.setParam(QStringLiteral("kid"), kid);
        q.execSql();
    });
}

bool ClearKontrollFirma(int kid, RecordSnapshot* shown)
{
    return RunWrite([&] {
        lockExternalKontrolle(kid, shown);
        platform::Query q(&DataModul->ZConnection);
        q.sql() << QStringLiteral("update kontrollen set")
                << QStringLiteral("firma = NULL, firmam = NULL")
                << QStringLiteral("where id = :kid");
        q.setParam(QStringLiteral("kid"), kid);
        q.execSql();
    });
}
