/*
 * Exercises the window for the program's settings file. Each test writes a settings file, starts
 * the program and opens the window through run. run scripts the modal dialog with
 * ScriptedInteraction and closes it if the scripted steps leave it open. The tests check how the
 * controls load from the file and the order and values of the saved keys. They also check that bad
 * values are refused with the file untouched, and that the zipped backup of the configuration
 * files keeps out links and the installation settings. The rest cover the menu path that ends the
 * login, texts fitting in German and English, and layouts that stay put.
 */
#include "AccountFixture.h"
#include "TestPaths.h"

#include "support/ClippedTexts.h"
#include "support/StableLayout.h"

#include "admin/AppOptionen.h"
#include "admin/AppOptionen_resstrings.h"

#include "platform/files/Zip.h"
#include "platform/text/Translation.h"
#include "platform/ui/ColorText.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPixmap>
#include <QTabWidget>

using platform::Answer;
using testsupport::ScriptedInteraction;

#include <sys/stat.h>
#include <unistd.h>

namespace {

class AppOptionen : public AccountFixture {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        dialog = std::make_unique<TAppOptionenForm>();
    }
    void TearDown() override
    {
        dialog.reset();
        AccountFixture::TearDown();
    }
    // The options of the settings file, opened on a running program; `inside` works in the window,
    // which is then closed with its button. The result.
    int run(ScriptedInteraction& ui, const std::function<void(TAppOptionenForm&)>& inside)
    {
        // The handler is registered before ShowAppOptionenForm runs the modal window and is called
        // once that window appears; the cast relies on the dialog being the one named
        // "AppOptionenForm".
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TAppOptionenForm&>(d);
            inside(f);
            // If `inside` already closed the window, for example with done(), the close button is
            // not pressed a second time; pressing it gives ResultClosed, as
            // BadValuesLeaveTheFileUnchanged expects.
            if (f.isVisible())
                f.BitBtn1->click();
        }, "AppOptionenForm");
        // The menu lets only the super administrator in.
        CurrentUser.SuperAdmin = true;
        // The value ShowAppOptionenForm returns, compared by the tests with ResultSaved or
        // ResultClosed.
        return ShowAppOptionenForm();
    }
    // "section/key" of every key of the file in file order.
    QStringList keysInOrder()
    {
        // Each call reads the file again, so the list reflects what the last save wrote.
        const platform::IniFile ini(configPath());
        QStringList keys;
        for (const QString& section : ini.readSections())
            for (const QString& key : ini.readSection(section))
                keys << section + u'/' + key;
        return keys;
    }
    QString value(const char* section, const char* key) { return platform::IniFile(configPath()).readString(section, key); }
    // Only files count; if the backup folder does not exist, QDir yields an empty list.
    QStringList backups() { return QDir(incDir() + ".backup").entryList(QDir::Files); }
    std::unique_ptr<TAppOptionenForm> dialog;
};

// Each list stands on the stored value (none for a value outside the list); missing keys show the
// value the program works with then, a missing colour the colours of a new settings file.
TEST_F(AppOptionen, LoadsEveryControlFromTheFile)
{
    // The Homepage before the first section is not the one the status panel shows; the panel shows
    // the one from [Service]. InboxEmpty=0 and ObservInAudit=7 test an empty entry and a value
    // outside the list.
    writeConfig("ValidAccount=6\nDomain=werk.de\nHomepage=x\n[Optionen]\nInboxView=2\nInboxEmpty=0\nObservInAudit=7\n"
                "[E-Mail]\nMailsystem=2\n[Datengitter]\nZeile2=$00D7FFFF\nAuswahl=clNavy\n[Service]\nHomepage=https://karvex.example\n");
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    // Changed after the start, so the second panel's "Werk Nord" cannot come from
    // AppConfig.Standort.
    AppConfig.Standort = "ignored";
    run(ui, [&](TAppOptionenForm& f) {
        EXPECT_EQ(f.windowTitle(), "Programm Einstellungen");
        EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet_Setup);
        EXPECT_EQ(f.ComboBox_Language->currentText(), "Deutsch");
        EXPECT_EQ(f.ComboBox_Language->currentData().toString(), "de");
        EXPECT_EQ(f.ComboBox_HelpSystem->currentText(), "online");
        EXPECT_EQ(f.Edit_ValidAccount->text(), "6");
        EXPECT_EQ(f.Edit_MailDomain->text(), "werk.de");
        EXPECT_EQ(f.ComboBox_InboxAddEntrys->currentText(), "Jeder Anwender kann Daten eintragen");
        EXPECT_EQ(f.ComboBox_Inbox->currentText(), "Inbox zeigt alle Datensätze");
        // InboxEmpty=0 selects the first entry, whose text is empty.
        EXPECT_EQ(f.ComboBox_Emptying->currentIndex(), 0);
        EXPECT_EQ(f.ComboBox_Emptying->currentText(), "");
        // The stored 7 matches no entry, so nothing is selected.
        EXPECT_EQ(f.ComboBox_Observation->currentIndex(), -1);
        EXPECT_EQ(f.ComboBox_MailSystem->currentText(), "inaktiv");
        EXPECT_EQ(f.ComboBox_MailLog->currentText(), "aus");
        EXPECT_EQ(f.Edit_MailArchivTage->text(), "0");
        EXPECT_EQ(TAppOptionenForm::colorTextOf(f.ColorButton1), "clWhite");
        EXPECT_EQ(TAppOptionenForm::colorTextOf(f.ColorButton2), "$00D7FFFF");
        EXPECT_EQ(TAppOptionenForm::colorTextOf(f.ColorButton3), "clNavy");
        EXPECT_EQ(f.StatusPanels[0]->text(), "de");
        EXPECT_EQ(f.StatusPanels[1]->text(), "Werk Nord");
        EXPECT_EQ(f.StatusPanels[2]->text(), "https://karvex.example");
    });
}

// Saving writes every key in its order, the empty entries as their written values, a list without
// a selection its stored value; the field rules apply on leaving the fields; the result is 10.
TEST_F(AppOptionen, SavesEveryKeyInOrder)
{
    writeConfig("[Optionen]\nObservInAudit=7\n");
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    const int result = run(ui, [&](TAppOptionenForm& f) {
        // Leaving the field removes the @ signs and the space: "@werk .de @" becomes "werk.de".
        f.Edit_MailDomain->setText("@werk .de @");
        f.Edit_MailDomainExit();
        EXPECT_EQ(f.Edit_MailDomain->text(), "werk.de");
        // An empty URL stays empty, a URL with a slash at its end stays as typed, and a missing
        // slash at the end is added.
        for (const auto& [typed, shown] : {std::pair{"", ""}, {"https://t.example/", "https://t.example/"},
                                           {"https://t.example", "https://t.example/"}}) {
            f.Edit_TicketURL->setText(typed);
            f.Edit_TicketURLExit();
            EXPECT_EQ(f.Edit_TicketURL->text(), shown);
        }
        // The field shows 0 at once after being cleared, without an exit handler being called.
        f.Edit_MailArchivTage->clear();
        EXPECT_EQ(f.Edit_MailArchivTage->text(), "0");
        f.ComboBox_Inbox->setCurrentIndex(0);
        f.ComboBox_MailSystem->setCurrentIndex(2);
        f.ComboBox_MailLog->setCurrentIndex(1);
        // The colour dialog's handler must be queued before the click that opens it; pure red
        // comes back as the name "clRed".
        ui.expectDialog([](QDialog& d) {
            auto& picker = static_cast<QColorDialog&>(d);
            picker.setCurrentColor(QColor(255, 0, 0));
            picker.accept();
        }, "ColorDialog");
        f.ColorButton1->click();
        EXPECT_EQ(TAppOptionenForm::colorTextOf(f.ColorButton1), "clRed");
        f.BitBtn2->click();
    });
    EXPECT_EQ(result, TAppOptionenForm::ResultSaved);
    // Both lists are joined into one string so a failure prints the whole order at once.
    EXPECT_EQ(keysInOrder().join(u',').toStdString(), (QStringList{"Anwendung/Admin", "Anwendung/System", "Anwendung/Standort", "Anwendung/Sprache",
                                          "Anwendung/Hilfe", "Anwendung/Domain", "Anwendung/ValidAccount", "Anwendung/Ticket-Url",
                                          "Optionen/ObservInAudit", "Optionen/InBoxEntry", "Optionen/InboxView",
                                          "Optionen/InboxEmpty", "Server/Protokoll", "Server/Server", "Server/Zeitzone",
                                          "Server/Port", "Server/Datenbank", "Server/User", "Server/Passwort", "E-Mail/MailSystem", "E-Mail/Archiv",
                                          "E-Mail/Dauer", "Datengitter/Zeile1", "Datengitter/Zeile2", "Datengitter/Auswahl"}).join(u',').toStdString());
    // Stored values are not the list indexes: Inbox index 0 is saved as "1" and MailSystem index 2
    // as "1". ObservInAudit keeps 7 because its list had no selection. Auswahl, missing from the
    // file, gets "$00C08000".
    const std::pair<const char*, const char*> expected[] = {
        {"Anwendung/Sprache", "de"},      {"Anwendung/Hilfe", "online"},     {"Anwendung/Domain", "werk.de"},
        {"Anwendung/ValidAccount", "0"},  {"Anwendung/Ticket-Url", "https://t.example/"},
        {"Optionen/InBoxEntry", "0"},     {"Optionen/InboxView", "1"},       {"Optionen/InboxEmpty", "1"},
        {"Optionen/ObservInAudit", "7"},  {"E-Mail/MailSystem", "1"},        {"E-Mail/Archiv", "0"},
        {"E-Mail/Dauer", "0"},            {"Datengitter/Zeile1", "clRed"},   {"Datengitter/Zeile2", "$00D7FFFF"},
        {"Datengitter/Auswahl", "$00C08000"}};
    for (const auto& [key, text] : expected) {
        const QStringList parts = QString::fromLatin1(key).split(u'/');
        EXPECT_EQ(platform::IniFile(configPath()).readString(parts[0], parts[1]), QString::fromUtf8(text)) << key;
    }
    // Saving made exactly one backup of the file it replaced.
    EXPECT_EQ(backups().size(), 1);
    // The saved InboxView of 1 is in AppConfig afterwards.
    EXPECT_EQ(AppConfig.InboxView, 1);  // the settings were read again
    // The database connection survives reading the settings again.
    EXPECT_TRUE(DataModul->connected());
}

// A fresh installation's file holds none of the options: each control shows what the program then
// works with, so saving it unchanged changes nothing the program does. Colours show as a swatch and
// their "#RRGGBB" form, their stored codes kept.
TEST_F(AppOptionen, MissingOptionsShowWhatTheProgramUses)
{
    writeConfig("[Datengitter]\nZeile1=clWhite\nZeile2=$00D7FFFF\nAuswahl=$00C08000\n");
    // Deleted after writeConfig so that the file lacks the language and help keys.
    platform::IniFile(configPath()).deleteKey("Anwendung", "Sprache");
    platform::IniFile(configPath()).deleteKey("Anwendung", "Hilfe");
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    // A copy from before the window opens, to compare with what the program works with after
    // saving the unchanged window.
    const TAppConfig before = AppConfig;
    const int result = run(ui, [&](TAppOptionenForm& f) {
        const std::pair<QComboBox*, const char*> shown[] = {
            {f.ComboBox_Language, "Deutsch"},
            {f.ComboBox_HelpSystem, "online"},
            {f.ComboBox_InboxAddEntrys, "Jeder Anwender kann Daten eintragen"},
            {f.ComboBox_Inbox, "Inbox zeigt nur eigene Datensätze"},
            {f.ComboBox_Emptying, "Beräumungsliste allen anzeigen"},
            {f.ComboBox_Observation, "Beobachtungs Aufträge in Kontrolle übernehmen"},
            {f.ComboBox_MailSystem, "inaktiv"},
            {f.ComboBox_MailLog, "aus"}};
        for (const auto& [box, text] : shown)
            EXPECT_EQ(box->currentText(), QString::fromUtf8(text)) << box->objectName().toStdString();
        EXPECT_EQ(f.Edit_MailArchivTage->text(), "0");
        for (QPushButton* button : {f.ColorButton1, f.ColorButton2, f.ColorButton3})
            EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        // Shown readable, kept as stored.
        for (const auto& [button, shown, kept] : {std::tuple{f.ColorButton1, "#FFFFFF", "clWhite"},
                                                  std::tuple{f.ColorButton2, "#FFFFD7", "$00D7FFFF"}}) {
            EXPECT_EQ(button->text(), shown);
            EXPECT_EQ(TAppOptionenForm::colorTextOf(button), kept);
        }
        // The swatch's pixel at (4, 4) has the colour parsed from the stored code.
        EXPECT_EQ(f.ColorButton2->icon().pixmap(f.ColorButton2->iconSize()).toImage().pixelColor(4, 4),
                  *platform::parseColorText("$00D7FFFF"));
        f.BitBtn2->click();
    });
    ASSERT_EQ(result, TAppOptionenForm::ResultSaved);
    EXPECT_EQ(value("Optionen", "InboxEmpty"), "1");
    EXPECT_EQ(value("E-Mail", "MailSystem"), "2") << "inactive, as without the key";
    EXPECT_EQ(value("E-Mail", "Archiv"), "0");
    EXPECT_EQ(value("E-Mail", "Dauer"), "0");
    EXPECT_EQ(value("Datengitter", "Zeile2"), "$00D7FFFF");
    EXPECT_EQ(AppConfig.InboxView, before.InboxView);
    // InboxEmpty is compared only as to whether it equals 2 before and after, not as a number.
    EXPECT_EQ(AppConfig.InboxEmpty == 2, before.InboxEmpty == 2);
    EXPECT_EQ(AppConfig.ObservInAudit, before.ObservInAudit);
    EXPECT_EQ(AppConfig.InBoxEntry, before.InBoxEntry);
    EXPECT_EQ(AppConfig.HelpMode, "online");
    EXPECT_EQ(AppConfig.Language, "de");
}

// A bad value is refused before anything is written: the file and the backups stay as they were.
TEST_F(AppOptionen, BadValuesLeaveTheFileUnchanged)
{
    // One code with digits that are not hexadecimal and one unknown colour name; both are refused
    // at saving.
    writeConfig("[Datengitter]\nZeile1=$00GGHHII\nZeile2=clNothing\n");
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    const QByteArray before = readFile(configPath());
    const int result = run(ui, [&](TAppOptionenForm& f) {
        EXPECT_EQ(f.ColorButton1->text(), "$00GGHHII");
        ui.expectMessage("Ungültige Farbe, bitte wählen Sie eine Farbe: \"$00GGHHII\"");
        f.BitBtn2->click();
        // After the refusal the faulty colour button has the focus.
        EXPECT_EQ(f.focusWidget(), f.ColorButton1);
        TAppOptionenForm::setColorText(f.ColorButton1, "clWhite");
        ui.expectMessage("Ungültige Farbe, bitte wählen Sie eine Farbe: \"clNothing\"");
        f.BitBtn2->click();
        TAppOptionenForm::setColorText(f.ColorButton2, "clWhite");
        f.Edit_ValidAccount->clear();
        ui.expectMessage("Bitte geben Sie die Gültigkeit des Kontos in Monaten ein");
        f.BitBtn2->click();
        EXPECT_EQ(f.focusWidget(), f.Edit_ValidAccount);
        f.Edit_ValidAccount->setText("3");
        // The file is made read-only so that writing fails; a process running as root can still
        // write, and then this step is skipped.
        QFile::setPermissions(configPath(), QFileDevice::ReadOwner);
        if (!QFileInfo(configPath()).isWritable()) {  // not as root
            ui.expectMessage("Die Einstellungsdatei kann nicht geschrieben werden: " + configPath());
            f.BitBtn2->click();
        }
        // Write permission comes back so the file can be read and rewritten after the window
        // closes.
        QFile::setPermissions(configPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    // Nothing was saved, so the window ended with the close button: the file's bytes and the empty
    // backup folder show no write.
    EXPECT_EQ(result, TAppOptionenForm::ResultClosed);
    EXPECT_EQ(readFile(configPath()), before);
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// "sichern" archives the configuration files with their folders, never the installation settings;
// folder and archive are the owner's only.
TEST_F(AppOptionen, BackupHoldsTheConfigurationFiles)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    // notes.txt, a backup copy and an upper-case name of the installation settings must stay out
    // of the archive; the other files go in with their folders.
    for (const char* name : {"dbdmod.src", "a.ini", ".formulare/Bericht.lrf", "updates/update.cfg", "updates/updatelog.ini",
                             "notes.txt", "updates/installation.cfg.bak", "sub/INSTALLATION.CFG"})
    {
        // Names with folders need those folders before writeFile can create the file.
        QDir().mkpath(QFileInfo(incDir() + name).path());
        writeFile(incDir() + name, "x");
    }
    run(ui, [&](TAppOptionenForm& f) {
        ui.expectMessage("Konfigurations Dateien wurden archiviert");
        f.BitBtn3->click();
    });
    ASSERT_EQ(backups().size(), 1);
    const QString archive = incDir() + ".backup/" + backups().first();
    // The archive name is "config_" with date and time to the second, as BackupFileName shows
    // below.
    EXPECT_TRUE(QRegularExpression("^config_\\d{4}\\.\\d\\d\\.\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d\\.zip$").match(backups().first()).hasMatch());
    QList<platform::zip::Entry> entries;
    ASSERT_TRUE(platform::zip::list(archive, &entries));
    QStringList names;
    for (const auto& e : entries)
        names << e.name;
    names.sort();
    EXPECT_EQ(names, (QStringList{".formulare/Bericht.lrf", "a.ini", "config.cfg", "dbdmod.src", "updates/update.cfg",
                                  "updates/updatelog.ini"}));
    // The owner's bits only; group and others get nothing.
    EXPECT_EQ(QFileInfo(incDir() + ".backup").permissions() & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The mask 0x7077 keeps the owner, group and other bits and drops Qt's bits for the running
    // user, which would repeat the owner's.
    EXPECT_EQ(QFileInfo(archive).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A fixed time shows the name format: 4 March 2026, 05:06:07 gives
    // config_2026.03.04-05.06.07.zip.
    EXPECT_EQ(TAppOptionenForm::BackupFileName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), "config_2026.03.04-05.06.07.zip");
}

// A link never carries a file into the archive: not one to the installation settings (also
// through a linked folder or a hard link), not one to any other file.
TEST_F(AppOptionen, BackupTakesNoLinkAndNeverTheInstallationSettings)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    const QString outside = programDir_ + "outside/";
    QDir().mkpath(outside);
    writeFile(outside + "fremd.cfg", "x");
    writeFile(incDir() + "a.ini", "x");
    // An absolute and a relative symbolic link to the installation settings, a link to the folder
    // itself, and links to a folder and a file outside.
    ASSERT_TRUE(QFile::link(incDir() + "installation.cfg", incDir() + "alias.cfg"));
    ASSERT_TRUE(QFile::link("installation.cfg", incDir() + "relative.cfg"));
    ASSERT_TRUE(QFile::link(incDir(), incDir() + "loop"));
    ASSERT_TRUE(QFile::link(outside, incDir() + "fremd"));
    ASSERT_TRUE(QFile::link(outside + "fremd.cfg", incDir() + "fremd.ini"));
    // A hard link is no symbolic link, yet it is the same file as the installation settings and
    // must stay out as well.
    ASSERT_EQ(::link(QFile::encodeName(incDir() + "installation.cfg").constData(),
                     QFile::encodeName(incDir() + "hard.cfg").constData()), 0);
    run(ui, [&](TAppOptionenForm& f) {
        ui.expectMessage("Konfigurations Dateien wurden archiviert");
        f.BitBtn3->click();
    });
    ASSERT_EQ(backups().size(), 1);
    QList<platform::zip::Entry> entries;
    ASSERT_TRUE(platform::zip::list(incDir() + ".backup/" + backups().first(), &entries));
    QStringList names;
    for (const auto& e : entries)
        names << e.name;
    names.sort();
    // Only the real a.ini and config.cfg are archived; every link is left out.
    EXPECT_EQ(names, (QStringList{"a.ini", "config.cfg"}));
}

// The menu command opens the window after the super-admin password; saved options end the login.
TEST_F(AppOptionen, SavedOptionsFromTheMenuEndTheLogin)
{
    // The user has the admin right but is not super administrator, so the menu asks for the
    // super-admin password.
    addUser("chef", "pw", "radmin = 1");
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    login(ui, "chef", "pw");
    ui.expectInput("Bitte geben Sie das Super Admin Passwort ein", AdminPassword);
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAppOptionenForm&>(d);
        // Saving comes first so that, after the screenshots of the three pages and the close, the
        // menu command ends the login with the message below.
        f.BitBtn2->click();
        screenshot(f, "appoptionen_setup");
        f.PageControl1->setCurrentWidget(f.TabSheet_Optionen);
        screenshot(f, "appoptionen_optionen");
        f.PageControl1->setCurrentWidget(f.TabSheet_EMail);
        screenshot(f, "appoptionen_email");
        f.BitBtn1->click();
    }, "AppOptionenForm");
    ui.expectMessage("Änderungen an den Einstellungen vorgenommen, Sie wurden abgemeldet");
    // Triggering the menu action runs the whole scripted sequence: password input, window,
    // message.
    form->mnu_PrgSetup->trigger();
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// Every label, list entry and button of every page fits in German and in English.
TEST_F(AppOptionen, TextsFitInBothLanguages)
{
    writeConfig("[Datengitter]\nZeile1=clWhite\nZeile2=$00D7FFFF\nAuswahl=$00C08000\n");
    ScriptedInteraction ui;
    ASSERT_TRUE(startWithModule(ui));
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        // Loads the translation from the source tree's lang folder; "de" is checked as well.
        platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QString::fromLatin1(language));
        ASSERT_EQ(platform::Translation::languageCode(), language);
        run(ui, [&](TAppOptionenForm& f) {
            for (QWidget* page : {f.TabSheet_Setup, f.TabSheet_Optionen, f.TabSheet_EMail}) {
                f.PageControl1->setCurrentWidget(page);
                settle();
                // clippedTexts lists the texts that do not fit their widget, so an empty list
                // means everything fits.
                EXPECT_EQ(testsupport::clippedTexts(f), QStringList()) << page->objectName().toStdString();
            }
        });
    }
    // Leaves the program in German, the source language, for the tests after this one.
    platform::Translation::clear();
}

TEST_F(AppOptionen, EveryTextHasItsEnglishEntry)
{
    // Each resource string of the window must have an English translation.
    testsupport::expectEnglishTexts(appoptionen_ResourceStrings());
}

TEST_F(AppOptionen, ChoosingAnOptionMovesNoField)
{
    ScriptedInteraction ui;
    // Works without startWithModule; done(Rejected) closes the window, so run does not press the
    // close button.
    run(ui, [](TAppOptionenForm& f) {
        // An empty string means no choice in any list moved a field.
        EXPECT_EQ(testsupport::fieldsMovedByChoices(f).toStdString(), "");
        f.done(QDialog::Rejected);
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

}  // namespace
