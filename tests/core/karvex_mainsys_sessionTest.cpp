/*
 * Drives the session through SessionFixture against a test database. It covers automatic login of
 * the system user, explicit login through the dialog, rights, expert state, language, logout with
 * its question about pending tasks, and switching sites. ScriptedInteraction stands in for every
 * dialog, message and input. Each test queues what it expects with its answers, and
 * pendingExpectations() of zero proves each one was used. SessionSignals records Session signals
 * by name so a test can assert the exact order one step emits. State lives in the globals
 * CurrentUser and AppConfig and in the data module.
 */
#include "TestPaths.h"
#include "SessionFixture.h"

#include "core/UserPassword.h"
#include "core/AccountApply.h"
#include "core/Session.h"

#include "platform/ui/SideBar.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <chrono>
#include <thread>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

class SessionTest : public SessionFixture {};

// Every signal of the session, by name, while it lives.
class SessionSignals : public QObject {
public:
    // Connections are made here, so only signals sent after construction are recorded. Signals
    // without arguments go through record; the two that carry values get their own lambdas.
    SessionSignals()
    {
        Session& s = session();
        record(&Session::automaticLoginDone, "automatic");
        record(&Session::expertStateChanged, "expert");
        record(&Session::loggedIn, "in");
        record(&Session::loginComplete, "complete");
        record(&Session::rightsCleared, "cleared");
        record(&Session::loggedOut, "out");
        record(&Session::languageChanged, "language");
        // The bool of noticesChanged is recorded as "notices" or "no notices".
        connect(&s, &Session::noticesChanged, this, [this](bool shown) { names << (shown ? "notices" : "no notices"); });
        // The site is recorded with its id and name. An empty name leaves a double blank once take
        // joins the names.
        connect(&s, &Session::siteChanged, this, [this](int id, const QString& name) {
            names << QStringLiteral("site %1 %2").arg(id).arg(name);
        });
    }
    // Returns the names seen since the last call, joined by blanks, and empties the list, so each
    // assertion covers only the step before it.
    QString take() { return std::exchange(names, {}).join(' '); }

private:
    // The lambda ignores any signal arguments and appends the fixed name. Only the pointer is
    // captured, so name must outlive the connection, as string literals do.
    template <typename Signal>
    void record(Signal signal, const char* name)
    {
        connect(&session(), signal, this, [this, name] { names << QLatin1String(name); });
    }
    QStringList names;
};

TEST_F(SessionTest, LoginAndLogoutRunWithoutAMainWindowAndSignalEachChange)
{
    // The second user, with account 0 and no password, is a pending account application. It makes
    // the login of a user manager ask about new applications.
    const int anna = addUser("anna", "geheim", "ruserm = 1, rauditv = 1, ulanguage = 'de'");
    addUser("antrag", "", {}, 0);
    ScriptedInteraction ui;
    SessionSignals changes;
    // Starting without a window still runs the automatic login. The system user tester is
    // identified but not logged in, and the signals are language, site (with an empty name) and
    // automatic.
    startWithoutWindow();
    ASSERT_EQ(Karvex_MainForm, nullptr);
    const int tester = db->scalar("select id from users where login = 'tester'").toInt();
    EXPECT_EQ(CurrentUser.Id, tester);
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(changes.take(), QString("language site %1  automatic").arg(site));

    // Answering No to the applications question leaves the view as it is. The recorded order shows
    // the expert state is settled before loggedIn, and notices before loginComplete.
    ui.expectMessage("Neue Kontoanträge vorhanden Direkt zur Benutzerverwaltung wechseln", Answer::No);
    LoginUser(anna);
    EXPECT_TRUE(CurrentUser.LoggedIn);
    EXPECT_EQ(CurrentUser.Id, anna);
    EXPECT_EQ(CurrentUser.Name, "Vor anna");
    EXPECT_EQ(CurrentUser.rauditv, 1);
    // MemDataset holds one entry while this user is logged in, and logout empties it.
    EXPECT_EQ(data->MemDataset.recordCount(), 1);
    EXPECT_EQ(changes.take(), "language expert in notices complete");

    // With tasks pending, logout asks first. No keeps the session and emits no signal.
    ui.expectMessage("Es sind noch Aufgaben zu erledigen\n\rWollen sie sich wirklich abmelden", Answer::No);
    EXPECT_FALSE(LogoutUser());
    EXPECT_TRUE(CurrentUser.LoggedIn);
    EXPECT_EQ(changes.take(), "");

    ui.expectMessage("Es sind noch Aufgaben zu erledigen\n\rWollen sie sich wirklich abmelden", Answer::Yes);
    // Yes clears rights and name and falls back to tester's automatic login. The signals come as
    // cleared, automatic, no notices, out.
    EXPECT_TRUE(LogoutUser());
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(CurrentUser.Id, tester);
    EXPECT_EQ(CurrentUser.ruserm, 0);
    EXPECT_EQ(CurrentUser.rauditv, 0);
    EXPECT_TRUE(CurrentUser.Name.isEmpty());
    EXPECT_EQ(data->MemDataset.recordCount(), 0);
    EXPECT_EQ(changes.take(), "cleared automatic no notices out");
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(SessionTest, AutomaticLoginRecordsANewWindowsUserAndFindsAnExistingOne)
{
    {
        ScriptedInteraction ui;
        ASSERT_TRUE(start(ui));
    }
    // The new row for the system user has account -1, no first or last name, and a lastlogin.
    // concat_ws joins the four checks into one string so a single comparison covers them.
    EXPECT_EQ(db->scalar(QString("select concat_ws('|', account, vorname is null, nachname is null, lastlogin is not null) "
                                 "from users where locid = %1 and login = 'tester'").arg(site)).toString(),
              "-1|1|1|1");
    const int id = db->scalar("select id from users where login = 'tester'").toInt();
    EXPECT_EQ(CurrentUser.Id, id);
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(CurrentUser.Account, -1);
    // Without an explicit login, the id panel is blank and the name panel shows the login.
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::UserId), "");
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::UserName), "tester");
    // Account -1 means there is no account yet, so applying for one is both offered and enabled.
    EXPECT_TRUE(form->MnuAccountApply->isVisible() && form->MnuAccountApply->isEnabled());
    EXPECT_TRUE(form->MnuLogin->isVisible());
    EXPECT_FALSE(form->MnuLogout->isVisible());
    EXPECT_TRUE(data->ZQuery_UserSets.active());

    // The second start finds the row and keeps its account state.
    db->exec("update users set account = 0, lastlogin = null");
    {
        ScriptedInteraction ui;
        ASSERT_TRUE(start(ui));
    }
    // The second start must reuse the row, keep its account 0 and set lastlogin again. Account 0
    // leaves the apply item visible but disabled.
    EXPECT_EQ(db->scalar("select count(*) from users").toInt(), 1);
    EXPECT_EQ(CurrentUser.Id, id);
    EXPECT_EQ(CurrentUser.Account, 0);
    EXPECT_TRUE(db->scalar("select lastlogin is not null from users").toBool());
    EXPECT_TRUE(form->MnuAccountApply->isVisible());
    EXPECT_FALSE(form->MnuAccountApply->isEnabled());
}

TEST_F(SessionTest, AutomaticLoginTakesTheRowAnotherWorkstationStoredAtTheSameMoment)
{
    {
        ScriptedInteraction ui;
        ASSERT_TRUE(start(ui));
    }
    // Emptying users makes the next automatic login insert again.
    db->exec("delete from users");
    // Workstation B stores the same login and commits while A's insert waits on the site's key.
    std::unique_ptr<platform::Connection> other = db->newConnection();
    // The other connection holds an uncommitted insert for 400 ms, so this side's insert for the
    // same site and login blocks meanwhile. It must then take the committed row: one row, with the
    // other connection's id and account 0.
    other->exec("start transaction");
    other->exec(QString("insert into users (locid, login, account) values (%1, 'tester', 0)").arg(site));
    const int otherId = other->scalar("select last_insert_id()").toInt();
    std::thread commitLater([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        other->exec("commit");
    });
    ScriptedInteraction ui;
    AutoLoginWindowsUser();
    // The join comes before the checks so the commit has surely happened.
    commitLater.join();
    EXPECT_EQ(db->scalar("select count(*) from users").toInt(), 1);
    EXPECT_EQ(CurrentUser.Id, otherId);
    EXPECT_EQ(CurrentUser.Account, 0);
}

TEST_F(SessionTest, ExplicitLoginLoadsRightsAndWrongPasswordChangesNothing)
{
    const int anna = addUser("anna", "geheim", "rauditv = 1, rrepv = 1, rstamm = 2, ulanguage = 'de'");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    const int tester = CurrentUser.Id;

    // A wrong password cancels without any message and leaves lastlogin unset. An empty password
    // is refused the same way.
    EXPECT_EQ(login(ui, "anna", "falsch"), TLoginForm::ResultCancelled);
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(CurrentUser.Id, tester);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(db->scalar(QString("select lastlogin is null from users where id = %1").arg(anna)).toBool());

    EXPECT_EQ(login(ui, "anna", ""), TLoginForm::ResultCancelled);
    EXPECT_FALSE(CurrentUser.LoggedIn);

    // The right password loads the rights columns from the row; those not set stay 0.
    // LoginAuthUserID, the status panels, the button text and the login and logout menu items all
    // follow the new user.
    EXPECT_EQ(login(ui, "anna", "geheim"), QDialog::Accepted);
    EXPECT_TRUE(CurrentUser.LoggedIn);
    EXPECT_EQ(CurrentUser.Id, anna);
    EXPECT_EQ(LoginAuthUserID, anna);
    EXPECT_EQ(CurrentUser.Name, "Vor anna");
    EXPECT_EQ(CurrentUser.rauditv, 1);
    EXPECT_EQ(CurrentUser.rrepv, 1);
    EXPECT_EQ(CurrentUser.rstamm, 2);
    EXPECT_EQ(CurrentUser.radmin, 0);
    EXPECT_FALSE(CurrentUser.IsExpert);
    EXPECT_TRUE(db->scalar(QString("select lastlogin is not null from users where id = %1").arg(anna)).toBool());
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::UserId), QString::number(anna));
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::UserName), "Vor anna");
    EXPECT_EQ(form->Login_BitBtn->text(), "Logout");
    EXPECT_TRUE(form->MnuLogout->isVisible());
    EXPECT_FALSE(form->MnuLogin->isVisible());
    // The "Module" group is shown, so the side bar opened.
    EXPECT_EQ(form->Panel_XPMove->width(), 170);
    // Of the side bar groups, only JvXPBar3 is shown for these rights; JvXPBar4 and JvXPBar1 stay
    // hidden.
    EXPECT_FALSE(form->JvXPBar3->isHidden());
    EXPECT_TRUE(form->JvXPBar4->isHidden());
    EXPECT_TRUE(form->JvXPBar1->isHidden());
    EXPECT_EQ(form->SpeedButton_MoveXPMenu->toolTip(), "Ausblenden (F9)");  // with its key
    // rstamm 2 is no grant: the item keeps its hidden state.
    EXPECT_FALSE(form->MnuLocations->isVisible());
}

TEST_F(SessionTest, LoginDialogRefusesWhatCannotLogIn)
{
    // Each user covers one refusal: disabled, account -1, and account 0 (applied for). "fremd"
    // lives at a site of another system and so counts as not found.
    addUser("gesperrt", "x", "disact = 1");
    addUser("ohnekonto", "x", {}, -1);
    addUser("beantragt", "x", {}, 0);
    db->exec("insert into standorte (systemid, standort, std) values ('SysB00000001', 'Werk Ost', 1)");
    db->exec("insert into users (locid, login, passwrd, account, disact) "
             "select id, 'fremd', 'x', 1, 0 from standorte where standort = 'Werk Ost'");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    const struct {
        const char* login;
        const char* message;
    } cases[] = {
        {"niemand", "Es wurde kein Benutzereintrag gefunden"},
        {"fremd", "Es wurde kein Benutzereintrag gefunden"},  // exists at another site only
        {"gesperrt", "Benutzerkonto ist deaktiviert"},
        {"ohnekonto", "Benutzerkonto ist nicht verfügbar"},
        {"beantragt", "Benutzerkonto ist noch nicht aktiviert"},
    };
    for (const auto& c : cases) {
        // The setup callback queues this row's message just before the dialog runs. Every row must
        // end cancelled, with no one logged in.
        EXPECT_EQ(login(ui, c.login, "x", [&] { ui.expectMessage(c.message); }), TLoginForm::ResultCancelled) << c.login;
        EXPECT_FALSE(CurrentUser.LoggedIn) << c.login;
    }
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(SessionTest, LoginLookUpWorksAgainAfterItFailed)
{
    addUser("anna", "pw");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // The handler acts as the user in the modal LoginForm. The first look-up runs with the
    // connection down inside RunGuarded, which shows the error and leaves OK disabled. After
    // reconnecting, the same look-up must succeed and enable OK, so a failure must leave nothing
    // behind that blocks the retry.
    ui.expectDialog([&](QDialog& dialog) {
        auto& f = static_cast<TLoginForm&>(dialog);
        f.Edit1->setText("anna");
        // The look-up throws (the connection is gone); the error is shown as at a focus change.
        data->ZConnection.disconnect();
        RunGuarded([&] { f.Edit1Exit(); });
        EXPECT_FALSE(f.BitBtn1->isEnabled());
        data->ZConnection.connect();
        f.Edit1Exit();
        EXPECT_TRUE(f.BitBtn1->isEnabled());
        f.done(TLoginForm::ResultCancelled);
    }, "LoginForm");
    // This message is queued after the dialog because it arises while the dialog runs.
    ui.expectMessage("Keine Verbindung zur Datenbank");
    form->Login_BitBtnClick();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(SessionTest, FirstPasswordIsStoredOnlyWhenBothEntriesAgree)
{
    const int neu = addUser("neu", "");
    platform::setUserName(QStringLiteral("neu"));  // only the user himself sets his first password
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    auto storedPassword = [&] {
        return db->scalar(QString("select coalesce(passwrd, '') from users where id = %1").arg(neu)).toString();
    };

    // A user without a password is asked twice for a new one. Entries that differ store nothing, a
    // cancel stores nothing, and an empty first entry is refused with its own message.
    EXPECT_EQ(login(ui, "neu", "eins", [&] {
                  ui.expectMessage("Sie müssen Ihr Passwort erst festlegen")
                      .expectInput("Bitte geben Sie Ihr gewünschtes Passwort ein", "eins")
                      .expectInput("Bitte geben Sie Ihr gewünschtes Passwort ein", "zwei");
              }),
              TLoginForm::ResultCancelled);
    EXPECT_EQ(storedPassword(), "");

    EXPECT_EQ(login(ui, "neu", "eins", [&] {
                  ui.expectMessage("Sie müssen Ihr Passwort erst festlegen")
                      .expectInputCancel("Bitte geben Sie Ihr gewünschtes Passwort ein");
              }),
              TLoginForm::ResultCancelled);
    EXPECT_EQ(storedPassword(), "");

    // An empty password is refused at once, not stored.
    EXPECT_EQ(login(ui, "neu", "", [&] {
                  ui.expectMessage("Sie müssen Ihr Passwort erst festlegen")
                      .expectInput("Bitte geben Sie Ihr gewünschtes Passwort ein", "")
                      .expectMessage("Ein leeres Passwort ist nicht möglich, es wurde nichts gespeichert");
              }),
              TLoginForm::ResultCancelled);
    EXPECT_EQ(storedPassword(), "");
    EXPECT_EQ(ui.pendingExpectations(), 0u);

    // Agreed: stored as a hash; leaving the field again enables OK and the login works.
    int result = -1;
    // The first Edit1Exit finds no password, runs the prompts queued below and leaves OK disabled.
    // The second look-up finds the stored password and enables OK, and the typed password then
    // logs in.
    ui.expectDialog([&](QDialog& dialog) {
        auto& f = static_cast<TLoginForm&>(dialog);
        f.Edit1->setText("neu");
        f.Edit1Exit();
        EXPECT_FALSE(f.BitBtn1->isEnabled());
        f.Edit1Exit();
        EXPECT_TRUE(f.BitBtn1->isEnabled());
        f.Edit2->setText("neu123");
        f.BitBtn1Click();
        result = f.result();
    }, "LoginForm");
    ui.expectMessage("Sie müssen Ihr Passwort erst festlegen")
        .expectInput("Bitte geben Sie Ihr gewünschtes Passwort ein", "neu123")
        .expectInput("Bitte geben Sie Ihr gewünschtes Passwort ein", "neu123")
        .expectMessage("Ihr Passwort wurde erfolgreich gespeichert");
    form->Login_BitBtnClick();
    EXPECT_EQ(result, QDialog::Accepted);
    // The stored value carries the pbkdf2-sha256$ prefix, and userpassword::Matches accepts the
    // typed password against it.
    EXPECT_TRUE(storedPassword().startsWith("pbkdf2-sha256$"));
    EXPECT_TRUE(userpassword::Matches("neu123", storedPassword()));
    EXPECT_TRUE(CurrentUser.LoggedIn);
    // The last recorded input is the confirmation: masked, and with its own prompt text.
    const auto inputs = ui.inputs();
    ASSERT_GE(inputs.size(), 2u);
    EXPECT_TRUE(inputs.back().masked);
    EXPECT_EQ(inputs.back().prompt, "Bitte wiederholen Sie Ihre Eingabe");
}

TEST_F(SessionTest, UserWithoutNamesIsShownWithHisLogin)
{
    // With a null first name and an empty last name, both CurrentUser and the status panel fall
    // back to the login.
    const int id = addUser("ohnename", "pw");
    db->exec(QString("update users set vorname = null, nachname = '' where id = %1").arg(id));
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    login(ui, "ohnename", "pw");
    EXPECT_EQ(CurrentUser.Name, "ohnename");
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::UserName), "ohnename");
}

TEST_F(SessionTest, ExpertStateIsSetForEveryLogin)
{
    const int expert = addUser("expert", "pw");
    addUser("plain", "pw");
    // The user gets an active expert row, two confirmed trainings and one with confirm -1.
    // TrainingCount counts only the two confirmed ones, and the login asks about a new training.
    db->exec(QString("insert into experts (user_id, ex_active) values (%1, 1)").arg(expert));
    db->exec(QString("insert into schulungen (expert_id, confirm) values (%1, 1), (%1, 1), (%1, -1)").arg(expert));
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    login(ui, "expert", "pw", [&] {
        ui.expectMessage("Sie müssen eine neue Schulung bestätigen Möchten Sie direkt zu den Einstellungen wechseln?",
                         Answer::No);
    });
    EXPECT_TRUE(CurrentUser.IsExpert);
    EXPECT_EQ(CurrentUser.TrainingCount, 2);
    EXPECT_EQ(form->Image_UserExpert->toolTip(), "2 Schulungen");
    EXPECT_FALSE(form->JvXPBar4->isHidden());
    EXPECT_TRUE(form->JvXPBar4->item(1)->isEnabled());
    // As an expert the user holds rrepe and expert, though his row sets neither.
    EXPECT_TRUE(CheckUserRight(expert, "rrepe"));
    EXPECT_TRUE(CheckUserRight(expert, "expert"));

    // Logged in straight after the expert, without a logout in between.
    CurrentUser.LoggedIn = false;
    login(ui, "plain", "pw");
    EXPECT_FALSE(CurrentUser.IsExpert);
    EXPECT_TRUE(form->Image_UserExpert->pixmap().isNull());
}

TEST_F(SessionTest, UnusableLanguageOfAUserFallsBackToGerman)
{
    // An unusable code ('english'), an empty one and none at all each fall back to de, with German
    // tab texts and no message. Clicking the login button logs out between rounds.
    addUser("xx", "pw", "ulanguage = 'english'");
    addUser("leer", "pw", "ulanguage = ''");
    addUser("ohne", "pw");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    for (const char* name : {"xx", "leer", "ohne"}) {
        login(ui, name, "pw");
        EXPECT_EQ(AppConfig.Language, "de") << name;
        EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::Language), "de") << name;
        EXPECT_EQ(form->MainPageControl->tabText(0), "Info-Board") << name;
        form->Login_BitBtnClick();
    }
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(SessionTest, CheckUserRightAdmitsOnlyAValueOfOne)
{
    // Only the value 1 grants. The 2 of rinbox is refused, and so are an unset right, a column
    // that is no right, and an unknown user id.
    const int id = addUser("r", "pw", "rrepe = 1, rinbox = 2");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    EXPECT_TRUE(CheckUserRight(id, "rrepe"));
    EXPECT_FALSE(CheckUserRight(id, "rinbox"));
    EXPECT_FALSE(CheckUserRight(id, "radmin"));
    EXPECT_FALSE(CheckUserRight(id, "expert"));
    EXPECT_FALSE(CheckUserRight(id, "passwrd"));  // not a right
    EXPECT_FALSE(CheckUserRight(999999, "rrepe"));
}

TEST_F(SessionTest, LogoutAsksAboutPendingApplicationsAndClearsTheSession)
{
    // The .po files are copied into the program folder's lang directory so a user with ulanguage
    // en gets English texts.
    QDir().mkpath(programDir_ + "lang");
    for (const QString& po : QDir(QStringLiteral(KARVEX_SOURCE_DIR "/lang")).entryList({"*.po"}))
        QFile::copy(QStringLiteral(KARVEX_SOURCE_DIR "/lang/") + po, programDir_ + "lang/" + po);
    addUser("chef", "pw", "ruserm = 1, rstamm = 1, radmin = 1, ulanguage = 'en'");
    addUser("antrag", "", {}, 0);
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    login(ui, "chef", "pw", [&] {
        ui.expectMessage("New account applications - go to the user management now?", Answer::No);
    });
    ASSERT_TRUE(CurrentUser.LoggedIn);
    EXPECT_EQ(AppConfig.Language, "en");
    EXPECT_EQ(form->MnuLogout->text(), "Log Out\tCtrl+L");
    EXPECT_EQ(form->Mnu_UserManager->text(), "User Management");
    EXPECT_TRUE(form->Panel31->isVisibleTo(form.get()));
    EXPECT_EQ(data->MemDataset.recordCount(), 1);
    // A page is opened so the test can see a refused logout keep it and a confirmed one close it.
    form->ShowPage(form->TabSheet_Kontrollen);

    // The texts are English now.
    const QString question = "There are still tasks to be done\n\rDo you really want to log out?";
    // No keeps the login, the rights and the opened page.
    ui.expectMessage(question, Answer::No);
    form->Login_BitBtnClick();
    EXPECT_TRUE(CurrentUser.LoggedIn);
    EXPECT_EQ(CurrentUser.ruserm, 1);
    EXPECT_TRUE(form->PageShown(form->TabSheet_Kontrollen));

    // Yes clears every right and sets TrainingCount back to -1. It returns to tester and to the
    // configured de, hides the user items and leaves only the Info page, shown as current.
    ui.expectMessage(question, Answer::Yes);
    form->Login_BitBtnClick();
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(CurrentUser.ruserm, 0);
    EXPECT_EQ(CurrentUser.rstamm, 0);
    EXPECT_EQ(CurrentUser.radmin, 0);
    EXPECT_EQ(CurrentUser.TrainingCount, -1);
    EXPECT_EQ(CurrentUser.Id, db->scalar("select id from users where login = 'tester'").toInt());
    EXPECT_EQ(AppConfig.Language, "de");
    EXPECT_EQ(form->Login_BitBtn->text(), "Login");
    EXPECT_EQ(data->MemDataset.recordCount(), 0);
    EXPECT_FALSE(form->Panel31->isVisibleTo(form.get()));
    EXPECT_FALSE(form->PageShown(form->TabSheet_Kontrollen));
    EXPECT_TRUE(form->PageShown(form->TabSheet_Info));
    EXPECT_EQ(form->MainPageControl->currentWidget(), form->TabSheet_Info);
    EXPECT_FALSE(form->Mnu_UserManager->isVisible());
    EXPECT_TRUE(form->MnuLogin->isVisible());
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::UserId), "");

    // A second login and logout in one run restores the configured language again.
    login(ui, "chef", "pw", [&] {
        ui.expectMessage("New account applications - go to the user management now?", Answer::No);
    });
    ui.expectMessage(question, Answer::Yes);
    form->Login_BitBtnClick();
    // The second logout restores de as well, so the first user's en never replaced the configured
    // language.
    EXPECT_EQ(AppConfig.Language, "de");
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(SessionTest, UserManagerWithoutPendingApplicationsIsNotAsked)
{
    // Without a pending application, neither login nor logout asks anything.
    addUser("chef", "pw", "ruserm = 1");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    login(ui, "chef", "pw");
    form->Login_BitBtnClick();  // no question
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(SessionTest, SwitchingTheSiteAsksTheLogoutQuestionFirst)
{
    addUser("chef", "pw", "ruserm = 1");
    addUser("antrag", "", {}, 0);
    // The new site belongs to the same system, so the status shows 2 sites and a blank systems
    // panel. The systems panel shows 2 only once a site of another system exists and the status is
    // refreshed.
    db->exec(QString("insert into standorte (systemid, standort, std) values ('%1', 'Werk Süd', 0)").arg(SystemId));
    const int south = db->scalar("select id from standorte where standort = 'Werk Süd'").toInt();
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::Sites), "2 Standorte");
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::Systems), "");
    db->exec("insert into standorte (systemid, standort, std) values ('SysC00000001', 'Fremd', 1)");
    form->ShowSessionStatus();
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::Systems), "2 Systeme");
    EXPECT_TRUE(form->Mnu_ChangeLocid->isVisible());
    login(ui, "chef", "pw", [&] {
        ui.expectMessage("Neue Kontoanträge vorhanden Direkt zur Benutzerverwaltung wechseln", Answer::No);
    });

    // SwitchToLocation asks the logout question first. No cancels the switch and leaves site,
    // login and chosen-site panel as they were.
    ui.expectMessage("Es sind noch Aufgaben zu erledigen\n\rWollen sie sich wirklich abmelden", Answer::No);
    EXPECT_FALSE(SwitchToLocation(south));
    EXPECT_EQ(AppConfig.LocationId, site);
    EXPECT_TRUE(CurrentUser.LoggedIn);
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::ChosenSite), "");

    ui.expectMessage("Es sind noch Aufgaben zu erledigen\n\rWollen sie sich wirklich abmelden", Answer::Yes);
    // Yes logs out, changes LocationId and the chosen-site panel, and records tester at the new
    // site. AppConfig.Standort keeps the default site's name.
    EXPECT_TRUE(SwitchToLocation(south));
    EXPECT_EQ(AppConfig.LocationId, south);
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::ChosenSite), "Werk Süd");
    // The Windows user is recorded at the new site too.
    EXPECT_EQ(db->scalar(QString("select count(*) from users where login = 'tester' and locid = %1").arg(south)).toInt(), 1);
    EXPECT_EQ(AppConfig.Standort, "Werk Nord");
}

}  // namespace

namespace {

TEST_F(SessionTest, YesToTheLoginQuestionsRunsTheirMenuCommands)
{
    // The four cases cross Yes and No for the training question and the applications question.
    // Each Yes runs its menu action exactly once, and the user management action only after the
    // login is complete.
    const int chef = addUser("chef", "pw", "ruserm = 1");
    addUser("antrag", "", {}, 0);
    db->exec(QString("insert into experts (user_id, ex_active) values (%1, 1)").arg(chef));
    db->exec(QString("insert into schulungen (expert_id, confirm) values (%1, 1), (%1, -1)").arg(chef));
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    int accountSettings = 0;
    int userManager = 0;
    QObject::connect(form->MnuAccountSetting, &QAction::triggered, [&] { ++accountSettings; });
    QObject::connect(form->Mnu_UserManager, &QAction::triggered, [&] {
        EXPECT_TRUE(CurrentUser.LoggedIn);  // after the login is complete
        ++userManager;
    });
    const QString training = "Sie müssen eine neue Schulung bestätigen Möchten Sie direkt zu den Einstellungen wechseln?";
    const QString applications = "Neue Kontoanträge vorhanden Direkt zur Benutzerverwaltung wechseln";
    const struct {
        Answer training, applications;
        int accountSettings, userManager;
    } cases[] = {
        {Answer::No, Answer::No, 0, 0},
        {Answer::Yes, Answer::No, 1, 0},
        {Answer::No, Answer::Yes, 0, 1},
        {Answer::Yes, Answer::Yes, 1, 1},
    };
    for (const auto& c : cases) {
        accountSettings = userManager = 0;
        login(ui, "chef", "pw", [&] {
            // The training question comes before the applications question. CompleteLogout below
            // ends each round.
            ui.expectMessage(training, c.training).expectMessage(applications, c.applications);
        });
        EXPECT_EQ(accountSettings, c.accountSettings);
        EXPECT_EQ(userManager, c.userManager);
        ASSERT_EQ(ui.pendingExpectations(), 0u);
        CompleteLogout();
    }
}

TEST_F(SessionTest, AutomaticLoginClearsTheExplicitLoginWhoeverCallsIt)
{
    // After an explicit login with several rights and expert state, a direct call of the automatic
    // login must drop all of them and return to tester, as CheckUserRight confirms.
    const int chef = addUser("chef", "pw", "radmin = 1, ruserm = 1, rstamm = 1, rmailtempl = 1");
    db->exec(QString("insert into experts (user_id, ex_active) values (%1, 1)").arg(chef));
    db->exec(QString("insert into schulungen (expert_id, confirm) values (%1, 1)").arg(chef));
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    login(ui, "chef", "pw");
    ASSERT_TRUE(CurrentUser.LoggedIn);
    ASSERT_TRUE(CurrentUser.IsExpert);

    AutoLoginWindowsUser();  // as an account application on behalf does
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_FALSE(CurrentUser.IsExpert);
    EXPECT_EQ(CurrentUser.Name, "");
    for (int right : {CurrentUser.radmin, CurrentUser.ruserm, CurrentUser.rstamm, CurrentUser.rmailtempl})
        EXPECT_EQ(right, 0);
    EXPECT_EQ(CurrentUser.Id, db->scalar("select id from users where login = 'tester'").toInt());
    EXPECT_FALSE(CheckUserRight(CurrentUser.Id, "radmin"));
}

}  // namespace

namespace {

TEST_F(SessionTest, LoginNameIsComparedExactly)
{
    addUser("anna", "pw");
    addUser("😀", "pw");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // Login names are compared exactly. Other case, an umlaut, a leading or trailing blank and a
    // different emoji are each not found, while the exact names log in, the four-byte emoji
    // included.
    for (const char* typed : {"ANNA", "Anna", "änna", "anna ", " anna", "😁"})
        EXPECT_EQ(login(ui, QString::fromUtf8(typed), "pw",
                        [&] { ui.expectMessage("Es wurde kein Benutzereintrag gefunden"); }),
                  TLoginForm::ResultCancelled)
            << typed;
    EXPECT_EQ(login(ui, "anna", "pw"), QDialog::Accepted);
    CompleteLogout();
    EXPECT_EQ(login(ui, QString::fromUtf8("😀"), "pw"), QDialog::Accepted);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(SessionTest, AutomaticLoginFindsOnlyTheExactWindowsUser)
{
    // A 'Tester' row exists, yet 'tester' gets its own row. The count under the binary no-pad
    // collation matches only the exact name.
    const int upper = addUser("Tester", "pw");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    EXPECT_NE(CurrentUser.Id, upper);  // "tester" got a row of its own
    EXPECT_EQ(db->scalar("select count(*) from users where login = 'tester' collate utf8mb4_nopad_bin").toInt(), 1);
}

}  // namespace

namespace {

TEST_F(SessionTest, EscapeAfterARefusalClosesTheLoginWithoutRepeatingIt)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // The dialog is really shown and focused so a focus change fires Edit1's exit handling, where
    // other tests call Edit1Exit directly.
    TLoginForm* dialog = LoginForm;
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    QApplication::setActiveWindow(dialog);
    dialog->activateWindow();
    dialog->Edit1->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(dialog->Edit1->hasFocus());
    dialog->Edit1->setText("niemand");
    ui.expectMessage("Es wurde kein Benutzereintrag gefunden");
    dialog->Edit2->setFocus();  // leaving the field looks the login up: refused, back to the field
    QApplication::processEvents();
    // The refusal must have been shown, with focus put back in the name field.
    ASSERT_EQ(ui.pendingExpectations(), 0u);
    ASSERT_TRUE(dialog->Edit1->hasFocus());

    // Escape must close the dialog as cancelled without looking the name up again, which would
    // show a second refusal.
    QTest::keyClick(dialog->Edit1, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), TLoginForm::ResultCancelled);
    EXPECT_EQ(ui.messages().size(), 1u);  // only the first refusal
}

}  // namespace
