#include "UpdatesFixture.h"

#include "admin/Module.h"
#include "admin/U_Updates_resstrings.h"
#include "admin/prg_updates_resstrings.h"

#include "core/SessionFixture.h"

#include "platform/text/Translation.h"

#include "TestPaths.h"

#include <QAction>
#include <QApplication>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

using prg_updates = UpdatesFixture;

QStringList keepFlags(const ScriptedInteraction& ui)
{
    QStringList flags;
    for (const platform::ProcessRequest& started : ui.startedProcesses())
        flags << started.arguments.value(4);
    return flags;
}

// Started with "Wartung", the question decides whether the tool runs first with its window kept
// open; the run with "0" always follows. Without a description the window says so.
TEST_F(prg_updates, MaintenanceQuestionAndTheToolsArguments)
{
    const QString question = "Sie arbeiten derzeit im \"Wartungs-Modus\"\n\rMöchten Sie beim DownloadManager anhalten?";
    const struct {
        const char* what;
        QStringList arguments;
        QList<Answer> answers;
        QStringList flags;
    } cases[] = {
        {"no maintenance", {"lang=de"}, {}, {"0"}},
        {"maintenance, yes", {"Wartung"}, {Answer::Yes}, {"-1", "0"}},
        {"maintenance, no", {"Wartung"}, {Answer::No}, {"0"}},
        {"not exactly the word", {"wartung"}, {}, {"0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedInteraction script;
        StartParameters = QStringList{programDir_ + "Karvex-Tool"} + c.arguments;
        for (const Answer answer : c.answers)
            script.expectMessage(question, answer);
        press();
        EXPECT_EQ(keepFlags(script), c.flags);
        for (const platform::ProcessRequest& started : script.startedProcesses()) {
            EXPECT_EQ(started.program, incDir() + "Updrift");
            EXPECT_EQ(started.arguments.size(), 7);
            EXPECT_EQ(started.arguments.mid(0, 4), (QStringList{"config.cfg", "update", "_", "2.9.0"}));
            EXPECT_EQ(started.arguments.value(5), "xxx");
            EXPECT_EQ(started.arguments.value(6), "lang=de") << "the session's language";
            EXPECT_TRUE(started.wait);
        }
        EXPECT_EQ(form->Label35->text(), "keine Downloads vorhanden");
        EXPECT_TRUE(form->Label35->isVisible());
        EXPECT_EQ(form->Label35->palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
        EXPECT_EQ(script.pendingExpectations(), 0u);
    }
}

// The tool speaks the session's language, whatever the settings file says.
TEST_F(prg_updates, ToolGetsTheSessionsLanguage)
{
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    press();
    platform::Translation::clear();
    ASSERT_EQ(ui.startedProcesses().size(), 1u);
    EXPECT_EQ(ui.startedProcesses()[0].arguments.value(6), "lang=en");
}

// Without a recorded program version the run still goes on, with the empty version.
TEST_F(prg_updates, UnknownVersionIsReportedAndTheRunGoesOn)
{
    db->exec("delete from appversion");
    ui.expectMessage("Die aktuelle Version konnte nicht ermittelt werden");
    press();
    ASSERT_EQ(ui.startedProcesses().size(), 1u);
    EXPECT_EQ(ui.startedProcesses()[0].arguments.value(3), "");
    EXPECT_EQ(form->Label35->text(), "keine Downloads vorhanden");
}

// A tool that does not start shows the platform's reason, and nothing is installed even from a
// description left by an earlier run.
TEST_F(prg_updates, ToolThatDoesNotStartSkipsTheInstallation)
{
    publisher.publish("update.cfg", "[Datenbank Update]\n1=DB 2.0\n[Database 2.0]\n1=create table upd_probe (n int)\n");
    publisher.sign();
    put(updatesDir() + "update.cfg", testsupport::readFile(publisher.folder() + "update.cfg"));
    put(updatesDir() + "update.cfg.sig", testsupport::readFile(publisher.folder() + "update.cfg.sig"));
    ui.onProcess([](const platform::ProcessRequest& request) {
        return platform::ProcessResult{false, -1, false, "Das Programm " + request.program + " konnte nicht gestartet werden: nicht da"};
    });
    ui.expectMessage("Das Programm " + incDir() + "Updrift konnte nicht gestartet werden: nicht da");
    press();
    EXPECT_FALSE(probeTableExists());
    EXPECT_FALSE(form->Label35->isVisible());
    EXPECT_TRUE(QFile::exists(updatesDir() + "update.cfg"));
}

TEST_F(prg_updates, EveryTextHasItsEnglishEntry)
{
    testsupport::expectEnglishTexts(prg_updates_ResourceStrings());
    testsupport::expectEnglishTexts(u_updates_ResourceStrings());
}

class UpdatesCommand : public SessionFixture {};

// The main menu's command opens the window after the super-admin password; a wrong password or a
// lost connection opens nothing.
TEST_F(UpdatesCommand, MenuOpensTheWindowAfterTheSuperAdminPassword)
{
    addUser("anna", "geheim", "radmin = 1");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    admin::registerModule(*form);
    login(ui, "anna", "geheim");
    EXPECT_FALSE(UpdatesForm);  // made when first opened

    ui.expectInput("Bitte geben Sie das Super Admin Passwort ein", "falsch")
        .expectMessage("Das Passwort ist falsch, Zugriff verweigert");
    form->Mnu_Updates->trigger();
    ui.expectInput("Bitte geben Sie das Super Admin Passwort ein", AdminPassword).expectDialog(0, "UpdatesForm");
    form->Mnu_Updates->trigger();
    ui.expectDialog(0, "UpdatesForm");
    form->Mnu_Updates->trigger();  // not asked again

    data->ZConnection.disconnect();
    form->Mnu_Updates->trigger();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

}  // namespace
