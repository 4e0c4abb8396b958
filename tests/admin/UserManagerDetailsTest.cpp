/*
 * Tests of the user manager window's detail area against the fixture's database. Each test seeds
 * rows with addUser and plain SQL, opens the window through openManager with a
 * ScriptedInteraction, drives the controls or calls their handlers directly, then checks the
 * widgets and the stored columns. Messages and dialogs are answered from a queue of expectations,
 * so each expectation is queued before the action that raises it, in the order the window will
 * raise them. A pendingExpectations count of zero at the end shows that every scripted message
 * really appeared.
 */
#include "UserManagerFixture.h"

#include "core/AccountApply.h"

#include <QApplication>
#include <QFile>
#include <functional>
#include <QStatusBar>
#include <QTabBar>
#include <QtTest/QTest>
#include <QLabel>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

// Adds helpers that turn the detail area's state into values a single EXPECT_EQ can compare.
class UserManagerDetails : public UserManagerFixture {
protected:
    // What the detail area lets the user do with the selected row.
    static QString enabledControls(TUserManagerForm& f)
    {
        // The words are appended in a fixed order (activate save edits group rights expert reset),
        // so every expected string in a case table must list its words in that order; nothing
        // enabled gives an empty string.
        QStringList on;
        if (f.ToolButton_UserAccount->isEnabled())
            on << "activate";
        if (f.ToolButton_UserSave->isEnabled())
            on << "save";
        // "edits" appears only when all three boxes are enabled, so a row that enables just some
        // of them yields no word at all.
        if (f.Edit_Login->isEnabled() && f.Edit_Email->isEnabled() && f.ComboBox_Areas->isEnabled())
            on << "edits";
        if (f.ComboBox_Groups->isEnabled())
            on << "group";
        // Like "edits", "rights" needs both boxes enabled; the two stand for the whole set of
        // right check boxes.
        if (f.CheckBox_U_admin->isEnabled() && f.CheckBox_U_TeileE->isEnabled())
            on << "rights";
        if (f.ToolButton_UserExpert->isEnabled())
            on << "expert";
        if (f.SpeedButton_DelUserPasswort->isEnabled())
            on << "reset";
        return on.join(u' ');
    }
    // Comparing QImage values compares pixels, so the shown icon is matched against the picture
    // the form itself supplies for that kind.
    static QImage shown(const QLabel* label) { return label->pixmap().toImage(); }
    static QImage expected(TUserManagerForm::Picture kind) { return TUserManagerForm::picture(kind).toImage(); }
};

TEST_F(UserManagerDetails, EachAccountStateEnablesItsControls)
{
    // The comma operator runs the insert first, then takes the highest group id, which is the row
    // just inserted.
    const int group = (db->exec(QStringLiteral("insert into `groups` (locid, name) values (1, 'Lager')")),
                       db->scalar("select max(id) from `groups`").toInt());
    // Each case holds the login, the column assignments given to addUser, the expected enabled
    // words, the expected tooltip of the deactivate button and the expected account icon.
    const struct {
        const char* login;
        QString columns;
        const char* enabled;
        const char* hint;
        TUserManagerForm::Picture icon;
    } states[] = {
        {"recorded", "account = -1", "", "", TUserManagerForm::Picture::None},
        {"pending", "account = 0", "activate save edits", "Benutzer deaktivieren", TUserManagerForm::Picture::AccountPending},
        {"pendingoff", "account = 0, disact = 1", "", "Benutzer aktivieren", TUserManagerForm::Picture::AccountPending},
        {"active", "account = 1, group_id = -1", "save edits group rights expert", "Benutzer deaktivieren",
         TUserManagerForm::Picture::AccountActive},
        {"activenull", "account = 1, disact = NULL, passwrd = 'p'", "save edits group rights expert reset",
         "Benutzer deaktivieren", TUserManagerForm::Picture::AccountActive},
        {"member", QStringLiteral("account = 1, group_id = %1").arg(group), "save edits group expert", "Benutzer deaktivieren",
         TUserManagerForm::Picture::AccountActive},
        // A deactivated account offers no password reset.
        {"activeoff", "account = 1, disact = 1, passwrd = 'p'", "", "Benutzer aktivieren", TUserManagerForm::Picture::AccountActive},
    };
    for (const auto& state : states)
        addUser(state.login, state.columns);
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        for (const auto& state : states) {
            selectUser(f, state.login);
            // Clearing the tooltip first means the check below sees only what the refresh for this
            // row sets, not a tooltip left by the previous case.
            f.SpeedButton_DisableUser->setToolTip(QString());
            // The after-scroll handler is called directly so the detail area is refreshed for the
            // row selectUser moved to.
            f.ZQuery_UsersAfterScroll();
            EXPECT_EQ(enabledControls(f), state.enabled) << state.login;
            EXPECT_EQ(f.SpeedButton_DisableUser->toolTip(), state.hint) << state.login;
            EXPECT_EQ(shown(f.Image_UserAccount), expected(state.icon)) << state.login;
            // In every account state, the deactivate and delete-settings buttons stay enabled.
            EXPECT_TRUE(f.SpeedButton_DisableUser->isEnabled() && f.SpeedButton_DelUserSettings->isEnabled());
        }
    });
}

TEST_F(UserManagerDetails, SaveStoresTextsAndRightsWithTheirViewEditPairs)
{
    // The report view/edit pair starts ticked, so clearing its view can be checked to clear its
    // edit.
    const int user = addUser("kruse", "account = 1, group_id = -1, rrepe = 1, rrepv = 1");
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        selectUser(f, "kruse");
        EXPECT_TRUE(f.CheckBox_U_RepV->isChecked() && f.CheckBox_U_RepE->isChecked());
        f.CheckBox_U_AuditsE->setChecked(true);
        EXPECT_TRUE(f.CheckBox_U_AuditsV->isChecked()) << "edit ticks its view";
        f.CheckBox_U_RepV->setChecked(false);
        EXPECT_FALSE(f.CheckBox_U_RepE->isChecked()) << "clearing the view clears its edit";
        // Ticking and then clearing leaves the box unticked, so that right must not be stored as
        // set.
        f.CheckBox_U_Checkin->setChecked(true);
        f.CheckBox_U_Checkin->setChecked(false);
        f.CheckBox_U_MailTemplate->setChecked(true);
        f.Edit_Vorname->setText(QStringLiteral("Jörg 'Jo' 😀"));
        // 300 characters are typed; the stored length of 100 checked after the window closes shows
        // that the box cuts the text to the column.
        f.Edit_Nachname->setText(QString(300, u'x'));
        f.Edit_Email->setText("kein-mail");
        // The save checks the address first: nothing is stored.
        ui.expectMessage("Bitte geben Sie eine gültige email Adresse ein");
        f.ToolButton_UserSaveClick();
        EXPECT_EQ(f.focusWidget(), f.Edit_Email);
        // With vorname and email still null and rmailtempl 0, the concat gives '' + '' + '0' =
        // "0", so a refused save stored none of the typed values.
        EXPECT_EQ(userValue(user, "concat(coalesce(vorname, ''), coalesce(email, ''), rmailtempl)"), "0");
        EXPECT_EQ(f.StatusBar->currentMessage(), QString()) << "a refused save says it is not stored";
        f.Edit_Email->setText("jo@example.com");
        f.ToolButton_UserSaveClick();
        EXPECT_EQ(f.StatusBar->currentMessage(), QStringLiteral("Benutzer „kruse“ gespeichert"));
    });
    EXPECT_EQ(userValue(user, "vorname"), QStringLiteral("Jörg 'Jo' 😀"));
    EXPECT_EQ(userValue(user, "char_length(nachname)"), "100") << "cut to the column by the box";
    EXPECT_EQ(userValue(user, "email"), "jo@example.com");
    // The digits follow the concat order: audits view 1 (ticked by its edit), audits edit 1,
    // report view 0, report edit 0 (cleared with its view), inbox 0, mail template 1, admin 0.
    EXPECT_EQ(userValue(user, "concat(rauditv, raudite, rrepv, rrepe, rinbox, rmailtempl, radmin)"), "1100010");
    // Opened again later, the window does not report that save as news.
    openManager(ui, [](TUserManagerForm& f) { EXPECT_EQ(f.StatusBar->currentMessage(), QString()); });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// An invalid address left for another page: the message comes after the click, and the user's
// details are shown again with the typed address and the cursor in it, each tab with its page.
TEST_F(UserManagerDetails, AnInvalidAddressLeftForAnotherPageBringsTheDetailsBack)
{
    addUser("kruse", "account = 1, group_id = -1");
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        selectUser(f, "kruse");
        // The window must be active for focus changes to happen and for QApplication::focusWidget
        // to report them.
        QApplication::setActiveWindow(&f);
        const auto expectDetailsShown = [&](const char* step) {
            SCOPED_TRACE(step);
            EXPECT_EQ(ui.pendingExpectations(), 0u);
            // For both tab widgets, the tab bar's index must match the shown page and that page
            // must be visible, so a bar and a page that drift apart are caught.
            for (QTabWidget* pages : {f.PageControl, f.PageControl_UserDetails}) {
                EXPECT_EQ(pages->tabBar()->currentIndex(), pages->indexOf(pages->currentWidget()));
                EXPECT_TRUE(pages->currentWidget()->isVisible());
            }
            EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheet_User);
            EXPECT_EQ(f.PageControl_UserDetails->currentWidget(), f.TabSheet_UDetails);
            EXPECT_EQ(f.Edit_Email->text(), "kein-mail");
            EXPECT_EQ(QApplication::focusWidget(), f.Edit_Email);
        };
        const auto clickTab = [](QTabWidget* pages, QWidget* page) {
            // Clicking the center of the tab's rectangle sends the event through the tab bar, as a
            // user's click would.
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(pages->indexOf(page)).center());
        };
        f.Edit_Email->setFocus();
        f.Edit_Email->setText("kein-mail");

        // The rights page of the details, then a click on a right there.
        clickTab(f.PageControl_UserDetails, f.TabSheet_UAdmin);
        // The message is queued before the focus moves to a right; processEvents then delivers the
        // queued events, so the message comes after the click.
        ui.expectMessage("Bitte geben Sie eine gültige email Adresse ein");
        f.CheckBox_U_admin->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        expectDetailsShown("rights page");

        // Another tab of the window.
        ui.expectMessage("Bitte geben Sie eine gültige email Adresse ein");
        clickTab(f.PageControl, f.TabSheet_Groups);
        QCoreApplication::processEvents();
        expectDetailsShown("groups tab");

        // The invalid address is cleared before the window closes, and no further message is
        // scripted for the close.
        f.Edit_Email->clear();
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// Ticked rights or typed details not saved yet: "Schließen", Escape and the window's close button
// ask first; No keeps the window with the ticks, Yes closes it storing nothing. The group's ticks
// count the same. Saved or unchanged, the window closes without a word.
TEST_F(UserManagerDetails, ClosingWithUnsavedTicksAsksBeforeDiscardingThem)
{
    const int user = addUser("kruse", "account = 1, group_id = -1");
    db->exec("insert into `groups` (locid, name) values (1, 'Lager')");
    // The three ways to leave the window are each combined with both kinds of unsaved ticks,
    // giving six runs.
    const std::pair<const char*, std::function<void(TUserManagerForm&)>> leaves[] = {
        {"Schließen", [](TUserManagerForm& f) { f.BitBtn1->click(); }},
        {"Escape", [](TUserManagerForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"close button", [](TUserManagerForm& f) { f.close(); }},
    };
    const std::pair<const char*, std::function<void(TUserManagerForm&)>> ticks[] = {
        {"user", [](TUserManagerForm& f) {
             f.CheckBox_U_AuditsE->setChecked(true);
             f.CheckBox_U_TeileV->setChecked(true);
         }},
        {"group", [](TUserManagerForm& f) { f.CheckBox_UG_RepE->setChecked(true); }},
    };
    for (const auto& [how, leave] : leaves)
        for (const auto& [whose, tick] : ticks) {
            SCOPED_TRACE(std::string(how) + ", " + whose);
            ScriptedInteraction ui;
            // The callback runs when ShowUserManagerForm shows the form named "UserManagerForm",
            // and it drives the window from inside its modal run.
            ui.expectDialog([&](QDialog& dialog) {
                auto& f = static_cast<TUserManagerForm&>(dialog);
                selectUser(f, "kruse");
                tick(f);
                // Answering No must keep the window open with its ticks; the second leave,
                // answered Yes, must close it.
                ui.expectMessage("Änderungen verwerfen?", Answer::No);
                leave(f);
                EXPECT_TRUE(f.isVisible());
                EXPECT_TRUE(f.CheckBox_U_AuditsE->isChecked() || f.CheckBox_UG_RepE->isChecked());
                ui.expectMessage("Änderungen verwerfen?", Answer::Yes);
                leave(f);
                EXPECT_FALSE(f.isVisible());
            }, "UserManagerForm");
            ShowUserManagerForm();
            EXPECT_EQ(ui.pendingExpectations(), 0u);
            // "000" shows that none of the user's ticked rights were stored after Yes.
            EXPECT_EQ(userValue(user, "concat(rauditv, raudite, rpartsv)"), "000");
            // The only group inserted keeps grepe 0, so its discarded tick was not stored either.
            EXPECT_EQ(db->scalar("select grepe from `groups`").toInt(), 0);
        }

    // After a save and a tick that was set and then cleared again, closing must ask nothing, which
    // is checked by the empty message list below.
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        selectUser(f, "kruse");
        f.CheckBox_U_TeileV->setChecked(true);
        f.ToolButton_UserSaveClick();
        f.CheckBox_U_RepV->setChecked(true);
        f.CheckBox_U_RepV->setChecked(false);  // ticked and cleared: nothing to lose
    });
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(userValue(user, "rpartsv"), "1");
}

TEST_F(UserManagerDetails, LoginUniqueWithinTheSite)
{
    addUser("jana", "account = 1");
    // Login "kurt" belongs to another site, so it is later free for a user of site 1.
    addUser("kurt", "account = 1", OtherSite);
    const int user = addUser("neu", "account = 1");
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        ui.expectMessage("Dieser Login wird bereits von einem anderen Benutzer des Standorts verwendet.");
        selectUser(f, "neu");
        f.Edit_Login->setText("jana");
        f.Edit_Vorname->setText("Neu");
        f.ToolButton_UserSaveClick();
        // The login stays "neu" and the first name stays null (rendered as ''), so the refused
        // save stored neither field.
        EXPECT_EQ(userValue(user, "concat(login, '|', coalesce(vorname, ''))"), "neu|");
        EXPECT_EQ(f.StatusBar->currentMessage(), QString()) << "a taken login stores nothing and says nothing";
        f.Edit_Login->setText("kurt");
        f.ToolButton_UserSaveClick();
        EXPECT_EQ(userValue(user, "login"), "kurt") << "a login of another site is free";
        // Only one message is scripted, so saving again with the row's own login must raise none.
        f.ToolButton_UserSaveClick();  // the row itself does not count
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(UserManagerDetails, GroupAndDepartmentAreStoredWhenChosen)
{
    // The group grants the audits view, audits edit and inbox rights, which a member is expected
    // to take over.
    db->exec("insert into `groups` (locid, name, gauditv, gaudite, ginbox) values (1, 'Prüfer', 1, 1, 1)");
    db->exec("insert into areas (locid, name) values (1, 'Lager')");
    const int group = db->scalar("select max(id) from `groups`").toInt();
    const int area = db->scalar("select max(id) from areas").toInt();
    const int user = addUser("kruse", "account = 1, radmin = 1, group_id = -1");
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        selectUser(f, "kruse");
        f.ComboBox_Groups->setCurrentIndex(f.ComboBox_Groups->findText("Prüfer"));
        // The change handler is called after the index is set so that the choice is stored at
        // once, without a save.
        f.ComboBox_GroupsChange();
        EXPECT_EQ(userValue(user, "group_id").toInt(), group);
        // "0111" means admin 0, audits view 1, audits edit 1, inbox 1: the group's rights replace
        // the user's own, which had admin set.
        EXPECT_EQ(userValue(user, "concat(radmin, rauditv, raudite, rinbox)"), "0111");
        EXPECT_FALSE(f.CheckBox_U_AuditsV->isEnabled()) << "a member's rights are the group's";
        EXPECT_TRUE(f.CheckBox_U_AuditsV->isChecked());
        EXPECT_EQ(f.ZQuery_Users.fieldByName("login").asString(), "kruse") << "the list keeps its row";

        // Index 0 stands for no group; choosing it stores group_id -1 and clears every right, so
        // their sum is 0.
        f.ComboBox_Groups->setCurrentIndex(0);
        f.ComboBox_GroupsChange();
        EXPECT_EQ(userValue(user, "group_id"), "-1");
        EXPECT_EQ(userValue(user, "radmin + rauditv + raudite + rinbox + ruserm"), "0");
        EXPECT_TRUE(f.CheckBox_U_AuditsV->isEnabled());

        f.ComboBox_Areas->setCurrentIndex(f.ComboBox_Areas->findText("Lager"));
        f.ComboBox_AreasChange();
        EXPECT_EQ(userValue(user, "area_id").toInt(), area);
        f.ComboBox_Areas->setCurrentIndex(0);
        f.ComboBox_AreasChange();
        EXPECT_EQ(userValue(user, "area_id"), "-1");
    });
}

TEST_F(UserManagerDetails, ApproveResetPasswordAndDeleteSettings)
{
    const int pending = addUser("pending", "account = 0");
    const int active = addUser("active", "account = 1, passwrd = 'secret'");
    // The active user gets settings for two dbg values and the manager gets one, so deleting the
    // active user's settings can be checked not to touch the manager's.
    db->exec(QStringLiteral("insert into usersets (users_id, dbg) values (%1, 1000), (%1, 210), (%2, 1000)").arg(active).arg(managerId));
    const QString folder = AppConfig.UsersDir;
    // Two .inc files and one .txt file are written for the active user; after the deletion, only
    // the .inc files are expected to be gone.
    for (const QString& name : {QStringLiteral("%1_de_dbg1000.inc"), QStringLiteral("%1_en_dbg210.inc"), QStringLiteral("%1_de_dbg1000.txt")})
        testsupport::writeFile(folder + name.arg(active), "x");
    testsupport::writeFile(folder + QStringLiteral("%1_de_dbg1000.inc").arg(managerId), "x");
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        // Each question names the user it is about.
        ui.expectMessage("Benutzer „active“: Möchten Sie das Passwort zurücksetzen?", Answer::No)
            .expectMessage("Benutzer „active“: Möchten Sie das Passwort zurücksetzen?", Answer::Yes)
            .expectMessage("Benutzer „active“: Möchten Sie die Einstellungen löschen?", Answer::Yes);
        selectUser(f, "pending");
        f.ToolButton_UserAccount->click();
        EXPECT_EQ(userValue(pending, "account"), "1");
        EXPECT_FALSE(f.ToolButton_UserAccount->isEnabled());

        selectUser(f, "active");
        f.SpeedButton_DelUserPasswort->click();
        EXPECT_EQ(userValue(active, "passwrd"), "secret");
        f.SpeedButton_DelUserPasswort->click();
        // userValue reports the reset password column as the string "NULL", so the reset stored
        // null.
        EXPECT_EQ(userValue(active, "passwrd"), "NULL");
        EXPECT_FALSE(f.SpeedButton_DelUserPasswort->isEnabled());

        f.SpeedButton_DelUserSettings->click();
        EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from usersets where users_id = %1").arg(active)).toInt(), 0);
    });
    // Only this user's .inc files are removed; the .txt file and the manager's file remain, as
    // does the manager's usersets row.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("%1_de_dbg1000.inc").arg(active)));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("%1_en_dbg210.inc").arg(active)));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("%1_de_dbg1000.txt").arg(active)));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("%1_de_dbg1000.inc").arg(managerId)));
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from usersets where users_id = %1 and dbg = 1000").arg(managerId)).toInt(), 1);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(UserManagerDetails, DeactivationTogglesAndRefusesTheLastManagerAndOneself)
{
    const struct {
        const char* login;
        const char* disact;
        const char* after;
    } toggles[] = {{"zero", "0", "1"}, {"one", "1", "0"}, {"null", "NULL", "1"}, {"two", "2", "1"}, {"minus", "-1", "1"}};
    QList<int> ids;
    for (const auto& t : toggles)
        ids << addUser(t.login, QStringLiteral("account = 1, disact = %1").arg(t.disact));
    const int other = addUser("zweiter", "account = 1, ruserm = 1");
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        // The own-account refusal comes first because "chef" (managerId) is tried before the
        // last-manager case.
        ui.expectMessage("Sie können Ihr eigenes Benutzerkonto nicht deaktivieren.")
            .expectMessage("Der letzte aktive Benutzer mit dem Recht Benutzerverwaltung kann nicht deaktiviert werden.");
        for (int i = 0; i < ids.size(); ++i) {
            selectUser(f, toggles[i].login);
            f.SpeedButton_DisableUser->click();
            EXPECT_EQ(userValue(ids[i], "disact"), toggles[i].after) << toggles[i].login;
        }
        // Deactivating the fixture's manager is refused with the first message, so the stored
        // disact stays 0.
        selectUser(f, "chef");
        f.SpeedButton_DisableUser->click();
        EXPECT_EQ(userValue(managerId, "disact"), "0");
        selectUser(f, "zweiter");  // "chef" stays, so "zweiter" may go ...
        f.SpeedButton_DisableUser->click();
        EXPECT_EQ(userValue(other, "disact"), "1");
        // Re-enabling "zweiter" and taking the user-management right from "chef" leaves "zweiter"
        // as the only active manager. After the refresh, the click is expected to act on "zweiter"
        // and be refused.
        db->exec(QStringLiteral("update users set disact = 0 where id = %1").arg(other));
        db->exec(QStringLiteral("update users set ruserm = 0 where id = %1").arg(managerId));
        f.ToolButton_UserRefreshClick();
        f.SpeedButton_DisableUser->click();  // ... but not as the last one
        EXPECT_EQ(userValue(other, "disact"), "0");
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(UserManagerDetails, UserDeletedElsewhereIsReportedAndNothingStored)
{
    const int user = addUser("weg", "account = 1");
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        ui.expectMessage("Der Benutzer ist nicht mehr vorhanden; die Liste wurde aktualisiert.")
            .expectMessage("Der Benutzer ist nicht mehr vorhanden; die Liste wurde aktualisiert.");
        selectUser(f, "weg");
        db->exec(QStringLiteral("delete from users where id = %1").arg(user));
        f.Edit_Login->setText("neu");
        f.ToolButton_UserSaveClick();
        // The refused save also reloads the list, so the deleted row can no longer be located.
        EXPECT_FALSE(f.ZQuery_Users.locate("login", "weg"));
        EXPECT_EQ(db->scalar("select count(*) from users where login = 'neu'").toInt(), 0);
        const int again = addUser("wieder", "account = 1");
        f.ToolButton_UserRefreshClick();
        selectUser(f, "wieder");
        db->exec(QStringLiteral("delete from users where id = %1").arg(again));
        // Making a deleted user an expert must create no experts row.
        f.ToolButton_UserExpertClick();
        EXPECT_EQ(db->scalar("select count(*) from experts").toInt(), 0);
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(UserManagerDetails, NewUserArrivesAsApplicationAndFirstExpertOpensTheExpertsTab)
{
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        // Only the fixture's own user is listed at first, so the title uses the singular form.
        EXPECT_EQ(f.GroupBox_UserList->title(), "1 Datensatz");
        // The application form is created as a child of the window; its scripted dialog fills in
        // and submits the application when the new-user button shows it.
        new TAccountApplyForm(&f);
        ui.expectDialog([](QDialog& d) {
              auto& apply = static_cast<TAccountApplyForm&>(d);
              apply.Edit1->setText("neu");
              apply.Edit2->setText("Nina");
              apply.Edit3->setText("Neu");
              apply.Edit4->setText("nina@karvex.example");
              apply.BitBtn1->click();
          }, "AccountApplyForm")
            .expectMessage("Benutzer Account wurde registriert.");
        f.ToolButton_UserNew->click();
        // The list title is expected to count the new row right after the application is stored,
        // without a refresh.
        EXPECT_EQ(f.GroupBox_UserList->title(), "2 Datensätze") << "the count follows the new row at once";
        ASSERT_TRUE(f.ZQuery_Users.locate("login", "neu"));
        f.ZQuery_UsersAfterScroll();
        EXPECT_TRUE(f.ToolButton_UserAccount->isEnabled());
        EXPECT_FALSE(f.ToolButton_UserExpert->isEnabled()) << "only an active account becomes an expert";
        f.ToolButton_UserAccount->click();
        ASSERT_TRUE(f.ToolButton_UserExpert->isEnabled());
        EXPECT_FALSE(f.PageControl->isTabVisible(f.PageControl->indexOf(f.TabSheet_Experts)));
        f.ToolButton_UserExpert->click();
        EXPECT_TRUE(f.PageControl->isTabVisible(f.PageControl->indexOf(f.TabSheet_Experts)));
        EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheet_Experts);
        EXPECT_EQ(f.ZQuery_Experts.fieldByName("login").asString(), "neu");
        // A new expert starts inactive, which the user tab's expert icon shows as ExpertInactive.
        EXPECT_EQ(f.ZQuery_Experts.fieldByName("ex_active").asInteger(), 0);
        EXPECT_EQ(f.GroupBox_ExpertList->title(), "1 Datensatz");
        f.PageControl->setCurrentWidget(f.TabSheet_User);
        EXPECT_EQ(shown(f.Image_UserExpert), expected(TUserManagerForm::Picture::ExpertInactive));
        // Once the user is an expert, the expert button turns off.
        EXPECT_FALSE(f.ToolButton_UserExpert->isEnabled());
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

}  // namespace
