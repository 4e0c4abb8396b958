#include "core/SessionFixture.h"

#include "admin/Module.h"
#include "admin/SQLViewer.h"
#include "admin/UserManager.h"

#include <QAction>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

class AdminModule : public SessionFixture {
protected:
    bool startWithModule(ScriptedInteraction& ui)
    {
        if (!start(ui))
            return false;
        admin::registerModule(*form);
        return true;
    }
    static bool viewerShown() { return SQLViewerForm && SQLViewerForm->isVisible(); }
    // The command with a wrong password opens nothing; with the right one the viewer.
    void openWithPassword(ScriptedInteraction& ui)
    {
        ui.expectInput(PasswordTitle, "falsch").expectMessage(WrongPassword);
        form->MnuSQLViewer->trigger();
        EXPECT_FALSE(viewerShown());
        ui.expectInput(PasswordTitle, AdminPassword);
        form->MnuSQLViewer->trigger();
        EXPECT_TRUE(viewerShown());
    }
    static constexpr const char* PasswordTitle = "Bitte geben Sie das Super Admin Passwort ein";
    static constexpr const char* WrongPassword = "Das Passwort ist falsch, Zugriff verweigert";
};

// The menu command opens the viewer after the super-admin password, asked once; logout closes it.
TEST_F(AdminModule, MenuOpensTheViewerAfterTheSuperAdminPassword)
{
    addUser("anna", "geheim", "radmin = 1");
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    login(ui, "anna", "geheim");
    ASSERT_TRUE(SQLViewerForm);
    EXPECT_FALSE(viewerShown());

    openWithPassword(ui);
    SQLViewerForm->close();
    form->MnuSQLViewer->trigger();  // not asked again
    EXPECT_TRUE(viewerShown());

    form->Login_BitBtnClick();
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_FALSE(viewerShown());
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// Developer mode asks for the password as well; without a connection it only says so.
TEST_F(AdminModule, DeveloperModeStillNeedsThePassword)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    AppConfig.DeveloperMode = true;
    openWithPassword(ui);
    SQLViewerForm->close();

    data->ZConnection.disconnect();
    CurrentUser.SuperAdmin = false;
    ui.expectMessage("keine Verbindung zur Datenbank");
    form->MnuSQLViewer->trigger();
    EXPECT_FALSE(viewerShown());
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// The main menu's user-manager command opens the window for a user manager only.
TEST_F(AdminModule, UserManagerCommandOpensTheWindowForAUserManager)
{
    addUser("anna", "pw", "ruserm = 1");
    addUser("otto", "pw");
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    ASSERT_TRUE(UserManagerForm);
    ASSERT_EQ(login(ui, "anna", "pw"), QDialog::Accepted);
    ui.expectDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Benutzerverwaltung");
        d.reject();
    }, "UserManagerForm");
    form->Mnu_UserManager->trigger();
    EXPECT_EQ(ui.pendingExpectations(), 0u);

    form->Login_BitBtnClick();  // logout
    ASSERT_EQ(login(ui, "otto", "pw"), QDialog::Accepted);
    form->Mnu_UserManager->setEnabled(true);  // the handler checks for itself
    ui.expectMessage("Sie haben keine Berechtigung für diese Funktion");
    form->Mnu_UserManager->trigger();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

}  // namespace
