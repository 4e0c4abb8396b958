// The whole program with a test module plugged into the core's hooks, as a subsystem plugs in.

#include "SessionFixture.h"

#include "core/Hooks.h"

#include <QTabWidget>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

class ProgramTest : public SessionFixture {
protected:
    // The steps of a test module; each records its name and what the core has done by then.
    void registerTestModule(ScriptedInteraction& ui)
    {
        CoreHooks& h = hooks();
        h.automaticLogin.add([this] { steps << "automatic login"; });
        h.loginLoaded.add([this] {
            steps << QStringLiteral("loaded: rights %1, shown %2")
                         .arg(CurrentUser.ruserm)
                         .arg(form->StatusPanelText(TKarvex_MainForm::StatusPanel::UserName) == CurrentUser.Name);
        });
        h.loginShown.add([this, &ui] {
            steps << QStringLiteral("shown: shown %1, asked %2")
                         .arg(form->StatusPanelText(TKarvex_MainForm::StatusPanel::UserName) == CurrentUser.Name)
                         .arg(ui.messages().size());
        });
        h.loginFinished.add([this, &ui] { steps << QStringLiteral("finished: asked %1").arg(ui.messages().size()); });
        h.logoutQuestions.add([this] {
            steps << "question 1";
            return true;
        });
        h.logoutQuestions.add([this] {
            steps << "question 2";
            return keepLogin == false;
        });
        h.loggingOut.add([this] {
            steps << QStringLiteral("logging out: rights %1, pages %2").arg(CurrentUser.ruserm).arg(shownPages());
        });
        h.loggedOut.add([this] { steps << QStringLiteral("logged out: pages %1").arg(shownPages()); });
        h.closePendingTasks.add([this] {
            steps << "pending?";
            return true;
        });
        h.closeSaveSettings.add([this] { steps << "save settings"; });
        for (MainPage page : {MainPage::Info, MainPage::Kontrollen, MainPage::Anlagen, MainPage::Teile})
            h.page(page).leave.add([this, page] { steps << QStringLiteral("leave %1").arg(int(page)); });
        h.closeReportPending.add([this] {
            steps << QStringLiteral("report pending: connected %1").arg(DataModul->connected());
        });
    }

    int shownPages() const
    {
        int shown = 0;
        for (int i = 0; i < form->MainPageControl->count(); ++i)
            shown += form->MainPageControl->isTabVisible(i);
        return shown;
    }

    QStringList steps;
    bool keepLogin = false;
};

TEST_F(ProgramTest, LoginLogoutAndCloseRunTheModulesStepsInTheirPlaces)
{
    addUser("anna", "geheim", "ruserm = 1, rauditv = 1, rconstrv = 1");
    addUser("neu", "", {}, 0);  // a pending account application: the user manager is asked at login
    ScriptedInteraction ui;
    registerTestModule(ui);
    ASSERT_TRUE(start(ui));
    EXPECT_EQ(steps.join(" | "), "automatic login");

    steps.clear();
    login(ui, "anna", "geheim", [&] { ui.expectMessageContaining("Neue Kontoanträge vorhanden", Answer::No); });
    EXPECT_EQ(steps.join(" | "), "loaded: rights 1, shown 0 | shown: shown 1, asked 0 | finished: asked 1");

    // The core's own question first, then the module's; a No keeps the login and runs nothing more.
    form->JvXPBar4Items1Click();
    form->JvXPBar3Items0Click();  // the inspections page active, the installations page shown
    steps.clear();
    keepLogin = true;
    ui.expectMessageContaining("Wollen sie sich wirklich abmelden", Answer::Yes);
    form->Login_BitBtnClick();
    EXPECT_EQ(steps.join(" | "), "question 1 | question 2");
    EXPECT_TRUE(CurrentUser.LoggedIn);

    // Hiding the pages leaves the active one once; no other page becomes active on the way.
    steps.clear();
    keepLogin = false;
    ui.expectMessageContaining("Wollen sie sich wirklich abmelden", Answer::Yes);
    form->Login_BitBtnClick();
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(steps.join(" | "), "question 1 | question 2 | logging out: rights 0, pages 3 | leave 1 | automatic login | logged out: pages 0");

    // Close: the pending-task form of the question, then the steps around the pages' leave steps.
    form->SetPageShown(form->TabSheet_Anlagen, true);
    steps.clear();
    ui.expectMessage("Es sind noch Aufgaben zu erledigen\n\rMöchten Sie das Programm beenden?", Answer::Closed);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(steps.join(" | "), "pending? | save settings | leave 2 | report pending: connected 1");
    EXPECT_FALSE(DataModul->connected());
}

}  // namespace
