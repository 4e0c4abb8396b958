#include "TestPaths.h"
#include "UpdatesFixture.h"

#include "admin/U_Updates.h"
#include "admin/U_Updates_resstrings.h"

#include "core/karvex_mainsys_resstrings.h"

#include "platform/text/IniFile.h"
#include "platform/update/UpdatePlacement.h"
#include "platform/update/UpdateSignature.h"
#include "platform/update/VerifiedUpdate.h"

#include "support/ChangingSyscalls.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::ZipItem;
using UUpdatesTexts::rsjournalsfirst;
using UUpdatesTexts::rsupdaterefused;

namespace {

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class U_Updates : public UpdatesFixture {
protected:
    // Newer than 2.9.0 and 1.9 only by their numbers: 2.10.0, and 1.10 and 1.11.
    void publishFullUpdate()
    {
        publisher.publish("update.cfg", "[Programm Update]\n"
                                        "1=2.9.0\n"
                                        "2=2.10.0\n"
                                        "3=1.0.0\n"
                                        "[2.9.0]\n"
                                        "1=current.txt\n"
                                        "[2.10.0]\n"
                                        "1=Karvex-Tool\n"
                                        "2=notes.txt\n"
                                        "3=pack.zip\n"
                                        "4=Tool.ex_\n"
                                        "[1.0.0]\n"
                                        "1=ancient.txt\n"
                                        "[Extras]\n"
                                        "1=manual.pdf\n"
                                        "2=extra.zip\n"
                                        "[Datenbank Update]\n"
                                        "1=DB 1.9\n"
                                        "2=DB 1.10\n"
                                        "3=DB 1.8\n"
                                        "4=DB 1.11\n"
                                        "[Database 1.9]\n"
                                        "1=insert into upd_probe values (0, 'old')\n"
                                        "[Database 1.10]\n"
                                        "1=create table upd_probe (n int, t varchar(20))\n"
                                        "2=insert into upd_probe values (1, 'a')\n"
                                        "[Database 1.11]\n"
                                        "1=insert into upd_probe values (2, 'b')\n"
                                        "2=insert into upd_probe values (3, 'c')\n");
        for (const char* name : {"current.txt", "ancient.txt", "notes.txt", "manual.pdf"})
            publisher.publish(QString::fromLatin1(name), QByteArray("new ") + name);
        publisher.publish("Karvex-Tool", "new program");
        publisher.publish("Tool.ex_", "new tool");
        testsupport::writeZip(publisher.folder() + "pack.zip", {{"lang/pack.po", "po"}, {"help/de/a.rtf", "rtf"}});
        testsupport::writeZip(publisher.folder() + "extra.zip", {{"extra/readme.txt", "readme"}});
        publisher.sign();
    }
};

// The whole run on the fixture of every kind of file: each newer file placed (an existing one
// kept in the backup first, its run bit kept), packages unpacked and deleted, the statements of
// the newer database versions in order, the row, the completed log and the success text.
TEST_F(U_Updates, FullRunInstallsFilesPackagesAndStatements)
{
    publishFullUpdate();
    put(programDir_ + "Karvex-Tool", "old program");
    QFile::setPermissions(programDir_ + "Karvex-Tool", QFileDevice::Permissions(0x7755));
    put(incDir() + "current.txt", "installed before");
    fetchOnLaunch({"Karvex-Tool", "notes.txt", "pack.zip", "Tool.ex_=Tool.exe"}, {"manual.pdf", "extra.zip"}, [this] {
        // The window stays while the run goes on.
        form->close();
        form->reject();
        EXPECT_TRUE(form->isVisible());
    });

    press();

    ASSERT_EQ(ui.startedProcesses().size(), 1u);
    EXPECT_EQ(ui.startedProcesses()[0].program, incDir() + "Updrift");
    EXPECT_EQ(ui.startedProcesses()[0].arguments, (QStringList{"config.cfg", "update", "_", "2.9.0", "0", "xxx", "lang=de"}));
    EXPECT_TRUE(ui.startedProcesses()[0].wait);
    EXPECT_TRUE(ui.messages().empty()) << ui.lastMessage().toStdString();

    EXPECT_EQ(readFile(programDir_ + "Karvex-Tool"), "new program");
    EXPECT_EQ(modeOf(programDir_ + "Karvex-Tool"), 0755);
    EXPECT_EQ(readFile(backupDir() + "Karvex-Tool"), "old program");
    EXPECT_EQ(readFile(programDir_ + "notes.txt"), "new notes.txt");
    EXPECT_EQ(readFile(programDir_ + "lang/pack.po"), "po");
    EXPECT_EQ(readFile(programDir_ + "help/de/a.rtf"), "rtf");
    EXPECT_EQ(readFile(programDir_ + "extra/readme.txt"), "readme");
    // Moved or unpacked files are gone from where the tool put them; the others stay there.
    EXPECT_EQ(files(programDir_), (QStringList{"Karvex-Tool", "notes.txt"}));
    EXPECT_EQ(files(incDir()), (QStringList{".updrift.lock", "Tool.exe", "current.txt", "installation.cfg"}));
    EXPECT_EQ(readFile(incDir() + "current.txt"), "installed before");
    EXPECT_EQ(files(updatesDir()), (QStringList{"manual.pdf", "updatelog_2.9.0_" + today() + ".log"}));

    EXPECT_EQ(db->scalar("select group_concat(concat(n, t) order by n) from upd_probe").toString(), "1a,2b,3c");
    EXPECT_EQ(db->scalar("select count(*) from appversion where appversion = 'Update' and dbversion = '1.11' "
                         "and lastuser = 7 and lastupdate is not null")
                  .toInt(),
              1);
    const QString record = db->scalar("select dbupdate from appversion where dbversion = '1.11'").toString();
    EXPECT_TRUE(record.startsWith("Update: " + today() + "\n\r[Update]\n")) << record.toStdString();
    EXPECT_TRUE(record.contains("insert into upd_probe values (3, 'c')")) << record.toStdString();

    const platform::IniFile log(updatesDir() + "updatelog_2.9.0_" + today() + ".log");
    EXPECT_EQ(log.readString("Update", "Update_1"), "Karvex-Tool");
    EXPECT_EQ(log.readString("Update", "2.10.0"), "pack.zip ... unzip");
    EXPECT_EQ(log.readString("Extras", "unzip_1"), "extra.zip ... unzip");
    EXPECT_EQ(log.readSectionValues("Datenbank Update 1.10"),
              (QStringList{"sql1=create table upd_probe (n int, t varchar(20))", "sql2=insert into upd_probe values (1, 'a')"}));
    EXPECT_EQ(log.readSectionValues("Datenbank Update 1.11"),
              (QStringList{"sql1=insert into upd_probe values (2, 'b')", "sql2=insert into upd_probe values (3, 'c')"}));
    EXPECT_FALSE(log.sectionExists("Datenbank Update 1.9"));
    EXPECT_EQ(log.readSectionValues("UpdateLog"), (QStringList{"Programm=2.9.0", "Datenbank=1.9", "Datenbank Update=1.11",
                                                               "Datum=" + today(), "Benutzer=Anna Admin"}));

    EXPECT_TRUE(form->Label35->isVisible());
    EXPECT_EQ(form->Label35->text(), "Update erfolgreich fertig gestellt");
    EXPECT_EQ(form->Label35->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
    EXPECT_TRUE(form->Label35->font().bold());
    EXPECT_EQ(form->ProgressBar1->value(), 4);
    EXPECT_TRUE(listLines().contains("[Datenbank Update 1.11]"));

    // The versions read by the run are those the window shows when it is shown again.
    form->hide();
    form->show();
    EXPECT_EQ(form->GroupBox->title(), "prüfe auf Updates für Programm v2.9.0 und Datenbankversion v1.9");
    // The window after the run, for a look: KARVEX_UPDATES_SCREENSHOT names the PNG file.
    if (const QString shot = qEnvironmentVariable("KARVEX_UPDATES_SCREENSHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(form->grab().save(shot, "PNG"));
    }
}

// The statements stop at the first that fails: those before it stay applied, the log tells where
// the run stopped, no row is written and the description stays for the next run.
TEST_F(U_Updates, FailingSecondStatementOfThreeStopsTheRun)
{
    publisher.publish("update.cfg", "[Datenbank Update]\n1=DB 1.10\n[Database 1.10]\n"
                                    "1=create table upd_probe (n int)\n"
                                    "2=insert into no_such_table values (1)\n"
                                    "3=insert into upd_probe values (3)\n");
    publisher.sign();
    fetchOnLaunch({});
    const int rows = appVersionRows();
    ui.expectMessageContaining("no_such_table");

    press();

    EXPECT_TRUE(probeTableExists());
    EXPECT_EQ(db->scalar("select count(*) from upd_probe").toInt(), 0);
    EXPECT_EQ(appVersionRows(), rows);
    EXPECT_TRUE(QFile::exists(updatesDir() + "update.cfg"));
    const platform::IniFile log(updatesDir() + "updatelog.ini");
    EXPECT_EQ(log.readSection("Datenbank Update 1.10"), (QStringList{"sql1", "sql2", "sql3"}));
    EXPECT_TRUE(log.readString("UpdateLog", "Fehler").startsWith("Database 1.10 sql2: ")) << log.readString("UpdateLog", "Fehler").toStdString();
    EXPECT_EQ(log.readString("UpdateLog", "Datenbank Update"), "1.10");  // after the first statement
    EXPECT_FALSE(log.valueExists("UpdateLog", "Benutzer"));
    EXPECT_FALSE(form->Label35->isVisible());
    EXPECT_TRUE(listLines().last().startsWith("Anweisung 2 im Abschnitt [Database 1.10] fehlgeschlagen: "));
    EXPECT_TRUE(form->BitBtn_updates->isEnabled());
}

// A description with nothing newer still completes the run: no file, no statement, only the user
// in the log's run section, a row with the old database version, and the success text.
TEST_F(U_Updates, NothingNewerStillRecordsTheRun)
{
    publisher.publish("update.cfg", "[Programm Update]\n1=2.9.0\n[2.9.0]\n1=a.txt\n[Datenbank Update]\n1=DB 1.9\n");
    publisher.publish("a.txt", "a");
    publisher.sign();
    fetchOnLaunch({});

    press();

    EXPECT_TRUE(ui.messages().empty()) << ui.lastMessage().toStdString();
    const platform::IniFile log(updatesDir() + "updatelog_2.9.0_" + today() + ".log");
    EXPECT_EQ(log.readSectionValues("UpdateLog"), QStringList{"Benutzer=Anna Admin"});
    EXPECT_EQ(db->scalar("select dbversion from appversion where appversion = 'Update' and lastuser = 7").toString(), "1.9");
    EXPECT_FALSE(form->ProgressBar1->isVisible());
    EXPECT_EQ(form->Label35->text(), "Update erfolgreich fertig gestellt");
    // A second run on the same day keeps the first log.
    fetchOnLaunch({});
    press();
    EXPECT_TRUE(QFile::exists(updatesDir() + "updatelog_2.9.0_" + today() + ".log"));
    EXPECT_TRUE(QFile::exists(updatesDir() + "updatelog_2.9.0_" + today() + "-2.log"));
}

// The result text belongs to one run: a second run that fails never shows the first one's success.
TEST_F(U_Updates, FailingSecondRunDoesNotShowTheFirstRunsSuccess)
{
    publisher.publish("update.cfg", "[Programm Update]\n1=2.9.0\n[2.9.0]\n1=a.txt\n[Datenbank Update]\n1=DB 1.9\n");
    publisher.publish("a.txt", "a");
    publisher.sign();
    fetchOnLaunch({});
    press();
    ASSERT_EQ(form->Label35->text(), "Update erfolgreich fertig gestellt");

    ui.onProcess([](const platform::ProcessRequest& request) {
        return platform::ProcessResult{false, -1, false, "Das Programm " + request.program + " konnte nicht gestartet werden"};
    });
    ui.expectMessage("Das Programm " + incDir() + "Updrift konnte nicht gestartet werden");
    press();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_FALSE(form->Label35->isVisible());
    EXPECT_EQ(form->Label35->text(), "");
}

TEST_F(U_Updates, CompletedLogNamesUseTheDayFirstDate)
{
    const QDate date(2024, 3, 1);
    EXPECT_EQ(CompletedLogName(updatesDir(), "2.9.0", date), "updatelog_2.9.0_01.03.2024.log");
    put(updatesDir() + "updatelog_2.9.0_01.03.2024.log", "");
    put(updatesDir() + "updatelog_2.9.0_01.03.2024-2.log", "");
    EXPECT_EQ(CompletedLogName(updatesDir(), "2.9.0", date), "updatelog_2.9.0_01.03.2024-3.log");
}

// The real tool fetches from a local update server what the window then installs.
TEST_F(U_Updates, RealToolFetchesWhatTheWindowInstalls)
{
    publisher.publish("update.cfg", "[Programm Update]\n1=2.10.0\n[2.10.0]\n1=notes.txt\n2=pack.zip\n"
                                    "[Datenbank Update]\n1=DB 1.10\n[Database 1.10]\n1=create table upd_probe (n int)\n"
                                    "2=insert into upd_probe values (1)\n");
    publisher.publish("notes.txt", "new notes");
    testsupport::writeZip(publisher.folder() + "pack.zip", {{"lang/pack.po", "po"}});
    publisher.sign();
    const QString tool = incDir() + "Updrift";
    ASSERT_TRUE(QFile::copy(QStringLiteral(KARVEX_PROGRAM_DIR "/inc/Updrift"), tool));
    QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner);

    QProcess server;
    server.start("python3", {QStringLiteral(KARVEX_SOURCE_DIR "/tests/updater/update_server.py"), "--directory",
                             publisher.site(), "--log", programDir_ + "requests.log"});
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains('\n') && clock.elapsed() < 90000 && server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(200);
        out += server.readAllStandardOutput();
    }
    const QRegularExpressionMatch port = QRegularExpression("PORT (\\d+)").match(QString::fromUtf8(out));
    ASSERT_TRUE(port.hasMatch()) << out.constData();
    put(incDir() + "config.cfg", "[Service]\nHomepage=http://127.0.0.1:" + port.captured(1).toUtf8() + "\n");
    ui.onProcess([](const platform::ProcessRequest& request) {
        return platform::runProcessAndWait(request.program, request.arguments);
    });

    press();

    server.kill();
    server.waitForFinished(5000);
    EXPECT_TRUE(ui.messages().empty()) << ui.lastMessage().toStdString();
    EXPECT_EQ(readFile(programDir_ + "notes.txt"), "new notes");
    EXPECT_EQ(readFile(programDir_ + "lang/pack.po"), "po");
    EXPECT_EQ(db->scalar("select n from upd_probe").toInt(), 1);
    EXPECT_EQ(form->Label35->text(), "Update erfolgreich fertig gestellt");
    const platform::IniFile log(updatesDir() + "updatelog_2.9.0_" + today() + ".log");
    EXPECT_EQ(log.readString("Update", "Version"), "2.10.0");  // written by the tool
    EXPECT_EQ(log.readString("Update", "2.10.0"), "pack.zip ... unzip");
    EXPECT_FALSE(QFile::exists(updatesDir() + "update.cfg"));
}

// What is not the publisher's, or not plain, installs nothing: no file moves, no statement runs,
// no row is written, and the window says why.
struct RefusalCase {
    const char* what;
    QList<ZipItem> package;              // pack.zip
    QByteArray extraListing;             // added to [2.10.0]
    std::function<void(U_Updates&)> tamper;  // after the tool ran
    const char* reason;
    std::function<QByteArray(QByteArray)> damage = {};  // of pack.zip, before it is signed
    std::function<void(U_Updates&)> prepare = {};       // of the program folder, before the update
};

// Printed as its name where a test reports its parameter.
void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.what;
}

class U_UpdatesRefusal : public U_Updates, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(U_UpdatesRefusal, InstallsNothing)
{
    const RefusalCase& c = GetParam();
    publisher.publish("update.cfg", "[Programm Update]\n1=2.10.0\n[2.10.0]\n1=notes.txt\n2=pack.zip\n" + c.extraListing
                                        + "[Datenbank Update]\n1=DB 1.10\n[Database 1.10]\n1=create table upd_probe (n int)\n");
    publisher.publish("notes.txt", "new notes");
    testsupport::writeZip(publisher.folder() + "pack.zip", c.package);
    if (c.damage)
        testsupport::writeFile(publisher.folder() + "pack.zip", c.damage(readFile(publisher.folder() + "pack.zip")));
    publisher.sign();
    put(programDir_ + "notes.txt", "old notes");
    fetchOnLaunch({"notes.txt", "pack.zip"}, {}, [this, &c] {
        if (c.tamper)
            c.tamper(*this);
    });
    // The program folder but what the tool brought into the configuration folder.
    const auto programFiles = [this] {
        QStringList entries = testsupport::fileTree(programDir_);
        entries.removeIf([](const QString& entry) { return entry.startsWith("inc"); });
        return entries;
    };
    if (c.prepare)
        c.prepare(*this);
    const QStringList before = programFiles();
    const int rows = appVersionRows();
    ui.expectMessageContaining(QString::fromUtf8(c.reason));

    press();

    EXPECT_EQ(programFiles(), before);
    EXPECT_FALSE(QFileInfo::exists(programDir_ + "../evil"));
    EXPECT_FALSE(QFileInfo::exists("/tmp/karvex-evil"));
    EXPECT_EQ(readFile(programDir_ + "notes.txt"), "old notes");
    EXPECT_TRUE(QFile::exists(incDir() + "notes.txt"));
    EXPECT_FALSE(QFileInfo::exists(backupDir()));
    EXPECT_FALSE(probeTableExists());
    EXPECT_EQ(appVersionRows(), rows);
    EXPECT_TRUE(form->Label35->isVisible());
    EXPECT_EQ(form->Label35->text(), ui.lastMessage());
}

const QList<ZipItem> goodPackage = {{"lang/pack.po", "po"}};
// Refused only while it is unpacked, after notes.txt was checked and could be placed.
const QList<ZipItem> packageWithC = {{"lang/pack.po", "po"}, {"c.txt", "SECOND-CONTENT", 0100644, true}};

INSTANTIATE_TEST_SUITE_P(
    Cases, U_UpdatesRefusal,
    ::testing::Values(
        RefusalCase{"NoUpdateKey", goodPackage, {}, [](U_Updates& t) { t.trustPublisher({}); },
                    "Der Schlüssel zur Prüfung der Updates fehlt oder ist ungültig"},
        RefusalCase{"Unsigned", goodPackage, {},
                    [](U_Updates& t) { QFile::remove(t.updatesDir() + "update.cfg.sig"); },
                    "die Update-Beschreibung wird nicht verwendet: Signatur fehlt oder ist ungültig"},
        RefusalCase{"TamperedDescription", goodPackage, {},
                    [](U_Updates& t) {
                        QByteArray text = readFile(t.updatesDir() + "update.cfg");
                        text.replace("create table upd_probe (n int)", "create table upd_probe (m int)");
                        t.put(t.updatesDir() + "update.cfg", text);
                    },
                    "die Update-Beschreibung wird nicht verwendet: Signatur fehlt oder ist ungültig"},
        RefusalCase{"ChangedProgramFile", goodPackage, {},
                    [](U_Updates& t) { t.put(t.configDir() + "notes.txt", "NEW notes"); },
                    "notes.txt: die Prüfsumme weicht von der Signatur-Liste ab"},
        RefusalCase{"NameNotPlain", goodPackage, "3=../escape.txt\n", {}, "../escape.txt: kein zulässiger Dateiname"},
        RefusalCase{"ZipSlip", {{"lang/pack.po", "po"}, {"../evil", "evil"}}, {}, {},
                    "pack.zip: der Eintrag \"../evil\" ist kein zulässiger Pfad im Programmordner"},
        RefusalCase{"AbsoluteEntry", {{"lang/pack.po", "po"}, {"/tmp/karvex-evil", "evil"}}, {}, {},
                    "pack.zip: der Eintrag \"/tmp/karvex-evil\" ist kein zulässiger Pfad im Programmordner"},
        RefusalCase{"SymlinkEntry", {{"lang/pack.po", "po"}, {"lang/passwd", "/etc/passwd", 0120777}}, {}, {},
                    "pack.zip: der Eintrag \"lang/passwd\" ist eine Verknüpfung oder ein Gerät"},
        RefusalCase{"BombEntry", {{"lang/pack.po", "po"}, {"zeros.bin", QByteArray(8 * 1024 * 1024, '\0')}}, {}, {},
                    "pack.zip: der Eintrag \"zeros.bin\" ist ungewöhnlich stark komprimiert"},
        RefusalCase{"PackageSizeLies", packageWithC, {}, {}, "Das Paket pack.zip wird nicht entpackt: ",
                    [](QByteArray zip) { return testsupport::withDeclaredSize(zip, "c.txt", 10); }},
        RefusalCase{"PackageBadChecksum", packageWithC, {}, {}, "Das Paket pack.zip wird nicht entpackt: ",
                    [](QByteArray zip) {
                        zip[zip.indexOf("SECOND-CONTENT")] = 'X';
                        return zip;
                    }},
        RefusalCase{"PackageFileWhereAFolderMustGo", {{"lang/pack.po", "po"}, {"help/de/a.rtf", "rtf"}}, {}, {},
                    "Das Paket pack.zip wird nicht entpackt: ", {},
                    [](U_Updates& t) { t.put(t.configDir() + "../help", "a file where a folder must go"); }}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.what); });

} // namespace

namespace {

// Every name below `folder` (hidden ones too) with its content and mode.
QStringList treeWithModes(const QString& folder)
{
    QStringList entries = testsupport::fileTree(folder);
    for (QString& entry : entries)
        entry += QStringLiteral(" mode ") + QString::number(modeOf(folder + entry.left(entry.indexOf(u'='))), 8);
    return entries;
}

// Copies the folder `from` into the new folder `to`, modes included.
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString copy = to + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir())
            QDir().mkpath(copy);
        else
            QFile::copy(path, copy);
        QFile::setPermissions(copy, it.fileInfo().permissions());
    }
}

} // namespace

// The program files and packages of an update, placed by the window's run in a traced child that is
// killed at each system call that changes the file system: the next start's restore finds the
// program folder exactly as before (no backup, folder, temporary or journal left), or, killed after
// the journal went, with every file new; beside it no staging folder is left.
TEST_F(U_Updates, PlacementKilledAtEveryChangingCallLeavesTheOldFolder)
{
    publisher.publish("update.cfg", "[Programm Update]\n1=2.10.0\n[2.10.0]\n1=Karvex-Tool\n2=notes.txt\n3=a.txt\n"
                                    "4=pack.zip\n[Extras]\n1=extra.zip\n");
    publisher.publish("Karvex-Tool", "new program");
    publisher.publish("notes.txt", "new notes");
    publisher.publish("a.txt", "new a");
    testsupport::writeZip(publisher.folder() + "pack.zip", {{"lang/pack.po", "po"}, {"help/de/a.rtf", "rtf"}});
    testsupport::writeZip(publisher.folder() + "extra.zip", {{"extra/readme.txt", "readme"}});
    publisher.sign();
    put(programDir_ + "Karvex-Tool", "old program");
    QFile::setPermissions(programDir_ + "Karvex-Tool", QFileDevice::Permissions(0x7755));
    put(programDir_ + "notes.txt", "old notes");
    fetch({"Karvex-Tool", "notes.txt", "a.txt", "pack.zip"}, {"extra.zip"});
    QString problem;
    const auto description = platform::LoadVerifiedDescription(updatesDir(), platform::LoadUpdateKey(incDir()),
                                                               QDate::currentDate(), &problem);
    ASSERT_TRUE(description) << problem.toStdString();
    const QStringList old = treeWithModes(programDir_);
    const QTemporaryDir saved;
    copyTree(programDir_, saved.path() + u'/');
    const QString program = QDir::cleanPath(programDir_);
    const QDir parent = QFileInfo(program).dir();
    const QStringList besideBefore = parent.entryList({u'.' + QFileInfo(program).fileName() + u'*'}, QDir::AllEntries | QDir::Hidden);
    const auto reset = [&] {
        for (const QString& left : parent.entryList({u'.' + QFileInfo(program).fileName() + u'*'}, QDir::AllEntries | QDir::Hidden))
            if (!besideBefore.contains(left))
                QFileInfo(parent.filePath(left)).isDir() ? QDir(parent.filePath(left)).removeRecursively()
                                                         : QFile::remove(parent.filePath(left));
        QDir(programDir_).removeRecursively();
        copyTree(saved.path() + u'/', programDir_);
    };
    const auto placeKilledAt = [&](int killAt) {
        return testsupport::RunKilledAtChangingCall(
            [&] {
                try {
                    InstallProgramUpdate(*form, *description, CurrentUpdatePaths());
                } catch (...) {
                    ::_exit(4);
                }
            },
            killAt);
    };

    const testsupport::ChangingCallsRun whole = placeKilledAt(0);
    if (!whole.traced)
        GTEST_SKIP() << "tracing is not allowed here";
    ASSERT_FALSE(whole.killed);
    ASSERT_EQ(readFile(programDir_ + "extra/readme.txt"), "readme");
    const QStringList placedNames{"Karvex-Tool=new program", "notes.txt=new notes", "a.txt=new a", "lang/pack.po=po",
                                  "help/de/a.rtf=rtf", "extra/readme.txt=readme"};
    int endedOld = 0;
    int endedNew = 0;
    int stagingLeft = 0;
    for (int k = 1; k <= whole.changingCalls; ++k) {
        SCOPED_TRACE(k);
        reset();
        ASSERT_TRUE(placeKilledAt(k).killed);
        stagingLeft += platform::LeftStagingFolders(programDir_).isEmpty() ? 0 : 1;
        // The next start: staging folders left go, the placement is put back.
        EXPECT_EQ(platform::RemoveLeftStagingFolders(programDir_), QStringList());
        const std::vector<platform::InterruptedPlacement> restored = platform::RestoreInterruptedPlacements(programDir_);
        ASSERT_LE(restored.size(), 1u);
        const platform::InterruptedPlacement found = restored.empty() ? platform::InterruptedPlacement{} : restored.front();
        EXPECT_TRUE(found.failures.isEmpty() && !found.unreadable && !found.untrusted)
            << found.problem.toStdString() << found.failures.join(u'\n').toStdString();
        EXPECT_EQ(parent.entryList({u'.' + QFileInfo(program).fileName() + u'*'}, QDir::AllEntries | QDir::Hidden), besideBefore);
        if (treeWithModes(programDir_) == old) {
            ++endedOld;
            continue;
        }
        ++endedNew;
        EXPECT_TRUE(found.journal.isEmpty()) << "a journal was left, yet the folder is not the old one";
        const QStringList names = testsupport::fileTree(programDir_);
        for (const QString& placed : placedNames)
            EXPECT_TRUE(names.contains(placed)) << placed.toStdString();
        EXPECT_FALSE(names.join(u'\n').contains(QStringLiteral(".install-")));
    }
    EXPECT_EQ(endedOld + endedNew, whole.changingCalls);
    EXPECT_GT(endedOld, endedNew);
    EXPECT_GT(stagingLeft, endedNew);  // a kill leaves the staging folder from its first call to its last
    std::printf("[ kill points ] window's placement: %d changing calls, %d ended in the old folder, %d in the new, "
                "%d left a staging folder\n",
                whole.changingCalls, endedOld, endedNew, stagingLeft);
    reset();
}

// A journal whose files are back but which cannot be removed (its folder cannot be written) stops an
// update before anything is placed, named with the reason and what to do. Once it can be removed,
// the update removes it without a word and goes on.
TEST_F(U_Updates, JournalThatStaysStopsTheUpdateNamedWithWhatToDo)
{
    publisher.publish("update.cfg", "[Programm Update]\n1=2.10.0\n[2.10.0]\n1=notes.txt\n");
    publisher.publish("notes.txt", "new notes");
    publisher.sign();
    const QString program = QDir::cleanPath(programDir_);
    const QString journal = platform::PlacementJournalPaths(program)[1];  // in the program folder
    put(programDir_ + "lang/x.po", "old po");
    put(journal, QStringLiteral(R"({"journal": 1, "madeFolders": [], "placed": [{"target": "%1/lang/x.po", "backup": "%2x.po"}]})")
                     .arg(program, backupDir())
                     .toUtf8());
    if (!testsupport::setImmutable(program, true) && !(::geteuid() != 0 && ::chmod(QFile::encodeName(program).constData(), 0555) == 0))
        GTEST_SKIP() << "a folder that cannot be written cannot be made here";
    const QString reason = QString::fromLocal8Bit(std::strerror(::geteuid() == 0 ? EPERM : EACCES));
    fetchOnLaunch({"notes.txt"});
    ui.expectMessage(rsupdaterefused.text().arg(rsjournalsfirst.text()) + u'\n' + rsupdatejournalstays.text().arg(journal, reason));
    press();
    if (!testsupport::setImmutable(program, false))
        ::chmod(QFile::encodeName(program).constData(), 0755);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_FALSE(QFileInfo::exists(programDir_ + "notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(journal));

    const size_t messages = ui.messages().size();
    fetchOnLaunch({"notes.txt"});
    press();
    EXPECT_EQ(ui.messages().size(), messages) << ui.lastMessage().toStdString();
    EXPECT_EQ(form->Label35->text(), "Update erfolgreich fertig gestellt");
    EXPECT_EQ(readFile(programDir_ + "notes.txt"), "new notes");
    EXPECT_EQ(readFile(programDir_ + "lang/x.po"), "old po");
    EXPECT_TRUE(platform::LeftPlacementJournals(program).isEmpty());
}
