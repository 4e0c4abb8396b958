/*
 * End-to-end tests of an updater run. Each test publishes an update description and files, signs
 * them with the publisher's key, and starts the local server. It then runs the tool in-process or
 * as the real binary, using the command line the main program uses. The checks cover which files
 * land in inc/ and inc/updates/, what moves to backup/, how updatelog.ini changes, which paths the
 * server saw and in what order, and how bad command lines and the configured language change what
 * the user sees.
 */
#include "UpdriftFixture.h"

#include "support/TestFiles.h"

#include <QDir>

namespace {

using UpdriftRun = UpdriftTest;
using testsupport::readFile;

// The description of the normal run: three newer versions, listed out of order,
// and extras of which some are already there.
const QByteArray normalUpdateCfg = "[Programm Update]\n"
                                   "1=2.9.0\n"
                                   "2=3.0.0\n"
                                   "3=2.10.0\n"
                                   "4=1.0.0\n"
                                   "\n"
                                   "[2.9.0]\n"
                                   "1=current.txt\n"
                                   "[3.0.0]\n"
                                   "1=data.txt\n"
                                   "[2.10.0]\n"
                                   "1=lib.so\n"
                                   "2=Tool.ex_\n"
                                   "[1.0.0]\n"
                                   "1=ancient.txt\n"
                                   "\n"
                                   "[Extras]\n"
                                   "1=manual.pdf\n"
                                   "2=present.txt\n"
                                   "3=installed.zip\n"
                                   "4=Helper.ex_\n"
                                   "5=Viewer.ex_\n"
                                   "\n"
                                   "[Datenbank Update]\n"
                                   "1=DB 1.7\n"
                                   "[Database 1.7]\n"
                                   "1=ALTER TABLE teile ADD COLUMN x INT\n";

// Trace with 2.9.0 installed: of the four listed versions only 3.0.0 and 2.10.0 are newer, since
// 2.10.0 counts above 2.9.0. So data.txt, lib.so and Tool.ex_ are fetched, and current.txt and
// ancient.txt are not. Among the extras, present.txt and Viewer (as Viewer.exe) already sit in
// updates/, and installed.zip appears in an earlier unpack log. That leaves only manual.pdf and
// Helper.ex_ to download.
TEST_F(UpdriftRun, NormalUpdatePlacesVerifiedFilesKeepsBackupsAndLogs)
{
    publish(QStringLiteral("update.cfg"), normalUpdateCfg);
    for (const char* name : {"current.txt", "data.txt", "lib.so", "ancient.txt", "manual.pdf", "present.txt",
                             "installed.zip", "Helper.ex_", "Viewer.ex_"})
        publish(QString::fromLatin1(name), QByteArray("new ") + name);
    // A shell script, so the file stored as Tool.exe can be checked for the execute bit.
    publish(QStringLiteral("Tool.ex_"), "#!/bin/sh\necho new tool\n");
    sign();
    startServer();

    // Existing files the run must move into backup/; because backup/Tool.exe is already taken, the
    // replaced copy has to go to backup/Tool.exe.1.
    put(inc() + QStringLiteral("lib.so"), "old lib");
    put(inc() + QStringLiteral("Tool.exe"), "old tool");
    put(inc() + QStringLiteral("backup/Tool.exe"), "oldest tool");
    put(updates() + QStringLiteral("present.txt"), "fetched before");
    put(updates() + QStringLiteral("Viewer.exe"), "fetched before");
    // The main program unpacked this package in an earlier run and kept the log.
    put(updates() + QStringLiteral("updatelog_2.9.0_01.03.2024.log"),
              "[Extras]\nDownload_1=installed.zip\nunzip_1=installed.zip ... unzip\n");
    // A log left by an earlier run keeps its keys; keys written again are replaced.
    put(updates() + QStringLiteral("updatelog.ini"), "[Update]\nVersion=2.0.0\nUpdate_4=old.dll\n");

    // The real program, as the main program starts it.
    const ProcessRun run = runProcess({"config.cfg", "update", "_", "2.9.0", "0", "xxx"});

    // Run as the main program starts it, the binary must end by itself, exit with 0 and print
    // nothing.
    EXPECT_TRUE(run.endedByItself);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();

    EXPECT_EQ(readFile(inc() + QStringLiteral("lib.so")), "new lib.so");
    EXPECT_EQ(readFile(inc() + QStringLiteral("backup/lib.so")), "old lib");
    EXPECT_EQ(readFile(inc() + QStringLiteral("Tool.exe")), "#!/bin/sh\necho new tool\n");
    EXPECT_TRUE(isExecutable(inc() + QStringLiteral("Tool.exe")));
    // The earlier backup stays; the replaced copy is kept beside it.
    EXPECT_EQ(readFile(inc() + QStringLiteral("backup/Tool.exe")), "oldest tool");
    EXPECT_EQ(readFile(inc() + QStringLiteral("backup/Tool.exe.1")), "old tool");
    EXPECT_EQ(readFile(inc() + QStringLiteral("data.txt")), "new data.txt");
    EXPECT_EQ(readFile(updates() + QStringLiteral("manual.pdf")), "new manual.pdf");
    EXPECT_EQ(readFile(updates() + QStringLiteral("Helper.exe")), "new Helper.ex_");
    EXPECT_TRUE(isExecutable(updates() + QStringLiteral("Helper.exe")));
    EXPECT_EQ(readFile(updates() + QStringLiteral("present.txt")), "fetched before");
    // The signed description and its signature stay for the installer.
    EXPECT_EQ(readFile(updates() + QStringLiteral("update.cfg")), readFile(published() + "update.cfg"));
    EXPECT_TRUE(readFile(updates() + QStringLiteral("update.cfg")).startsWith(normalUpdateCfg));
    EXPECT_EQ(readFile(updates() + QStringLiteral("update.cfg.sig")), readFile(published() + "update.cfg.sig"));

    // Version is raised to the highest applied release, 2.10.0. Update_4 from the old log
    // survives, Update_1 to Update_3 follow the fetch order, and [Extras] counts only this run's
    // downloads.
    EXPECT_EQ(readFile(updates() + QStringLiteral("updatelog.ini")),
              "[Update]\n"
              "Version=2.10.0\n"
              "Update_4=old.dll\n"
              "Update_1=data.txt\n"
              "Update_2=lib.so\n"
              "Update_3=Tool.ex_\n"
              "\n"
              "[Extras]\n"
              "Download_1=manual.pdf\n"
              "Download_2=Helper.ex_\n");

    // The description with its signature, the program files in the order of their versions as
    // listed, then the missing extras.
    const QStringList expectedRequests = {
        "/updates/update.cfg", "/updates/update.cfg.sig", "/updates/data.txt",   "/updates/lib.so",
        "/updates/Tool.ex_",   "/updates/manual.pdf",     "/updates/Helper.ex_",
    };
    // Comparing the whole list also shows that nothing was requested twice and that skipped
    // versions and extras already present were never fetched.
    EXPECT_EQ(server().requests(), expectedRequests);

    // Nothing else appeared: no temporaries, no ".ex_" left, nothing outside the tool folder.
    const QStringList expectedTree = {
        "inc/",
        "inc/.updrift.lock",
        "inc/Tool.exe",
        "inc/Updrift",
        "inc/backup/",
        "inc/backup/Tool.exe",
        "inc/backup/Tool.exe.1",
        "inc/backup/lib.so",
        "inc/config.cfg",
        "inc/data.txt",
        "inc/installation.cfg",
        "inc/lib.so",
        "inc/updates/",
        "inc/updates/.updrift-release",
        "inc/updates/Helper.exe",
        "inc/updates/Viewer.exe",
        "inc/updates/manual.pdf",
        "inc/updates/present.txt",
        "inc/updates/update.cfg",
        "inc/updates/update.cfg.sig",
        "inc/updates/updatelog.ini",
        "inc/updates/updatelog_2.9.0_01.03.2024.log",
        "lang/",
        "lang/Updrift.en.po",
        "lang/platform_update.en.po",
    };
    // The .ex_ downloads appear only under .exe names; apart from the files put here or fetched,
    // the lock file and the release marker are the only new entries, and lang/ is untouched.
    EXPECT_EQ(programTree(), expectedTree);
}

// With 2.10.0 installed, nothing listed is newer. Only update.cfg and its signature are fetched
// and kept, no log is written, and lib.so does not appear. The extra is not requested either,
// although it is missing from updates/.
TEST_F(UpdriftRun, NothingNewerFetchesOnlyTheDescription)
{
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=2.9.0\n2=2.10.0\n[2.10.0]\n1=lib.so\n"
                                          "[Extras]\n1=present.txt\n");
    publish(QStringLiteral("lib.so"), "new lib");
    publish(QStringLiteral("present.txt"), "new extra");
    sign();
    startServer();
    put(inc() + QStringLiteral("present.txt"), "kept in the tool folder");

    const ToolRun run = runUpdate(QStringLiteral("2.10.0"));

    EXPECT_TRUE(run.ended);
    EXPECT_TRUE(run.listed.isEmpty());
    EXPECT_EQ(server().requests(), (QStringList{"/updates/update.cfg", "/updates/update.cfg.sig"}));
    EXPECT_TRUE(QFile::exists(updates() + QStringLiteral("update.cfg")));
    EXPECT_TRUE(QFile::exists(updates() + QStringLiteral("update.cfg.sig")));
    EXPECT_FALSE(QFile::exists(updates() + QStringLiteral("updatelog.ini")));
    EXPECT_FALSE(QFile::exists(inc() + QStringLiteral("lib.so")));
}

// A keep value of -1 leaves the window open after a successful run, so ended is false; the update
// itself still goes through and is listed.
TEST_F(UpdriftRun, KeepWindowFlagLeavesTheWindowOpenAfterTheRun)
{
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=data.txt\n");
    publish(QStringLiteral("data.txt"), "new data");
    sign();
    startServer();

    const ToolRun run = runUpdate(QStringLiteral("2.9.0"), QStringLiteral("-1"));

    EXPECT_FALSE(run.ended);
    EXPECT_EQ(run.listed, QStringList{"data.txt"});
    EXPECT_EQ(readFile(inc() + QStringLiteral("data.txt")), "new data");
    EXPECT_EQ(readFile(updates() + QStringLiteral("updatelog.ini")), "[Update]\nVersion=3.0.0\nUpdate_1=data.txt\n");
}

// Each bad command line must leave the server untouched and create no updates/ folder. With no
// arguments the window ends at once. A keep value that is no Boolean or is missing shows exactly
// one message and leaves the window open. The mode "Update", capitalised, shows nothing.
TEST_F(UpdriftRun, CommandLine)
{
    struct Case {
        const char* what;
        QStringList arguments;
        bool endsAtOnce;
        QStringList messages;
    };
    const Case cases[] = {
        {"no arguments", {}, true, {}},
        {"keep flag no Boolean",
         {"config.cfg", "update", "_", "2.9.0", "ja", "xxx"},
         false,
         {QString::fromUtf8("\"ja\" ist kein gültiger boolescher Wert.")}},
        {"keep flag missing", {"config.cfg", "update", "_", "2.9.0"}, false,
         {QString::fromUtf8("\"\" ist kein gültiger boolescher Wert.")}},
        {"another mode", {"config.cfg", "Update", "_", "2.9.0", "0", "xxx"}, false, {}},
    };
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=data.txt\n");
    publish(QStringLiteral("data.txt"), "new data");
    sign();
    startServer();
    // All cases share one server and one test folder, so an empty log after each case also shows
    // that none of the earlier cases reached it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = runTool(c.arguments, c.messages);
        EXPECT_EQ(run.ended, c.endsAtOnce);
        // No run took place.
        EXPECT_TRUE(server().requests().isEmpty());
        EXPECT_FALSE(QDir(updates()).exists());
    }
    // The program itself ends at once and silently.
    const ProcessRun run = runProcess({});
    EXPECT_TRUE(run.endedByItself);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
    EXPECT_TRUE(server().requests().isEmpty());
}

TEST_F(UpdriftRun, SpeaksTheConfiguredLanguage)
{
    // Nothing listens on this port, so every run fails to fetch the description and shows the
    // error in the chosen language with the full URL. An empty language gives the German text, as
    // the second case expects.
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(unusedPort());
    const QString url = address + QStringLiteral("/updates/update.cfg");
    struct Case {
        const char* language;
        QString message;
    };
    const Case cases[] = {
        {"en", QStringLiteral("Error downloading ") + url},
        {"", QStringLiteral("Fehler beim Download ") + url},
        {"de", QStringLiteral("Fehler beim Download ") + url},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        writeSettings(address, QString::fromLatin1(c.language));
        EXPECT_FALSE(runUpdate(QStringLiteral("2.9.0"), QStringLiteral("0"), {c.message}).ended);
    }
    // The session's language handed over by the main program wins over the configured one.
    const struct {
        const char* configured;
        const char* handedOver;
        QString message;
    } sessions[] = {
        {"de", "lang=en", QStringLiteral("Error downloading ") + url},
        {"", "lang=en", QStringLiteral("Error downloading ") + url},
        {"en", "lang=de", QStringLiteral("Fehler beim Download ") + url},
        {"en", "", QStringLiteral("Error downloading ") + url},
    };
    for (const auto& c : sessions) {
        SCOPED_TRACE(std::string(c.configured) + " / " + c.handedOver);
        writeSettings(address, QString::fromLatin1(c.configured));
        QStringList arguments{"config.cfg", "update", "_", "2.9.0", "0", "xxx"};
        if (*c.handedOver)
            arguments << QString::fromLatin1(c.handedOver);
        EXPECT_FALSE(runTool(arguments, {c.message}).ended);
    }
    // The command-line message follows the configured language too, here English for the same kind
    // of keep error that the German case above shows.
    writeSettings(address, QStringLiteral("en"));
    EXPECT_FALSE(runUpdate(QStringLiteral("2.9.0"), QStringLiteral("nein"),
                           {QStringLiteral("\"nein\" is not a valid boolean value.")})
                     .ended);
}

} // namespace
