/*
 * Checks the repairs module plugged into the main form the way the program starts it. The tests
 * cover two behaviours: the inbox list follows start, login, logout and a site switch, and each
 * way of adding opens the inbox dialog once for a new entry. The fixture rebuilds the data module
 * and main form, registers the module and starts like the program. report() stores an inbox row
 * and returns its id, and listed() reads the ibid column of the data module's inbox query.
 */
#include "core/SessionFixture.h"

#include "repairs/InboxList.h"
#include "repairs/Module.h"
#include "repairs/inbox.h"

#include "core/karvex_mainsys_location.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolButton>

using testsupport::ScriptedInteraction;

namespace {

// The program with the repairs plugged in as the program entry plugs them in.
class RepairsModuleTest : public SessionFixture {
protected:
    bool startWithModule(ScriptedInteraction& ui)
    {
        // The old main form is dropped before its data module, and the new data module exists
        // before the new form is built.
        form.reset();
        data.reset();
        data = std::make_unique<TDataModul>();
        form = std::make_unique<TKarvex_MainForm>();
        // The login form gets the main form as its Qt parent and is not kept in a variable.
        new TLoginForm(form.get());
        repairs::registerModule(*form);
        return startLikeTheProgram(*form);
    }
    int report(int locid, int user)
    {
        db->exec(QStringLiteral("insert into inbox (locid, position, erstellt_user) values (%1, 'A1', %2)").arg(locid).arg(user));
        // The largest id is the row just inserted, because nothing else writes to the table during
        // a test.
        return db->scalar("select max(id) from inbox").toInt();
    }
    QList<int> listed()
    {
        QList<int> ids;
        platform::Query& q = data->ZQuery_Inbox;
        // Walks the whole query from the first row, so the list keeps the query's order and leaves
        // the cursor at the end.
        for (q.first(); !q.eof(); q.next())
            ids << q.fieldByName(QStringLiteral("ibid")).asInteger();
        return ids;
    }
};

TEST_F(RepairsModuleTest, ListFollowsStartLoginLogoutAndSite)
{
    const int anna = addUser("anna", "pw", "rinbox = 1");
    db->exec(QStringLiteral("insert into standorte (systemid, standort) values ('%1', 'Werk Süd')").arg(SystemId));
    const int south = db->scalar("select max(id) from standorte").toInt();
    // The tester account stands for the Windows user who is active before anyone logs in.
    const int tester = addUser("tester", "", {}, -1);
    const int own = report(site, tester);
    const int other = report(site, anna);
    const int later = report(site, anna);
    // Status 0 marks this report as different from the others, yet anna still sees it after login.
    db->exec(QStringLiteral("update inbox set status = 0 where id = %1").arg(later));
    const int southern = report(south, tester);

    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    ASSERT_TRUE(InboxList);
    EXPECT_EQ(listed(), QList<int>{own});  // InboxView 1 without a login: the Windows user's own
    login(ui, "anna", "pw");
    EXPECT_EQ(listed(), (QList<int>{own, other, later}));
    // Clicking the login button while logged in logs out, so the list falls back to the start
    // view.
    form->Login_BitBtnClick();
    EXPECT_EQ(listed(), QList<int>{own});
    AppConfig.InboxView = 0;  // every new report of the site
    // The switch to the southern site reloads the list, which under view 0 shows only that site's
    // report.
    ASSERT_TRUE(SwitchToLocation(south));
    EXPECT_EQ(listed(), QList<int>{southern});
}

TEST_F(RepairsModuleTest, EveryWayOfAddingOpensTheDialogOnce)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    int opened = 0;
    // Queues three expectations, one for each route below, and each one rejects its dialog so the
    // next route finds the form free.
    for (int i = 0; i < 3; ++i)
        ui.expectDialog([&](QDialog& d) {
            ++opened;
            EXPECT_EQ(InboxEditID, -1);
            d.reject();
        }, "InBoxForm");
    form->ToolButton_Add_Inbox->click();
    form->Mnu_AddEntry->trigger();
    // Makes the main form the active window so the F7 key press reaches its shortcut.
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form->MainPageControl, Qt::Key_F7);
    EXPECT_EQ(opened, 3);
}

}  // namespace
