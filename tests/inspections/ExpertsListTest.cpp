/*
 * Tests the staff and firm part of the inspections page: which users the picker offers and how it
 * searches, sorts, filters and stores its settings. It also covers confirming a staff row with the
 * member's own password and the wait after repeated failures, removing and colouring staff rows,
 * and typing, saving and clearing an external firm's name and employee lines within the
 * 255-character limit. ExpertsListTest extends the page fixture: its startAs also finds the staff
 * tab, and its TearDown empties the shared confirmation throttle. Dialogs are answered through
 * ScriptedInteraction expectations set before the click that opens them, and results are read back
 * from the database.
 */
#include "KontrollenFixture.h"

#include "inspections/ExpertsList.h"
#include "inspections/ExpertsList_resstrings.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Module.h"
#include "inspections/umaintabkontrollen.h"

#include "core/UserPassword.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"

#include "support/NoRightTexts.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

using testsupport::ScriptedInteraction;
namespace Code = KontrollCodes;

namespace {

// The title the password prompt must show, and the warning for an account that cannot confirm.
const QString Confirm = QStringLiteral("Bitte bestätigen Sie mit Ihrem Passwort");
const QString NotAvailable = QStringLiteral("Konto ist nicht verfügbar");
// The refusal for staff and firm commands without raudite; the second argument is the same as in
// the command rights tests.
const QString Refusal = testsupport::noRightMessage({&TUser::raudite}, true);

class ExpertsListTest : public KontrollenPageFixture {
protected:
    void TearDown() override
    {
        // The throttle is shared by all confirmations, so its counts are emptied, or failures in
        // one test would make members of the next one wait.
        ConfirmKontrollUserThrottle().clear();
        staffTab = nullptr;
        KontrollenPageFixture::TearDown();
    }
    void startAs(ScriptedInteraction& ui, const QString& rights)
    {
        KontrollenPageFixture::startAs(ui, rights);
        // The staff tab is a child of the inspections tab; tests call its handlers directly.
        staffTab = tab->findChild<ExpertsListTab*>();
        ASSERT_NE(staffTab, nullptr);
    }
    void selectStaff(int userId)
    {
        // Puts the staff query's cursor on this user's row, so the grid's current row and the
        // staff commands act on it.
        ASSERT_TRUE(DataModul->ZQuery_Kontrollusers.locate(QStringLiteral("uid"), userId));
    }
    // A qualified expert: an active expert row with one confirmed training.
    void makeExpert(int userId, int active = 1)
    {
        // An experts row with ex_active as given plus one confirmed training; with active 0 the
        // user has an expert row but, as the filter test shows, is not treated as qualified.
        db->exec(QStringLiteral("insert into experts (user_id, ex_active, datum) values (%1, %2, now())").arg(userId).arg(active));
        db->exec(QStringLiteral("insert into schulungen (expert_id, name, confirm) values (%1, 'Regalprüfung', 1)").arg(userId));
    }
    int validity(int kid, int userId)
    {
        // count() returns the first column as a number: 0 for a row not yet confirmed by password,
        // 1 for a confirmed one.
        return count(QStringLiteral("select validity from kontrollusers where kontroll_id = %1 and users_id = %2").arg(kid).arg(userId));
    }
    QStringList logins(TExpertsListForm& f)
    {
        QStringList names;
        // Reads the login of every row in the query's current order, so the sort and filter tests
        // can compare whole lists.
        platform::Query& q = f.ZQuery_ExpertList;
        for (int row = 0; row < q.recordCount(); ++row)
            names << q.valueAt(row, q.fieldIndex(QStringLiteral("login"))).toString();
        return names;
    }
    QStringList listed(const QListWidget* list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    ExpertsListTab* staffTab = nullptr;
};

TEST_F(ExpertsListTest, PickerOffersOnlyActiveUsersOfTheSiteNotYetStaff)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    // Only bert should be offered: cara (addUser's last argument 0), dora (disact = 1) and emil
    // (another locid) fail the picker's rules, and fritz is already staff of kid.
    const int bert = addUser(QStringLiteral("bert"), QStringLiteral("b"));
    addUser(QStringLiteral("cara"), QStringLiteral("c"), {}, 0);
    addUser(QStringLiteral("dora"), QStringLiteral("d"), QStringLiteral("disact = 1"));
    addUser(QStringLiteral("emil"), QStringLiteral("e"), QStringLiteral("locid = locid + 100"));
    const int fritz = addUser(QStringLiteral("fritz"), QStringLiteral("f"));
    makeExpert(bert);
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    const int other = addKontrolle(Code::Internal, Code::NotEnoughData);
    addStaff(kid, fritz);
    addStaff(other, bert);  // staff of another inspection is still offered
    showPage();
    select(kid);

    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TExpertsListForm&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Mitarbeiter hinzufügen"));
        // anna is the user startAs logs in (she is me below) and not yet staff; bert is offered
        // although he is staff of other.
        EXPECT_EQ(logins(f), (QStringList{QStringLiteral("anna"), QStringLiteral("bert")}));
        ASSERT_TRUE(f.ZQuery_ExpertList.locate(QStringLiteral("login"), QStringLiteral("bert")));
        // A qualified expert is drawn blue, everybody else black.
        const QModelIndex bertCell = f.DBGrid_ExpertList->model()->index(1, 0);
        EXPECT_EQ(f.DBGrid_ExpertList->cellPaint(bertCell, false).textColor, QColor(0, 0, 0xFF));
        EXPECT_EQ(f.DBGrid_ExpertList->cellPaint(f.DBGrid_ExpertList->model()->index(0, 0), false).textColor, QColor(Qt::black));
        f.BitBtn1->click();
    }, QStringLiteral("ExpertsListForm"));
    tab->ToolButton_KontrollenExpertAdd->click();
    // The picker leaves the chosen user and whether he is a qualified expert in these globals, and
    // the new staff row takes the flag in its expert column.
    EXPECT_EQ(ExpertsListUserID, bert);
    EXPECT_EQ(ExpertsListExpertFlag, 1);
    EXPECT_EQ(count(QStringLiteral("select expert from kontrollusers where kontroll_id = %1 and users_id = %2").arg(kid).arg(bert)), 1);
    // A member added by another user is stored unconfirmed.
    EXPECT_EQ(validity(kid, bert), 0);

    // The user who adds himself is confirmed at once; the picker no longer offers bert.
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TExpertsListForm&>(d);
        EXPECT_EQ(logins(f), QStringList{QStringLiteral("anna")});
        f.BitBtn1Click();
    }, QStringLiteral("ExpertsListForm"));
    tab->ToolButton_KontrollenExpertAdd->click();
    EXPECT_EQ(validity(kid, me), 1);
    EXPECT_EQ(count(QStringLiteral("select expert from kontrollusers where users_id = %1").arg(me)), 0);
    // fritz, bert and anna.
    EXPECT_EQ(DataModul->ZQuery_Kontrollusers.recordCount(), 3);

    // With nobody left, OK keeps the picker open; a second insert of the same user adds nothing
    // and says so.
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TExpertsListForm&>(d);
        // All three offered users are staff now, so the list is empty; OK on it keeps the picker
        // open and only Cancel closes it.
        EXPECT_TRUE(f.ZQuery_ExpertList.isEmpty());
        f.BitBtn1Click();
        EXPECT_TRUE(f.isVisible());
        f.BitBtn2->click();
    }, QStringLiteral("ExpertsListForm"));
    tab->ToolButton_KontrollenExpertAdd->click();
    // Inserting bert into kid again returns false, shows this message and leaves the three rows.
    ui.expectMessage(QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert."));
    EXPECT_FALSE(InsertKontrollUser(kid, bert, true));
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollusers where kontroll_id = %1").arg(kid)), 3);

    // A closed inspection takes no staff.
    db->exec(QStringLiteral("update kontrollen set status = 2 where id = %1").arg(other));
    // An insert into the closed inspection gives the same message and result.
    ui.expectMessage(QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert."));
    EXPECT_FALSE(InsertKontrollUser(other, me, false));
}

TEST_F(ExpertsListTest, PickerSearchesSortsFiltersAndKeepsItsSettings)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int bert = addUser(QStringLiteral("bert"), QStringLiteral("b"), QStringLiteral("nachname = 'O''Neill'"));
    const int carl = addUser(QStringLiteral("carl"), QStringLiteral("c"), QStringLiteral("nachname = 'Zander'"));
    makeExpert(carl);
    makeExpert(bert, 0);
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    // Another grid's settings row must not be read for the picker.
    SaveUserSet(1100, 7, 2, 2, 1, 2);
    showPage();
    select(kid);

    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TExpertsListForm&>(d);
        EXPECT_EQ(f.ComboBox_SearchField->currentIndex(), 0);
        EXPECT_EQ(f.ComboBox_Sort->currentIndex(), 0);
        EXPECT_EQ(f.ComboBox_Filter->currentIndex(), 0);
        EXPECT_FALSE(f.CheckBox_SortOption->isChecked());
        // The sort-order box shows an up arrow while unchecked and a down arrow while checked.
        EXPECT_EQ(f.CheckBox_SortOption->text(), QString(QChar(0x25B2)));

        // Sorted by last name, reversed.
        f.ComboBox_Sort->setCurrentIndex(2);
        f.CheckBox_SortOption->setChecked(true);
        EXPECT_EQ(f.CheckBox_SortOption->text(), QString(QChar(0x25BC)));
        // Sort index 2 orders by last name; reversed, Zander (carl) comes first, then O'Neill
        // (bert), then anna.
        EXPECT_EQ(logins(f), (QStringList{QStringLiteral("carl"), QStringLiteral("bert"), QStringLiteral("anna")}));

        // The expert filter, then a search that replaces it; a quote in the text is a character.
        f.ComboBox_Filter->setCurrentIndex(1);
        // Filter 1 keeps only qualified experts: carl; bert's expert row is inactive, so he is
        // left out.
        EXPECT_EQ(logins(f), QStringList{QStringLiteral("carl")});
        f.ComboBox_SearchField->setCurrentIndex(2);
        // The quote in "o'n" is matched as a plain character and finds bert by O'Neill, although
        // he is no qualified expert: the search has replaced the filter.
        f.Search_Edit->setText(QStringLiteral("o'n"));
        EXPECT_EQ(logins(f), QStringList{QStringLiteral("bert")});
        EXPECT_EQ(f.ZQuery_ExpertList.fieldByName(QStringLiteral("uid")).asInteger(), bert);
        // Changing the search field empties the search.
        f.ComboBox_SearchField->setCurrentIndex(1);
        EXPECT_TRUE(f.Search_Edit->text().isEmpty());
        f.BitBtn2->click();
    }, QStringLiteral("ExpertsListForm"));
    tab->ToolButton_KontrollenExpertAdd->click();
    // Cancel leaves the picked id at -1 and adds no staff row, but the picker's settings are
    // stored anyway.
    EXPECT_EQ(ExpertsListUserID, -1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollusers")), 0);
    // Grid 500 is the picker's row: idx 0, search field 1 after the last change, sort 2, reversed
    // 1 and filter 1, which the search only overrode and did not reset.
    EXPECT_EQ(db->scalar(QStringLiteral("select concat(idx, src, srt, srto, flt) from usersets where dbg = 500")).toString(),
              QStringLiteral("01211"));

    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TExpertsListForm&>(d);
        // Reopened, the picker restores those settings; the search is empty, so the filter applies
        // again and only carl is listed.
        EXPECT_EQ(f.ComboBox_SearchField->currentIndex(), 1);
        EXPECT_EQ(f.ComboBox_Sort->currentIndex(), 2);
        EXPECT_TRUE(f.CheckBox_SortOption->isChecked());
        EXPECT_EQ(f.ComboBox_Filter->currentIndex(), 1);
        EXPECT_EQ(logins(f), QStringList{QStringLiteral("carl")});
        f.BitBtn2->click();
    }, QStringLiteral("ExpertsListForm"));
    tab->ToolButton_KontrollenExpertAdd->click();
}

TEST_F(ExpertsListTest, ConfirmationChecksTheMembersOwnPassword)
{
    ScriptedInteraction ui;
    startAs(ui, {});  // no right is needed to confirm
    const int bert = addUser(QStringLiteral("bert"), QStringLiteral("Geheim1"));
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    addStaff(kid, bert);
    showPage();
    select(kid);
    selectStaff(bert);
    // The id of bert's staff row, which ConfirmKontrollUser takes.
    const int kuid = DataModul->ZQuery_Kontrollusers.fieldByName(QStringLiteral("kuid")).asInteger();

    // Cancelled, wrong (also by case): nothing changes and nothing is shown.
    ui.expectInputCancel(Confirm);
    EXPECT_EQ(ConfirmKontrollUser(kuid), KontrollUserConfirm::Refused);
    ui.expectInput(Confirm, QStringLiteral("geheim1"));
    EXPECT_EQ(ConfirmKontrollUser(kuid), KontrollUserConfirm::Refused);
    EXPECT_EQ(validity(kid, bert), 0);
    EXPECT_TRUE(ui.messages().empty());
    ASSERT_EQ(ui.inputs().size(), 2u);
    // The prompt masks what is typed.
    EXPECT_TRUE(ui.inputs().back().masked);
    EXPECT_EQ(ui.inputs().back().prompt, QStringLiteral("Passwort:"));

    // The right one, through the button; the row is then confirmed and red no more.
    ui.expectInput(Confirm, QStringLiteral("Geheim1"));
    // Enabled by hand, since QAbstractButton::click does nothing on a disabled button.
    tab->ToolButton_KontrollenExpertValidity->setEnabled(true);
    tab->ToolButton_KontrollenExpertValidity->click();
    EXPECT_EQ(validity(kid, bert), 1);
    // Confirmed rows are not asked again.
    EXPECT_EQ(ConfirmKontrollUser(kuid), KontrollUserConfirm::NotNeeded);
    // The old reversible value was replaced by a hash at the match; a hashed one is checked alike.
    EXPECT_TRUE(db->scalar(QStringLiteral("select passwrd from users where id = %1").arg(bert)).toString().startsWith(QStringLiteral("pbkdf2-sha256$")));
    const int cara = addUser(QStringLiteral("cara"), QStringLiteral("x"));
    // cara's password is set through SetUserPassword; its prefix "Wort" is refused and the whole
    // "Wort 2" accepted.
    ASSERT_TRUE(userpassword::SetUserPassword(cara, QStringLiteral("Wort 2")));
    addStaff(kid, cara);
    const int caraRow = db->scalar(QStringLiteral("select max(id) from kontrollusers")).toInt();
    ui.expectInput(Confirm, QStringLiteral("Wort"));
    EXPECT_EQ(ConfirmKontrollUser(caraRow), KontrollUserConfirm::Refused);
    ui.expectInput(Confirm, QStringLiteral("Wort 2"));
    EXPECT_EQ(ConfirmKontrollUser(caraRow), KontrollUserConfirm::Confirmed);
}

TEST_F(ExpertsListTest, ConfirmationRefusesUnavailableAccountsClosedInspectionsAndGoneRows)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    // Each case spoils one account after its staff row exists; all but the non-Base64 password end
    // with the NotAvailable warning before any prompt, and "gone" moves the user's id so the staff
    // row points at no user.
    const struct {
        const char* login;
        const char* more;
        KontrollUserConfirm result;
    } cases[] = {
        {"pending", "account = 0", KontrollUserConfirm::AccountNotAvailable},
        {"noaccount", "account = -1", KontrollUserConfirm::AccountNotAvailable},
        {"deactivated", "disact = 1", KontrollUserConfirm::AccountNotAvailable},
        {"nopassword", "passwrd = NULL", KontrollUserConfirm::AccountNotAvailable},
        {"gone", "id = id + 1000", KontrollUserConfirm::AccountNotAvailable},
        // A stored value that is not Base64 is simply no match.
        {"garbage", "passwrd = '%%%not base64!'", KontrollUserConfirm::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        const int user = addUser(QLatin1String(c.login), QStringLiteral("pw"));
        addStaff(kid, user);
        const int kuid = db->scalar(QStringLiteral("select max(id) from kontrollusers")).toInt();
        // Applied after addStaff, so the staff row is made for an ordinary user.
        db->exec(QStringLiteral("update users set %1 where id = %2").arg(QLatin1String(c.more)).arg(user));
        if (c.result == KontrollUserConfirm::AccountNotAvailable)
            ui.expectMessage(NotAvailable);
        else
            ui.expectInput(Confirm, QStringLiteral("pw"));
        EXPECT_EQ(ConfirmKontrollUser(kuid), c.result);
        // No case confirms the row.
        EXPECT_EQ(count(QStringLiteral("select validity from kontrollusers where id = %1").arg(kuid)), 0);
    }
    // The message for an unavailable account is a warning.
    EXPECT_EQ(ui.messages().front().kind, platform::MessageKind::Warning);

    // A closed inspection and a row deleted on another workstation ask nothing.
    const int bert = addUser(QStringLiteral("bert"), QStringLiteral("pw"));
    const int closed = addKontrolle(Code::Internal, Code::Closed);
    addStaff(closed, bert);
    const int closedRow = db->scalar(QStringLiteral("select max(id) from kontrollusers")).toInt();
    // A closed inspection's staff need no confirmation; no prompt is expected.
    EXPECT_EQ(ConfirmKontrollUser(closedRow), KontrollUserConfirm::NotNeeded);
    addStaff(kid, bert);
    const int goneRow = db->scalar(QStringLiteral("select max(id) from kontrollusers")).toInt();
    db->exec(QStringLiteral("delete from kontrollusers where id = %1").arg(goneRow));
    // The row no longer exists, so there is nothing to confirm and no prompt.
    EXPECT_EQ(ConfirmKontrollUser(goneRow), KontrollUserConfirm::NotNeeded);

    // The double click on the staff grid of a closed inspection does nothing either.
    showPage();
    select(closed);
    ASSERT_EQ(DataModul->ZQuery_Kontrollusers.recordCount(), 1);
    // The signal is emitted directly, as a real double click would.
    emit tab->DBGrid_KontrollUsers->dblClick();
    EXPECT_EQ(count(QStringLiteral("select validity from kontrollusers where id = %1").arg(closedRow)), 0);
}

TEST_F(ExpertsListTest, FiveWrongPasswordsMakeTheMemberWait)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int bert = addUser(QStringLiteral("bert"), QStringLiteral("richtig"));
    const int cara = addUser(QStringLiteral("cara"), QStringLiteral("auch"));
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    addStaff(kid, bert);
    const int bertRow = db->scalar(QStringLiteral("select max(id) from kontrollusers")).toInt();
    addStaff(kid, cara);
    const int caraRow = db->scalar(QStringLiteral("select max(id) from kontrollusers")).toInt();
    // MaxFailures wrong passwords in a row for bert's row, each refused normally.
    for (int i = 0; i < KontrollUserThrottle::MaxFailures; ++i) {
        ui.expectInput(Confirm, QStringLiteral("falsch"));
        EXPECT_EQ(ConfirmKontrollUser(bertRow), KontrollUserConfirm::Refused);
    }
    // Even the right password is not asked for now; another member is not affected.
    ui.expectMessageContaining(QStringLiteral("Bitte versuchen Sie es in "));
    // No password prompt is shown, only the message with the time left.
    EXPECT_EQ(ConfirmKontrollUser(bertRow), KontrollUserConfirm::Throttled);
    ui.expectInput(Confirm, QStringLiteral("auch"));
    // cara's row confirms at once, so bert's wait does not hold for her.
    EXPECT_EQ(ConfirmKontrollUser(caraRow), KontrollUserConfirm::Confirmed);
    EXPECT_EQ(validity(kid, bert), 0);
    EXPECT_EQ(validity(kid, cara), 1);

    // The waiting time itself, on a clock of the test.
    KontrollUserThrottle throttle;
    // A fixed clock point, so the waiting times can be checked without waiting.
    const QDateTime t0(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);
    // Four failures for key 7 cost no wait; the fifth starts a wait of 30 seconds.
    for (int i = 0; i < 4; ++i)
        throttle.failed(7, t0);
    EXPECT_EQ(throttle.secondsToWait(7, t0), 0);
    throttle.failed(7, t0);
    EXPECT_EQ(throttle.secondsToWait(7, t0), 30);
    // 29 seconds later 1 second is left, at 30 none; key 8 never had a failure and never waits.
    EXPECT_EQ(throttle.secondsToWait(7, t0.addSecs(29)), 1);
    EXPECT_EQ(throttle.secondsToWait(7, t0.addSecs(30)), 0);
    EXPECT_EQ(throttle.secondsToWait(8, t0), 0);
    // Still wrong after the wait: wait again; a match starts the count anew.
    throttle.failed(7, t0.addSecs(31));
    EXPECT_EQ(throttle.secondsToWait(7, t0.addSecs(31)), 30);
    throttle.succeeded(7);
    throttle.failed(7, t0.addSecs(32));
    EXPECT_EQ(throttle.secondsToWait(7, t0.addSecs(32)), 0);
}

TEST_F(ExpertsListTest, StaffRowsAreRemovedAndColouredByConfirmation)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int bert = addUser(QStringLiteral("bert"), QStringLiteral("b"));
    const int carl = addUser(QStringLiteral("carl"), QStringLiteral("c"));
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    // me confirmed, bert unconfirmed, carl confirmed and then flagged expert.
    addStaff(kid, me, 1);
    addStaff(kid, bert, 0);
    addStaff(kid, carl, 1);
    db->exec(QStringLiteral("update kontrollusers set expert = 1 where users_id = %1").arg(carl));
    showPage();
    select(kid);

    platform::DBGrid* grid = tab->DBGrid_KontrollUsers;
    platform::Query& staff = DataModul->ZQuery_Kontrollusers;
    const struct {
        int user;
        QColor colour;
    } cases[] = {{me, QColor(Qt::black)}, {bert, QColor(0xFF, 0, 0)}, {carl, QColor(0, 0, 0xFF)}};
    // Black for a confirmed member, red for an unconfirmed one, blue for an expert; a selected
    // cell is white for all.
    for (const auto& c : cases) {
        selectStaff(c.user);
        // recNo counts from 1, model rows from 0.
        const QModelIndex cell = grid->model()->index(staff.recNo() - 1, 0);
        EXPECT_EQ(grid->cellPaint(cell, false).textColor, c.colour) << c.user;
        EXPECT_EQ(grid->cellPaint(cell, true).textColor, QColor(Qt::white)) << c.user;
    }

    selectStaff(bert);
    // Enabled by hand so that click() reaches the handler.
    tab->ToolButton_KontrollenExpertDelete->setEnabled(true);
    tab->ToolButton_KontrollenExpertDelete->click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollusers where users_id = %1").arg(bert)), 0);
    // me and carl remain.
    EXPECT_EQ(staff.recordCount(), 2);
    // All confirmed now: the status rule makes the inspection complete but for its installation.
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::NotEnoughData);

    // Without raudite the removal refuses and both rows stay.
    CurrentUser.raudite = 0;
    ui.expectMessage(Refusal);
    staffTab->ToolButton_KontrollenExpertDeleteClick();
    EXPECT_EQ(staff.recordCount(), 2);
}

TEST_F(ExpertsListTest, FirmEmployeesAreTypedListedAndSaved)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int kid = addKontrolle(Code::External, Code::NotEnoughData);
    addInstallation(kid);
    showPage();
    select(kid);
    MainTabKontrollen& t = *tab;
    ASSERT_TRUE(t.Edit_Firma->isEnabled());
    EXPECT_FALSE(t.ToolButton_KontrollenExternSave->isEnabled());

    // Enter adds a name once (whatever its capitals), sorted; line breaks never reach a line.
    for (const char* typed : {"Zoe Quinn", "  adam O'Hara  ", "zoe quinn", "Eva\r\nKlein", "Jörg 🔧", "   "}) {
        t.Edit_FirmaMitarbeiter->setText(QString::fromUtf8(typed));
        QTest::keyClick(t.Edit_FirmaMitarbeiter, Qt::Key_Return);
    }
    // Both ends trimmed, "zoe quinn" dropped as a repeat of "Zoe Quinn", Eva's CR and LF each
    // turned into a space, the blank entry ignored, and the rest sorted without regard to case:
    // adam, Eva, Jörg, Zoe.
    EXPECT_EQ(listed(t.ListBox_FirmaMitarbeiter),
              (QStringList{QStringLiteral("adam O'Hara"), QStringLiteral("Eva  Klein"), QString::fromUtf8("Jörg 🔧"),
                           QStringLiteral("Zoe Quinn")}));
    EXPECT_TRUE(t.Edit_FirmaMitarbeiter->text().isEmpty());
    // A name in the list enables saving.
    EXPECT_TRUE(t.ToolButton_KontrollenExternSave->isEnabled());

    // A double click takes an entry back into the line for correction.
    t.ListBox_FirmaMitarbeiter->setCurrentRow(1);
    // Row 1 is "Eva  Klein"; it leaves the list, so three entries remain.
    staffTab->ListBox_FirmaMitarbeiterDblClick();
    EXPECT_EQ(t.Edit_FirmaMitarbeiter->text(), QStringLiteral("Eva  Klein"));
    EXPECT_EQ(t.ListBox_FirmaMitarbeiter->count(), 3);

    // Employees without a firm name are saved (the firm stays NULL): the inspection is incomplete.
    // An empty entry in the list is no employee line.
    t.ListBox_FirmaMitarbeiter->addItem(QString());
    // Edit_Firma is empty, so firma stays NULL; firmam gets the three names, each ended by CR LF,
    // and the empty item is skipped.
    t.ToolButton_KontrollenExternSave->click();
    EXPECT_TRUE(db->scalar(QStringLiteral("select firma from kontrollen where id = %1").arg(kid)).isNull());
    EXPECT_EQ(db->scalar(QStringLiteral("select firmam from kontrollen where id = %1").arg(kid)).toString(),
              QString::fromUtf8("adam O'Hara\r\nJörg 🔧\r\nZoe Quinn\r\n"));
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::NotEnoughData);
    // The text taken back into the line for correction is not saved, and the line is cleared.
    EXPECT_TRUE(t.Edit_FirmaMitarbeiter->text().isEmpty());

    // The stored lines come back into the list; with the name the inspection is complete.
    EXPECT_EQ(t.ListBox_FirmaMitarbeiter->count(), 3);
    t.Edit_Firma->setText(QStringLiteral("Regal-Check \"Süd\" GmbH"));
    t.ToolButton_KontrollenExternSave->click();
    EXPECT_EQ(db->scalar(QStringLiteral("select firma from kontrollen where id = %1").arg(kid)).toString(),
              QStringLiteral("Regal-Check \"Süd\" GmbH"));
    // With the firm name as well, the status rule moves the inspection to InWork.
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::InWork);

    // A firm name alone is saved as well, the employees then NULL.
    EXPECT_TRUE(SaveKontrollFirma(kid, QStringLiteral("Nur Name"), {}));
    EXPECT_TRUE(db->scalar(QStringLiteral("select firmam from kontrollen where id = %1").arg(kid)).isNull());
    // A blank name with no employees saves nothing and returns false; the previous name stays.
    EXPECT_FALSE(SaveKontrollFirma(kid, QStringLiteral("  "), {}));
    EXPECT_EQ(db->scalar(QStringLiteral("select firma from kontrollen where id = %1").arg(kid)).toString(), QStringLiteral("Nur Name"));

    // After a refresh the clear command sets both firma and firmam to NULL; this is the only
    // inspection, so the count is 1.
    tab->RefreshKontrollenTab();
    t.ToolButton_KontrollenExternClear->click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollen where firma is null and firmam is null")), 1);
    EXPECT_TRUE(t.Edit_Firma->text().isEmpty());
    EXPECT_EQ(t.ListBox_FirmaMitarbeiter->count(), 0);
}

TEST(KontrollFirmaLength, CharactersAreCountedAndAPairIsNeverCut)
{
    // LeftCharacters keeps the first count characters, a surrogate pair counting as one: "a😀b"
    // with 2 keeps "a😀", three UTF-16 units.
    const QString smile = QString::fromUtf8("😀");
    const struct {
        QString text;
        int count;
        QString expected;
    } cases[] = {{QStringLiteral("abc"), 2, QStringLiteral("ab")},
                 {QStringLiteral("a") + smile + QStringLiteral("b"), 2, QStringLiteral("a") + smile},
                 {smile + smile, 1, smile},
                 {QString(254, u'x') + smile, 255, QString(254, u'x') + smile},
                 {QString(255, u'x') + smile, 255, QString(255, u'x')},
                 {QString(QChar(0xD83D)) + QStringLiteral("a"), 1, QString(QChar(0xD83D))}};  // a lone half counts as one
    // 254 x and an emoji are 255 characters in 256 units and stay whole; with 255 x the emoji is
    // the 256th character and goes.
    for (const auto& c : cases)
        EXPECT_EQ(LeftCharacters(c.text, c.count), c.expected) << c.text.toStdString() << " " << c.count;
}

TEST_F(ExpertsListTest, FirmNameKeepsTwoHundredFiftyFiveCharactersAndWholeEmoji)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int kid = addKontrolle(Code::External, Code::NotEnoughData);
    showPage();
    select(kid);
    const QString smile = QString::fromUtf8("😀");
    // 255 characters in 256 UTF-16 units: kept whole, and stored whole.
    const QString full = QString(254, u'x') + smile;
    // Edit_Firma applies the same count to what is typed.
    tab->Edit_Firma->setText(full);
    EXPECT_EQ(tab->Edit_Firma->text(), full);
    staffTab->ToolButton_KontrollenExternSaveClick();
    EXPECT_EQ(db->scalar(QStringLiteral("select firma from kontrollen where id = %1").arg(kid)).toString(), full);
    // char_length counts characters: 255, while Qt's length is 256.
    EXPECT_EQ(count(QStringLiteral("select char_length(firma) from kontrollen where id = %1").arg(kid)), 255);
    // One more character is cut off as a whole.
    tab->Edit_Firma->setText(QString(255, u'y') + smile);
    EXPECT_EQ(tab->Edit_Firma->text(), QString(255, u'y'));
    // KontrollFirmaName cuts to the same 255: the second emoji is dropped whole.
    EXPECT_EQ(KontrollFirmaName(QString(254, u'z') + smile + smile), QString(254, u'z') + smile);
}

TEST_F(ExpertsListTest, FirmControlsAreOpenOnlyForEditableExternalInspections)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int internal = addKontrolle(Code::Internal, Code::NotEnoughData);
    const int external = addKontrolle(Code::External, Code::NotEnoughData);
    const int closed = addKontrolle(Code::External, Code::Closed);
    // The \r\n here are C++ escapes, so the stored firmam holds a real CR LF.
    db->exec(QStringLiteral("update kontrollen set firma = 'Prüf AG', firmam = 'Max\r\n' where id in (%1, %2)").arg(external).arg(closed));
    showPage();
    const struct {
        int kid;
        bool controls, buttons;
    } cases[] = {{internal, false, false}, {external, true, true}, {closed, false, false}};
    // Only the editable external inspection opens the firm controls and their buttons.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kid);
        select(c.kid);
        EXPECT_EQ(tab->Edit_Firma->isEnabled(), c.controls);
        EXPECT_EQ(tab->ListBox_FirmaMitarbeiter->isEnabled(), c.controls);
        EXPECT_EQ(tab->ToolButton_KontrollenExternSave->isEnabled(), c.buttons);
        EXPECT_EQ(tab->ToolButton_KontrollenExternClear->isEnabled(), c.buttons);
    }
    select(closed);
    EXPECT_EQ(tab->Edit_Firma->text(), QStringLiteral("Prüf AG"));
    // The command keeps a closed inspection's firm as well.
    staffTab->ToolButton_KontrollenExternClearClick();
    EXPECT_EQ(db->scalar(QStringLiteral("select firma from kontrollen where id = %1").arg(closed)).toString(), QStringLiteral("Prüf AG"));

    // Without the right the controls stay closed and the command refuses.
    CurrentUser.raudite = 0;
    // Selecting another inspection and then external again makes the page set its controls anew,
    // now with raudite 0.
    select(internal);
    select(external);
    EXPECT_FALSE(tab->Edit_Firma->isEnabled());
    EXPECT_FALSE(tab->ToolButton_KontrollenExternSave->isEnabled());
    ui.expectMessage(Refusal);
    staffTab->ToolButton_KontrollenExternClearClick();
    // external and closed both keep their firm.
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollen where firma is not null")), 2);
}

// The picker and the page with staff and firm, grabbed to PNG files: in the folder named by
// KARVEX_SCREENSHOT_DIR (for a look at them), else in a temporary one.
TEST_F(ExpertsListTest, Screenshots)
{
    // The temporary folder is removed when the test ends; only the folder from the environment
    // variable keeps the files.
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = scratch.path();
    auto save = [&](QWidget* widget, const char* name) {
        // Pending events are handled first, so layout and painting are done before the grab.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        const QPixmap shot = widget->grab();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/%1.png").arg(QLatin1String(name)), "PNG"));
    };
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1, vorname = 'Anna', nachname = 'Kruse'"));
    const int bert = addUser(QStringLiteral("bmeier"), QStringLiteral("b"), QStringLiteral("vorname = 'Bernd', nachname = 'Meier'"));
    const int carl = addUser(QStringLiteral("cschulz"), QStringLiteral("c"), QStringLiteral("vorname = 'Carl', nachname = 'Schulz'"));
    addUser(QStringLiteral("dwolf"), QStringLiteral("d"), QStringLiteral("vorname = 'Dora', nachname = 'Wolf'"));
    makeExpert(carl);
    const int kid = addKontrolle(Code::External, Code::NotEnoughData);
    db->exec(QStringLiteral("update kontrollen set firma = 'Regal-Check Süd GmbH', firmam = 'Jörg Lang\r\nMia O''Hara\r\n' where id = %1").arg(kid));
    addInstallation(kid);
    // bmeier confirmed, anna unconfirmed, so both colours show in the staff grid.
    addStaff(kid, bert, 1);
    addStaff(kid, me, 0);
    form->resize(1400, 800);
    form->show();
    showPage();
    select(kid);
    tab->PageControl_Kontrollen->setCurrentWidget(tab->TabSheet_KontrollenIntern);
    save(form.get(), "inspections_staff");
    tab->PageControl_Kontrollen->setCurrentWidget(tab->TabSheet_KontrollenExtern);
    save(form.get(), "inspections_firm");

    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TExpertsListForm&>(d);
        // cschulz and dwolf: anna and bmeier are already staff.
        EXPECT_EQ(f.ZQuery_ExpertList.recordCount(), 2);
        save(&f, "expertslist");
        f.BitBtn2->click();
    }, QStringLiteral("ExpertsListForm"));
    tab->ToolButton_KontrollenExpertAdd->click();
}

TEST_F(ExpertsListTest, EveryTextHasItsEnglishEntry)
{
    // Fails for any resource string of the staff list without an English text.
    testsupport::expectEnglishTexts(expertslist_ResourceStrings());
}

}  // namespace
