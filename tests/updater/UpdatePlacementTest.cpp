/*
 * Tests how the updater puts files in the tool folder. A link at a target name makes the tool
 * refuse that file. The old copy is backed up before the new file takes its name, backups are
 * numbered so none is overwritten, and a replaced file's mode is carried over. Most tests publish
 * and sign files through the fixture, start the server, run the tool with runUpdate and then
 * inspect the folders; two call platform::KeepBackup and platform::PlaceStaged directly.
 */
#include "UpdriftFixture.h"

#include "platform/update/UpdatePlacement.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

#include <sys/stat.h>

namespace {

using UpdatePlacement = UpdriftTest;
using testsupport::readFile;

// lstat reports the link itself rather than its target. The mask keeps the permission bits plus
// setuid, setgid and sticky, and drops the file type. A missing path gives -1.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A link at a target name, dangling or not, in the tool folder or in "updates/", refuses that
// file; nothing is written through it.
TEST_F(UpdatePlacement, LinkAtTheTargetRefusesTheFile)
{
    // Tool.ex_ is a download name: the file is meant to take the place of Tool.exe, which is why
    // the link is set at Tool.exe.
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=data.txt\n2=lib.so\n3=Tool.ex_\n"
                                          "4=plain.txt\n[Extras]\n1=manual.pdf\n");
    for (const char* name : {"data.txt", "lib.so", "Tool.ex_", "plain.txt", "manual.pdf"})
        publish(QString::fromLatin1(name), QByteArray("new ") + name);
    sign();
    startServer();
    // Only lib.so exists in the outside folder, so the links for data.txt, Tool.exe and manual.pdf
    // dangle, while the one for lib.so points at a real file.
    const QString outside = root() + QStringLiteral("outside/");
    QDir().mkpath(outside);
    put(outside + QStringLiteral("lib.so"), "outside lib");
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("data.txt"), inc() + QStringLiteral("data.txt")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("lib.so"), inc() + QStringLiteral("lib.so")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("Tool.exe"), inc() + QStringLiteral("Tool.exe")));
    QDir().mkpath(updates());
    // An Extras file lands in updates/, so the link for manual.pdf is set there.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("manual.pdf"), updates() + QStringLiteral("manual.pdf")));

    const ToolRun run = runUpdate();

    // Refusals keep the window open, so the run does not end.
    EXPECT_FALSE(run.ended);
    const QString link = QStringLiteral("an seiner Stelle liegt eine Verknüpfung");
    QStringList refused;
    for (const TSDIAppForm::Refusal& r : run.refusals) {
        refused << r.name;
        EXPECT_EQ(r.reason, link) << r.name.toStdString();
    }
    // The refusals follow the manifest order, with the Extras file last; plain.txt has no link and
    // is placed.
    EXPECT_EQ(refused, (QStringList{"data.txt", "lib.so", "Tool.ex_", "manual.pdf"}));
    EXPECT_EQ(readFile(inc() + QStringLiteral("plain.txt")), "new plain.txt");
    // Nothing was created or changed through the links: the outside folder still holds only its
    // own lib.so with its old content.
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList{"lib.so"});
    EXPECT_EQ(readFile(outside + QStringLiteral("lib.so")), "outside lib");
    for (const QString& path : {inc() + "data.txt", inc() + "lib.so", inc() + "Tool.exe", updates() + "manual.pdf"})
        EXPECT_TRUE(QFileInfo(path).isSymLink()) << path.toStdString();
    // The refused executable is not left under its download name either.
    EXPECT_FALSE(QFile::exists(inc() + QStringLiteral("Tool.ex_")));
    // No file was replaced, so no backup folder is made.
    EXPECT_FALSE(QDir(inc() + QStringLiteral("backup")).exists());
    const QByteArray log = readFile(updates() + QStringLiteral("updatelog.ini"));
    // Refusals are logged under [Abgelehnt], numbered from 1 as Datei_1, Datei_2 and so on.
    EXPECT_TRUE(log.contains("[Abgelehnt]\nDatei_1=data.txt: " + link.toUtf8() + "\n")) << log.toStdString();
}

// The old copy is kept before the new file takes its name: a run stopped between the two steps
// leaves the old file under its name and its backup beside.
TEST_F(UpdatePlacement, StopBetweenBackupAndPlacementLeavesTheOldFileInPlace)
{
    put(inc() + QStringLiteral("lib.so"), "old lib");
    QString failure;
    // KeepBackup returns the path of the copy it made, or an empty string with the reason in
    // failure.
    const QString backup = platform::KeepBackup(inc() + QStringLiteral("lib.so"), inc() + QStringLiteral("backup/"), &failure);
    EXPECT_EQ(backup, inc() + QStringLiteral("backup/lib.so")) << failure.toStdString();
    EXPECT_EQ(readFile(inc() + QStringLiteral("lib.so")), "old lib");
    EXPECT_EQ(readFile(backup), "old lib");

    // Placement renames a temporary of the same folder over the name in one step.
    QTemporaryFile staged(inc() + QStringLiteral(".download-XXXXXX"));
    // The temporary sits in the same folder as the target, so the rename that places it stays
    // within one file system.
    ASSERT_TRUE(staged.open());
    staged.write("new lib");
    // The mode passed in is the one the placed file gets, as the check below confirms.
    EXPECT_TRUE(platform::PlaceStaged(staged, inc() + QStringLiteral("lib.so"), 0640, &failure)) << failure.toStdString();
    EXPECT_EQ(readFile(inc() + QStringLiteral("lib.so")), "new lib");
    EXPECT_EQ(modeOf(inc() + QStringLiteral("lib.so")), 0640);
    EXPECT_EQ(readFile(backup), "old lib");
    // No temporary is left; the backup is a folder, so it does not show in this list of files.
    EXPECT_EQ(QDir(inc()).entryList(QDir::Files | QDir::Hidden), (QStringList{"installation.cfg", "lib.so", "Updrift"}));
}

TEST_F(UpdatePlacement, BackupsNeverReplaceEarlierOnes)
{
    const QString backups = inc() + QStringLiteral("backup/");
    QString failure;
    for (const char* content : {"first", "second", "third"}) {
        // As every update does: a new file takes the name.
        put(inc() + QStringLiteral("lib.so.new"), content);
        // Each round a new file takes the name by rename, as a placement does, so every backup
        // copies different content.
        ASSERT_EQ(std::rename(QFile::encodeName(inc() + "lib.so.new").constData(),
                              QFile::encodeName(inc() + "lib.so").constData()),
                  0);
        EXPECT_FALSE(platform::KeepBackup(inc() + QStringLiteral("lib.so"), backups, &failure).isEmpty()) << failure.toStdString();
    }
    // The first backup gets the plain name, and each later one the next free suffix: .1, then .2.
    EXPECT_EQ(readFile(backups + QStringLiteral("lib.so")), "first");
    EXPECT_EQ(readFile(backups + QStringLiteral("lib.so.1")), "second");
    EXPECT_EQ(readFile(backups + QStringLiteral("lib.so.2")), "third");

    // A backup folder that is a link is not used.
    QDir(backups).removeRecursively();
    QDir().mkpath(root() + QStringLiteral("elsewhere"));
    // The backup folder is replaced by a link to a folder elsewhere.
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("elsewhere"), inc() + QStringLiteral("backup")));
    // With the backup folder a link, KeepBackup fails and writes nothing through it.
    EXPECT_TRUE(platform::KeepBackup(inc() + QStringLiteral("lib.so"), backups, &failure).isEmpty());
    EXPECT_TRUE(QDir(root() + QStringLiteral("elsewhere")).isEmpty());
}

// Two runs with the same version: the second keeps the first run's backup of the old copy.
TEST_F(UpdatePlacement, SecondRunWithTheSameVersionKeepsTheBackups)
{
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=lib.so\n");
    publish(QStringLiteral("lib.so"), "new lib");
    sign();
    startServer();
    put(inc() + QStringLiteral("lib.so"), "old lib");

    EXPECT_TRUE(runUpdate().ended);
    // The second run finds "new lib" in place and backs it up as lib.so.1, next to the first run's
    // backup.
    EXPECT_TRUE(runUpdate().ended);

    EXPECT_EQ(readFile(inc() + QStringLiteral("lib.so")), "new lib");
    EXPECT_EQ(readFile(inc() + QStringLiteral("backup/lib.so")), "old lib");
    EXPECT_EQ(readFile(inc() + QStringLiteral("backup/lib.so.1")), "new lib");
}

// A file that replaces another takes over its mode, so programs stay runnable, the tool itself
// included; new files get the usual modes, executables the run bit.
TEST_F(UpdatePlacement, ReplacedFilesKeepTheirMode)
{
    // The tool's own file Updrift is in the list, so the tool replaces itself while keeping its
    // mode.
    publish(QStringLiteral("update.cfg"), "[Programm Update]\n1=3.0.0\n[3.0.0]\n1=Updrift\n2=karvex-helper\n"
                                          "3=Tool.ex_\n4=notes.txt\n5=new.txt\n6=New.ex_\n");
    publish(QStringLiteral("Updrift"), "#!/bin/sh\necho new tool\n");
    for (const char* name : {"karvex-helper", "Tool.ex_", "notes.txt", "new.txt", "New.ex_"})
        publish(QString::fromLatin1(name), QByteArray("new ") + name);
    sign();
    startServer();
    put(inc() + QStringLiteral("karvex-helper"), "old helper");
    put(inc() + QStringLiteral("Tool.exe"), "old tool");
    put(inc() + QStringLiteral("notes.txt"), "old notes");
    ::chmod(QFile::encodeName(inc() + QStringLiteral("Updrift")).constData(), 0755);
    ::chmod(QFile::encodeName(inc() + QStringLiteral("karvex-helper")).constData(), 0750);
    ::chmod(QFile::encodeName(inc() + QStringLiteral("Tool.exe")).constData(), 0640);
    ::chmod(QFile::encodeName(inc() + QStringLiteral("notes.txt")).constData(), 0600);

    const ToolRun run = runUpdate();

    EXPECT_TRUE(run.ended);
    EXPECT_TRUE(run.refusals.isEmpty());
    EXPECT_EQ(readFile(inc() + QStringLiteral("Updrift")), "#!/bin/sh\necho new tool\n");
    const struct {
        const char* name;
        int mode;
    } expected[] = {{"Updrift", 0755}, {"karvex-helper", 0750}, {"Tool.exe", 0750},
                    {"notes.txt", 0600}, {"new.txt", 0644},     {"New.exe", 0755}};
    for (const auto& e : expected)
        EXPECT_EQ(modeOf(inc() + QString::fromLatin1(e.name)), e.mode) << e.name;
    // The backup copy keeps the mode of the file it was made from.
    EXPECT_EQ(modeOf(inc() + QStringLiteral("backup/karvex-helper")), 0750);
}

} // namespace
