/*
 * Runs the full main form with the repairs module and exercises the info board's clearing orders.
 * It covers which orders the grid shows, confirming them one by one, and reporting the open done
 * list by button, on the last clearing, at logout and at program close. It also covers what
 * happens when another workstation or a failing statement interferes. The fixture writes users
 * with different rights, one hall and one row, and builds lists, entries and orders through small
 * insert helpers; startAs() then starts the program as one user. Results are read back through
 * doneLists(), orderState() and mails(), and from the globals EmptyingConfirmCount and
 * EmptyingListID.
 */
#include "TestPaths.h"
#include "core/SessionFixture.h"
#include "core/karvex_mainsys_language.h"

#include "repairs/InboxList.h"
#include "repairs/Module.h"
#include "repairs/uMainTabInfo.h"
#include "repairs/uMainTabInfo_resstrings.h"

#include "documents/DruckenDialog.h"
#include "documents/uMainMailSystem.h"

#include "platform/text/Translation.h"
#include "platform/ui/DBGrid.h"

#include "support/ScriptedInteraction.h"
#include "support/StarterTemplates.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPushButton>
#include <QGroupBox>
#include <QToolButton>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

// Asked at logout while confirmed clearings wait unreported; the \n\r breaks are part of the text
// the prompt must match.
const QString LogoutQuestion = QStringLiteral("Es wurden Beräumungen durchgeführt und noch nicht gemeldet\n\rMeldungen jetzt abschließen?");
// Asked at logout, before the clearing question, when open lists still hold tasks.
const QString PendingLogout = QStringLiteral("Es sind noch Aufgaben zu erledigen\n\rWollen sie sich wirklich abmelden");

// The info board of the running program with clearing orders waiting on reported lists.
class uMainTabInfoTest : public SessionFixture {
protected:
    // Users by rights: a user without password, one with only remptyd, one with rrepe, rrepv and
    // remptyd, and one with only rinbox.
    void SetUp() override
    {
        SessionFixture::SetUp();
        addUser("tester", "", {}, -1);
        clara = addUser("clara", "pw", "remptyd = 1");
        addUser("rita", "pw", "rrepe = 1, rrepv = 1, remptyd = 1");
        addUser("paul", "pw", "rinbox = 1");
        hall = insert("anlagen", "locid, bezeichnung", QStringLiteral("%1, 'Hochregal Süd'").arg(site));
        row = insert("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, 7").arg(hall));
    }
    // Each call builds a fresh data module and main form, so a loop may call it again after
    // resetting both. The login form is parented to the main form, and the module is registered
    // before the start. Options are written only when not empty, and an empty login leaves the
    // program logged out.
    void startAs(const QString& login, const QByteArray& options = {})
    {
        if (!options.isEmpty())
            writeConfig(options);
        data = std::make_unique<TDataModul>();
        form = std::make_unique<TKarvex_MainForm>();
        new TLoginForm(form.get());
        repairs::registerModule(*form);
        ASSERT_TRUE(startLikeTheProgram(*form));
        if (!login.isEmpty())
            this->login(prompts, login, "pw");
        info = form->findChild<uMainTabInfo*>();
        ASSERT_TRUE(info);
    }
    // Returns max(id) after the insert as the new row's id, which holds while only this connection
    // writes.
    int insert(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }
    // The defaults give a waiting order, status 1 and emptying 2; the cases use status 3 for a
    // blocked order and emptying 3 for one already cleared. All orders share hall, row, level B
    // and bins 'B1, B2' with bincount 2. A locid of -1 selects the fixture's site.
    int order(const QString& position, int status = 1, int emptying = 2, int locid = -1)
    {
        return insert("mandate", "locid, anlage_id, row_id, level, position, bins, bincount, vlist, status, emptying, risiko",
                      QStringLiteral("%1, %2, %3, 'B', '%4', 'B1, B2', 2, 1, %5, %6, 3")
                          .arg(locid < 0 ? site : locid)
                          .arg(hall)
                          .arg(row)
                          .arg(position)
                          .arg(status)
                          .arg(emptying));
    }
    // Going by the tests, typ 0 is a clearing list to be reported and typ 1 the done list that
    // confirmations go to. Status 1 marks a reported list and 0 an open one.
    int list(int typ, int status, int locid = -1)
    {
        return insert("statuslisten", "locid, typ, status, erstellt_date, update_date",
                      QStringLiteral("%1, %2, %3, now(), now()").arg(locid < 0 ? site : locid).arg(typ).arg(status));
    }
    // Entry status 0 is open and 1 is done.
    int entry(int slid, int mid, int status = 0)
    {
        return insert("statuslistentry", "statuslist_id, mandat_id, status", QStringLiteral("%1, %2, %3").arg(slid).arg(mid).arg(status));
    }
    // Orders waiting for their clearing on a reported clearing list.
    QList<int> waitingClearings(int n)
    {
        // One reported type-0 list holding an open entry for each of n orders at positions B1, B2
        // and so on. The ids come back in insertion order, which is also ascending.
        const int slid = list(0, 1);
        QList<int> ids;
        for (int i = 0; i < n; ++i) {
            ids << order(QStringLiteral("B%1").arg(i + 1));
            entry(slid, ids.last());
        }
        return ids;
    }
    // Moves the clearing grid's cursor to the order; returns false if the grid does not list it.
    bool select(int mid) { return data->ZQuery_InboxEmptying.locate("mandat_id", mid); }
    QList<int> shownOrders() const
    {
        QList<int> ids;
        platform::Query& q = data->ZQuery_InboxEmptying;
        // Reads every row by index without moving the cursor and gives an empty list when the
        // query is closed. The ids are sorted so they compare with lists in insertion order.
        for (int r = 0; q.active() && r < q.recordCount(); ++r)
            ids << q.valueAt(r, q.fieldIndex("mandat_id")).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Every order of the fixture lies at the same bins.
    static QString question(int) { return QStringLiteral("Hochregal Süd - 7\n\rB1, B2\n\r2 gemeldete Fächer komplett beräumt?"); }
    // The argument is the table plus an optional where clause, for example "mandate where id = 5".
    static int count(const QString& tableAndCondition)
    {
        return db->scalar(QStringLiteral("select count(*) from ") + tableAndCondition).toInt();
    }
    // The scripted answer is queued before the click because the question is asked inside the
    // click. A failed ASSERT here only leaves this helper.
    void confirm(int mid, Answer answer = Answer::Yes)
    {
        ASSERT_TRUE(select(mid));
        prompts.expectMessage(question(mid), answer);
        info->ToolButton_InboxEmptying->click();
    }
    // The type-1 lists of the site: "id:status:entries done/entries".
    static QStringList doneLists()
    {
        // For each type-1 list, done is the sum of its entry statuses and n the count of its
        // entries; through the left join, a list without entries reads 0/0. For example, list 12,
        // open with two unfinished entries, reads 12:0:0/2. With no type-1 list the query gives an
        // empty string, hence an empty list rather than one empty item.
        const QString rows = db->scalar(
                                 "select group_concat(concat(l.id, ':', l.status, ':', l.done, '/', l.n) order by l.id separator ' ')"
                                 " from (select sl.id, sl.status, coalesce(sum(sle.status), 0) as done, count(sle.id) as n"
                                 " from statuslisten sl left join statuslistentry sle on sle.statuslist_id = sl.id"
                                 " where sl.typ = 1 group by sl.id) l")
                                 .toString();
        return rows.isEmpty() ? QStringList() : rows.split(u' ');
    }
    QString orderState(int mid) const
    {
        // Reads status/emptying/last user, with 0 for no last user: 1/2/0 is an untouched waiting
        // order, and 2/3/<user id> one confirmed by that user.
        return db->scalar(QStringLiteral("select concat(status, '/', emptying, '/', coalesce(laststatus_user, 0)) from mandate where id = %1").arg(mid))
            .toString();
    }
    // The mail system on, with the site's status-report address.
    void mailOn()
    {
        // The site gets an e-mail address and the config an [E-Mail] section; LoadMailSettings
        // then reads them again, so the running program sends mail.
        db->exec(QStringLiteral("update standorte set email = 'status@werk-nord.de' where id = %1").arg(site));
        writeFile(configPath(), readFile(configPath()) + "[E-Mail]\nMailSystem=1\nArchiv=1\n");
        LoadMailSettings();
    }
    int mails() const { return db->scalar("select count(*) from maillog where func = 1500").toInt(); }

    ScriptedInteraction prompts;
    uMainTabInfo* info = nullptr;
    int clara = 0;
    int hall = 0;
    int row = 0;
};

TEST_F(uMainTabInfoTest, ConfirmedClearingsMoveToTheOpenDoneListAndAreReportedTogether)
{
    const QList<int> ids = waitingClearings(3);
    startAs("clara");
    EXPECT_FALSE(info->GroupBox_Emptying->isHidden());
    EXPECT_EQ(shownOrders(), ids);
    EXPECT_FALSE(info->ToolButton_InboxEmptyListDone->isEnabled());

    // Answering No changes nothing: the order stays waiting, no done list is created and nothing
    // is counted.
    confirm(ids[0], Answer::No);
    EXPECT_EQ(orderState(ids[0]), "1/2/0");
    EXPECT_TRUE(doneLists().isEmpty());
    EXPECT_EQ(EmptyingConfirmCount, 0);

    // The first confirmation creates the open type-1 done list. Both confirmed orders get an entry
    // there, and their waiting entries on the other list are set done.
    confirm(ids[0]);
    confirm(ids[1]);
    const int slid = db->scalar("select id from statuslisten where typ = 1").toInt();
    EXPECT_EQ(doneLists(), QStringList{QStringLiteral("%1:0:0/2").arg(slid)});
    EXPECT_EQ(orderState(ids[0]), QStringLiteral("2/3/%1").arg(clara));
    EXPECT_EQ(count(QStringLiteral("statuslistentry where statuslist_id <> %1 and status = 1").arg(slid)), 2) << "the waiting entries are done";
    EXPECT_EQ(shownOrders(), QList<int>{ids[2]});
    EXPECT_EQ(EmptyingConfirmCount, 2);
    EXPECT_EQ(EmptyingListID, slid);
    EXPECT_TRUE(info->ToolButton_InboxEmptyListDone->isEnabled());
    // The last one handled elsewhere: the empty list keeps the close-list command for these two.
    db->exec(QStringLiteral("update statuslistentry set status = 1 where mandat_id = %1").arg(ids[2]));
    info->RefreshEmptyingOrders();
    EXPECT_TRUE(shownOrders().isEmpty());
    EXPECT_TRUE(info->GroupBox_Emptying->isHidden());
    EXPECT_FALSE(info->ToolButton_InboxEmptying->isEnabled());
    EXPECT_TRUE(info->ToolButton_InboxEmptyListDone->isEnabled());

    // Reporting sets the list to status 1 and both its entries to done, and clears both counters.
    info->ToolButton_InboxEmptyListDone->click();
    EXPECT_EQ(doneLists(), QStringList{QStringLiteral("%1:1:2/2").arg(slid)});
    EXPECT_EQ(EmptyingConfirmCount, 0);
    EXPECT_EQ(EmptyingListID, 0);
    EXPECT_FALSE(info->ToolButton_InboxEmptyListDone->isEnabled());
    EXPECT_EQ(mails(), 0) << "mail system off";
    info->ToolButton_InboxEmptyListDone->click();  // nothing confirmed: nothing happens
    EXPECT_EQ(doneLists(), QStringList{QStringLiteral("%1:1:2/2").arg(slid)});
    // Every queued prompt was used.
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
}

TEST_F(uMainTabInfoTest, TheLastClearingReportsTheListAtOnceWithOneMailAndHidesTheGroup)
{
    const QList<int> ids = waitingClearings(2);
    startAs("clara");
    mailOn();
    confirm(ids[0]);
    // The first of two confirmations leaves one clearing open, so nothing is reported or mailed
    // yet.
    EXPECT_EQ(mails(), 0);
    // Kept from the mail: the report-list tab's date range does not hide the list.
    confirm(ids[1]);
    // Confirming the last open clearing reports the done list by itself, without the button.
    const int slid = db->scalar("select id from statuslisten where typ = 1").toInt();
    EXPECT_EQ(doneLists(), QStringList{QStringLiteral("%1:1:2/2").arg(slid)});
    EXPECT_TRUE(info->GroupBox_Emptying->isHidden());
    EXPECT_EQ(EmptyingConfirmCount, 0);
    EXPECT_TRUE(info->ToolButton_InboxEmptyListDone->isHidden() || !info->ToolButton_InboxEmptyListDone->isEnabled());
    ASSERT_EQ(mails(), 1);
    EXPECT_EQ(db->scalar("select sqlid from maillog").toInt(), slid);
    EXPECT_EQ(db->scalar("select context from maillog").toString(), "Beräumung durchgeführt") << "the report list's type text";
    // The mail goes through a started process whose second argument is the site address set by
    // mailOn.
    ASSERT_EQ(prompts.startedProcesses().size(), 1u);
    EXPECT_EQ(prompts.startedProcesses()[0].arguments.at(1), "status@werk-nord.de");
    // The report lists were filtered to the list for the mail and are whole again.
    EXPECT_EQ(data->ZQuery_RepStatusMeldungList.filter(), QString());
}

TEST_F(uMainTabInfoTest, TheGridListsOnlyOpenEntriesOfReportedClearingListsWithOrdersStillToClear)
{
    // Lists by type and status: only the reported type-0 and type-2 lists carry orders the grid
    // should show.
    const int reported0 = list(0, 1), reported2 = list(2, 1), open0 = list(0, 0), done1 = list(1, 1), repaired = list(4, 1);
    const int listed0 = order("B1"), listed2 = order("B2");
    entry(reported0, listed0);
    entry(reported2, listed2);
    entry(open0, order("B3"));                          // list not reported
    entry(done1, order("B4"));                          // list of another type
    entry(repaired, order("B5"));                       // list of another type
    entry(reported0, order("B6"), 1);                   // entry done
    entry(reported0, order("B7", 3));                   // order blocked
    entry(reported0, order("B8", 1, 3));                // cleared already
    entry(list(0, 1, site + 1), order("B9", 1, 2, site + 1));  // another site
    startAs("clara");
    // Only the two orders remain that sit on reported type-0 or type-2 lists with open entries,
    // are waiting and belong to the fixture's site.
    EXPECT_EQ(shownOrders(), (QList<int>{listed0, listed2}));
    ASSERT_TRUE(select(listed2));
    // An order from the type-2 list shows the call-type text for a repeated run and the waiting
    // status text.
    EXPECT_EQ(data->ZQuery_InboxEmptying.fieldByName("CallTyp_SetText").asString(), "erneut durchführen");
    EXPECT_EQ(data->ZQuery_InboxEmptying.fieldByName("Status_SetText").asString(), "wartet auf Beräumung");
}

TEST_F(uMainTabInfoTest, AClearingConfirmedElsewhereMeanwhileIsNeverCountedTwice)
{
    const QList<int> ids = waitingClearings(2);
    startAs("clara");
    ASSERT_TRUE(select(ids[0]));
    // Another workstation confirms the same clearing after this grid was read.
    const int elsewhere = list(1, 0);
    db->exec(QStringLiteral("update statuslistentry set status = 1 where mandat_id = %1").arg(ids[0]));
    db->exec(QStringLiteral("update mandate set status = 2, emptying = 3 where id = %1").arg(ids[0]));
    entry(elsewhere, ids[0]);

    // The question is still asked from the grid read earlier; the changed state is found only on
    // confirming, and the second message follows.
    prompts.expectMessage(question(ids[0]), Answer::Yes);
    prompts.expectMessage(rsemptyingchangedelsewhere.text());
    info->ToolButton_InboxEmptying->click();
    // No entry is added: the order keeps its waiting entry and the one on the other list. Nothing
    // is counted, and the grid is refreshed down to the remaining order.
    EXPECT_EQ(count(QStringLiteral("statuslistentry where mandat_id = %1 and statuslist_id = %2").arg(ids[0]).arg(elsewhere)), 1);
    EXPECT_EQ(count(QStringLiteral("statuslistentry where mandat_id = %1").arg(ids[0])), 2);
    EXPECT_EQ(EmptyingConfirmCount, 0);
    EXPECT_EQ(shownOrders(), QList<int>{ids[1]});

    // An order blocked meanwhile keeps its status and its entry on the waiting list.
    db->exec(QStringLiteral("update mandate set status = 3 where id = %1").arg(ids[1]));
    prompts.expectMessage(question(ids[1]), Answer::Yes);
    prompts.expectMessage(rsemptyingchangedelsewhere.text());
    info->ToolButton_InboxEmptying->click();
    // Status 3 stays, emptying stays 2 and no user is recorded.
    EXPECT_EQ(orderState(ids[1]), "3/2/0");
    EXPECT_EQ(count(QStringLiteral("statuslistentry where mandat_id = %1 and status = 0").arg(ids[1])), 1);
    EXPECT_EQ(EmptyingConfirmCount, 0);
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
}

// In English the question counts its bins: one bin, two bins.
TEST_F(uMainTabInfoTest, TheClearingQuestionSaysBinOrBinsByTheirNumber)
{
    const QList<int> ids = waitingClearings(2);
    // The first order gets a single bin, so the two cases cover the singular and the plural form.
    db->exec(QStringLiteral("update mandate set bins = 'B1', bincount = 1 where id = %1").arg(ids[0]));
    QDir().mkpath(programDir_ + "lang");
    // The English catalogue is copied into the program's lang folder and lang=en is passed as a
    // start parameter. The guard clears the translation when the test ends, even after a failed
    // ASSERT.
    QFile::copy(QStringLiteral(KARVEX_SOURCE_DIR "/lang/Karvex-Tool.en.po"), programDir_ + "lang/Karvex-Tool.en.po");
    StartParameters = QStringList{programDir_ + "Karvex-Tool", "lang=en"};
    const auto german = qScopeGuard([] { platform::Translation::clear(); });
    startAs("clara");
    ASSERT_EQ(platform::Translation::languageCode(), "en");
    const struct {
        int mid;
        const char* question;
    } cases[] = {
        {ids[0], "Hochregal Süd - 7\n\rB1\n\r1 reported bin completely cleared?"},
        {ids[1], "Hochregal Süd - 7\n\rB1, B2\n\r2 reported bins completely cleared?"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(select(c.mid));
        // Each question is answered No, so nothing is confirmed and the counter stays 0.
        prompts.expectMessage(QString::fromUtf8(c.question), Answer::No);
        info->ToolButton_InboxEmptying->click();
    }
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
    EXPECT_EQ(EmptyingConfirmCount, 0);
}

// The board is the first screen, shown also while the database is not there yet (a first start):
// its captions take the language as soon as it is loaded.
TEST_F(uMainTabInfoTest, TheFirstScreenIsInTheLanguageBeforeAnyConnection)
{
    QDir().mkpath(programDir_ + "lang");
    QFile::copy(QStringLiteral(KARVEX_SOURCE_DIR "/lang/Karvex-Tool.en.po"), programDir_ + "lang/Karvex-Tool.en.po");
    StartParameters = QStringList{programDir_ + "Karvex-Tool", "lang=en"};
    const auto german = qScopeGuard([] { platform::Translation::clear(); });
    // Built without startAs, so there is no login and no opened database.
    data = std::make_unique<TDataModul>();
    form = std::make_unique<TKarvex_MainForm>();
    repairs::registerModule(*form);
    info = form->findChild<uMainTabInfo*>();
    ASSERT_TRUE(info);
    // German captions before the language is set up.
    ASSERT_EQ(info->GroupBox1->title(), "Meldungen");
    // SetupLanguage alone must retitle the board while there is no connection.
    SetupLanguage();
    ASSERT_FALSE(data->connected());
    EXPECT_EQ(info->GroupBox1->title(), "Reports");
    EXPECT_EQ(info->GroupBox_Emptying->title(), "Clearing Orders");
}

TEST_F(uMainTabInfoTest, AStatementFailingMidwayLeavesTheClearingAndTheCountersAsTheyWere)
{
    const QList<int> ids = waitingClearings(2);
    startAs("clara");
    // Drops the failing trigger even when an ASSERT ends the test early, so the trigger cannot
    // reach later tests.
    const auto dropTrigger = qScopeGuard([] { db->exec("drop trigger if exists karvex_test_fail"); });
    const int waitingList = db->scalar("select id from statuslisten where typ = 0").toInt();

    // The confirmation: the new entry cannot be written after the waiting entry was set done.
    db->exec("create trigger karvex_test_fail before insert on statuslistentry for each row "
             "signal sqlstate '45000' set message_text = 'Platte voll'");
    // The signal aborts the insert of the done entry, and the whole confirmation is undone: the
    // order stays 1/2/0, both waiting entries stay open and nothing is counted.
    prompts.expectMessage(question(ids[0]), Answer::Yes);
    prompts.expectMessageContaining("Platte voll");
    info->ToolButton_InboxEmptying->click();
    EXPECT_EQ(orderState(ids[0]), "1/2/0");
    EXPECT_EQ(count(QStringLiteral("statuslistentry where statuslist_id = %1 and status = 0").arg(waitingList)), 2);
    EXPECT_EQ(EmptyingConfirmCount, 0);
    db->exec("drop trigger karvex_test_fail");

    // The report: the list cannot be marked; the confirmation stays counted for a later report.
    confirm(ids[0]);
    const int slid = EmptyingListID;
    // The confirmation above succeeded with the trigger gone. This trigger fails every update of a
    // status list, so only the report fails.
    db->exec("create trigger karvex_test_fail before update on statuslisten for each row "
             "signal sqlstate '45000' set message_text = 'Platte voll'");
    prompts.expectMessageContaining("Platte voll");
    info->ToolButton_InboxEmptyListDone->click();
    EXPECT_EQ(doneLists(), QStringList{QStringLiteral("%1:0:0/1").arg(slid)}) << "entries not done without their list";
    // The confirmation stays counted and the list stays remembered, so the second click, after the
    // trigger is dropped, reports it: status 1 with 1/1 entries done.
    EXPECT_EQ(EmptyingConfirmCount, 1);
    EXPECT_EQ(EmptyingListID, slid);
    db->exec("drop trigger karvex_test_fail");
    info->ToolButton_InboxEmptyListDone->click();
    EXPECT_EQ(doneLists(), QStringList{QStringLiteral("%1:1:1/1").arg(slid)});
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
}

TEST_F(uMainTabInfoTest, LogoutAsksAboutUnreportedClearingsAndYesReportsAndMailsThem)
{
    const QList<int> ids = waitingClearings(3);
    startAs("clara");
    mailOn();
    confirm(ids[0]);
    const int slid = EmptyingListID;

    // Logging out while a confirmed clearing is unreported asks first. No keeps the user logged in
    // and leaves the list open and counted.
    prompts.expectMessage(LogoutQuestion, Answer::No);
    form->Login_BitBtnClick();
    EXPECT_TRUE(CurrentUser.LoggedIn);
    EXPECT_EQ(doneLists(), QStringList{QStringLiteral("%1:0:0/1").arg(slid)});
    EXPECT_EQ(EmptyingConfirmCount, 1);

    // Yes reports the list, sends one mail, resets the counter and completes the logout.
    prompts.expectMessage(LogoutQuestion, Answer::Yes);
    form->Login_BitBtnClick();
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(doneLists(), QStringList{QStringLiteral("%1:1:1/1").arg(slid)});
    EXPECT_EQ(mails(), 1);
    EXPECT_EQ(EmptyingConfirmCount, 0);
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
}

TEST_F(uMainTabInfoTest, LogoutWithPendingListsAsksBothQuestionsInTurn)
{
    const QList<int> ids = waitingClearings(2);
    startAs("rita");
    confirm(ids[0]);
    // The open type-1 list now holds an entry: the pending-task question comes first.
    prompts.expectMessage(PendingLogout, Answer::Yes);
    // Yes to the pending-task question still leads to the clearing question, and No there keeps
    // the user logged in with the clearing counted.
    prompts.expectMessage(LogoutQuestion, Answer::No);
    form->Login_BitBtnClick();
    EXPECT_TRUE(CurrentUser.LoggedIn);
    EXPECT_EQ(EmptyingConfirmCount, 1);
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
}

TEST_F(uMainTabInfoTest, ClosingTheProgramReportsTheClearingsWithoutAsking)
{
    const QList<int> ids = waitingClearings(2);
    startAs("clara");
    mailOn();
    confirm(ids[0]);
    const int slid = EmptyingListID;
    // Only the quit question is asked. On Yes, the unreported confirmation is reported and mailed
    // without the clearing question, and FormCloseQuery allows closing.
    prompts.expectMessage(QStringLiteral("Möchten Sie das Programm beenden?"), Answer::Yes);
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_EQ(doneLists(), QStringList{QStringLiteral("%1:1:1/1").arg(slid)});
    EXPECT_EQ(mails(), 1);
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
}

TEST_F(uMainTabInfoTest, OnlyTheClearingRightConfirmsAndTheOptionDecidesWhoSeesTheGroup)
{
    const QList<int> ids = waitingClearings(1);
    struct Case {
        const char* login;
        const char* options;
        bool group, toolBar, confirm;
    };
    // Without options, the rinbox-only user sees the group but neither the tool bar nor an enabled
    // confirm. InboxEmpty=2 hides the group from that user, while a user with remptyd sees it and
    // may confirm, as does a user with remptyd under InboxEmpty=1.
    const Case cases[] = {
        {"paul", "", true, false, false},
        {"paul", "[Optionen]\nInboxEmpty=2\n", false, false, false},
        {"clara", "[Optionen]\nInboxEmpty=2\n", true, true, true},
        {"rita", "[Optionen]\nInboxEmpty=1\n", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " " + c.options);
        // Written for every case, the empty one included, because startAs writes only non-empty
        // options.
        writeConfig(c.options);
        startAs(c.login);
        EXPECT_EQ(!info->GroupBox_Emptying->isHidden(), c.group);
        EXPECT_EQ(!info->Panel73->isHidden(), c.toolBar);
        EXPECT_EQ(info->ToolButton_InboxEmptying->isEnabled(), c.confirm);
        ASSERT_TRUE(select(ids[0]));
        if (!c.confirm) {
            // Without the right the command and the double click do nothing, not even ask.
            info->ToolButton_InboxEmptyingClick();
            info->DBGrid_InboxEmptyingDblClick();
            EXPECT_EQ(orderState(ids[0]), "1/2/0");
        }
        // Printing stays enabled in every case, with or without the right to confirm.
        EXPECT_TRUE(info->ToolButton_InboxEmptyPrint->isEnabled());
        // The form and data module are destroyed and the hooks cleared, so the next startAs starts
        // from nothing.
        form.reset();
        data.reset();
        hooks().clear();
    }
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
}

TEST_F(uMainTabInfoTest, TheSavedUserFilterPositionSelectsTheEntryAtThatPlace)
{
    const int auditor = addUser("ines", "pw", "raudite = 1, rinbox = 1");
    // Saved settings for grid 1000 with filter position 2 for the inspecting user, who starts with
    // InboxView=2.
    insert("usersets", "users_id, dbg, idx, src, srt, srto, flt", QStringLiteral("%1, 1000, 0, 0, 0, 0, 2").arg(auditor));
    startAs("ines", "[Optionen]\nInboxView=2\n");
    QComboBox* filter = InboxList->ComboBox_InBoxUserFilter;
    EXPECT_EQ(filter->currentText(), "alle Kontrolleinträge") << "without an active inspection";
    // With an active inspection, the same position selects the open entries of that inspection and
    // filters the inbox on its id.
    CurrentUser.ActiveInspectionId = 77;
    info->ShowInfoTab();
    EXPECT_EQ(filter->currentText(), "offene, aktive Kontrolle");
    EXPECT_EQ(data->ZQuery_Inbox.filter(), "kontroll_id =77");

    // Choosing position 1 and saving writes 1 to flt in that user's grid-1000 row.
    filter->setCurrentIndex(1);
    info->SaveInfoTabSettings();
    EXPECT_EQ(db->scalar(QStringLiteral("select flt from usersets where users_id = %1 and dbg = 1000").arg(auditor)).toInt(), 1);
    // A position beyond the entries the user has now keeps the first entry.
    db->exec(QStringLiteral("update usersets set flt = 9 where users_id = %1").arg(auditor));
    // The settings are reloaded from the table before the board is shown again.
    data->Open_UserSets();
    info->ShowInfoTab();
    EXPECT_EQ(filter->currentIndex(), 0);
}

TEST_F(uMainTabInfoTest, PrintingAClearingOrderHandsTheRowToThePrintDialogAndPutsTheGridBack)
{
    const QList<int> ids = waitingClearings(3);
    startAs("clara");
    platform::Query& q = data->ZQuery_InboxEmptying;
    // The grid is filtered to the orders after the first, which leaves two, and the cursor is put
    // on the third order.
    q.setFilter(QStringLiteral("mandat_id > %1").arg(ids[0]));
    q.setFiltered(true);
    ASSERT_TRUE(select(ids[2]));
    testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1600, 1610, "Beräumungs Auftrag");
    TDruckenDialogForm printDialog;
    const QString pdf = AppConfig.ConfigDir + QStringLiteral("beraeumung.pdf");
    // The afterScroll handler is wrapped to count calls, and the original still runs.
    int scrolled = 0;
    const auto handler = q.afterScroll();
    q.setAfterScroll([&](platform::DataSet& d) {
        ++scrolled;
        handler(d);
    });
    // Inside the dialog, the globals carry report kind 1600, the selected order's id and the
    // grid's filter, and the grid does not repaint while the dialog walks the list. The PDF is
    // saved under the scripted file name.
    prompts.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TDruckenDialogForm&>(d);
        EXPECT_EQ(DruckenReportKind, 1600);
        EXPECT_EQ(DruckenRecordID, ids[2]);
        EXPECT_EQ(DruckenListFilter, QStringLiteral("mandat_id > %1").arg(ids[0]));
        EXPECT_FALSE(info->DBGrid_InboxEmptying->updatesEnabled());
        f.ComboBox_GroupName->setCurrentIndex(0);
        prompts.expectSaveFile(pdf);
        f.BitBtn_PDF->click();
    }, "DruckenDialogForm");
    info->ToolButton_InboxEmptyPrint->click();
    EXPECT_EQ(scrolled, 0) << "detached while the dialog walks the list";
    // After the dialog, the filter, the record count and the cursor on the third order are back,
    // and the grid repaints again.
    EXPECT_EQ(q.filter(), QStringLiteral("mandat_id > %1").arg(ids[0]));
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("mid").asInteger(), ids[2]);
    EXPECT_TRUE(info->DBGrid_InboxEmptying->updatesEnabled());
    // Moving the cursor now calls the wrapped handler once, which shows it was put back.
    q.prior();
    EXPECT_EQ(scrolled, 1) << "attached again";

    QProcess text;
    // The PDF text is extracted with pdftotext and checked for the hall, the order's position B3
    // and Rot, and for no field name left in square brackets.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const QString& part : {QStringLiteral("Hochregal Süd"), QStringLiteral("B3"), QStringLiteral("Rot")})
        EXPECT_TRUE(printed.contains(part)) << part.toStdString() << "\n" << printed.toStdString();
    EXPECT_FALSE(printed.contains(QRegularExpression(QStringLiteral("\\[[A-Za-z_]+\\]")))) << printed.toStdString();
}

TEST_F(uMainTabInfoTest, RiskPicturesInTheClearingGridAndRedSelectedNotices)
{
    const QList<int> ids = waitingClearings(1);
    // A second order on the same reported list, with risk 0.
    const int unrated = order("B9", 1, 2);
    entry(db->scalar("select id from statuslisten where typ = 0").toInt(), unrated);
    db->exec(QStringLiteral("update mandate set risiko = 0 where id = %1").arg(unrated));
    startAs("rita");
    // Column setup is applied before the cells are painted.
    info->SetInfoGridColumns();
    platform::DBGrid* grid = info->DBGrid_InboxEmptying;
    const int risk = grid->columnIndexOfField("risiko");
    ASSERT_GE(risk, 0);
    for (int r = 0; r < 2; ++r) {
        const platform::CellPaint cell = grid->cellPaint(grid->model()->index(r, risk), false);
        // Rows are told apart by order id rather than by position. The rated row paints a picture
        // without text, and the unrated one text without a picture.
        const bool rated = grid->model()->index(r, grid->columnIndexOfField("mandat_id")).data().toInt() == ids[0];
        EXPECT_EQ(!cell.picture.isNull(), rated) << r;
        EXPECT_EQ(cell.text.isEmpty(), rated) << r;
    }

    // A notice row in the admin grid paints red text when selected and another colour when not.
    data->MemDataset.appendRecord({QStringLiteral("Meldelisten"), QStringLiteral("1 Benachrichtigungs Bericht nicht abgeschlossen")});
    const QModelIndex notice = info->DBGrid_AdminInfo->model()->index(0, 0);
    EXPECT_EQ(info->DBGrid_AdminInfo->cellPaint(notice, true).textColor, QColor(255, 0, 0));
    EXPECT_NE(info->DBGrid_AdminInfo->cellPaint(notice, false).textColor, QColor(255, 0, 0));
}

TEST_F(uMainTabInfoTest, EveryTextHasItsEnglishEntry)
{
    testsupport::expectEnglishTexts(umaintabinfo_ResourceStrings());
}

}  // namespace
