/*
 * Runs the program's start-up against one test database per suite and scripted prompts, and checks
 * what each start asks, writes to the settings files and stores in the tables. StartupTest empties
 * the tables before every test. Its start() rebuilds the data module and the main form each time,
 * so one test can start more than once and see what the start before left behind. A
 * ScriptedInteraction lists the messages, inputs and dialogs a start must show, with the answers
 * to give; zero pending expectations proves all of them came. Other tests check the file modes of
 * the files that hold secrets. InterruptedUpdateTest checks how RestoreInterruptedUpdate follows,
 * keeps or names update journals and staging folders.
 */
#include "TestPaths.h"
#include "CoreFixture.h"

#include "core/DBConnect.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys_resstrings.h"

#include "platform/update/UpdateLock.h"
#include "platform/update/UpdatePlacement.h"
#include "platform/update/UpdateStrings.h"

#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>
#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

// Start-up of the program as its entry runs it: data module, main window, show, against a fresh
// database of the private test server.
class StartupTest : public CoreFixture {
protected:
    // One database serves the whole suite; its name ("Startup") keeps it apart from the databases
    // of other suites.
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("Startup")); }
    // Dropping the shared database here ends its life together with the suite.
    static void TearDownTestSuite() { db.reset(); }

    // Start-up without server settings: the notice, the super-admin password, then the dialog.
    static ScriptedInteraction& expectConnectionDialog(ScriptedInteraction& ui, std::function<void(TDBConnectForm&)> script)
    {
        // Returns the same interaction, so a caller can chain the messages that come after the
        // dialog closes. The script receives the dialog cast to the connection form, so it can
        // reach that form's fields and buttons.
        return ui.expectMessage("zuerst muss die Datenbankkonfiguration eingerichtet werden")
            .expectInput("Bitte geben Sie das Super Admin Passwort ein", AdminPassword)
            .expectDialog([script](QDialog& dialog) { script(static_cast<TDBConnectForm&>(dialog)); }, "DBConnectForm");
    }

    // Runs the base fixture first, so its setup is in place before the tables are touched.
    void SetUp() override
    {
        CoreFixture::SetUp();
        // Each test starts from empty tables, so rows left by an earlier test cannot satisfy its
        // counts.
        db->clearTables();
    }
    // The form and the data module are released before the base fixture's teardown, in the reverse
    // order of their creation.
    void TearDown() override
    {
        // The form goes before the data module it was created after.
        form.reset();
        data.reset();
        CoreFixture::TearDown();
    }

    // Runs the start-up like the program entry; false when it ended before the loop.
    bool start(ScriptedInteraction& ui)
    {
        // Dropping the previous start's objects first means at most one data module and one form
        // exist at a time, even when a test starts twice.
        form.reset();
        data.reset();
        // The data module is created before the main window, as the program entry does it.
        data = std::make_unique<TDataModul>();
        form = std::make_unique<TKarvex_MainForm>();
        // The result is false when the start ended or asked for a restart before the event loop,
        // as the tests that expect ended() or restarted() show.
        return startLikeTheProgram(*form);
    }

    // "config.cfg" as an installation that is set up holds it.
    void writeConfig(const QString& database, int port = TestDatabase::port(), const QByteArray& anwendung = {},
                     bool withAdmin = true)
    {
        // The settings are built as raw bytes, so the test controls the exact layout and key order
        // that the start reads.
        QByteArray text = "[Anwendung]\n";
        // Leaving out the Admin line makes the configuration that the RemovedSuperAdminPassword
        // test needs.
        if (withAdmin)
            text += "Admin=" + EncryptText(AdminPassword).toLatin1() + "\n";
        // Any extra lines in anwendung, such as "System=SysA00000001\n", land inside the
        // [Anwendung] section, because they come before the [Server] header.
        text += "Standort=Werk Nord\nSprache=de\nHilfe=online\n" + anwendung;
        // The user and password are stored through EncryptText, as the program writes them, while
        // host, port and database stay plain.
        text += "[Server]\nProtokoll=MySQL\nServer=" + TestDatabase::host().toUtf8() + "\nZeitzone=0:00\nPort="
                + QByteArray::number(port) + "\nDatenbank=" + database.toUtf8() + "\nUser="
                + EncryptText(TestDatabase::user()).toLatin1() + "\nPasswort="
                + EncryptText(TestDatabase::password()).toLatin1() + "\n";
        // The file is written at configPath(), the same place the start reads it from.
        writeFile(configPath(), text);
    }

    // Writes the module's server settings into dbdmod.src. In the first-start tests these are the
    // only server settings, and afterwards no [Server] section is found in config.cfg.
    void writeModuleConfig()
    {
        // The keys are lower case here, and the BrokenModuleConfig test shows that a missing
        // "protokoll" key is reported by name.
        writeFile(incDir() + "dbdmod.src",
                  moduleConfig({{"protokoll", "MySQL"}, {"server", TestDatabase::host()}, {"zeitzone", "0:00"},
                                {"port", QString::number(TestDatabase::port())}, {"datenbank", db->name()},
                                {"user", TestDatabase::user()}, {"passwort", TestDatabase::password()}}));
    }

    // Runs a count query on the test database and returns its single value as an int.
    int count(const QString& sql) { return db->scalar(sql).toInt(); }
    // True when tab 0 is the only visible tab of the main page control. With no tabs at all it is
    // also true.
    bool onlyInfoBoardShown() const
    {
        // A tab fails when its visibility differs from "is the first tab": a hidden first tab or
        // any shown later tab returns false.
        for (int i = 0; i < form->MainPageControl->count(); ++i)
            if (form->MainPageControl->isTabVisible(i) != (i == 0))
                return false;
        return true;
    }

    // Static, so that SetUpTestSuite and TearDownTestSuite can reach it and every test in the
    // suite shares it.
    static std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
    std::unique_ptr<TKarvex_MainForm> form;
};

// The out-of-class definition that the static member needs; it stays empty until SetUpTestSuite.
std::unique_ptr<TestDatabase> StartupTest::db;

// Today's date in dd.MM.yyyy, the form the version row's DBUpdate text is compared with.
const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));

// No config.cfg is written here, so the start takes its server from dbdmod.src and then asks for
// the site and the first user.
TEST_F(StartupTest, FirstStartWithSuppliedServerSettingsCreatesSiteUserAndVersion)
{
    // Only dbdmod.src exists; config.cfg is created by the start itself.
    writeModuleConfig();
    {
        // Scoped, so that this interaction's expectations are checked before the file and table
        // checks below.
        ScriptedInteraction ui;
        // Cancelling the system id prompt makes the start draw a new id.
        ui.expectInputCancel("System ID - falls vorhanden")
            .expectInput("Noch keine Konfiguration vorhanden.", "Werk Nord")
            .expectMessage("Es sind noch keine Benutzer vorhanden")
            .expectInput("Bitte geben Sie Ihren Vornamen ein", "Anna")
            .expectInput("Bitte geben Sie Ihren Nachname ein", "Berg");
        // The start went all the way to the event loop.
        ASSERT_TRUE(start(ui));
        EXPECT_TRUE(data->connected());
        // Every expected prompt and message was shown; none is left over.
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    // The drawn system id went into the settings file, behind the keys it was created with.
    const platform::IniFile ini(configPath());
    // The System key holds the id that was drawn.
    const QString systemId = ini.readString("Anwendung", "System");
    // The drawn id must be exactly 12 letters or digits.
    EXPECT_TRUE(QRegularExpression("^[0-9a-zA-Z]{12}$").match(systemId).hasMatch()) << systemId.toStdString();
    // The key order shows that System is appended after the keys written at creation.
    EXPECT_EQ(ini.readSection("Anwendung"),
              QStringList({"Admin", "Standort", "Domain", "ValidAccount", "Hilfe", "Sprache", "System"}));
    // Server settings taken from dbdmod.src are not copied into config.cfg.
    EXPECT_FALSE(ini.sectionExists("Server"));
    // The id in memory matches the one in the file.
    EXPECT_EQ(AppConfig.SystemID, systemId);

    // "binary" makes the comparison case-sensitive, so only the exact drawn id matches.
    EXPECT_EQ(db->scalar("select count(*) from standorte where std = 1 and standort = 'Werk Nord' and binary systemid = '"
                         + systemId + "'").toInt(), 1);
    // Exactly one site row exists at this point, so its id is the new site's.
    const int site = db->scalar("select id from standorte").toInt();
    // The new site is the current location.
    EXPECT_EQ(AppConfig.LocationId, site);
    // The first user is an active administrator with user management rights, and the login is the
    // platform user name "tester".
    EXPECT_EQ(db->scalar(QString("select concat_ws('|', vorname, nachname, login, radmin, account, disact, ruserm) "
                                 "from users where locid = %1").arg(site)).toString(),
              "Anna|Berg|tester|1|1|0|1");
    // The version row records the program version and the date the system entry was made.
    EXPECT_EQ(db->scalar("select concat_ws('|', appversion, DBUpdate) from appversion").toString(),
              "1.0.0|System Eintrag vom " + today);

    // The automatic login found the first user.
    EXPECT_EQ(CurrentUser.Id, db->scalar("select id from users").toInt());
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_TRUE(db->scalar("select lastlogin is not null from users").toBool());

    // The title carries the version and the site name.
    EXPECT_EQ(form->windowTitle(), "Karvex-Control - v1.0.0 - [Werk Nord]");
    EXPECT_TRUE(onlyInfoBoardShown());
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::Language), "de");
    // A users folder is created under the include folder, and the configuration points at it with
    // a trailing slash.
    EXPECT_TRUE(QDir(incDir() + ".users").exists());
    EXPECT_EQ(AppConfig.UsersDir, incDir() + ".users/");
    // The session's sql_mode must not contain ONLY_FULL_GROUP_BY, and time names follow the German
    // language setting.
    EXPECT_FALSE(data->ZConnection.scalar("select @@SESSION.sql_mode").toString().contains("ONLY_FULL_GROUP_BY"));
    EXPECT_EQ(data->ZConnection.scalar("select @@lc_time_names").toString(), "de_DE");

    // The next start asks nothing and adds no rows.
    ScriptedInteraction again;
    // The second start finds the site, the user and the version row, so the counts stay at one
    // each.
    ASSERT_TRUE(start(again));
    EXPECT_EQ(AppConfig.LocationId, site);
    EXPECT_EQ(count("select count(*) from standorte"), 1);
    EXPECT_EQ(count("select count(*) from users"), 1);
    EXPECT_EQ(count("select count(*) from appversion"), 1);
}

// Two sites already exist whose ids differ only in letter case, to show that matching respects
// case.
TEST_F(StartupTest, TypedSystemIdJoinsThatSystemAndTakesItsDefault)
{
    // Both rows start as the default site (std = 1) of their own system.
    db->exec("insert into standorte (systemid, standort, std) values ('AbCdEfGhIjKl', 'Werk Süd', 1), "
             "('abcdefghijkl', 'Andere', 1)");
    // dbdmod.src supplies the server, so the start asks for the system id.
    writeModuleConfig();
    ScriptedInteraction ui;
    // 14 characters are typed; only the first 12, "AbCdEfGhIjKl", are kept, as the settings check
    // below shows.
    ui.expectInput("System ID - falls vorhanden", "AbCdEfGhIjKlXY")
        .expectInput("Noch keine Konfiguration vorhanden.", "Werk Nord")
        .expectMessage("Es sind noch keine Benutzer vorhanden")
        .expectInputCancel("Bitte geben Sie Ihren Vornamen ein");
    // Cancelling the first name still lets the start reach the event loop.
    ASSERT_TRUE(start(ui));
    // The stored id is the 12-character prefix of what was typed.
    EXPECT_EQ(platform::IniFile(configPath()).readString("Anwendung", "System"), "AbCdEfGhIjKl");
    // Ordered by id: the existing "Werk Süd" lost the default (0) and the new "Werk Nord" holds it
    // (1) within that system.
    EXPECT_EQ(db->scalar("select group_concat(concat(standort, '=', std) order by id) from standorte "
                         "where binary systemid = 'AbCdEfGhIjKl'").toString(),
              "Werk Süd=0,Werk Nord=1");
    // The site whose id differs only in case keeps its default.
    EXPECT_EQ(count("select std from standorte where binary systemid = 'abcdefghijkl'"), 1);
    // Cancel stored no first user; the automatic login recorded the Windows user without an account.
    EXPECT_EQ(db->scalar("select concat_ws('|', login, account) from users").toString(), "tester|-1");
    // The account is -1 in memory too, matching the stored row.
    EXPECT_EQ(CurrentUser.Account, -1);
}

// Compared by numbers: "1.0" and "01.0.0" are the program's own 1.0.0, though as texts they sort below it.
TEST_F(StartupTest, VersionRowOnlyForANewerProgramByNumbers)
{
    // The System key names an existing site, so the start asks nothing before the version check.
    writeConfig(db->name(), TestDatabase::port(), "System=SysA00000001\n");
    db->exec("insert into standorte (systemid, standort, std) values ('SysA00000001', 'Werk Nord', 1)");
    // An active "tester" user at that site lets the automatic login pass.
    db->exec("insert into users (locid, login, account, disact) select id, 'tester', 1, 0 from standorte");
    // Each case gives the stored version and the number of appversion rows expected after a start.
    // One row means no row was added; two means a row was added for the program's 1.0.0.
    const struct {
        const char* stored;
        int rowsAfter;
    } cases[] = {{"1.0.0", 1}, {"0.9.10", 2}, {"1.0", 1}, {"01.0.0", 1}, {"1.0.1", 1}, {"Update", 2}};
    for (const auto& c : cases) {
        // The table is reset for each case, so the count reflects this case alone.
        db->exec("delete from appversion");
        // The stored version is put in by string substitution; dbversion is fixed at "1.0" for
        // every case.
        db->exec(QString("insert into appversion (appversion, dbversion) values ('%1', '1.0')").arg(c.stored));
        // Each case starts with no expectations, so none of them may prompt.
        ScriptedInteraction ui;
        ASSERT_TRUE(start(ui));
        // The stored value is printed when the count is wrong, naming the failing case.
        EXPECT_EQ(count("select count(*) from appversion"), c.rowsAfter) << c.stored;
    }
}

// Port 1 on the test host with a database that does not exist makes the connection fail.
TEST_F(StartupTest, FailedConnectionIsReportedAndTheProgramRunsWithout)
{
    // The database name and the port both lead to failure.
    writeConfig("karvex_nowhere", 1);
    ScriptedInteraction ui;
    // The message names the host and the database before the server's reason.
    ui.expectMessageContaining("Verbindung MySQL Datenbank\n" + TestDatabase::host() + " karvex_nowhere fehlgeschlagen!\n");
    // The start still reaches the event loop without a connection.
    ASSERT_TRUE(start(ui));
    EXPECT_FALSE(data->connected());
    // Three lines, the server's text last, and no empty line among them.
    const QStringList lines = ui.lastMessage().split(u'\n');
    // The whole message is printed when the line count is off.
    ASSERT_EQ(lines.size(), 3) << ui.lastMessage().toStdString();
    // The third line is the server's reason; more than 20 characters shows it is real text and not
    // empty.
    EXPECT_GT(lines[2].size(), 20);
    // The server's text may carry carriage returns; none is left in the message.
    EXPECT_FALSE(ui.lastMessage().contains(u'\r'));
    // Without a connection the title has neither version nor site.
    EXPECT_EQ(form->windowTitle(), "Karvex-Control");
    EXPECT_TRUE(onlyInfoBoardShown());
    // No user was looked up.
    EXPECT_EQ(CurrentUser.Id, 0);
}

// An empty database name sends the start to the connection setup, which first asks for the
// super-admin password.
TEST_F(StartupTest, MissingDatabaseNameAndWrongPasswordEnds)
{
    // "000000" stands for a wrong typed password and the empty string for a cancelled prompt; both
    // must end the program.
    for (const char* typed : {"000000", ""}) {
        // The configuration is rewritten on each pass, so both cases start from the same file.
        writeConfig("");
        ScriptedInteraction ui;
        ui.expectMessage("zuerst muss die Datenbankkonfiguration eingerichtet werden");
        // A non-empty text is typed; the empty case cancels instead.
        if (*typed)
            ui.expectInput("Bitte geben Sie das Super Admin Passwort ein", typed);
        else
            ui.expectInputCancel("Bitte geben Sie das Super Admin Passwort ein");
        // The message keeps its "\n\r" line break as the program writes it.
        ui.expectMessage("Das Passwort stimmt nicht überein.\n\rZugriff verweigert. Programm wird beendet.");
        // A refused password ends the start before the event loop.
        EXPECT_FALSE(start(ui));
        EXPECT_TRUE(ui.ended());
        // The first input is the password prompt. Its full text opens with the notice about new
        // installations and ends with the input label.
        const QString prompt = ui.inputs().at(0).prompt;
        EXPECT_TRUE(prompt.startsWith("Eine neue Installation übernimmt das Passwort")) << prompt.toStdString();
        EXPECT_TRUE(prompt.endsWith("\n\nEingabe Passwort")) << prompt.toStdString();
        // The password prompt masks what is typed.
        EXPECT_TRUE(ui.inputs().at(0).masked);
        // The refusal is shown as an error message.
        EXPECT_EQ(ui.messages().back().kind, platform::MessageKind::Error);
    }
}

// Without a database name and with the right password, the connection dialog opens.
TEST_F(StartupTest, ConnectionDialogAbortWithoutConnectionEnds)
{
    // An empty database name leads to the dialog.
    writeConfig("");
    ScriptedInteraction ui;
    // Checks the dialog's prefilled fields, then aborts it.
    expectConnectionDialog(ui, [](TDBConnectForm& form) {
        EXPECT_EQ(form.windowTitle(), "Datenbank Verbindung");
        // The port, user and time zone are prefilled from config.cfg, the user decrypted.
        EXPECT_EQ(form.Edit_Port->text(), QString::number(TestDatabase::port()));
        EXPECT_EQ(form.Edit_DBUser->text(), TestDatabase::user());
        EXPECT_EQ(form.ComboBox_Zeitzone->currentText(), "0:00");
        // OK starts disabled and Test enabled; a successful test turns them around, as the next
        // test shows.
        EXPECT_FALSE(form.BitBtn1->isEnabled());
        EXPECT_TRUE(form.BitBtn3->isEnabled());
        // BitBtn2 aborts the dialog.
        form.BitBtn2->click();
    })
        .expectMessage("Ohne Datenbank Verbindung kann das Programm nicht benutzt werden");
    // Leaving the dialog without a connection ends the program.
    EXPECT_FALSE(start(ui));
    EXPECT_TRUE(ui.ended());
    // The global dialog pointer is cleared once the dialog is gone.
    EXPECT_EQ(DBConnectForm, nullptr);
}

// A successful test in the dialog saves the settings, and OK asks for a restart.
TEST_F(StartupTest, ConnectionDialogTestSavesAndOkRestarts)
{
    writeConfig("");
    ScriptedInteraction ui;
    expectConnectionDialog(ui, [](TDBConnectForm& form) {
        // The test database's real name makes the test connection succeed.
        form.Edit_Datenbank->setText(db->name());
        // Marks the settings as changed after the field was set from code.
        form.MarkConnectionSettingsChanged();
        // A time zone other than the prefilled one shows that the saved file takes the dialog's
        // values.
        form.ComboBox_Zeitzone->setCurrentText("+1:00");
        // BitBtn3 runs the connection test.
        form.BitBtn3->click();
        // The dialog's own test connection is now open.
        EXPECT_TRUE(form.ZConnection_Test.connected());
        EXPECT_EQ(form.StaticText->text(), "Verbindung zur Datenbank hergestellt");
        EXPECT_TRUE(form.BitBtn1->isEnabled());
        EXPECT_FALSE(form.BitBtn3->isEnabled());
        // OK after a successful test leads to the restart message.
        form.BitBtn1->click();
    })
        .expectMessage("Zur Verbindung mit dem Datenbank Server muss das Programm neu gestart werden");
    // A restart ends this start without the event loop.
    EXPECT_FALSE(start(ui));
    EXPECT_TRUE(ui.restarted());
    const QByteArray config = readFile(configPath());
    // The [Server] section is rewritten at the end of the file with the dialog's values: time zone
    // "+1:00", user and password encrypted as config.cfg stores them.
    EXPECT_TRUE(config.endsWith("[Server]\nProtokoll=MySQL\nServer=" + TestDatabase::host().toUtf8()
                                + "\nZeitzone=+1:00\nPort=" + QByteArray::number(TestDatabase::port()) + "\nDatenbank="
                                + db->name().toUtf8() + "\nUser=" + EncryptText(TestDatabase::user()).toLatin1()
                                + "\nPasswort=" + EncryptText(TestDatabase::password()).toLatin1() + "\n"))
        << config.toStdString();
}

// A failed test in the dialog leaves config.cfg untouched, and OK still asks for a restart after
// reporting the failure.
TEST_F(StartupTest, FailedTestSavesNothingAndOkStillRestarts)
{
    writeConfig("");
    // Kept for a byte-by-byte comparison after the start.
    const QByteArray before = readFile(configPath());
    ScriptedInteraction ui;
    expectConnectionDialog(ui, [](TDBConnectForm& form) {
        form.Edit_Datenbank->setText("karvex_nowhere_db");
        // Port 1 with an unknown database makes the test fail.
        form.Edit_Port->setText("1");
        form.BitBtn3->click();
        EXPECT_EQ(form.StaticText->text(), "keine Verbindung zur Datenbank");
        // OK after a failed test reports the failure and still restarts.
        form.BitBtn1->click();
    })
        .expectMessageContaining("karvex_nowhere_db fehlgeschlagen!");
    EXPECT_FALSE(start(ui));
    EXPECT_TRUE(ui.restarted());
    // The failed test stored nothing: the file is unchanged to the byte.
    EXPECT_EQ(readFile(configPath()), before);
}

// A config.cfg with no Admin key ends the start after offering to delete the file.
TEST_F(StartupTest, RemovedSuperAdminPasswordOffersToDeleteTheConfiguration)
{
    const QString question = "Das Super Admin Passwort in der Konfiguration ist entfernt worden.\n\r"
                             "Aus Sicherheitsgründen wird der Zugriff verweigert und das Programm wird beendet.\n\r"
                             "Soll die unbrauchbare Konfiguration gelöscht werden?";
    // No must keep the file and Yes must delete it; both end the program.
    for (Answer answer : {Answer::No, Answer::Yes}) {
        // withAdmin false leaves out the Admin line.
        writeConfig("", TestDatabase::port(), {}, false);
        ScriptedInteraction ui;
        // The question is answered with the answer of this pass.
        ui.expectMessage("zuerst muss die Datenbankkonfiguration eingerichtet werden").expectMessage(question, answer);
        // Only a Yes brings the message that the file was deleted.
        if (answer == Answer::Yes)
            ui.expectMessage("Konfiguration wurde erfolgreich gelöscht");
        EXPECT_FALSE(start(ui));
        EXPECT_TRUE(ui.ended());
        // The file survives only when the answer was No.
        EXPECT_EQ(QFile::exists(configPath()), answer == Answer::No);
        // The second message, the question itself, offers Yes and No buttons.
        EXPECT_EQ(ui.messages().at(1).buttons, platform::MessageButtons::YesNo);
    }
}

// A deactivated account for the platform user "tester" ends the start.
TEST_F(StartupTest, DeactivatedWindowsUserEnds)
{
    writeConfig(db->name(), TestDatabase::port(), "System=SysA00000001\n");
    db->exec("insert into standorte (systemid, standort, std) values ('SysA00000001', 'Werk Nord', 1)");
    // disact = 1 marks the account as deactivated.
    db->exec("insert into users (locid, login, account, disact) select id, 'tester', 1, 1 from standorte");
    ScriptedInteraction ui;
    // The message names the account.
    ui.expectMessage("das Konto tester wurde deaktiviert, \n\rProgramm wird beendet");
    EXPECT_FALSE(start(ui));
    EXPECT_TRUE(ui.ended());
}

// The developer parameter switches to another system only after the super-admin password is given.
// Each of the three blocks below builds on the state the one before left.
TEST_F(StartupTest, DeveloperParameterNeedsTheSuperAdminPassword)
{
    writeConfig(db->name(), TestDatabase::port(), "System=SysA00000001\n");
    // The developer system's site exists beside the configured one.
    db->exec("insert into standorte (systemid, standort, std) values ('SysA00000001', 'Werk Nord', 1), "
             "('DevSys000001', 'Werk Dev', 1)");
    // "tester" is deactivated at both sites, so any start that stays on the configured site ends.
    db->exec("insert into users (locid, login, account, disact) select id, 'tester', 1, 1 from standorte");
    const int devSite = db->scalar("select id from standorte where systemid = 'DevSys000001'").toInt();
    {
        // The parameter is appended and stays in StartParameters for the second block too.
        StartParameters << "developer=DevSys000001";
        ScriptedInteraction ui;
        // A wrong password refuses developer mode, and the start goes on with the configured
        // system until the deactivated account ends it.
        ui.expectInput("Bitte geben Sie das Super Admin Passwort ein", "falsch")
            .expectMessage("Das Passwort ist falsch, Zugriff verweigert")
            .expectMessage("das Konto tester wurde deaktiviert, \n\rProgramm wird beendet");
        EXPECT_FALSE(start(ui));
        // Developer mode stays off, and the status panel shows nothing for it.
        EXPECT_FALSE(AppConfig.DeveloperMode);
        EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::DeveloperMode), "");
        // The configured system id is kept.
        EXPECT_EQ(AppConfig.SystemID, "SysA00000001");
    }
    {
        // StartParameters still holds the developer parameter, so the password is asked again.
        ScriptedInteraction ui;
        // The right password switches the start to the developer system.
        ui.expectInput("Bitte geben Sie das Super Admin Passwort ein", AdminPassword);
        ASSERT_TRUE(start(ui));
        EXPECT_TRUE(AppConfig.DeveloperMode);
        EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::DeveloperMode), "dev");
        EXPECT_EQ(AppConfig.SystemID, "DevSys000001");
        // The current location is the developer system's site.
        EXPECT_EQ(AppConfig.LocationId, devSite);
        // The title names the developer system's site.
        EXPECT_EQ(form->windowTitle(), "Karvex-Control - v1.0.0 - [Werk Dev]");
        // The switch stays in memory.
        EXPECT_EQ(platform::IniFile(configPath()).readString("Anwendung", "System"), "SysA00000001");
        // Developer mode turns the (deactivated) Windows user into an active administrator.
        EXPECT_EQ(db->scalar(QString("select concat_ws('|', account, disact, radmin, ruserm) from users where locid = %1")
                                 .arg(devSite)).toString(), "1|0|1|1");
    }
    {
        // CurrentUser is reset, so nothing from the developer start carries over.
        CurrentUser = TUser{};
        // The parameters are replaced as a whole: a program path first, then a system id that
        // matches no site.
        StartParameters = QStringList{"/x/Karvex-Tool", "developer=NoSuchSystem"};
        // All accounts are activated, so this start can reach the event loop.
        db->exec("update users set disact = 0");
        ScriptedInteraction ui;  // an unknown system id asks nothing
        ASSERT_TRUE(start(ui));
        EXPECT_FALSE(AppConfig.DeveloperMode);
        EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::DeveloperMode), "");
    }
}

// A dbdmod.src without the "protokoll" key is reported by name, and the program runs on
// unconnected.
TEST_F(StartupTest, BrokenModuleConfigLeavesTheProgramWithoutConnection)
{
    // Only "server" is given; the other keys are absent.
    writeFile(incDir() + "dbdmod.src", moduleConfig({{"server", TestDatabase::host()}}));
    // config.cfg names a working server, and the test shows no connection is made even so.
    writeConfig(db->name());
    ScriptedInteraction ui;
    ui.expectMessage("In der Datei dbdmod.src fehlt der Eintrag \"protokoll\"");
    ASSERT_TRUE(start(ui));
    EXPECT_FALSE(data->connected());
    EXPECT_TRUE(onlyInfoBoardShown());
}

// A file in place of the client library that is not a shared library is reported, and the
// connection then fails.
TEST_F(StartupTest, ClientLibraryThatDoesNotLoadIsReported)
{
    // The file stands where the client library is looked for.
    writeFile(incDir() + "libmysql.so", "this is not a shared library");
    writeConfig(db->name());
    // The message names the full path of the file that could not be loaded.
    const QString notLoaded = incDir() + "libmysql.so nicht geladen";
    ScriptedInteraction ui;
    // The "not loaded" message comes twice before the connection failure.
    ui.expectMessage(notLoaded).expectMessage(notLoaded).expectMessageContaining(" fehlgeschlagen!\n");
    ASSERT_TRUE(start(ui));
    EXPECT_FALSE(data->connected());
}

// The start reads the language parameter and translates its prompts, the connection's time names
// and the main form.
TEST_F(StartupTest, LanguageParameterTranslatesTheProgram)
{
    // The translation files are copied into a lang folder under the program folder, where the
    // start looks for them.
    QDir().mkpath(programDir_ + "lang");
    // Every .po file of the source tree's lang folder is copied.
    for (const QString& po : QDir(QStringLiteral(KARVEX_SOURCE_DIR "/lang")).entryList({"*.po"}))
        QFile::copy(QStringLiteral(KARVEX_SOURCE_DIR "/lang/") + po, programDir_ + "lang/" + po);
    writeModuleConfig();
    // With two lang parameters, the later "en" wins, as the checks below show.
    StartParameters << "lang=de" << "lang=en";
    ScriptedInteraction ui;
    // The prompts come in English.
    ui.expectInputCancel("System ID - If Available")
        .expectInput("No Configuration Yet", "Werk Nord")
        .expectMessage("There are no users yet")
        .expectInputCancel("Enter Your First Name");
    ASSERT_TRUE(start(ui));
    // The chosen language is stored in config.cfg.
    EXPECT_EQ(platform::IniFile(configPath()).readString("Anwendung", "Sprache"), "en");
    // The session's time names follow the language.
    EXPECT_EQ(data->ZConnection.scalar("select @@lc_time_names").toString(), "en_US");
    // The main form's first tab is translated too.
    EXPECT_EQ(form->MainPageControl->tabText(0), "Info Board");
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::Language), "en");
}

// The whole file, binary bytes included, lands in the column of only the row given.
TEST_F(StartupTest, SaveDocumentBlobStoresTheWholeFile)
{
    // No start is run: the data module is created and connected directly.
    data = std::make_unique<TDataModul>();
    writeConfig(db->name());
    // ReadConfig reads from ConfigDir, so it has to be set first.
    AppConfig.ConfigDir = incDir();
    ReadConfig();
    data->ConnectDatabase();
    ASSERT_TRUE(data->connected());
    // A second row is made first, to show that only the target row is written.
    db->exec("insert into kontrollen (locid, typ, status) values (1, 0, 1)");
    const int other = db->scalar("select max(id) from kontrollen").toInt();
    db->exec("insert into kontrollen (locid, typ, status) values (1, 0, 1)");
    // max(id) after each insert gives that row's id without assuming the two ids follow each
    // other.
    const int target = db->scalar("select max(id) from kontrollen").toInt();  // ids need not be consecutive
    // The content is a PDF header followed by every byte value from 0 to 255, so a zero byte or a
    // non-ASCII byte that got lost or changed would show up.
    QByteArray pdf("%PDF-1.4\n");
    for (int i = 0; i < 256; ++i)
        pdf.append(char(i));
    writeFile(programDir_ + "report.pdf", pdf);
    // Stores the file's content in the kontrollen report column of the target row.
    SaveDocumentBlob(DocumentColumn::KontrollenReport, programDir_ + "report.pdf", target);
    // The stored bytes equal the file byte for byte.
    EXPECT_EQ(db->scalar(QStringLiteral("select fanlage from kontrollen where id = %1").arg(target)).toByteArray(), pdf);
    // The other row's column stays NULL.
    EXPECT_TRUE(db->scalar(QStringLiteral("select fanlage is null from kontrollen where id = %1").arg(other)).toBool());
}

}  // namespace

namespace {

// The ending that every "program ends" message of these tests shares.
const QString programEnds = "\nProgramm wird beendet";

// A folder in place of installation.cfg cannot be read; the start names its path and ends before
// connecting.
TEST_F(StartupTest, InstallationFileThatIsAFolderEndsNamingIt)
{
    writeConfig(db->name());
    const QString path = incDir() + "installation.cfg";
    // Any installation.cfg that setup left behind is removed before the folder is made in its
    // place.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    ScriptedInteraction ui;
    // The message gives the path, then the ending.
    ui.expectMessage("Die Installationseinstellungen konnten nicht gelesen werden: " + path + programEnds);
    EXPECT_FALSE(start(ui));
    // The start ended before any connection was made.
    EXPECT_FALSE(data->connected());
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// Secrets missing from installation.cfg are made up and written only while no config.cfg exists.
TEST_F(StartupTest, MissingSecretsAreAddedOnlyWhileNoSettingsWereMadeWithThem)
{
    const QString path = incDir() + "installation.cfg";
    // Only the first pass phrase and the homepage are given; the other two secrets are missing.
    writeFile(path, "[Installation]\nPassPhrase1=Behalten-1234567890\nHomepage=https://karvex.example\n");
    TInstallationProblem problem;
    // The problem pointer receives the kind of any problem; None means loading went through.
    ASSERT_TRUE(LoadInstallationSettings(incDir(), &problem));
    EXPECT_EQ(problem.kind, TInstallationProblem::None);
    // A secret that is present is kept as written.
    EXPECT_EQ(InstallationSettings.PassPhrase1, "Behalten-1234567890");
    // The missing second pass phrase is made with 33 characters, and the default admin password
    // with six digits.
    EXPECT_EQ(InstallationSettings.PassPhrase2.size(), 33);
    EXPECT_TRUE(QRegularExpression("^[0-9]{6}$").match(InstallationSettings.DefaultAdminPassword).hasMatch());
    EXPECT_EQ(InstallationSettings.Homepage, "https://karvex.example");
    const platform::IniFile written(path);
    // The made-up pass phrase is written back to the file, so the next start reads the same one.
    EXPECT_EQ(written.readString("Installation", "PassPhrase2").toUtf8(), InstallationSettings.PassPhrase2);

    // With settings made from the pass phrases, nothing is invented: the start ends naming the key.
    for (const char* key : {"PassPhrase1", "PassPhrase2", "DefaultAdminPassword"}) {
        // A full installation file first, then this key blanked.
        writeInstallation(incDir());
        platform::IniFile(path).writeString("Installation", key, "");
        // Once config.cfg exists, its stored passwords depend on the pass phrases, so a missing
        // key cannot be made up.
        writeConfig(db->name());
        // The file must stay unchanged to the byte.
        const QByteArray before = readFile(path);
        ScriptedInteraction ui;
        // The message gives the path and the missing key's name.
        ui.expectMessage("In den Installationseinstellungen fehlt ein Eintrag, ohne den die gespeicherten Passwörter "
                         "nicht lesbar sind: " + path + ", " + key + programEnds);
        // The key is printed with each failure, naming the pass that failed.
        EXPECT_FALSE(start(ui)) << key;
        EXPECT_FALSE(data->connected()) << key;
        EXPECT_EQ(readFile(path), before) << key;
        EXPECT_EQ(ui.pendingExpectations(), 0u) << key;
    }
}

// The permission bits of path as a number, such as 0600, or -1 when stat fails. stat follows
// links, so a link reports its target's mode.
int modeOf(const QString& path)
{
    // Zeroed, so the fields are defined even before stat fills them.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The usual umask for the length of a test.
struct Umask022 {
    // umask returns the mask it replaced, which the destructor restores.
    mode_t before = ::umask(022);
    ~Umask022() { ::umask(before); }
};

// A fresh folder gets owner-only secrets files, also beside a wide one, and every later write of
// them keeps them so, whatever mode the file had before.
TEST_F(StartupTest, SecretsFilesAreCreatedAndWrittenOwnerOnly)
{
    // Held for the whole test, so every file made below starts at 0644.
    const Umask022 umask;
    const QString path = incDir() + "installation.cfg";
    // With no installation.cfg, loading creates it.
    QFile::remove(path);
    // config.cfg holds only a site, so loading may make up the missing secrets.
    writeFile(configPath(), "[Anwendung]\nStandort=Werk Ost\n");
    // The Qt flags 0x6666 give read and write to owner, group and others: mode 0666.
    ASSERT_TRUE(QFile::setPermissions(configPath(), QFileDevice::Permissions(0x6666)));
    ASSERT_TRUE(LoadInstallationSettings(incDir()));
    // The newly created installation file is owner-only.
    EXPECT_EQ(modeOf(path), 0600);

    // "config.cfg" that was wider before a change, and a new one.
    ScriptedInteraction ui;
    // Writing a key narrows the 0666 config.cfg to 0600 and keeps the key's new value.
    ASSERT_TRUE(WriteConfigKeys({{ConfigKeys::Standort, "Werk Süd"}}));
    EXPECT_EQ(modeOf(configPath()), 0600);
    EXPECT_EQ(platform::IniFile(configPath()).readString("Anwendung", "Standort"), "Werk Süd");
    // With the file gone, the next write creates it, also owner-only.
    QFile::remove(configPath());
    ASSERT_TRUE(WriteConfigKeys({{ConfigKeys::Standort, "Werk Nord"}}));
    EXPECT_EQ(modeOf(configPath()), 0600);

    // A missing key added to a wide installation file.
    platform::IniFile(path).writeString("Installation", "Homepage", "x");
    // 0x6644 gives mode 0644: readable by group and others.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x6644)));
    // With config.cfg gone, the missing pass phrase may be made up and written.
    QFile::remove(configPath());
    // The missing key makes loading write the file, and that write narrows it.
    platform::IniFile(path).deleteKey("Installation", "PassPhrase2");
    ASSERT_TRUE(LoadInstallationSettings(incDir()));
    // Written again after being 0644, the file is now owner-only.
    EXPECT_EQ(modeOf(path), 0600);
    // None of these writes showed a prompt or message.
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// A start narrows the installation file, dbdmod.src and config.cfg from 0664 to 0600, and leaves a
// file without secrets alone.
TEST_F(StartupTest, WideSecretsFilesAreNarrowedAtStart)
{
    const Umask022 umask;
    writeConfig(db->name());
    writeModuleConfig();
    // The three files that hold secrets.
    const QStringList files{incDir() + "installation.cfg", incDir() + "dbdmod.src", configPath()};
    for (const QString& file : files)
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions(0x6664)));
    // Created at 0644 under the umask; it must still be 0644 after the start.
    writeFile(incDir() + "Karvex-Tool.ini", "[x]\n");  // no secret: left as it is
    ScriptedInteraction ui;
    data = std::make_unique<TDataModul>();
    form = std::make_unique<TKarvex_MainForm>();
    // Runs the program's connection steps without the main window's start.
    connectLikeTheProgram();
    EXPECT_TRUE(data->connected());
    for (const QString& file : files)
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
    // The file without secrets keeps the mode it was created with.
    EXPECT_EQ(modeOf(incDir() + "Karvex-Tool.ini"), 0644);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

using testsupport::setImmutable;

// A secrets file whose mode cannot be changed is named with the system's reason, and the start
// goes on.
TEST_F(StartupTest, SecretsFileThatCannotBeNarrowedIsNamedAtStart)
{
    writeConfig(db->name());
    const QString path = incDir() + "installation.cfg";
    // The file is widened to 0644 before it is locked.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x6644)));
    // The immutable flag makes chmod fail with EPERM. Setting it needs privileges, so the test is
    // skipped where it cannot be set.
    if (!setImmutable(path, true))
        GTEST_SKIP() << "the immutable flag cannot be set here";
    ScriptedInteraction ui;
    // The message names the file and the text of EPERM in the local encoding.
    ui.expectMessage("Diese Einstellungsdateien mit Passwörtern sind für andere Benutzer lesbar und konnten nicht auf "
                     "den Eigentümer beschränkt werden\n" + path + " (" + QString::fromLocal8Bit(std::strerror(EPERM)) + ")");
    data = std::make_unique<TDataModul>();
    form = std::make_unique<TKarvex_MainForm>();
    connectLikeTheProgram();
    // The flag is cleared before the checks, so the temporary folder can be removed whatever the
    // outcome.
    ASSERT_TRUE(setImmutable(path, false));
    EXPECT_TRUE(data->connected());  // the start goes on
    // The other secrets file is still narrowed.
    EXPECT_EQ(modeOf(configPath()), 0600);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// A failed config.cfg write ends the start before the site or the user is stored.
TEST_F(StartupTest, SettingsFileThatCannotBeWrittenEndsBeforeAnythingIsStored)
{
    writeModuleConfig();
    // The write goes through a ".new" file beside config.cfg, so a folder by that name makes it
    // fail.
    ASSERT_TRUE(QDir().mkpath(configPath() + ".new"));  // blocks the write beside the file
    ScriptedInteraction ui;
    // The system id and the site are asked before the write fails.
    ui.expectInputCancel("System ID - falls vorhanden")
        .expectInput("Noch keine Konfiguration vorhanden.", "Werk Nord")
        .expectMessageContaining("Die Konfiguration konnte nicht geschrieben werden");
    EXPECT_FALSE(start(ui));
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // No partial config.cfg is left behind.
    EXPECT_FALSE(QFile::exists(configPath()));
    // No rows in either table: the write comes before anything is stored.
    EXPECT_EQ(count("select count(*) from standorte"), 0);
    EXPECT_EQ(count("select count(*) from users"), 0);
}

}  // namespace

namespace {

// Each prompt refuses text with a line break or more than its maximum length, says why, and asks
// again.
TEST_F(StartupTest, TypedLineBreaksAndOverlongNamesAreRefusedAndAskedAgain)
{
    writeModuleConfig();
    // The limit counts characters, not UTF-16 units: 100 emoji (200 units) pass, and 101
    // characters are refused.
    const QString emoji = QString::fromUtf8("😀").repeated(100);  // 100 characters, 200 UTF-16 units
    ScriptedInteraction ui;
    // A newline in the system id is refused; the prompt comes back and is then cancelled.
    ui.expectInput("System ID - falls vorhanden", "abcdefghijkl\nx")
        .expectMessage("System ID darf keinen Zeilenumbruch enthalten")
        .expectInputCancel("System ID - falls vorhanden")
        .expectInput("Noch keine Konfiguration vorhanden.", "Werk\nNord")
        .expectMessage("Standort darf keinen Zeilenumbruch enthalten")
        .expectInput("Noch keine Konfiguration vorhanden.", QString(256, u'W'))
        .expectMessage("Standort darf höchstens so viele Zeichen lang sein: 255")
        .expectInput("Noch keine Konfiguration vorhanden.", "Werk Nord")
        .expectMessage("Es sind noch keine Benutzer vorhanden")
        .expectInput("Bitte geben Sie Ihren Vornamen ein", emoji + u'x')
        .expectMessage("Vorname darf höchstens so viele Zeichen lang sein: 100")
        .expectInput("Bitte geben Sie Ihren Vornamen ein", emoji)
        .expectInput("Bitte geben Sie Ihren Nachname ein", "Berg\r")
        .expectMessage("Nachname darf keinen Zeilenumbruch enthalten")
        .expectInput("Bitte geben Sie Ihren Nachname ein", "Berg");
    ASSERT_TRUE(start(ui));
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // Only the accepted values were stored.
    EXPECT_EQ(db->scalar("select standort from standorte").toString(), "Werk Nord");
    EXPECT_EQ(db->scalar("select concat_ws('|', vorname, nachname, login) from users").toString(),
              emoji + "|Berg|tester");
}

// If the first user's row cannot be written, the new site is removed again.
TEST_F(StartupTest, NewSiteIsNotKeptWhenItsFirstUserCannotBeWritten)
{
    writeModuleConfig();
    // The 200-character platform user name is too long for the login column, so inserting the user
    // fails.
    platform::setUserName(QString(200, u'x'));  // longer than users.login
    ScriptedInteraction ui;
    ui.expectInputCancel("System ID - falls vorhanden")
        .expectInput("Noch keine Konfiguration vorhanden.", "Werk Nord")
        .expectMessage("Es sind noch keine Benutzer vorhanden")
        .expectInput("Bitte geben Sie Ihren Vornamen ein", "Anna")
        .expectInput("Bitte geben Sie Ihren Nachname ein", "Berg")
        .expectMessageContaining("login");
    // Whether the start reaches the loop is not checked; only what stays in the tables is.
    start(ui);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // Neither the site nor a user with the long login remains.
    EXPECT_EQ(count("select count(*) from standorte"), 0);
    EXPECT_EQ(count("select count(*) from users where length(login) = 200"), 0);
}

}  // namespace

namespace {

// A fixture of its own, adding nothing to CoreFixture, for the restore after an interrupted
// update.
class InterruptedUpdateTest : public CoreFixture {};

}  // namespace

// A start after an update cut short puts the replaced file back, removes the new one and says how
// many; a journal it cannot read is reported and left for the administrator.
TEST_F(InterruptedUpdateTest, StartPutsTheProgramFolderBackAndSaysSo)
{
    // The program folder; the journals below name files inside it.
    const QString program = platform::programFolder();
    // Backups lie under the include folder's .backup folder.
    const QString backup = incDir() + QStringLiteral(".backup/Karvex-Tool");
    QDir().mkpath(QFileInfo(backup).absolutePath());
    // The program file holds the new content; its backup holds the old.
    testsupport::writeFile(program + QStringLiteral("Karvex-Tool"), "new program");
    testsupport::writeFile(backup, "old program");
    // neu.txt stands for a file the update added: its journal entry has an empty backup, so
    // restoring removes it.
    testsupport::writeFile(program + QStringLiteral("neu.txt"), "new file");
    // The first of the journal places.
    const QString journal = platform::PlacementJournalPaths(program).first();
    // Two entries: one file to put back from its backup and one new file to remove. The message
    // counts 2.
    const QByteArray text = QStringLiteral(R"({"journal": 1, "madeFolders": [], "placed": [
        {"target": "%1Karvex-Tool", "backup": "%2"}, {"target": "%1neu.txt", "backup": ""}]})")
                                .arg(program.chopped(1) + u'/', backup)
                                .toUtf8();
    testsupport::writeFile(journal, text);
    {
        ScriptedInteraction ui;
        // The message gives the number of files put back, 2, and the journal path.
        ui.expectMessage(rsupdateputback.text().arg(2).arg(journal));
        RestoreInterruptedUpdate();
    }
    // The old content is back, the added file is gone and the journal is removed.
    EXPECT_EQ(testsupport::readFile(program + QStringLiteral("Karvex-Tool")), "old program");
    EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("neu.txt")));
    EXPECT_FALSE(QFileInfo::exists(journal));
    {
        // With no journal left, a second restore must show nothing.
        ScriptedInteraction ui;  // nothing to say on the next start
        RestoreInterruptedUpdate();
    }

    // A journal cut off partway through cannot be read; it is named and left in place.
    testsupport::writeFile(journal, "{\"journal\": 1, \"placed\": [");
    {
        ScriptedInteraction ui;
        ui.expectMessageContaining(journal);
        RestoreInterruptedUpdate();
        EXPECT_TRUE(QFileInfo::exists(journal));
    }

    // One naming a file beside the program folder is not followed, and says so.
    const QTemporaryDir beside;
    testsupport::writeFile(beside.path() + QStringLiteral("/x.txt"), "beside");
    // The journal's only target lies in that outside folder.
    testsupport::writeFile(journal, QStringLiteral(R"({"journal": 1, "madeFolders": [], "placed": [{"target": "%1", "backup": ""}]})")
                                        .arg(beside.path() + QStringLiteral("/x.txt"))
                                        .toUtf8());
    ScriptedInteraction ui;
    // The message names the journal and, as its reason, the target outside the program folder.
    ui.expectMessage(rsupdatejournalnottrusted.text().arg(
        journal, platform::rsjournaloutside.text().arg(beside.path() + QStringLiteral("/x.txt"))));
    RestoreInterruptedUpdate();
    // The outside file keeps its content and the journal stays.
    EXPECT_EQ(testsupport::readFile(beside.path() + QStringLiteral("/x.txt")), "beside");
    EXPECT_TRUE(QFileInfo::exists(journal));
    // Removed by hand so that later tests find no journal.
    QFile::remove(journal);
}

// A journal found where the update lock cannot be taken is named with the reason and kept; nothing
// in the program folder or beside it is changed.
TEST_F(InterruptedUpdateTest, JournalWhereTheLockCannotBeTakenIsNamedAndKept)
{
    // The restore needs the update lock. When it cannot be taken, the journal is named with the
    // reason and kept, and nothing in the program folder or beside it changes.
    const QString program = platform::programFolder();
    // Where the update lock file lives.
    const QString lock = incDir() + QStringLiteral(".updrift.lock");
    // The case with a linked lock points the link at a file inside this folder.
    QTemporaryDir besideDir;  // a folder elsewhere, reached through a link
    const QString beside = besideDir.path() + u'/';
    testsupport::writeFile(beside + QStringLiteral("lockfile"), "beside");
    const QString backup = incDir() + QStringLiteral(".backup/Karvex-Tool");
    QDir().mkpath(QFileInfo(backup).absolutePath());
    testsupport::writeFile(program + QStringLiteral("Karvex-Tool"), "new program");
    testsupport::writeFile(backup, "old program");
    // The journal puts the program file back from its backup, 1 file, once the lock can be taken.
    const QString journal = platform::PlacementJournalPaths(program).first();
    testsupport::writeFile(journal, QStringLiteral(R"({"journal": 1, "madeFolders": [], "placed": [
        {"target": "%1Karvex-Tool", "backup": "%2"}]})")
                                        .arg(QDir::cleanPath(program) + u'/', backup)
                                        .toUtf8());
    // Holds a lock taken by "another run" for the first case and releases it in that case's undo.
    std::optional<platform::UpdateLock> other;
    // Each case can make the blocking condition, undo it, and gives the reason the message must
    // carry.
    const struct {
        const char* what;
        std::function<bool()> make;  // false: this case cannot be made here
        std::function<void()> undo;
        QString reason;
    } cases[] = {
        {"held by another run",
         [&] {
             // A second lock object on the same folder stands for another run holding it.
             other.emplace(incDir());
             return other->acquired();
         },
         [&] { other.reset(); }, rsupdatelockheld.text()},
        {"the lock is a link",
         [&] { return QFile::link(beside + QStringLiteral("lockfile"), lock); }, [&] { QFile::remove(lock); },
         lock + QStringLiteral(": ") + platform::rslinkrefused.text()},
        {"a folder the user cannot write",
         [&] {
             ::chmod(QFile::encodeName(incDir()).constData(), 0555);
             // chmod 0555 removes write access, but a privileged user writes anyway, so access()
             // decides whether the case can be made.
             return ::access(QFile::encodeName(incDir()).constData(), W_OK) != 0;  // root writes anyway
         },
         [&] { ::chmod(QFile::encodeName(incDir()).constData(), 0755); },
         lock + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EACCES))},
    };
    // Each case is run, checked and undone in turn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A lock file left by the case before could change this case's result.
        QFile::remove(lock);
        const bool made = c.make();
        if (made) {
            // The trees are taken before the restore and compared after it, so any change shows.
            const QStringList tree = testsupport::fileTree(program);
            const QStringList besides = testsupport::fileTree(beside);
            ScriptedInteraction ui;
            // The message names the journal and this case's reason.
            ui.expectMessageContaining(rsupdatejournallocked.text().arg(journal, c.reason));
            RestoreInterruptedUpdate();
            EXPECT_EQ(ui.pendingExpectations(), 0u);
            EXPECT_TRUE(QFileInfo::exists(journal));
            EXPECT_EQ(testsupport::fileTree(program), tree);
            EXPECT_EQ(testsupport::fileTree(beside), besides);
        }
        // Undone even when the case could not be made, so the next case starts clean.
        c.undo();
        // A case that cannot be made is reported as skipped, not failed.
        if (!made)
            std::printf("[ skipped ] %s: the mode does not hold for this user\n", c.what);
    }
    // Once the lock can be taken the same journal is followed.
    {
        // With every blocking condition undone, the same journal is followed: 1 file put back.
        ScriptedInteraction ui;
        ui.expectMessage(rsupdateputback.text().arg(1).arg(journal));
        RestoreInterruptedUpdate();
    }
    EXPECT_EQ(testsupport::readFile(program + QStringLiteral("Karvex-Tool")), "old program");
    EXPECT_FALSE(QFileInfo::exists(journal));
}

// A start removes, without a word, the staging folders an update cut short left beside the program
// folder and inside it, also when no journal is left; one that cannot be removed is named. While
// another run holds the update lock they all stay, and another folder's staging folder always does.
TEST_F(InterruptedUpdateTest, StartRemovesLeftStagingFoldersUnderTheLock)
{
    // Cleaned of any trailing slash, so fileName() is the program folder's own name.
    const QFileInfo program(QDir::cleanPath(platform::programFolder()));
    // A staging folder beside the program folder is named "." + folder name + ".unpack-" + suffix.
    // "inside" is a ".unpack-" folder within it.
    const QString beside = program.absolutePath() + QStringLiteral("/.") + program.fileName() + QStringLiteral(".unpack-Ab12cD");
    const QString inside = program.absoluteFilePath() + QStringLiteral("/.unpack-Zz9900");
    // The extra "x" makes this name belong to a folder of another name, so it must never be
    // removed.
    const QString other = program.absolutePath() + QStringLiteral("/.") + program.fileName() + QStringLiteral("x.unpack-Ab12cD");
    // The beside staging folder gets a subfolder, which can then be made unremovable.
    for (const QString& folder : {beside + QStringLiteral("/lang"), inside, other})
        ASSERT_TRUE(QDir().mkpath(folder));
    testsupport::writeFile(beside + QStringLiteral("/lang/x.po"), "staged");
    testsupport::writeFile(inside + QStringLiteral("/a.txt"), "staged");
    testsupport::writeFile(other + QStringLiteral("/a.txt"), "another folder's");
    const auto exists = [](const QString& path) { return QFileInfo::exists(path); };
    {
        // While this lock is held, the restore may remove nothing.
        platform::UpdateLock running(incDir());
        ASSERT_TRUE(running.acquired());
        ScriptedInteraction ui;
        RestoreInterruptedUpdate();
        EXPECT_TRUE(exists(beside) && exists(inside));
    }
    // The subfolder made read-only or immutable, so beside cannot be removed.
    const QByteArray locked = QFile::encodeName(beside + QStringLiteral("/lang"));
    // The immutable flag is tried first; otherwise a non-root user drops write access with chmod
    // 0555, which root would ignore.
    if (setImmutable(beside + QStringLiteral("/lang"), true) || (::geteuid() != 0 && ::chmod(locked.constData(), 0555) == 0)) {
        ScriptedInteraction ui;
        // The expected reason is EPERM for root, where the immutable flag blocks removal, and
        // EACCES otherwise.
        ui.expectMessage(rsupdatestagingkept.text() + u'\n' + beside + QStringLiteral(": ")
                         + QString::fromLocal8Bit(std::strerror(::geteuid() == 0 ? EPERM : EACCES)));
        RestoreInterruptedUpdate();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        // The blocked staging folder keeps its file, while the one inside the program folder is
        // removed.
        EXPECT_TRUE(exists(beside + QStringLiteral("/lang/x.po")));
        EXPECT_FALSE(exists(inside));
        // The immutable flag is cleared if it was set; otherwise write access is given back.
        if (!setImmutable(beside + QStringLiteral("/lang"), false))
            ::chmod(locked.constData(), 0755);
    } else {
        std::printf("[ skipped ] a folder that cannot be removed: cannot be made here\n");
    }
    {
        // With nothing blocking, this restore removes what remains and says nothing.
        ScriptedInteraction ui;
        RestoreInterruptedUpdate();
    }
    EXPECT_FALSE(exists(beside));
    EXPECT_FALSE(exists(inside));
    // The other folder's staging folder is left untouched and removed by hand afterwards.
    EXPECT_EQ(testsupport::readFile(other + QStringLiteral("/a.txt")), "another folder's");
    QDir(other).removeRecursively();
}

namespace {

// A journal of one replaced file.
QByteArray journalOf(const QString& target, const QString& backup)
{
    // The paths are put in as they are, without JSON escaping.
    return QStringLiteral(R"({"journal": 1, "madeFolders": [], "placed": [{"target": "%1", "backup": "%2"}]})")
        .arg(target, backup)
        .toUtf8();
}

// Runs the start's restore; when it has not returned after a time no start can take, the FIFO `fifo`
// is opened for writing, which lets a read of it end, and the test fails.
void restoreWithin(const QString& fifo)
{
    // Runs on its own thread, so the test can notice a restore that blocks.
    auto restore = std::async(std::launch::async, [] { RestoreInterruptedUpdate(); });
    // A restore blocked on a FIFO is released after 30 seconds and counted as a failure, so the
    // test does not hang.
    if (restore.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the start waits on " << fifo.toStdString();
        // Opening a FIFO for writing without blocking succeeds only while a reader has it open.
        // That lets the blocked reader's open return, and the close then ends its read.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    // Waits for the restore to end and passes on any exception it threw.
    restore.get();
}

// Removes a file, link or FIFO with unlink, and an empty folder with rmdir when unlink fails.
void removeEntry(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::unlink(name.constData()) != 0)
        ::rmdir(name.constData());
}

}  // namespace

// A journal at either place that is not the program's own plain file (another user's, one others may
// write, a FIFO, a link, a folder) is named with the reason and kept, and nothing in the program
// folder, beside it or of the journal changes; a FIFO never holds the start.
TEST_F(InterruptedUpdateTest, JournalThatIsNotOursIsNamedAndKeptWithNothingTouched)
{
    const QString program = platform::programFolder();
    const QString backup = incDir() + QStringLiteral(".backup/Karvex-Tool");
    QDir().mkpath(QFileInfo(backup).absolutePath());
    testsupport::writeFile(program + QStringLiteral("Karvex-Tool"), "new program");
    testsupport::writeFile(backup, "old program");
    { const platform::UpdateLock made(incDir()); }  // the lock file is there before
    const QTemporaryDir besideDir;
    const QString elsewhere = besideDir.path() + QStringLiteral("/journal");
    // A journal the start would follow: put back, the start would say so.
    const QByteArray text = journalOf(QDir::cleanPath(program) + QStringLiteral("/Karvex-Tool"), backup);
    testsupport::writeFile(elsewhere, text);
    // Writes the journal and sets its mode; false when chmod fails.
    const auto plain = [&](const QString& journal, mode_t mode) {
        testsupport::writeFile(journal, text);
        return ::chmod(QFile::encodeName(journal).constData(), mode) == 0;
    };
    const struct {
        const char* what;
        std::function<bool(const QString&)> make;  // false: cannot be made for this user
        QString reason;
    } cases[] = {
        {"another user's",
         [&](const QString& journal) {
             // Giving the file to another uid needs privileges, so for other users this case is
             // skipped.
             return plain(journal, 0644) && ::chown(QFile::encodeName(journal).constData(), 65534, 65534) == 0;
         },
         platform::rsownedbyother.text().arg(testsupport::userNameOf(65534), testsupport::userNameOf(::geteuid()))},
        {"writable by its group", [&](const QString& journal) { return plain(journal, 0664); },
         platform::rswritablebyothers.text().arg(QStringLiteral("664"))},
        {"writable by others", [&](const QString& journal) { return plain(journal, 0646); },
         platform::rswritablebyothers.text().arg(QStringLiteral("646"))},
        {"a FIFO", [](const QString& journal) { return ::mkfifo(QFile::encodeName(journal).constData(), 0644) == 0; },
         platform::rsnotaplainfile.text()},
        {"a link to a journal", [&](const QString& journal) { return QFile::link(elsewhere, journal); },
         platform::rslinkrefused.text()},
        {"a folder", [](const QString& journal) { return QDir().mkdir(journal); }, platform::rsnotaplainfile.text()},
    };
    // Both places where a journal may be left are tried.
    for (const QString& journal : platform::PlacementJournalPaths(program)) {
        for (const auto& c : cases) {
            SCOPED_TRACE(journal.toStdString() + ": " + c.what);
            // A case that cannot be made is skipped, and whatever it left at the journal path is
            // removed.
            if (!c.make(journal)) {
                std::printf("[ skipped ] %s: cannot be made for this user\n", c.what);
                removeEntry(journal);
                continue;
            }
            // States of both folders before the restore, compared after it.
            const QStringList folder = testsupport::fileStates(program);
            const QStringList beside = testsupport::fileStates(besideDir.path());
            // lstat describes the entry itself, so for a link the link is compared, not its
            // target.
            struct stat before {};
            ::lstat(QFile::encodeName(journal).constData(), &before);
            {
                ScriptedInteraction ui;
                ui.expectMessage(rsupdatejournalnottrusted.text().arg(journal, c.reason));
                // Guards against a restore that would wait on the FIFO.
                restoreWithin(journal);
                EXPECT_EQ(ui.pendingExpectations(), 0u);
            }
            EXPECT_EQ(testsupport::fileStates(program), folder);
            EXPECT_EQ(testsupport::fileStates(besideDir.path()), beside);
            struct stat after {};
            EXPECT_EQ(::lstat(QFile::encodeName(journal).constData(), &after), 0);
            // Same inode, mode and owner: the journal was neither replaced, nor chmod'ed, nor
            // chowned.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            // Cleared, so the next case starts with no journal.
            removeEntry(journal);
        }
    }
    // No journal in any case was followed, so the program file still has its new content.
    EXPECT_EQ(testsupport::readFile(program + QStringLiteral("Karvex-Tool")), "new program");
}

// A journal at each place: both are followed, the one written last first, and each is named; one that
// is not trusted beside one that is: the one is named and kept, the other followed.
TEST_F(InterruptedUpdateTest, TwoJournalsAreEachFollowedOrNamed)
{
    // Two journals are both followed, the one written last first, and the message joins their
    // reports with a blank line.
    const QString program = platform::programFolder();
    const QString target = QDir::cleanPath(program) + QStringLiteral("/a.txt");
    const QString backups = incDir() + QStringLiteral(".backup/");
    // journals[0] and journals[1] are the two places a journal can be.
    const QStringList journals = platform::PlacementJournalPaths(program);
    QDir().mkpath(backups);
    // An update replaced a.txt, and a later one replaced it again; both were cut short.
    testsupport::writeFile(target, "second update");
    testsupport::writeFile(backups + QStringLiteral("a.txt"), "original");
    testsupport::writeFile(backups + QStringLiteral("a.txt.1"), "first update");
    // Following journals[1] puts back "first update"; following journals[0] afterwards gives
    // "original".
    testsupport::writeFile(journals[1], journalOf(target, backups + QStringLiteral("a.txt.1")));
    testsupport::writeFile(journals[0], journalOf(target, backups + QStringLiteral("a.txt")));
    // Setting journals[0]'s access and modification times an hour back makes journals[1] the one
    // written last.
    const struct timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(journals[0]).constData(), hourAgo, 0), 0);
    {
        ScriptedInteraction ui;
        // The report for journals[1] comes first, then the report for journals[0].
        ui.expectMessage(rsupdateputback.text().arg(1).arg(journals[1]) + QStringLiteral("\n\n")
                         + rsupdateputback.text().arg(1).arg(journals[0]));
        RestoreInterruptedUpdate();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    // "original" shows the order: followed the other way round, "first update" would be left.
    EXPECT_EQ(testsupport::readFile(target), "original");
    // Both backups were used up; the backup folder is empty.
    EXPECT_EQ(testsupport::fileTree(backups), QStringList());
    // No journal is left at either place.
    EXPECT_TRUE(platform::LeftPlacementJournals(program).isEmpty());
    {
        // A second restore with nothing left changes nothing.
        ScriptedInteraction ui;  // nothing left to say
        RestoreInterruptedUpdate();
    }
    EXPECT_EQ(testsupport::readFile(target), "original");

    // Set up again: one journal that can be followed beside a FIFO at the other place.
    testsupport::writeFile(target, "new");
    testsupport::writeFile(backups + QStringLiteral("a.txt"), "original");
    testsupport::writeFile(journals[1], journalOf(target, backups + QStringLiteral("a.txt")));
    // A FIFO at journals[0] is not a plain file and must not be read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(journals[0]).constData(), 0600), 0);
    {
        ScriptedInteraction ui;
        // The FIFO is named first as not trusted, then journals[1]'s report follows.
        ui.expectMessage(rsupdatejournalnottrusted.text().arg(journals[0], platform::rsnotaplainfile.text())
                         + QStringLiteral("\n\n") + rsupdateputback.text().arg(1).arg(journals[1]));
        // Guards against the restore waiting on the FIFO.
        restoreWithin(journals[0]);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    EXPECT_EQ(testsupport::readFile(target), "original");
    // Only the FIFO is left as a journal; it is removed by hand.
    EXPECT_EQ(platform::LeftPlacementJournals(program), QStringList{journals[0]});
    QFile::remove(journals[0]);
}

// A journal that finds nothing to put back goes without a word. One whose files are put back but that
// cannot be removed (its folder cannot be written) is named with the reason, once: the next start,
// which finds nothing left to put back, says nothing and changes nothing; once it can be removed it goes.
TEST_F(InterruptedUpdateTest, JournalThatCannotBeRemovedIsNamedOnce)
{
    // A journal whose files are already back is removed without a word. One that cannot be removed
    // is named once, and later starts leave everything as it is.
    const QString program = platform::programFolder();
    // The target lies in a subfolder, so locking the program folder does not stop writing it.
    const QString target = QDir::cleanPath(program) + QStringLiteral("/lang/x.po");
    const QString backup = incDir() + QStringLiteral(".backup/x.po");
    const QString journal = platform::PlacementJournalPaths(program)[1];  // in the program folder
    QDir().mkpath(QFileInfo(backup).absolutePath());
    // The backup and target folders exist before the files are written.
    QDir().mkpath(QFileInfo(target).absolutePath());
    { const platform::UpdateLock made(incDir()); }

    // Put back already (the start before was cut short after it): nothing to say.
    testsupport::writeFile(target, "old po");
    testsupport::writeFile(journal, journalOf(target, backup));
    {
        ScriptedInteraction ui;
        // The restore runs with no expectations: any message would not be expected.
        RestoreInterruptedUpdate();
    }
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(testsupport::readFile(target), "old po");

    // Now there is something to put back.
    testsupport::writeFile(target, "new po");
    testsupport::writeFile(backup, "old po");
    testsupport::writeFile(journal, journalOf(target, backup));
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(program));
    // The journal's folder is made unwritable: by the immutable flag, or else by chmod 0555 for a
    // non-root user. The test is skipped when neither works.
    if (!setImmutable(QDir::cleanPath(program), true) && !(::geteuid() != 0 && ::chmod(folder.constData(), 0555) == 0))
        GTEST_SKIP() << "a folder that cannot be written cannot be made here";
    // Root meets the immutable flag (EPERM); other users meet missing write access (EACCES).
    const QString reason = QString::fromLocal8Bit(std::strerror(::geteuid() == 0 ? EPERM : EACCES));
    {
        ScriptedInteraction ui;
        // The report of 1 file put back and the notice that the journal stays come in one message,
        // joined by a newline.
        ui.expectMessage(rsupdateputback.text().arg(1).arg(journal) + u'\n' + rsupdatejournalstays.text().arg(journal, reason));
        RestoreInterruptedUpdate();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    EXPECT_EQ(testsupport::readFile(target), "old po");
    EXPECT_TRUE(QFileInfo::exists(journal));
    // The program folder's state after the put-back; the next two starts must leave it as it is.
    const QStringList putBack = testsupport::fileStates(program);
    // Two more starts with no expectations: the journal is named only once and nothing is reset
    // again.
    for (int start = 0; start < 2; ++start) {
        ScriptedInteraction ui;  // no reset again, and the journal was named
        RestoreInterruptedUpdate();
        EXPECT_EQ(testsupport::fileStates(program), putBack);
    }
    // Write access is given back, by clearing the flag or, failing that, with chmod 0755.
    if (!setImmutable(QDir::cleanPath(program), false))
        ::chmod(folder.constData(), 0755);
    {
        ScriptedInteraction ui;
        // Now the journal can go, and it is removed without a word.
        RestoreInterruptedUpdate();
    }
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(testsupport::readFile(target), "old po");
}

// A journal naming 100,000 files whose backups are gone: the box names a screenful of them and how
// many more; the program's log has them all.
TEST_F(InterruptedUpdateTest, ManyFilesNotPutBackGiveAScreenfulAndTheLogHasAll)
{
    // Cleaned, so the joined paths below have a single slash.
    const QString program = QDir::cleanPath(platform::programFolder());
    const QString journal = platform::PlacementJournalPaths(program).first();
    // 100,000 entries, each with a backup that does not exist.
    constexpr int Files = 100000;
    QByteArray text = R"({"journal": 1, "madeFolders": [], "placed": [)";
    for (int i = 0; i < Files; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Entries after the first get a leading comma, so the JSON array stays valid.
        text += (i ? ",{\"target\": \"" : "{\"target\": \"") + QFile::encodeName(program) + "/f" + n + ".txt\", \"backup\": \""
                + QFile::encodeName(program) + "/inc/.backup/f" + n + ".txt\"}";
    }
    text += "]}";
    // One journal with all the entries.
    testsupport::writeFile(journal, text);

    // Static, because a captureless lambda is needed for the handler and cannot reach a local
    // variable.
    static QStringList logged;
    logged.clear();
    // Catches every log message during the restore; the previous handler is put back right after
    // it.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        logged << message;
    });
    ScriptedInteraction ui;
    ui.expectMessageContaining(rsupdatenotputback.text());
    // Every backup is missing, so none of the files is put back.
    RestoreInterruptedUpdate();
    qInstallMessageHandler(previous);
    EXPECT_EQ(ui.pendingExpectations(), 0u);

    const QString box = ui.lastMessage();
    const QStringList lines = box.split(u'\n');
    // The box stays under 5,000 characters however many files there are.
    EXPECT_LT(box.size(), 5000);
    // A heading line, 20 named files, a line counting the rest and a line saying the journal is
    // kept.
    ASSERT_EQ(lines.size(), 1 + 20 + 1 + 1);
    // The first file named is the last entry, f99999, with the text of ENOENT.
    EXPECT_EQ(lines[1], program + QStringLiteral("/inc/.backup/f99999.txt: ") + QString::fromLocal8Bit(std::strerror(ENOENT)));
    // Counts the 99,980 files not listed (100,000 - 20).
    EXPECT_EQ(lines[21], rsandmore.text().arg(Files - 20));
    EXPECT_EQ(lines[22], rsupdatejournalkept.text().arg(journal));
    const QString log = logged.join(u'\n');
    // At least one log line per file, so the log names every one.
    EXPECT_GE(log.count(u'\n'), Files);
    // The first entry, f0, missing from the box, is in the log.
    EXPECT_TRUE(log.contains(program + QStringLiteral("/inc/.backup/f0.txt: ")));
    // A journal with files not put back stays; it is removed by hand afterwards.
    EXPECT_TRUE(QFileInfo::exists(journal));
    QFile::remove(journal);
}
