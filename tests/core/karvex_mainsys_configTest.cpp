/*
 * Checks configuration handling: creating a new config through prompts, reading it with defaults
 * and decryption, taking the server settings from dbdmod.src, asking for and changing the
 * super-admin password, and creating installation settings per folder. Each test runs on
 * CoreFixture, which supplies the paths, file helpers and global settings. ScriptedInteraction
 * answers the prompts, matched by their titles in the given order, and records the prompts and
 * messages so their texts can be compared afterwards.
 */
#include "CoreFixture.h"
#include "TestPaths.h"

#include "support/ScriptedInteraction.h"

using testsupport::ScriptedInteraction;

namespace {

class ConfigTest : public CoreFixture {};

// Builds the exact bytes CreateDefaultConfig must write, with keys in a fixed order and an empty
// line before each later section. admin is the already encrypted password. With withServer false,
// the whole Server section is left out.
QByteArray expectedNewConfig(const QString& admin, const char* language, bool withServer)
{
    QByteArray text = "[Anwendung]\nAdmin=" + admin.toLatin1()
                      + "\nStandort=Werk Nord\nDomain=\nValidAccount=3\nHilfe=online\nSprache=" + language + "\n";
    if (withServer)
        text += "\n[Server]\nProtokoll=MySQL\nServer=\nZeitzone=0:00\nPort=3306\nDatenbank=\nUser=\nPasswort=\n";
    text += "\n[Datengitter]\nZeile1=clWhite\nZeile2=$00D7FFFF\nAuswahl=$00C08000\n"
            "\n[Service]\nHomepage=https://karvex.example\n";
    return text;
}

// The language follows the lang= start parameters, and the last one wins ("lang=en", "lang=de"
// gives de); with none it is de. The Admin entry holds AdminPassword encrypted with Phrase1, so
// the plain password never reaches the file.
TEST_F(ConfigTest, NewConfigHoldsEveryKeyInOrder)
{
    const struct {
        QStringList parameters;
        const char* language;
        bool dbmod;
    } cases[] = {
        {{}, "de", false},
        {{"lang=en"}, "en", false},
        {{"lang=en", "lang=de"}, "de", false},
        {{}, "de", true},  // with a server-settings file no section Server is written
    };
    for (const auto& c : cases) {
        QFile::remove(configPath());
        // The first element stands where the program path is, as in argv, so only the following
        // entries are parameters.
        StartParameters = QStringList{QStringLiteral("/x/Karvex-Tool")} + c.parameters;
        AppConfig.DbModFile = c.dbmod;
        ScriptedInteraction ui;
        // Answers an empty system ID and then a site name, in this order.
        ui.expectInput("System ID - falls vorhanden", "").expectInput("Noch keine Konfiguration vorhanden.", "Werk Nord");
        EXPECT_TRUE(CreateDefaultConfig());
        // A successful creation leaves ended() false, unlike the case without a site name.
        EXPECT_FALSE(ui.ended());
        EXPECT_EQ(readFile(configPath()), expectedNewConfig(EncryptWithPassPhrase(Phrase1, AdminPassword), c.language, !c.dbmod))
            << c.parameters.join(' ').toStdString();
        EXPECT_EQ(ui.inputs().at(0).prompt, "Ein neuer Standort lässt das Feld leer.\nDie System ID einer bestehenden "
                                            "Installation schließt ihn an deren Standorte an.\n\nIhre System ID:");
        EXPECT_EQ(ui.inputs().at(1).prompt, "Bitte geben Sie Ihren Standort ein:");
    }
    // Whatever the cases did, no file with the suffix .new may remain next to the config.
    EXPECT_FALSE(QFile::exists(configPath() + ".new"));
}

// The typed ID is kept only from 12 characters on and is cut to 12. So 11 characters give "", 12
// are kept whole, and 14 ("abcdefghijklmn") give "abcdefghijkl".
TEST_F(ConfigTest, TypedSystemIdIsKeptFromTwelveCharacters)
{
    const struct {
        const char* typed;
        const char* pending;
    } cases[] = {{"abcdefghijk", ""}, {"abcdefghijkl", "abcdefghijkl"}, {"abcdefghijklmn", "abcdefghijkl"}};
    for (const auto& c : cases) {
        QFile::remove(configPath());
        ScriptedInteraction ui;
        ui.expectInput("System ID - falls vorhanden", c.typed).expectInput("Noch keine Konfiguration vorhanden.", "Werk Nord");
        CreateDefaultConfig();
        EXPECT_EQ(AppConfig.PendingSystemID, c.pending);
    }
}

TEST_F(ConfigTest, NoSiteNameEndsWithoutWritingAFile)
{
    // A cancelled site prompt and an empty answer must behave alike: same message, false, ended()
    // true.
    for (bool cancel : {true, false}) {
        ScriptedInteraction ui;
        // Cancelling the system ID prompt does not stop the site question from being asked.
        ui.expectInputCancel("System ID - falls vorhanden");
        if (cancel)
            ui.expectInputCancel("Noch keine Konfiguration vorhanden.");
        else
            ui.expectInput("Noch keine Konfiguration vorhanden.", "");
        ui.expectMessage("Erstellen der Konfiguration ohne Standort ist nicht möglich");
        EXPECT_FALSE(CreateDefaultConfig());
        EXPECT_TRUE(ui.ended());
        EXPECT_FALSE(QFile::exists(configPath()));
        // incDir still holds only installation.cfg, so not even a partial config was written.
        EXPECT_EQ(QDir(incDir()).entryList(QDir::Files), QStringList{"installation.cfg"});
    }
}

// Keys missing from the file take ReadConfig's own defaults, e.g. InboxView and ObservInAudit 1,
// the other numbers 0 and an empty Language.
TEST_F(ConfigTest, ReadConfigUsesItsOwnDefaults)
{
    writeFile(configPath(), "[Anwendung]\nStandort=Werk Nord\n[Optionen]\nInboxEntry=1\n");
    ReadConfig();
    EXPECT_EQ(AppConfig.Standort, "Werk Nord");
    EXPECT_EQ(AppConfig.InBoxEntry, 1);  // the key is found in either spelling
    EXPECT_EQ(AppConfig.InboxView, 1);
    EXPECT_EQ(AppConfig.InboxEmpty, 0);
    EXPECT_EQ(AppConfig.ObservInAudit, 1);
    EXPECT_EQ(AppConfig.ValidAccount, 0);
    EXPECT_EQ(MailSettings.Archiv, 0);
    EXPECT_EQ(MailSettings.Dauer, 0);
    EXPECT_EQ(DBConfig.Port, 0);
    EXPECT_TRUE(AppConfig.Language.isEmpty());
}

// Section and key names match without regard to case ("[anwendung]", "admin"). Encrypted Admin and
// User entries are decrypted. Sprache sets both Language and ProgramLanguage.
TEST_F(ConfigTest, ReadConfigDecryptsStoredEntriesAndKeepsEmptyOnes)
{
    writeFile(configPath(), "[anwendung]\nadmin=" + EncryptText("geheim").toLatin1() + "\nSprache=en\n"
                            "[Server]\nProtokoll=MySQL\nServer=db.local\nPort=3307\nDatenbank=karvex\nUser="
                            + EncryptText("karvex").toLatin1() + "\nPasswort=\n"
                            "[E-Mail]\nArchiv=1\nDauer=30\n[Datengitter]\nZeile1=clWhite\n");
    // Set beforehand so the test can show that an empty stored Passwort does not overwrite the
    // value already held.
    DBConfig.Passwort = "before";
    ReadConfig();
    EXPECT_EQ(AppConfig.SuperAdminPassword, "geheim");
    EXPECT_EQ(AppConfig.Language, "en");
    EXPECT_EQ(AppConfig.ProgramLanguage, "en");
    EXPECT_EQ(DBConfig.Server, "db.local");
    EXPECT_EQ(DBConfig.Port, 3307);
    EXPECT_EQ(DBConfig.User, "karvex");
    EXPECT_EQ(DBConfig.Passwort, "before");
    EXPECT_EQ(AppConfig.RowColor1, "clWhite");
    EXPECT_EQ(MailSettings.Archiv, 1);
    EXPECT_EQ(MailSettings.Dauer, 30);
}

TEST_F(ConfigTest, GarbageAndBadEntriesReadWithoutError)
{
    // Holds bytes 0xff 0xfe, an unclosed section header, a non-Base64 Admin value, a non-numeric
    // Port and a line without "=".
    writeFile(configPath(), QByteArray("\xff\xfe garbage\n[Anwendung\nAdmin=%%not base64%%\n[Server]\nPort=abc\nServer\n"));
    ScriptedInteraction ui;  // no message expected
    EXPECT_TRUE(ReadConfig());
    // The bad Port reads as 0, and the line "Server" without a value leaves Server empty.
    EXPECT_EQ(DBConfig.Port, 0);
    EXPECT_TRUE(DBConfig.Server.isEmpty());
}

// With DbModFile set, ReadConfig takes every server setting from dbdmod.src in incDir instead of
// the Server section. Keys match in any case ("Server" and "server"), and a value keeps any
// further "=" ("pa=ss").
TEST_F(ConfigTest, ModuleConfigReplacesSectionServer)
{
    writeFile(configPath(), "[Server]\nServer=from-config\nPort=1\nDatenbank=x\n");
    writeFile(incDir() + "dbdmod.src", moduleConfig({{"protokoll", "MySQL"}, {"Server", "127.0.0.1"},
                                                    {"zeitzone", "+1:00"}, {"port", "33306"}, {"datenbank", "karvex"},
                                                    {"user", "karvex"}, {"passwort", "pa=ss"}}));
    AppConfig.DbModFile = true;
    ScriptedInteraction ui;
    EXPECT_TRUE(ReadConfig());
    EXPECT_EQ(DBConfig.Server, "127.0.0.1");
    EXPECT_EQ(DBConfig.Port, 33306);
    EXPECT_EQ(DBConfig.Zeitzone, "+1:00");
    EXPECT_EQ(DBConfig.Datenbank, "karvex");
    EXPECT_EQ(DBConfig.User, "karvex");
    EXPECT_EQ(DBConfig.Passwort, "pa=ss");
}

// Each broken file yields exactly one message naming the missing key or the non-integer port, the
// empty port included. ReadModuleConfig then returns false without setting Server.
TEST_F(ConfigTest, BrokenModuleConfigIsReportedAndSetsNothing)
{
    const QList<QPair<QString, QString>> complete{{"protokoll", "MySQL"}, {"server", "127.0.0.1"}, {"zeitzone", "0:00"},
                                                  {"port", "33306"},      {"datenbank", "karvex"},   {"user", "karvex"},
                                                  {"passwort", "karvex"}};
    // Returns a copy of complete without the entry named name.
    auto without = [&](const QString& name) {
        auto entries = complete;
        entries.removeIf([&](const auto& e) { return e.first == name; });
        return entries;
    };
    auto withPort = [&](const QString& port) {
        auto entries = complete;
        // Index 3 is the port entry in complete.
        entries[3].second = port;
        return entries;
    };
    const struct {
        QList<QPair<QString, QString>> entries;
        const char* message;
    } cases[] = {
        {without("server"), "In der Datei dbdmod.src fehlt der Eintrag \"server\""},
        {without("passwort"), "In der Datei dbdmod.src fehlt der Eintrag \"passwort\""},
        {withPort("33x06"), "In der Datei dbdmod.src ist der Port keine ganze Zahl: \"33x06\""},
        {withPort(""), "In der Datei dbdmod.src ist der Port keine ganze Zahl: \"\""},
    };
    AppConfig.DbModFile = true;
    for (const auto& c : cases) {
        // Reset before each case so a Server left over from an earlier case cannot hide a wrongly
        // filled one.
        DBConfig = TDBConfig{};
        writeFile(incDir() + "dbdmod.src", moduleConfig(c.entries));
        ScriptedInteraction ui;
        ui.expectMessage(QString::fromUtf8(c.message));
        EXPECT_FALSE(ReadModuleConfig());
        EXPECT_TRUE(DBConfig.Server.isEmpty());
        EXPECT_FALSE(ui.ended());
    }
    // Lines made with the other pass phrase decrypt into nothing usable.
    writeFile(incDir() + "dbdmod.src", (EncryptText("server=x") + "\n").toLatin1());
    ScriptedInteraction ui;
    // Only the part that every missing-key message shares is matched.
    ui.expectMessageContaining("fehlt der Eintrag");
    EXPECT_FALSE(ReadModuleConfig());
}

// A wrong answer and a cancel both give the same Warning message and return false. Only the right
// answer returns true and sets CurrentUser.SuperAdmin.
TEST_F(ConfigTest, AskSuperAdminPassword)
{
    AppConfig.SuperAdminPassword = "geheim";
    {
        ScriptedInteraction ui;
        ui.expectInput("Bitte geben Sie das Super Admin Passwort ein", "falsch")
            .expectMessage("Das Passwort ist falsch, Zugriff verweigert");
        EXPECT_FALSE(AskSuperAdminPassword());
        EXPECT_FALSE(CurrentUser.SuperAdmin);
        EXPECT_EQ(ui.messages().back().kind, platform::MessageKind::Warning);
        // The password prompt must hide what is typed.
        EXPECT_TRUE(ui.inputs().at(0).masked);
    }
    {
        ScriptedInteraction ui;
        ui.expectInputCancel("Bitte geben Sie das Super Admin Passwort ein")
            .expectMessage("Das Passwort ist falsch, Zugriff verweigert");
        EXPECT_FALSE(AskSuperAdminPassword());
    }
    {
        ScriptedInteraction ui;
        ui.expectInput("Bitte geben Sie das Super Admin Passwort ein", "geheim");
        EXPECT_TRUE(AskSuperAdminPassword());
        EXPECT_TRUE(CurrentUser.SuperAdmin);
    }
    AppConfig.SuperAdminPassword.clear();
    CurrentUser.SuperAdmin = false;
    // With no stored password, AskSuperAdminPassword returns false at once.
    ScriptedInteraction ui;  // nothing is asked
    EXPECT_FALSE(AskSuperAdminPassword());
}

// The prompt of the super-admin password says where an installation keeps it, in the user's
// language, and never shows it.
TEST_F(ConfigTest, SuperAdminPromptSaysWhereThePasswordIsKept)
{
    AppConfig.SuperAdminPassword = "geheim";
    const QString lang = QStringLiteral(KARVEX_SOURCE_DIR "/lang");
    // The prompt must name this full path, built from incDir, so the expected text follows
    // wherever the fixture places the file.
    const QString file = incDir() + "installation.cfg";
    const struct {
        const char* language;
        QString title, prompt, refusal;
    } cases[] = {
        {"de", "Bitte geben Sie das Super Admin Passwort ein", "Eine neue Installation übernimmt das Passwort aus dem Eintrag „DefaultAdminPassword“ im Abschnitt "
               "[Installation] der Datei\n" + file + "\nGeändert wird es unter Programm > Admistration > Passwort "
               "Super Admin ändern.\n\nEingabe Passwort", "Das Passwort ist falsch, Zugriff verweigert"},
        {"en", "Enter Super Admin Password", "A new installation takes the password from the entry \"DefaultAdminPassword\" in section "
               "[Installation] of the file\n" + file + "\nIt is changed under Program > Administration > Change "
               "Super Admin Password.\n\nEnter password", "The password is wrong; access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        if (QString(c.language) == "de")
            platform::Translation::clear();  // German is the source language
        else
            ASSERT_TRUE(platform::Translation::loadLanguage(lang, c.language));
        ScriptedInteraction ui;
        ui.expectInputCancel(c.title).expectMessage(c.refusal);
        EXPECT_FALSE(AskSuperAdminPassword());
        EXPECT_EQ(ui.inputs().at(0).prompt, c.prompt);
        EXPECT_TRUE(ui.inputs().at(0).masked);
        // Both the built-in default and the stored password are checked, since either one could
        // end up in the prompt text.
        for (const QString& secret : {QString(AdminPassword), AppConfig.SuperAdminPassword})
            EXPECT_FALSE(ui.inputs().at(0).prompt.contains(secret));
    }
}

// The first question says that a new site leaves the system id empty; in English too.
TEST_F(ConfigTest, FirstQuestionSaysANewSiteLeavesTheSystemIdEmptyInEnglish)
{
    const QString lang = QStringLiteral(KARVEX_SOURCE_DIR "/lang");
    // Once English is loaded, titles and messages are matched in English.
    ASSERT_TRUE(platform::Translation::loadLanguage(lang, "en"));
    ScriptedInteraction ui;
    ui.expectInput("System ID - If Available", "")
        .expectInputCancel("No Configuration Yet")
        .expectMessage("The configuration cannot be created without a site");
    EXPECT_FALSE(CreateDefaultConfig());
    EXPECT_EQ(ui.inputs().at(0).prompt, "A new site leaves this field empty.\nThe system ID of an existing installation "
                                        "joins it to that installation's sites.\n\nYour system ID:");
}

// Prompts come in the order current password, new password, repeat. A mismatch or an empty new
// password leaves the password in memory and the stored Admin entry unchanged. A match stores the
// new password encrypted and makes the current user super admin.
TEST_F(ConfigTest, ChangeSuperAdminPassword)
{
    const QString current = "geheim";
    writeFile(configPath(), "[Anwendung]\nAdmin=" + EncryptText(current).toLatin1() + "\nStandort=Werk Nord\n");
    AppConfig.SuperAdminPassword = current;
    auto change = [&](const QString& first, const QString& second, const QString& outcome) {
        ScriptedInteraction ui;
        ui.expectInput("Bitte geben Sie das Super Admin Passwort ein", current)
            .expectInput("Bitte geben Sie das neue Super Admin Passwort ein", first)
            .expectInput("Bitte wiederholen Sie das Passwort zur Sicherheit", second)
            .expectMessage(outcome);
        ChangeSuperAdminPassword();
        // Checked in every run, including the failing ones.
        EXPECT_EQ(ui.inputs().at(2).prompt, "Eingabe Passwort  Wiederholung");
    };
    change("neu1", "neu2", "Das Passwort stimmt nicht überein");
    change("", "", "Ein leeres Super Admin Passwort ist nicht möglich, das bisherige Passwort bleibt gültig");
    EXPECT_EQ(AppConfig.SuperAdminPassword, current);
    EXPECT_EQ(platform::IniFile(configPath()).readString("Anwendung", "Admin"), EncryptText(current));

    change("Neu-Pass", "Neu-Pass", "Super Admin Passwort wurde gespeichert");
    EXPECT_EQ(AppConfig.SuperAdminPassword, "Neu-Pass");
    EXPECT_TRUE(CurrentUser.SuperAdmin);
    // The whole file is compared, so the Standort line and the key order must survive the rewrite.
    EXPECT_EQ(readFile(configPath()),
              "[Anwendung]\nAdmin=" + EncryptText("Neu-Pass").toLatin1() + "\nStandort=Werk Nord\n");

    // Cancelling at the new-password prompt keeps the old password.
    ScriptedInteraction ui;
    ui.expectInput("Bitte geben Sie das Super Admin Passwort ein", "Neu-Pass")
        .expectInputCancel("Bitte geben Sie das neue Super Admin Passwort ein");
    ChangeSuperAdminPassword();
    EXPECT_EQ(AppConfig.SuperAdminPassword, "Neu-Pass");
}

// A folder without installation.cfg gets one with random pass phrases of 19 and 33 characters, a
// six-digit default admin password and an empty Homepage. A second load only reads it, and a
// different folder gets different phrases.
TEST_F(ConfigTest, InstallationFileIsCreatedOnceWithRandomSettings)
{
    const QString folder = programDir_ + "other/";
    QDir().mkpath(folder);
    ASSERT_TRUE(LoadInstallationSettings(folder));
    const TInstallationSettings first = InstallationSettings;
    EXPECT_EQ(first.PassPhrase1.size(), 19);
    EXPECT_EQ(first.PassPhrase2.size(), 33);
    // Every character must be printable ASCII other than space: above ' ' and below 127.
    for (char c : first.PassPhrase1 + first.PassPhrase2)
        EXPECT_TRUE(c > ' ' && c < 127) << int(c);
    EXPECT_TRUE(QRegularExpression("^[0-9]{6}$").match(first.DefaultAdminPassword).hasMatch());
    EXPECT_TRUE(first.Homepage.isEmpty());
    const QByteArray written = readFile(folder + "installation.cfg");
    ASSERT_TRUE(LoadInstallationSettings(folder));
    // Equal bytes show the second load did not rewrite the file.
    EXPECT_EQ(readFile(folder + "installation.cfg"), written);
    EXPECT_EQ(InstallationSettings.PassPhrase1, first.PassPhrase1);
    EXPECT_EQ(InstallationSettings.PassPhrase2, first.PassPhrase2);

    const QString another = programDir_ + "another/";
    QDir().mkpath(another);
    ASSERT_TRUE(LoadInstallationSettings(another));
    EXPECT_NE(InstallationSettings.PassPhrase1, first.PassPhrase1);
}

}  // namespace
