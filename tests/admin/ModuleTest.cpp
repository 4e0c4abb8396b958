/*
 * Tests the admin module's commands on a session's main window and the on-demand making of the
 * module windows. AdminModule starts a session and then registers the admin module. Two tests
 * check the super-admin password prompt in front of the SQL viewer, and one checks the
 * user-manager command against the ruserm right. The last test registers all four modules and
 * checks that registration makes no dialog. It then checks that each accessor makes its named,
 * hidden window once and stores it in its global, and that destroying the main window leaves every
 * global null.
 */
#include "core/SessionFixture.h"

#include "support/NoRightTexts.h"

#include "admin/AccountSetting.h"
#include "admin/AppOptionen.h"
#include "admin/LocationEdit.h"
#include "admin/Locations.h"
#include "admin/Module.h"
#include "admin/SQLViewer.h"
#include "admin/Schulung.h"
#include "admin/UserManager.h"
#include "admin/prg_updates.h"

#include "documents/DruckenDialog.h"
#include "documents/EditMailAdressen.h"
#include "documents/EditMailTemplate.h"
#include "documents/FormularManager.h"
#include "documents/MailTemplates.h"
#include "documents/Module.h"

#include "inspections/Anlagen.h"
#include "inspections/AnlagenList.h"
#include "inspections/ExpertsList.h"
#include "inspections/KontrollClosed.h"
#include "inspections/Kontrolle.h"
#include "inspections/Module.h"

#include "repairs/LieferantEdit.h"
#include "repairs/LieferantenList.h"
#include "repairs/Module.h"
#include "repairs/PartGroupList.h"
#include "repairs/ReparaturClosed.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileEdit.h"
#include "repairs/TeileList.h"
#include "repairs/inbox.h"

#include "core/AccountApply.h"
#include "core/SEH_RTFReader.h"
#include "core/about.h"

#include <QAction>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

class AdminModule : public SessionFixture {
protected:
    // A failed start is passed on, so callers can stop the test with ASSERT_TRUE.
    bool startWithModule(ScriptedInteraction& ui)
    {
        if (!start(ui))
            return false;
        admin::registerModule(*form);
        return true;
    }
    // The global stays null until the viewer is first opened, so the null check must come first.
    static bool viewerShown() { return SQLViewerForm && SQLViewerForm->isVisible(); }
    // The command with a wrong password opens nothing; with the right one the viewer.
    void openWithPassword(ScriptedInteraction& ui)
    {
        // The wrong password is queued together with the refusal that must follow it, both ahead
        // of the command.
        ui.expectInput(PasswordTitle, "falsch").expectMessage(WrongPassword);
        form->MnuSQLViewer->trigger();
        EXPECT_FALSE(viewerShown());
        // The second attempt gets the fixture's admin password, and the viewer must then be shown.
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
    // The third argument sets the admin right on the new user.
    addUser("anna", "geheim", "radmin = 1");
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    login(ui, "anna", "geheim");
    EXPECT_FALSE(SQLViewerForm);  // made when first opened

    openWithPassword(ui);
    // Closing only hides the viewer. No input is queued before the next trigger, so the command
    // must show it without asking.
    SQLViewerWindow().close();
    form->MnuSQLViewer->trigger();  // not asked again
    EXPECT_TRUE(viewerShown());

    // The login button, pressed while logged in, logs out; the viewer must be hidden as a result.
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
    // Even in developer mode, openWithPassword still expects the password prompt.
    AppConfig.DeveloperMode = true;
    openWithPassword(ui);
    SQLViewerWindow().close();

    // Without a connection and with SuperAdmin cleared, the trigger may only give the connection
    // message queued next, and no viewer.
    data->ZConnection.disconnect();
    CurrentUser.SuperAdmin = false;
    ui.expectMessage("keine Verbindung zur Datenbank\n"
                     "Die Verbindung richten Sie unter Programm > Admistration > Datenbankverbindung ein.");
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
    EXPECT_FALSE(UserManagerForm);  // made when first opened
    ASSERT_EQ(login(ui, "anna", "pw"), QDialog::Accepted);
    // The handler checks the German title and rejects the dialog, so the test goes on at once.
    ui.expectDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Benutzerverwaltung");
        d.reject();
    }, "UserManagerForm");
    form->Mnu_UserManager->trigger();
    EXPECT_EQ(ui.pendingExpectations(), 0u);

    form->Login_BitBtnClick();  // logout
    ASSERT_EQ(login(ui, "otto", "pw"), QDialog::Accepted);
    // The menu item is enabled by hand for otto; the handler must still refuse him with the ruserm
    // message.
    form->Mnu_UserManager->setEnabled(true);  // the handler checks for itself
    ui.expectMessage(testsupport::noRightMessage({&TUser::ruserm}));
    form->Mnu_UserManager->trigger();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// A window made on its first use: its accessor, and its global instance read without making it.
struct OnDemandWindow {
    const char* name;
    // Returns the window made or found by the accessor.
    std::function<QWidget*()> access;
    // Reads the global as it stands, without making the window.
    std::function<QWidget*()> instance;
};

template <class Form>
OnDemandWindow onDemand(const char* name, Form& (*access)(), Form*& instance)
{
    // The global is captured by reference, so every call reads its current value, including after
    // the window is made or destroyed.
    return {name, [access] { return static_cast<QWidget*>(&access()); }, [&instance] { return static_cast<QWidget*>(instance); }};
}

// The modules make no window at registration; each accessor makes its window once, and the window
// goes with the main window.
TEST_F(AdminModule, WindowsAreMadeOnFirstUseAndGoWithTheMainWindow)
{
    const OnDemandWindow windows[] = {
        onDemand("AboutForm", AboutDialog, AboutForm),
        onDemand("AccountApplyForm", AccountApplyDialog, AccountApplyForm),
        onDemand("SEH_RTFReaderForm", SEH_RTFReaderWindow, SEH_RTFReaderForm),
        onDemand("DruckenDialogForm", DruckenDialog, DruckenDialogForm),
        onDemand("FormularManagerForm", FormularManagerDialog, FormularManagerForm),
        onDemand("EditMailAdressenForm", EditMailAdressenDialog, EditMailAdressenForm),
        onDemand("MailTemplatesForm", MailTemplatesDialog, MailTemplatesForm),
        onDemand("EditMailTemplateForm", EditMailTemplateDialog, EditMailTemplateForm),
        onDemand("AnlagenForm", AnlagenDialog, AnlagenForm),
        onDemand("KontrolleForm", KontrolleDialog, KontrolleForm),
        onDemand("KontrollClosedForm", KontrollClosedDialog, KontrollClosedForm),
        onDemand("ExpertsListForm", ExpertsListDialog, ExpertsListForm),
        onDemand("AnlagenListForm", AnlagenListDialog, AnlagenListForm),
        onDemand("InBoxForm", InBoxDialog, InBoxForm),
        onDemand("TeileListForm", TeileListDialog, TeileListForm),
        onDemand("ReparaturClosedForm", ReparaturClosedDialog, ReparaturClosedForm),
        onDemand("TeileBestandForm", TeileBestandDialog, TeileBestandForm),
        onDemand("TeileEditForm", TeileEditDialog, TeileEditForm),
        onDemand("LieferantenListForm", LieferantenListDialog, LieferantenListForm),
        onDemand("LieferantEditForm", LieferantEditDialog, LieferantEditForm),
        onDemand("PartGroupListForm", PartGroupListDialog, PartGroupListForm),
        onDemand("UserManagerForm", UserManagerDialog, UserManagerForm),
        onDemand("SchulungForm", SchulungDialog, SchulungForm),
        onDemand("SQLViewerForm", SQLViewerWindow, SQLViewerForm),
        onDemand("UpdatesForm", UpdatesDialog, UpdatesForm),
        onDemand("LocationsForm", LocationsDialog, LocationsForm),
        onDemand("LocationEditForm", LocationEditDialog, LocationEditForm),
        onDemand("AccountSettingForm", AccountSettingDialog, AccountSettingForm),
        onDemand("AppOptionenForm", AppOptionenDialog, AppOptionenForm),
    };
    // The loop below requires every global to be null at its start; deleting a null pointer does
    // nothing.
    for (const OnDemandWindow& w : windows)
        delete w.instance();  // made by an earlier test without a main window
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // Comparing the dialog children before and after registration shows that registering the four
    // modules makes no dialog under the main window.
    const QList<QDialog*> dialogsBefore = form->findChildren<QDialog*>();
    documents::registerModule(*form);
    inspections::registerModule(*form);
    repairs::registerModule(*form);
    admin::registerModule(*form);
    EXPECT_EQ(form->findChildren<QDialog*>(), dialogsBefore);

    for (const OnDemandWindow& w : windows) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(w.instance(), nullptr);
        // The first access makes the window, which must carry the expected object name and be
        // stored in its global.
        QWidget* made = w.access();
        EXPECT_EQ(made->objectName(), w.name);
        EXPECT_EQ(w.instance(), made);
        // A second access must return the same window rather than a new one.
        EXPECT_EQ(w.access(), made);
        EXPECT_FALSE(made->isVisible());
    }
    // Destroying the main window destroys the windows made as its children; every global must then
    // read null.
    form.reset();
    for (const OnDemandWindow& w : windows) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(w.instance(), nullptr);
    }
}

}  // namespace
