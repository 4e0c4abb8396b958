/*
 * Tests the main window on a session of the test database: the pages, grids and controls it holds;
 * how menus, side bar and keys follow the logged-in user's rights; the close sequence and the
 * layouts it writes; the per-user grid settings; and the status bar's panels and note in German
 * and English. Most tests let SessionFixture start the program with a ScriptedInteraction that
 * answers the expected messages, inputs and dialogs in order and records everything else, and a
 * pendingExpectations of 0 proves every scripted answer was used. Tests that load English restore
 * the untranslated texts with a scope guard, so later tests start in German.
 */
#include "TestPaths.h"

#include "support/ClippedTexts.h"
#include "support/NoRightTexts.h"
#include "SessionFixture.h"

#include "core/AccountApply.h"
#include "core/SEH_RTFReader.h"
#include "core/Session.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/db/DbError.h"
#include "platform/text/Translation.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Mnemonics.h"
#include "platform/ui/SideBar.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QMenuBar>
#include <QMenu>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

class MainFormTest : public SessionFixture {
protected:
    bool pageShown(QWidget* page) const { return form->PageShown(page); }
    // The current tab when it is shown; a hidden current tab is no active page.
    QWidget* active() const
    {
        // A hidden current tab counts as no page, so after every page is closed this gives nullptr
        // even though the tab widget still has a current index.
        const int i = form->MainPageControl->currentIndex();
        return i >= 0 && form->MainPageControl->isTabVisible(i) ? form->MainPageControl->widget(i) : nullptr;
    }
    // Both must hold for an item the user can choose; several checks below expect an item that is
    // shown yet disabled.
    static bool shownAndEnabled(const QAction* item) { return item->isVisible() && item->isEnabled(); }
    // A typed key, through the shortcut map and the window's own keys, at the focused control.
    void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* at = nullptr)
    {
        // Key clicks only reach the shortcut map in the active window, so the form is made active
        // first; without a target, the key goes to the inbox grid.
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(at ? at : form->DBGrid_Inbox, key, modifiers);
    }
};

TEST_F(MainFormTest, FrameHoldsThePagesGridsAndControlsByName)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // Each grid with the id it is stored under, as in the layout file names and usersets rows
    // further down, and the page it must sit on.
    const struct {
        const char* grid;
        int id;
        QWidget* page;
    } grids[] = {
        {"DBGrid_Inbox", 1000, form->TabSheet_Info},          {"DBGrid_InboxEmptying", 1600, form->TabSheet_Info},
        {"DBGrid_Kontrollen", 1100, form->TabSheet_Kontrollen}, {"DBGrid_KontrollAnlagen", 1110, form->TabSheet_Kontrollen},
        {"DBGrid_KontrollUsers", 1120, form->TabSheet_Kontrollen}, {"DBGrid_KontrollList", 1130, form->TabSheet_Kontrollen},
        {"DBGrid_Anlagen", 1200, form->TabSheet_Anlagen},     {"DBGrid_AnlagenRows", 1210, form->TabSheet_Anlagen},
        {"DBGrid_Teile", 1300, form->TabSheet_Teile},         {"DBGrid_Mandate", 1400, form->TabSheet_Reparaturen},
        {"DBGrid_MandatParts", 1410, form->TabSheet_Reparaturen}, {"DBGrid_MandatListen", 1420, form->TabSheet_Reparaturen},
        {"DBGrid_RepStatusMeldeList", 1500, form->TabSheet_Reparaturen},
        {"DBGrid_RepStatusMeldeListEntry", 1510, form->TabSheet_Reparaturen},
        {"DBGrid_MailLog", 9000, form->TabSheet_MailLog},
    };
    for (const auto& g : grids) {
        // Searched under its page, so a grid placed on another page counts as missing.
        auto* grid = g.page->findChild<platform::DBGrid*>(g.grid);
        ASSERT_NE(grid, nullptr) << g.grid;
        EXPECT_EQ(grid->gridId(), g.id) << g.grid;
    }
    // Exactly the fifteen grids of the table.
    EXPECT_EQ(form->MainGrids().size(), 15);
    const QStringList pages = {"Info-Board", "Kontrollen", "Anlagen", "Teile", "Reparaturen", "E-Mail Historie"};
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(form->MainPageControl->tabText(i), pages[i]);
    EXPECT_EQ(form->PageControl_Reparaturen->tabText(0), "Aufträge");
    EXPECT_EQ(form->PageControl_Reparaturen->tabText(1), "Listen");
    // PageControl finds controls by object name, and each of these must exist.
    for (const char* name : {"ToolButton_InboxEmptyListDone", "ToolButton_KontrollenRefresh", "ToolButton_AnlagenAdd",
                             "ToolButton_PartGroupList", "ToolButton_RepRefresh", "ToolButton_RepMessageListDone",
                             "ToolButton_MailLogRefresh"})
        EXPECT_NE(form->PageControl<QToolButton>(name), nullptr) << name;
    for (const char* name : {"ComboBox_InBoxUserFilter", "ComboBox_KontrollenFilter", "ComboBox_TeileSort",
                             "ComboBox_RepFilter", "ComboBox_ListenTypFilter", "ComboBox_Filter2MailLog"})
        EXPECT_NE(form->PageControl<QComboBox>(name), nullptr) << name;
    EXPECT_NE(form->PageControl<QLineEdit>("Edit_MailFilterID"), nullptr);
    EXPECT_NE(form->PageControl<QCheckBox>("CheckBox_SortOrderOption"), nullptr);
    // Only the info board is shown after the start; the side bar starts collapsed.
    for (int i = 1; i < form->MainPageControl->count(); ++i)
        EXPECT_FALSE(form->MainPageControl->isTabVisible(i));
    // Collapsed, the strip holds its buttons whole and shows no group squeezed into it.
    EXPECT_EQ(form->Panel_XPMove->width(), form->CollapsedSideBarWidth());
    if (const QString shot = qEnvironmentVariable("KARVEX_SCREENSHOT"); !shot.isEmpty())
        form->Panel_XPMove->grab().save(shot, "PNG");
    // The collapsed strip's inner width must hold the whole size hint of both the system tool bar
    // and the toggle button.
    const int inside = form->Panel_XPMove->contentsRect().width();
    for (const QWidget* shown : std::initializer_list<const QWidget*>{form->ToolBar_System, form->SpeedButton_MoveXPMenu})
        EXPECT_GE(inside, shown->sizeHint().width()) << shown->objectName().toStdString();
    // With no login and the bar collapsed, all four groups are hidden.
    for (const auto* group : {form->JvXPBar1, form->JvXPBar2, form->JvXPBar3, form->JvXPBar4})
        EXPECT_TRUE(group->isHidden()) << group->objectName().toStdString();
    EXPECT_EQ(form->JvXPBar3->caption(), "Module");
    EXPECT_EQ(form->JvXPBar1->item(1)->hint(), "Funktion noch nicht verfügbar");
}

TEST_F(MainFormTest, MenusFollowTheRightsOfTheLogin)
{
    // Three logins with different rights: administration without user management, form design
    // only, and administration with user management, base data and mail templates.
    addUser("admin", "pw", "radmin = 1, ruserm = 0");
    addUser("designer", "pw", "rfrmdsgn = 1");
    addUser("manager", "pw", "radmin = 1, ruserm = 1, rstamm = 1, rmailtempl = 1");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // Before any login, the administration menu and the user manager are hidden.
    EXPECT_FALSE(form->Mnu_admin->isVisible());
    EXPECT_FALSE(form->Mnu_UserManager->isVisible());

    login(ui, "admin", "pw");
    // Administration alone shows the user-manager, form-designer and system-data items disabled
    // and the database item enabled, and it shows the first side-bar group with only its first
    // item usable.
    EXPECT_TRUE(form->Mnu_UserManager->isVisible());
    EXPECT_FALSE(form->Mnu_UserManager->isEnabled());
    EXPECT_TRUE(shownAndEnabled(form->MnuAccountApply));
    EXPECT_TRUE(form->Mnu_admin->isVisible());
    EXPECT_TRUE(form->Mnu_FormDesigner->isVisible());
    EXPECT_FALSE(form->Mnu_FormDesigner->isEnabled());
    EXPECT_TRUE(shownAndEnabled(form->Mnu_Database));
    EXPECT_TRUE(form->Mnu_SystemData->isVisible());
    EXPECT_FALSE(form->Mnu_SystemData->isEnabled());
    EXPECT_FALSE(form->MnuLocations->isEnabled());
    EXPECT_FALSE(form->JvXPBar1->isHidden());
    EXPECT_TRUE(form->JvXPBar1->item(0)->isEnabled());
    EXPECT_FALSE(form->JvXPBar1->item(1)->isEnabled());
    EXPECT_TRUE(form->JvXPBar3->isHidden());
    // The login button logs out when someone is logged in, and the menus and groups of the rights
    // are hidden again.
    form->Login_BitBtnClick();
    EXPECT_FALSE(form->Mnu_admin->isVisible());
    EXPECT_TRUE(form->JvXPBar1->isHidden());

    login(ui, "designer", "pw");
    // The form-designer right alone opens the administration menu with that item, but without the
    // mail templates, the database or the user manager.
    EXPECT_TRUE(form->Mnu_admin->isVisible());
    EXPECT_TRUE(shownAndEnabled(form->Mnu_FormDesigner));
    EXPECT_FALSE(form->Mnu_MailTemplates->isVisible());
    EXPECT_FALSE(form->Mnu_Database->isVisible());
    EXPECT_FALSE(form->Mnu_UserManager->isVisible());
    form->Login_BitBtnClick();

    login(ui, "manager", "pw");
    EXPECT_TRUE(shownAndEnabled(form->Mnu_UserManager));
    // For this login the account-application item is hidden, while system data, sites, mail
    // templates and account settings are usable.
    EXPECT_FALSE(form->MnuAccountApply->isVisible());
    EXPECT_TRUE(shownAndEnabled(form->Mnu_SystemData));
    EXPECT_TRUE(shownAndEnabled(form->MnuLocations));
    EXPECT_TRUE(shownAndEnabled(form->Mnu_MailTemplates));
    EXPECT_TRUE(shownAndEnabled(form->MnuAccountSetting));
    // No scripted answer was left unused, so no login asked anything more.
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(MainFormTest, ServerSettingsFileHidesTheServiceItemsButForDevelopers)
{
    addUser("admin", "pw", "radmin = 1");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // A server-settings file hides the database, SQL viewer and updates items even from an
    // administrator.
    AppConfig.DbModFile = true;
    login(ui, "admin", "pw");
    EXPECT_FALSE(form->Mnu_Database->isVisible());
    EXPECT_FALSE(form->MnuSQLViewer->isVisible());
    EXPECT_FALSE(form->Mnu_Updates->isVisible());
    AppConfig.DeveloperMode = true;
    // Developer mode brings them back, with the database item shown but disabled and the other two
    // usable.
    form->ApplyServiceMenus();
    EXPECT_TRUE(form->Mnu_Database->isVisible());
    EXPECT_FALSE(form->Mnu_Database->isEnabled());
    EXPECT_TRUE(shownAndEnabled(form->MnuSQLViewer));
    EXPECT_TRUE(shownAndEnabled(form->Mnu_Updates));
    CurrentUser.radmin = 0;  // developer mode alone shows the functions
    form->ApplySideBarRights();
    EXPECT_FALSE(form->JvXPBar1->isHidden());
    EXPECT_TRUE(form->JvXPBar1->item(0)->isEnabled());
    EXPECT_FALSE(form->JvXPBar1->item(1)->isEnabled());
}

TEST_F(MainFormTest, NewReportNeedsALoginWhenTheOptionSaysSo)
{
    // InBoxEntry=1 makes a new report need a login: before it, the menu item is hidden and the
    // tool button disabled.
    writeConfig("[Optionen]\nInBoxEntry=1\n");
    addUser("anna", "pw");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    EXPECT_FALSE(form->Mnu_AddEntry->isVisible());
    EXPECT_FALSE(form->ToolButton_Add_Inbox->isEnabled());
    login(ui, "anna", "pw");
    EXPECT_TRUE(shownAndEnabled(form->Mnu_AddEntry));
    EXPECT_TRUE(form->ToolButton_Add_Inbox->isEnabled());
}

TEST_F(MainFormTest, SideBarItemsOpenTheirPagesOnlyWithTheRight)
{
    addUser("bau", "pw", "rconstrv = 1");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    form->ToggleSideBar();  // expanded before the login: the login collapses it again
    // 170 is the expanded width; a login collapses the bar to CollapsedSideBarWidth.
    EXPECT_EQ(form->Panel_XPMove->width(), 170);
    login(ui, "bau", "pw");
    EXPECT_EQ(form->Panel_XPMove->width(), form->CollapsedSideBarWidth());
    EXPECT_EQ(form->SpeedButton_MoveXPMenu->toolTip(), "Einblenden (F9)");  // with its key
    // The toggle button expands the bar again.
    form->SpeedButton_MoveXPMenu->click();
    EXPECT_EQ(form->Panel_XPMove->width(), 170);
    // The construction right shows only the base-data group, with the parts item disabled and the
    // installations item usable.
    EXPECT_FALSE(form->JvXPBar4->isHidden());
    EXPECT_TRUE(form->JvXPBar3->isHidden());
    EXPECT_FALSE(form->JvXPBar4->item(0)->isEnabled());
    EXPECT_TRUE(form->JvXPBar4->item(1)->isEnabled());

    form->JvXPBar3Items0Click();  // no rauditv: nothing, no message
    form->JvXPBar4Items0Click();  // no rpartsv
    EXPECT_FALSE(pageShown(form->TabSheet_Kontrollen));
    EXPECT_FALSE(pageShown(form->TabSheet_Teile));
    // The usable item opens the installations page, makes it current and shows Panel68 with it.
    form->JvXPBar4->item(1)->click();
    EXPECT_TRUE(pageShown(form->TabSheet_Anlagen));
    EXPECT_EQ(active(), form->TabSheet_Anlagen);
    EXPECT_TRUE(form->Panel68->isVisibleTo(form.get()));
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(MainFormTest, KeysSwitchAndClosePages)
{
    addUser("alle", "pw", "rauditv = 1, rrepv = 1, rconstrv = 1, rpartsv = 1");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    login(ui, "alle", "pw");
    form->JvXPBar3Items0Click();
    form->JvXPBar3Items1Click();
    // Kontrollen and Reparaturen are open beside the info board, and Reparaturen, the last opened,
    // is current.
    ASSERT_EQ(active(), form->TabSheet_Reparaturen);

    // Keys reach the window before the focused control.
    QKeyEvent ctrlTab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::sendEvent(form->DBGrid_Mandate, &ctrlTab);
    EXPECT_EQ(active(), form->TabSheet_Info);  // wraps, skipping hidden pages
    // FormKeyDown reports whether the window used the key; a plain Tab is left to the focused
    // control.
    EXPECT_TRUE(form->FormKeyDown(Qt::Key_Tab, Qt::ControlModifier));
    EXPECT_EQ(active(), form->TabSheet_Kontrollen);
    EXPECT_FALSE(form->FormKeyDown(Qt::Key_Tab, Qt::NoModifier));

    EXPECT_TRUE(form->FormKeyDown(Qt::Key_F5, Qt::NoModifier));  // refresh: nothing on these pages
    EXPECT_EQ(active(), form->TabSheet_Kontrollen);

    // Closing the current page makes the next shown page current.
    EXPECT_TRUE(form->FormKeyDown(Qt::Key_F4, Qt::ControlModifier));
    EXPECT_FALSE(pageShown(form->TabSheet_Kontrollen));
    EXPECT_EQ(active(), form->TabSheet_Reparaturen);
    form->FormKeyDown(Qt::Key_F4, Qt::ControlModifier);
    form->FormKeyDown(Qt::Key_F4, Qt::ControlModifier);  // the info board closes like any page
    // With every page closed there is no active page and Panel68 is hidden.
    EXPECT_EQ(active(), nullptr);
    EXPECT_FALSE(form->Panel68->isVisibleTo(form.get()));
    form->FormKeyDown(Qt::Key_F4, Qt::ControlModifier);  // nothing left to close
    EXPECT_EQ(active(), nullptr);

    form->JvXPBar4Items0Click();
    form->JvXPBar4Items1Click();
    // Ctrl+F11 closes every other page and shows the info board, even after it was closed; Panel68
    // stays hidden with only the info board.
    EXPECT_TRUE(form->FormKeyDown(Qt::Key_F11, Qt::ControlModifier));
    EXPECT_EQ(active(), form->TabSheet_Info);
    for (QWidget* page : {form->TabSheet_Kontrollen, form->TabSheet_Anlagen, form->TabSheet_Teile,
                          form->TabSheet_Reparaturen, form->TabSheet_MailLog})
        EXPECT_FALSE(pageShown(page));
    EXPECT_FALSE(form->Panel68->isVisibleTo(form.get()));

    // One site of the system id: the change of site does nothing.
    typeKey(Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(AppConfig.LocationId, site);

    // Ctrl+L logs out, once, and logs in again through the dialog.
    typeKey(Qt::Key_L, Qt::ControlModifier, form->MainPageControl);
    EXPECT_FALSE(CurrentUser.LoggedIn);
    // Once logged out, the same key opens the login dialog, which is cancelled here.
    ui.expectDialog(TLoginForm::ResultCancelled, "LoginForm");
    typeKey(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // The whole key sequence gave no message.
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(MainFormTest, MenuKeysRunTheirCommandOnceAndOnlyWhileTheItemIsShownAndEnabled)
{
    writeConfig("[Optionen]\nInBoxEntry=1\n");  // a new report needs a login
    addUser("anna", "pw");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // Counts how often each item's action runs, to prove that a key runs its command once, and not
    // at all while the item is hidden or disabled.
    QMap<QAction*, int> runs;
    for (QAction* item : {form->Mnu_AddEntry, form->Mnu_ChangeLocid, form->mnu_RTF_SchnellEinstieg})
        QObject::connect(item, &QAction::triggered, form.get(), [&runs, item] { ++runs[item]; });

    typeKey(Qt::Key_F7);  // hidden before the login
    typeKey(Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);  // hidden with one site
    typeKey(Qt::Key_F10, Qt::ControlModifier);  // hidden without quick-start files
    EXPECT_TRUE(runs.isEmpty());

    login(ui, "anna", "pw");
    // Asserted, since the key checks below rely on the login having shown and enabled the item.
    ASSERT_TRUE(form->Mnu_AddEntry->isVisible() && form->Mnu_AddEntry->isEnabled());
    typeKey(Qt::Key_F7);
    EXPECT_EQ(runs.value(form->Mnu_AddEntry), 1);
    form->Mnu_AddEntry->setEnabled(false);  // shown but disabled
    typeKey(Qt::Key_F7);
    EXPECT_EQ(runs.value(form->Mnu_AddEntry), 1);

    // Two sites: the item is shown and the key reaches it.
    db->exec(QString("insert into standorte (systemid, standort, std) values ('%1', 'Werk Süd', 0)").arg(SystemId));
    form->ShowSessionStatus();
    typeKey(Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(runs.value(form->Mnu_ChangeLocid), 1);
    EXPECT_EQ(runs.value(form->mnu_RTF_SchnellEinstieg), 0);
}

TEST_F(MainFormTest, EveryCommandMakesItsOwnCheck)
{
    // ruserm = 2 does not grant user management, as the first refusal below shows.
    addUser("niemand", "pw", "ruserm = 2, rstamm = 0");
    addUser("stamm", "pw", "rstamm = 1");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    login(ui, "niemand", "pw");
    // The handlers check on their own, whatever the menu shows.
    using Handler = void (TKarvex_MainForm::*)();
    // Each handler paired with the right that its refusal message names.
    const std::pair<Handler, UserRight> handlers[] = {{&TKarvex_MainForm::Mnu_UserManagerClick, &TUser::ruserm},
                                                      {&TKarvex_MainForm::MnuLocationsClick, &TUser::rstamm},
                                                      {&TKarvex_MainForm::Mnu_FormDesignerClick, &TUser::rfrmdsgn}};
    for (const auto& [handler, right] : handlers) {
        ui.expectMessage(testsupport::noRightMessage({right}));
        (form.get()->*handler)();
    }
    form->Mnu_MailTemplatesClick();  // refused without a message
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // One warning per refused handler, with none added for the mail templates.
    EXPECT_EQ(ui.messages().size(), 3u);
    EXPECT_EQ(ui.messages().front().kind, platform::MessageKind::Warning);

    // The super-admin password is asked once per login.
    ui.expectInput("Bitte geben Sie das Super Admin Passwort ein", "falsch")
        .expectMessage("Das Passwort ist falsch, Zugriff verweigert");
    // A wrong password leaves the user without super-admin rights, and the next command asks
    // again; the right password sets them, after which the following commands ask nothing more in
    // this login.
    form->mnu_PrgSetupClick();
    EXPECT_FALSE(CurrentUser.SuperAdmin);
    ui.expectInput("Bitte geben Sie das Super Admin Passwort ein", AdminPassword);
    form->Mnu_UpdatesClick();
    EXPECT_TRUE(CurrentUser.SuperAdmin);
    form->MnuSQLViewerClick();
    form->mnu_PrgSetupClick();
    // The connection dialog is made anew for every choice of the command.
    ui.expectDialog(0, "DBConnectForm").expectDialog(0, "DBConnectForm");
    form->Mnu_DatabaseClick();
    form->Mnu_DatabaseClick();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // Logging out drops the super-admin rights, and a cancelled input then counts as a wrong
    // password.
    form->Login_BitBtnClick();
    EXPECT_FALSE(CurrentUser.SuperAdmin);
    ui.expectInputCancel("Bitte geben Sie das Super Admin Passwort ein")
        .expectMessage("Das Passwort ist falsch, Zugriff verweigert");
    form->Mnu_UpdatesClick();

    // The sites need the connection, whatever the right.
    login(ui, "stamm", "pw");
    form->MnuLocationsClick();  // granted: no message
    // Without the connection even a granted sites command is refused, with the no-right text
    // followed by the connection hint.
    data->ZConnection.disconnect();
    ui.expectMessage("Sie haben keine Berechtigung für diese Funktion\nkeine Verbindung zur Datenbank\n"
                     "Die Verbindung richten Sie unter Programm > Admistration > Datenbankverbindung ein.");
    form->MnuLocationsClick();
    // In developer mode the SQL viewer says that the connection is missing.
    AppConfig.DeveloperMode = true;
    // In developer mode the SQL viewer gives only the connection hint, without the no-right line.
    ui.expectMessage("keine Verbindung zur Datenbank\n"
                     "Die Verbindung richten Sie unter Programm > Admistration > Datenbankverbindung ein.");
    form->MnuSQLViewerClick();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(MainFormTest, SavedSettingsLogOutOnlyWhenTheUserLetsThem)
{
    addUser("chef", "pw", "ruserm = 1");
    addUser("antrag", "", {}, 0);
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // The second user, an open account application, makes this login ask whether to go to the user
    // manager; login's third argument scripts that question, and No stays put.
    login(ui, "chef", "pw", [&] {
        ui.expectMessage("Neue Kontoanträge vorhanden Direkt zur Benutzerverwaltung wechseln", Answer::No);
    });
    const QString question = "Es sind noch Aufgaben zu erledigen\n\rWollen sie sich wirklich abmelden";
    ui.expectMessage(question, Answer::No);
    // Answering No to the open-tasks question keeps the user logged in and reports false.
    EXPECT_FALSE(form->LogoutForChangedSettings());
    EXPECT_TRUE(CurrentUser.LoggedIn);
    EXPECT_EQ(ui.lastMessage(), question);
    // Yes logs out, says so and reports true.
    ui.expectMessage(question, Answer::Yes)
        .expectMessage("Änderungen an den Einstellungen vorgenommen, Sie wurden abgemeldet");
    EXPECT_TRUE(form->LogoutForChangedSettings());
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(MainFormTest, MenuOpensTheAboutBoxReaderAndAccountApplication)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    new TSEH_RTFReaderForm(form.get());
    ui.expectDialog(QDialog::Accepted, "AboutForm");
    // The about box opens as a dialog, accepted here.
    form->mnu_About->trigger();
    form->mnu_RTF_SchnellEinstieg->setVisible(true);  // as the help set-up does when it finds the files
    // Ctrl+F10 on the shown quick-start item shows the reader window.
    typeKey(Qt::Key_F10, Qt::ControlModifier);
    EXPECT_TRUE(SEH_RTFReaderForm->isVisible());
    SEH_RTFReaderForm->hide();

    // A registered application logs the Windows user in again, with the account state it now has.
    db->exec("update users set account = 0 where login = 'tester'");
    ui.expectDialog(TAccountApplyForm::ResultRegistered, "AccountApplyForm");
    form->MnuAccountApply->trigger();
    EXPECT_EQ(CurrentUser.Account, 0);
    // Afterwards the application item is disabled.
    EXPECT_FALSE(form->MnuAccountApply->isEnabled());
    db->exec("update users set account = 1 where login = 'tester'");
    ui.expectDialog(0, "AccountApplyForm");  // cancelled: no new automatic login
    form->MnuAccountApplyClick();
    EXPECT_EQ(CurrentUser.Account, 0);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(MainFormTest, HelpAndHomePageCommandsOpenTheirTargets)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // The homepage is opened as a document; an empty homepage opens nothing, so the count stays at
    // one.
    AppConfig.Homepage = "https://karvex.example";
    form->mnu_Info->trigger();
    EXPECT_EQ(ui.openedDocuments(), QStringList{"https://karvex.example"});
    AppConfig.Homepage.clear();
    form->mnu_Info->trigger();
    EXPECT_EQ(ui.openedDocuments().size(), 1);
    // The compiled help file is missing: nothing opens, nothing is said.
    form->mnu_Help->trigger();
    EXPECT_EQ(ui.openedDocuments().size(), 1);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(form->mnu_About->text(), "Über Karvex-Tool  v.1.0.0");
    // Item texts carry their shortcut after a tab.
    EXPECT_EQ(form->Mnu_ChangeLocid->text(), "Standort wechseln\tShift+Ctrl+F8");
}

TEST_F(MainFormTest, TheHelpItemsFollowTheHelpFilesAtEveryHelpSetUp)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    ASSERT_TRUE(QDir().mkpath(programDir_ + "help"));
    const struct {
        const char* file;  // added before the set-up (none when empty)
        bool compiled;
        bool quickStart;
    } steps[] = {{"", false, false}, {"SchnellEinstieg.rtf", false, true}, {"Karvex-Tool.chm", true, true}};
    for (const auto& step : steps) {
        if (*step.file)
            writeFile(programDir_ + "help/" + step.file, "x");
        // SetupHelp runs again at each step and must follow the files present at that point.
        SetupHelp();
        EXPECT_EQ(form->mnu_Help->isVisible(), step.compiled) << step.file;
        EXPECT_EQ(form->mnu_Help->isEnabled(), step.compiled) << step.file;
        EXPECT_EQ(form->mnu_RTF_SchnellEinstieg->isVisible(), step.quickStart) << step.file;
        // MenuItem10 shows while either help item does.
        EXPECT_EQ(form->MenuItem10->isVisible(), step.compiled || step.quickStart) << step.file;
    }
}

TEST_F(MainFormTest, CloseQuestionBothWaysAndTheLayoutsWrittenAtClose)
{
    const int anna = addUser("anna", "pw", "rauditv = 1");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    login(ui, "anna", "pw");
    form->JvXPBar3Items0Click();
    // A layout file is named by user id, language and grid id in the users' folder; both files are
    // removed so that only the close can write them.
    const QString infoLayout = AppConfig.UsersDir + QString("%1_de_dbg1000.inc").arg(anna);
    const QString inspectionsLayout = AppConfig.UsersDir + QString("%1_de_dbg1100.inc").arg(anna);
    QFile::remove(infoLayout);
    QFile::remove(inspectionsLayout);

    // No and a closed message box both refuse the close, keeping the connection and writing no
    // layout.
    ui.expectMessage("Möchten Sie das Programm beenden?", Answer::No);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(data->connected());
    EXPECT_FALSE(QFile::exists(inspectionsLayout));
    ui.expectMessage("Möchten Sie das Programm beenden?", Answer::Closed);
    EXPECT_FALSE(form->close());

    // Yes writes the layouts of the shown pages' grids, the info board's and the inspections', but
    // none for the parts grid, whose page never showed, and it ends the connection.
    ui.expectMessage("Möchten Sie das Programm beenden?", Answer::Yes);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(data->connected());
    EXPECT_TRUE(QFile::exists(infoLayout));
    EXPECT_TRUE(QFile::exists(inspectionsLayout));
    EXPECT_FALSE(QFile::exists(AppConfig.UsersDir + QString("%1_de_dbg1300.inc").arg(anna)));
}

TEST_F(MainFormTest, AFailingCloseStepIsShownAndKeepsTheProgramRunning)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    bool fail = true;
    int reported = 0;
    // The save step throws a database error until fail is cleared; the pending-report step only
    // counts its runs.
    hooks().closeSaveSettings.add([&fail] {
        if (fail)
            throw platform::DbError("Lock wait timeout exceeded");
    });
    hooks().closeReportPending.add([&reported] { ++reported; });
    ui.expectMessage("Möchten Sie das Programm beenden?", Answer::Yes).expectMessage("Lock wait timeout exceeded");
    // The error is shown, the close refused and the connection kept; the pending-report step did
    // not run, so it comes after saving.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(data->connected());
    EXPECT_EQ(reported, 0);

    fail = false;
    ui.expectMessage("Möchten Sie das Programm beenden?", Answer::Yes);
    // Once saving works the close goes through, running the later step once.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(data->connected());
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(MainFormTest, ClosingWithoutConnectionStoresNothingAndEnds)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // Without a connection the close writes no layout files, yet still ends.
    data->ZConnection.disconnect();
    ui.expectMessage("Möchten Sie das Programm beenden?", Answer::Yes);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(QDir(AppConfig.UsersDir).entryList(QDir::Files).isEmpty());
}

class UserSetsTest : public SessionFixture {};

TEST_F(UserSetsTest, RowsAreKeptPerUserAndGrid)
{
    const int anna = addUser("anna", "pw");
    const int bert = addUser("bert", "pw");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // SEHReaderSaveUserSet is set once the program has started.
    EXPECT_TRUE(static_cast<bool>(SEHReaderSaveUserSet));
    login(ui, "anna", "pw");
    // A second save for the same user and grid replaces the first, so only 6|7|8|9|0 is stored for
    // it.
    SaveUserSet(1000, 1, 2, 3, 4, 5);
    SaveUserSet(1000, 6, 7, 8, 9, 0);
    SaveUserSet(1100, 1, 1, 1, 1, 1);
    // Changing CurrentUser.Id is enough to save under another user.
    CurrentUser.Id = bert;
    SaveUserSet(1000, 2, 2, 2, 2, 2);
    auto row = [&](int user, int grid) {
        return db->scalar(QString("select group_concat(concat_ws('|', idx, src, srt, srto, flt)) from usersets "
                                  "where users_id = %1 and dbg = %2").arg(user).arg(grid)).toString();
    };
    EXPECT_EQ(row(anna, 1000), "6|7|8|9|0");
    EXPECT_EQ(row(anna, 1100), "1|1|1|1|1");
    // Bert's save left anna's rows untouched.
    EXPECT_EQ(row(bert, 1000), "2|2|2|2|2");
    // The user's rows are open for the readers, ordered by grid id.
    EXPECT_EQ(data->ZQuery_UserSets.recordCount(), 1);
    CurrentUser.Id = anna;
    data->Open_UserSets();
    ASSERT_EQ(data->ZQuery_UserSets.recordCount(), 2);
    data->ZQuery_UserSets.first();
    EXPECT_EQ(data->ZQuery_UserSets.fieldByName("dbg").asInteger(), 1000);
}

TEST_F(UserSetsTest, LayoutFilesArePerUserAndLanguageAndGarbageIsIgnored)
{
    const int anna = addUser("anna", "pw");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    login(ui, "anna", "pw");
    platform::Query& parts = data->ZQuery_Parts;
    parts.sql().add("select id, login, vorname from users");
    parts.open();
    platform::DBGrid* grid = form->DBGrid_Teile;
    // A width of 133 and a hidden third column are saved and come back after the grid is changed.
    grid->setGridColumnWidth(1, 133);
    grid->setColumnVisible(2, false);
    EXPECT_EQ(GridLayoutFile(1300), AppConfig.UsersDir + QString("%1_de_dbg1300.inc").arg(anna));
    // SaveGridLayout reports whether the file was written.
    ASSERT_TRUE(SaveGridLayout(grid));

    grid->setGridColumnWidth(1, 60);
    grid->setColumnVisible(2, true);
    ASSERT_TRUE(LoadGridLayout(grid));
    EXPECT_EQ(grid->gridColumn(1).width, 133);
    EXPECT_FALSE(grid->gridColumn(2).visible);

    // Another language has layouts of its own.
    AppConfig.Language = "en";
    // GridLayoutFile includes the language, so with en there is no file to load.
    EXPECT_FALSE(LoadGridLayout(grid));
    AppConfig.Language = "de";

    // A copy of the columns before the garbage is loaded, to compare against afterwards.
    const QList<platform::DBGrid::Column> before = grid->columns();
    // Unreadable content is refused and leaves every column as it was.
    writeFile(GridLayoutFile(1300), "\x01\x02 not a layout\ncolumn\t\t\t\n");
    EXPECT_FALSE(LoadGridLayout(grid));
    EXPECT_EQ(grid->columns(), before);

    // Column lookup is by field name and case-sensitive, and an unknown name gives -1.
    EXPECT_EQ(GetGridColumnIndex("login", grid), 1);
    EXPECT_EQ(GetGridColumnIndexByColumns("login", grid), 1);
    EXPECT_EQ(GetGridColumnIndex("Login", grid), -1);
    EXPECT_EQ(GetGridColumnIndexByColumns("LOGIN", grid), -1);
    EXPECT_EQ(GetGridColumnIndex("nothere", grid), -1);
}

TEST_F(UserSetsTest, ALogoutAfterAnAutomaticLoginWritesOnlyTheLayoutsTheUserChanged)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // After the start the OS user is known but not logged in: the automatic login.
    ASSERT_GT(CurrentUser.Id, 0);
    ASSERT_FALSE(CurrentUser.LoggedIn);
    platform::Query& parts = data->ZQuery_Parts;
    parts.sql().add("select id, login from users");
    parts.open();
    const QString changed = QString("%1_de_dbg1300.inc").arg(CurrentUser.Id);
    // Only a layout the user changed is written: the first round leaves the folder empty, and the
    // second writes the parts grid's file.
    for (const bool change : {false, true}) {
        form->ShowPage(form->TabSheet_Teile);
        if (change)
            form->DBGrid_Teile->setGridColumnWidth(1, 133);
        ui.expectMessage("Änderungen an den Einstellungen vorgenommen, Sie wurden abgemeldet");
        ASSERT_TRUE(form->LogoutForChangedSettings());
        EXPECT_EQ(QDir(AppConfig.UsersDir).entryList(QDir::Files), change ? QStringList{changed} : QStringList{})
            << change;
    }
    // Loading brings back the width written at the logout.
    form->DBGrid_Teile->setGridColumnWidth(1, 60);
    ASSERT_TRUE(LoadGridLayout(form->DBGrid_Teile));
    EXPECT_EQ(form->DBGrid_Teile->gridColumn(1).width, 133);
}

TEST_F(UserSetsTest, ALayoutThatCannotBeSavedOnPageLeaveIsReported)
{
    addUser("anna", "pw");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    login(ui, "anna", "pw");
    platform::Query& parts = data->ZQuery_Parts;
    parts.sql().add("select id, login from users");
    parts.open();
    // A folder where the layout file belongs: the file cannot be written, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(GridLayoutFile(1300)));
    ui.expectMessage(QString::fromUtf8("Die Spalteneinstellungen der Liste konnten nicht gespeichert werden: ")
                     + QDir::toNativeSeparators(GridLayoutFile(1300)));
    // Leaving the page tries to save its layout and reports the failure with the file's native
    // path.
    form->PageExit(form->TabSheet_Teile);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // The folder is left in place.
    EXPECT_TRUE(QFileInfo(GridLayoutFile(1300)).isDir());
}

TEST(AutoSizeGridColumns, WidthsForTheRoomOfTheGrid)
{
    // With spread, the difference is divided over the columns, rounding up when shrinking and down
    // when growing; otherwise the last column alone takes it. A column that would reach 5 pixels
    // or less keeps its width, as does a last column that cannot give the whole difference; with
    // lines, 150 of widths plus 3 line pixels fill 153 exactly.
    const struct {
        QList<int> widths;
        int room;
        bool lines;
        bool spread;
        QList<int> expected;
    } cases[] = {
        {{50, 50, 50}, 140, false, true, {46, 46, 46}},   // 10 short: each shrinks by 4
        {{50, 50, 50}, 140, false, false, {50, 50, 38}},  // or the last by 12
        {{8, 50, 50}, 98, false, true, {8, 46, 46}},      // 8 - 4 would reach 5 or less
        {{50, 50, 10}, 90, false, false, {50, 50, 10}},   // the last cannot give 30
        {{50, 50, 50}, 160, false, true, {53, 53, 53}},   // 10 to spare: 3 each, the rest stays
        {{50, 50, 50}, 160, false, false, {50, 50, 59}},
        {{50, 50, 50}, 153, true, true, {50, 50, 50}},    // column lines count one pixel each
        {{}, 100, false, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FittedColumnWidths(c.widths, c.room, c.lines, c.spread), c.expected)
            << c.room << (c.spread ? " spread" : " last");
}

}  // namespace

namespace {

// The window shows whatever session it is told of; the session is set here, not logged in.
TEST_F(MainFormTest, ShowsMenusSideBarAndStatusForTheSessionItIsToldOf)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    using Panel = TKarvex_MainForm::StatusPanel;
    struct Case {
        const char* name;
        // A pointer to the one right a case grants, set through it below.
        int TUser::*right;  // the one right granted
        bool expert;
        bool admin, userManager, modules, inspections, repairs, baseData;
    };
    // An expert without any right still gets the modules and base-data groups, with both module
    // items usable.
    const Case cases[] = {
        {"administrator", &TUser::radmin, false, true, false, false, false, false, false},
        {"user manager", &TUser::ruserm, false, false, true, false, false, false, false},
        {"inspections", &TUser::rauditv, false, false, false, true, true, false, false},
        {"expert", nullptr, true, false, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        Q_EMIT session().automaticLoginDone();  // every login follows the automatic one
        CurrentUser = TUser{};
        CurrentUser.Id = 42;
        CurrentUser.Name = QStringLiteral("Eva Muster");
        CurrentUser.Account = 1;
        CurrentUser.LoggedIn = true;
        CurrentUser.IsExpert = c.expert;
        if (c.right)
            CurrentUser.*c.right = 1;
        // loggedIn makes the window show the user's id and name, the logout items and the rights.
        Q_EMIT session().loggedIn();
        EXPECT_EQ(form->StatusPanelText(Panel::UserId), "42") << c.name;
        EXPECT_EQ(form->StatusPanelText(Panel::UserName), "Eva Muster") << c.name;
        EXPECT_TRUE(form->MnuLogout->isVisible()) << c.name;
        // The login button turns into a logout button.
        EXPECT_EQ(form->Login_BitBtn->text(), "Logout") << c.name;
        EXPECT_EQ(form->Mnu_admin->isVisible(), c.admin) << c.name;
        EXPECT_EQ(shownAndEnabled(form->Mnu_UserManager), c.userManager) << c.name;
        EXPECT_EQ(!form->JvXPBar1->isHidden(), c.admin) << c.name;
        EXPECT_EQ(!form->JvXPBar3->isHidden(), c.modules) << c.name;
        EXPECT_EQ(form->JvXPBar3->item(0)->isEnabled(), c.inspections) << c.name;
        EXPECT_EQ(form->JvXPBar3->item(1)->isEnabled(), c.repairs) << c.name;
        EXPECT_EQ(!form->JvXPBar4->isHidden(), c.baseData) << c.name;
    }

    // The end of a session: rights gone, the Windows user shown, only the info board left.
    form->ShowPage(form->TabSheet_Kontrollen);
    ASSERT_EQ(form->Panel_XPMove->width(), TKarvex_MainForm::SideBarExpandedWidth);  // the expert's groups
    CurrentUser = TUser{};
    CurrentUser.Id = 7;
    Q_EMIT session().rightsCleared();
    Q_EMIT session().automaticLoginDone();
    Q_EMIT session().loggedOut();
    // After the logout the id panel is empty and the name panel shows the OS user, not
    // CurrentUser's id 7.
    EXPECT_EQ(form->StatusPanelText(Panel::UserId), "");
    EXPECT_EQ(form->StatusPanelText(Panel::UserName), "tester");
    EXPECT_TRUE(form->MnuLogin->isVisible());
    EXPECT_FALSE(form->MnuLogout->isVisible());
    EXPECT_EQ(form->Login_BitBtn->text(), "Login");
    EXPECT_FALSE(form->Mnu_admin->isVisible());
    // Logging out closes the open pages and collapses the side bar.
    EXPECT_FALSE(form->PageShown(form->TabSheet_Kontrollen));
    EXPECT_EQ(form->MainPageControl->currentWidget(), form->TabSheet_Info);
    EXPECT_EQ(form->Panel_XPMove->width(), form->CollapsedSideBarWidth());
    // The button offers to show the side bar again, with the arrow that points that way.
    EXPECT_EQ(form->SpeedButton_MoveXPMenu->toolTip(), "Einblenden (F9)");  // with its key
    // Icons are compared as 16-pixel images, since QIcon itself has no equality.
    EXPECT_EQ(form->SpeedButton_MoveXPMenu->icon().pixmap(16).toImage(),
              form->style()->standardIcon(QStyle::SP_ArrowRight).pixmap(16).toImage());
    form->SpeedButton_MoveXPMenu->click();
    EXPECT_EQ(form->Panel_XPMove->width(), TKarvex_MainForm::SideBarExpandedWidth);

    // siteChanged and developerModeChanged each write their panel.
    Q_EMIT session().siteChanged(3, QStringLiteral("Werk Süd"));
    EXPECT_EQ(form->StatusPanelText(Panel::ChosenSite), "Werk Süd");
    Q_EMIT session().developerModeChanged(true);
    EXPECT_EQ(form->StatusPanelText(Panel::DeveloperMode), "dev");
}

}  // namespace

namespace {

TEST_F(MainFormTest, StoredNamesWithMarkupShowAsTheirCharacters)
{
    addUser("html", "pw", "vorname = '<b>x</b>', nachname = '<i>y</i>'");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    login(ui, "html", "pw");
    // The stored names keep their tags in the panel's text.
    ASSERT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::UserName), "<b>x</b> <i>y</i>");
    // Every label of the window, the status-bar panels included, shows its text as it stands.
    int withMarkup = 0;
    for (const QLabel* label : form->findChildren<QLabel*>()) {
        if (!label->text().contains('<'))
            continue;
        ++withMarkup;
        // Plain text, so stored markup shows as characters and is never interpreted.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    EXPECT_GE(withMarkup, 1);
    // The panel is found by its object name, with the number of its StatusPanel value appended.
    const QLabel* panel = form->findChild<QLabel*>("StatusBar_Panel" + QString::number(int(TKarvex_MainForm::StatusPanel::UserName)));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->textFormat(), Qt::PlainText);
    // Wider than the bare "x y", as the tags are laid out as text.
    EXPECT_GT(panel->sizeHint().width(), panel->fontMetrics().horizontalAdvance("x y"));
}

// A note of a stored command stands beside the panels: user, site, language and mail stay shown.
TEST_F(MainFormTest, ANoteLeavesEveryStatusPanelShown)
{
    addUser("vera", "pw");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    form->showNormal();
    form->resize(1366, 768);
    login(ui, "vera", "pw");
    // Lets the resized window lay itself out before the panel texts are taken.
    QApplication::processEvents();
    QStringList panels;
    for (const QLabel* panel : form->StatusPanels)
        panels << panel->text();
    // The first panel holds the user id.
    ASSERT_EQ(panels.first(), QString::number(CurrentUser.Id));

    ShowStatusNote(QStringLiteral("Meldung 7 gespeichert"));
    QApplication::processEvents();
    EXPECT_EQ(StatusNote(), "Meldung 7 gespeichert");
    const QLabel* note = form->findChild<QLabel*>("StatusBar_Note");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_GE(note->width(), note->fontMetrics().horizontalAdvance(note->text())) << "the note shows whole";
    // The note sits beside the panels, neither hiding nor covering any of them, and none of their
    // texts changes.
    for (int i = 0; i < TKarvex_MainForm::StatusPanelCount; ++i) {
        const QLabel* panel = form->StatusPanels[size_t(i)];
        EXPECT_TRUE(panel->isVisible()) << i;
        EXPECT_EQ(panel->text(), panels[i]) << i;
        EXPECT_FALSE(panel->geometry().intersects(note->geometry())) << i;
    }
    // An empty note hides the note label.
    ShowStatusNote(QString());
    EXPECT_EQ(StatusNote(), QString());
    EXPECT_FALSE(note->isVisible());
}

// Counts the layout requests a widget receives while it lives.
struct LayoutRequests : QObject {
    // Watches the widget from construction and stops at destruction, so the filter never outlives
    // the counter.
    explicit LayoutRequests(QWidget& watched) : m_watched(watched) { watched.installEventFilter(this); }
    ~LayoutRequests() override { m_watched.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a layout request and 0 for anything else.
        count += event->type() == QEvent::LayoutRequest;
        // false lets every event through to the widget.
        return false;
    }
    QWidget& m_watched;
    int count = 0;
};

// On a screen of 1024 and of 1366 pixels, in German and in English, every status-bar panel shows
// its whole text: the names of the panels before the first login, and their contents beside a
// note. A note longer than the room left is shortened, its whole text kept as the note.
TEST_F(MainFormTest, StatusPanelsKeepTheirTextsWholeBesideANote)
{
    // The English translation file is copied into the program's lang folder, where the language
    // set-up finds it for lang=en.
    QDir().mkpath(programDir_ + "lang");
    QFile::copy(QStringLiteral(KARVEX_SOURCE_DIR "/lang/Karvex-Tool.en.po"), programDir_ + "lang/Karvex-Tool.en.po");
    // Clears the translation and start parameters when the test ends, even after a failed
    // assertion.
    const auto german = qScopeGuard([] {
        platform::Translation::clear();
        StartParameters.clear();
    });
    using Panel = TKarvex_MainForm::StatusPanel;
    const struct {
        const char* parameter;
        const char* mailSystem;
        const char* note;
    } languages[] = {
        {"lang=de", "Mail-System deaktiviert", "Meldung 4711 verifiziert: Auftrag 4712 angelegt"},
        {"lang=en", "Mail system deactivated", "Report 4711 verified: order 4712 created"},
    };
    for (const auto& language : languages) {
        for (const int width : {1024, 1366}) {
            SCOPED_TRACE(std::string(language.parameter) + " " + std::to_string(width));
            StartParameters = QStringList{programDir_ + "Karvex-Tool", QLatin1String(language.parameter)};
            // A new data module and window for each language and width, so the captions are set
            // from scratch in the language SetupLanguage takes from the start parameters.
            data = std::make_unique<TDataModul>();
            form = std::make_unique<TKarvex_MainForm>();
            SetupLanguage();
            SetMainFormCaptions();
            form->show();
            QApplication::processEvents();
            // The status bar as wide as the screen, wider than the test's own screen allows a window.
            form->StatusBar->resize(width, form->StatusBar->height());
            ASSERT_EQ(form->StatusBar->width(), width);
            // clippedTexts lists texts that do not fit their labels, and none may be cut.
            EXPECT_EQ(testsupport::clippedTexts(*form->StatusBar), QStringList()) << "the panels' names";

            // Long contents, so that the panels need more room than their names did.
            form->SetStatusPanel(Panel::UserId, "4711");
            form->SetStatusPanel(Panel::UserName, "Maximiliane Mustermann-Schulze");
            form->SetStatusPanel(Panel::ChosenSite, "Werk Nord");
            form->SetStatusPanel(Panel::MailSystem, language.mailSystem);
            // Saves pictures only when KARVEX_SCREENSHOT_DIR is set.
            const auto picture = [&](const char* state) {
                if (const QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR"); !folder.isEmpty())
                    form->StatusBar->grab().save(QStringLiteral("%1/statusbar_%2_%3_%4.png")
                                                     .arg(folder, QString(language.parameter).mid(5)).arg(width).arg(QLatin1String(state)));
            };
            picture("names");
            ShowStatusNote(language.note);
            picture("note");
            EXPECT_EQ(testsupport::clippedTexts(*form->StatusBar), QStringList()) << "beside a note";
            const QLabel* note = form->StatusBar_Note;
            EXPECT_EQ(note->text(), language.note) << "the note shows whole where it fits";
            for (const QLabel* panel : form->StatusPanels)
                EXPECT_FALSE(panel->geometry().intersects(note->geometry())) << panel->objectName().toStdString();

            // Six times the note is longer than the room left, so it shows shortened with an
            // ellipsis, while StatusNote and the tooltip keep the whole text and the label stays
            // inside its parent.
            const QString longNote = QString(language.note).repeated(6);
            ShowStatusNote(longNote);
            picture("longnote");
            EXPECT_EQ(testsupport::clippedTexts(*form->StatusBar), QStringList()) << "beside a long note";
            EXPECT_EQ(StatusNote(), longNote);
            EXPECT_EQ(note->toolTip(), longNote);
            EXPECT_TRUE(note->text().contains(QChar(0x2026))) << note->text().toStdString();
            EXPECT_LE(note->geometry().right(), note->parentWidget()->width() - 1);
            for (const QLabel* panel : form->StatusPanels)
                EXPECT_FALSE(panel->geometry().intersects(note->geometry())) << panel->objectName().toStdString();
            // A shortened note comes to rest: laying it out asks for no further layout.
            LayoutRequests requests(*note->parentWidget());
            QElapsedTimer settling;
            settling.start();
            // 200 ms of event processing; more than two layout requests would mean the shortened
            // note keeps asking for layout.
            while (settling.elapsed() < 200)
                QApplication::processEvents();
            EXPECT_LE(requests.count, 2) << "layout requests while the long note shows";
            // Clears the note before the next window is made.
            ShowStatusNote(QString());
        }
    }
}

// Every menu path the README names ("Programm › Admistration › Formular Manager", the English one
// in the brackets after it) leads through the menus as a user with every right sees them.
TEST_F(MainFormTest, TheReadmesMenuPathsAreTheMenus)
{
    addUser("chef", "pw", "radmin = 1, ruserm = 1, rstamm = 1, rfrmdsgn = 1, rmailtempl = 1");
    // A quick-start document, so its menu item shows.
    QDir().mkpath(programDir_ + "help");
    QFile document(programDir_ + "help/Schnelleinstieg.rtf");
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.write("{\\rtf1 Start}");
    document.close();
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    login(ui, "chef", "pw");
    const auto german = qScopeGuard([] { platform::Translation::clear(); });
    // The paths of the menu bar's shown items, each item as it reads without key and shortcut.
    const auto menuPaths = [this] {
        QStringList paths;
        const std::function<void(const QMenu&, const QString&)> walk = [&](const QMenu& menu, const QString& path) {
            for (const QAction* item : menu.actions()) {
                if (item->isSeparator() || !item->isVisible())
                    continue;
                const QString here = path + QStringLiteral(" › ") + platform::shownText(item->text().section(u'\t', 0, 0)).trimmed();
                paths << here;
                if (item->menu())
                    walk(*item->menu(), here);
            }
        };
        for (const QAction* top : form->menuBar()->actions())
            if (top->menu() && top->isVisible())
                walk(*top->menu(), platform::shownText(top->text()));
        return paths;
    };
    // German menus first, then the same menus after loading English and setting the captions
    // again.
    const QStringList germanMenus = menuPaths();
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    SetMainFormCaptions();
    const QStringList englishMenus = menuPaths();
    // The English texts must differ, or the check could not tell the two languages apart.
    ASSERT_NE(germanMenus, englishMenus);

    QFile readme(QStringLiteral(KARVEX_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // A path starts with Programm, Program or Info, followed by steps after " › "; a step stops
    // before ›, |, a quote, a bracket or a comma, and does not end on a space.
    const QRegularExpression path(QStringLiteral("(Programm|Program|Info)((?: › [^›|\"(),]*[^›|\"(), ])+)"));
    int named = 0;
    for (const QString& line : QString::fromUtf8(readme.readAll()).split(u'\n')) {
        // A line can name several paths.
        for (auto match = path.globalMatch(line); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            const QString before = line.left(found.capturedStart());
            // A match inside an open bracket is the English path.
            const bool english = before.count(u'(') > before.count(u')');
            QStringList steps = found.captured(2).split(QStringLiteral(" › "), Qt::SkipEmptyParts);
            for (QString& step : steps)
                step = step.trimmed();
            // "A / B" as the last step names two items of one menu.
            for (const QString& last : steps.takeLast().split(QStringLiteral(" / "))) {
                // The full path, starting word plus steps, in the form menuPaths produces.
                const QString full = (QStringList{found.captured(1)} + steps + QStringList{last.trimmed()}).join(QStringLiteral(" › "));
                ++named;
                EXPECT_TRUE((english ? englishMenus : germanMenus).contains(full))
                    << (english ? "English" : "German") << " menu path of the README not in the menus: " << full.toStdString();
            }
        }
    }
    // The README must name at least twelve paths, so an empty match list cannot pass.
    EXPECT_GE(named, 12);
}

// The notice grid titles its columns in the program's language, not with its table's field names.
TEST_F(MainFormTest, NoticeGridTitlesItsColumnsInTheLanguage)
{
    const auto german = qScopeGuard([] { platform::Translation::clear(); });
    // A window made without start(ui), so only the captions are under test.
    data = std::make_unique<TDataModul>();
    form = std::make_unique<TKarvex_MainForm>();
    SetMainFormCaptions();
    const auto titles = [this] {
        QStringList shown;
        for (int i = 0; i < form->DBGrid_AdminInfo->columnCount(); ++i)
            shown << form->DBGrid_AdminInfo->model()->headerData(i, Qt::Horizontal).toString();
        return shown;
    };
    EXPECT_EQ(titles(), (QStringList{"Gruppe", "Meldung"}));
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    SetMainFormCaptions();
    EXPECT_EQ(titles(), (QStringList{"Group", "Message"}));
    // The columns still show the notices' fields.
    data->MemDataset.append();
    data->MemDataset.fieldByName("Group").setValue("Meldelisten");
    data->MemDataset.fieldByName("Message").setValue("2 Benachrichtigungs Berichte nicht abgeschlossen");
    data->MemDataset.post();
    EXPECT_EQ(form->DBGrid_AdminInfo->model()->data(form->DBGrid_AdminInfo->model()->index(0, 1)).toString(),
              "2 Benachrichtigungs Berichte nicht abgeschlossen");
}

// Before the session is shown the panels name what they will show, in the program's language.
TEST_F(MainFormTest, StatusPanelsNameTheirContentInTheLanguage)
{
    QDir().mkpath(programDir_ + "lang");
    QFile::copy(QStringLiteral(KARVEX_SOURCE_DIR "/lang/Karvex-Tool.en.po"), programDir_ + "lang/Karvex-Tool.en.po");
    const auto german = qScopeGuard([] {
        platform::Translation::clear();
        StartParameters.clear();
    });
    using Panel = TKarvex_MainForm::StatusPanel;
    const struct {
        const char* parameter;
        const char* userId;
        const char* systemUser;
        const char* mailSystem;
    } cases[] = {
        {"lang=de", "Benutzer-ID", "Systembenutzer", "E-Mail System"},
        {"lang=en", "User ID", "System user", "Mail system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        StartParameters = QStringList{programDir_ + "Karvex-Tool", QLatin1String(c.parameter)};
        data = std::make_unique<TDataModul>();
        form = std::make_unique<TKarvex_MainForm>();
        SetupLanguage();
        SetMainFormCaptions();
        // Each panel first names its content in the chosen language.
        EXPECT_EQ(form->StatusPanelText(Panel::UserId), c.userId);
        EXPECT_EQ(form->StatusPanelText(Panel::UserName), c.systemUser);
        EXPECT_EQ(form->StatusPanelText(Panel::MailSystem), c.mailSystem);
        // A written panel keeps its content at a change of language.
        form->SetStatusPanel(Panel::MailSystem, QStringLiteral("aktiv"));
        SetMainFormCaptions();
        EXPECT_EQ(form->StatusPanelText(Panel::MailSystem), "aktiv");
    }
}

}  // namespace
