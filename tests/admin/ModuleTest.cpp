#include "core/SessionFixture.h"

#include "admin/Module.h"
#include "admin/UserManager.h"

#include <QAction>

using testsupport::ScriptedInteraction;

namespace {

class AdminModule : public SessionFixture {};

// The main menu's user-manager command opens the window for a user manager only.
TEST_F(AdminModule, UserManagerCommandOpensTheWindowForAUserManager)
{
    addUser("anna", "pw", "ruserm = 1");
    addUser("otto", "pw");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    admin::registerModule(*form);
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
