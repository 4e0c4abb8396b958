#include "platform/update/OwnFile.h"
#include "platform/update/UpdateLock.h"
#include "platform/update/UpdatePackage.h"
#include "platform/update/UpdatePlacement.h"
#include "platform/update/UpdateStrings.h"

#include "support/ChangingSyscalls.h"
#include "support/TestFiles.h"
#include "support/TestZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::writeZip;
using testsupport::ZipItem;

class UpdatePackageTest : public ::testing::Test {
protected:
    QString root() const { return m_dir.path() + u'/'; }
    QString program() const { return root() + QStringLiteral("prog/"); }
    QString backups() const { return root() + QStringLiteral("prog/inc/.backup/"); }
    QString zip() const { return root() + QStringLiteral("package.zip"); }

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(program() + QStringLiteral("inc"))); }

    static void put(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        testsupport::writeFile(path, data);
    }
    // Files replaced and placed new by a five-file package, an earlier backup, and a backup folder
    // that must be made below the one that exists.
    void writeFiveFilePackage() const
    {
        writeZip(zip(), {{"a.txt", "new a"},
                         {"sub/deeper/new.txt", "new"},
                         {"Karvex-Tool", "new program", 0100755},
                         {"lang/x.po", "new po"},
                         {"z.txt", "new z"}});
    }
    // The folder before that package, made again from nothing (no journal or staging folder left either).
    void makeOldFolder() const
    {
        for (const QString& journal : platform::PlacementJournalPaths(program()))
            QFile::remove(journal);
        for (const QString& staging : QDir(root()).entryList({QStringLiteral(".prog.unpack-*")}, QDir::Dirs | QDir::Hidden))
            QDir(root() + staging).removeRecursively();
        QDir(program()).removeRecursively();
        QDir().mkpath(program() + QStringLiteral("inc"));
        put(program() + QStringLiteral("a.txt"), "old a");
        QFile::setPermissions(program() + QStringLiteral("a.txt"), QFileDevice::Permissions(0x6640));
        put(program() + QStringLiteral("Karvex-Tool"), "old program");
        QFile::setPermissions(program() + QStringLiteral("Karvex-Tool"), QFileDevice::Permissions(0x7755));
        put(program() + QStringLiteral("lang/x.po"), "old po");
        put(backups() + QStringLiteral("a.txt"), "an earlier backup");
    }
    static int modeOf(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }

    // The next start's restore where at most one journal is left: what it found (journal empty: none).
    platform::InterruptedPlacement restoreOne() const
    {
        const std::vector<platform::InterruptedPlacement> found = platform::RestoreInterruptedPlacements(program());
        EXPECT_LE(found.size(), 1u);
        return found.empty() ? platform::InterruptedPlacement{} : found.front();
    }

    QTemporaryDir m_dir;
};

TEST_F(UpdatePackageTest, OnlyPlainRelativeNamesArePaths)
{
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"Karvex-Tool", "Karvex-Tool"},
        {"lang/Karvex-Tool.en.po", "lang/Karvex-Tool.en.po"},
        {"help/de/", "help/de"},
        {"", ""},
        {"/etc/passwd", ""},
        {"../evil", ""},
        {"lang/../../evil", ""},
        {"a/./b", ""},
        {"a//b", ""},
        {"C:/Windows/evil.dll", ""},
        {"c:evil", ""},
        {"lang\\evil", ""},
        {"line\nbreak", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::PackagePath(QString::fromUtf8(c.name)), QString::fromUtf8(c.path)) << c.name;
}

// A package with one bad entry is refused whole: its good entries are not written either.
TEST_F(UpdatePackageTest, BadEntryRefusesThePackageBeforeAnythingIsWritten)
{
    platform::PackageLimits small;
    small.maxEntryBytes = 1000;
    small.maxTotalBytes = 1500;
    const struct {
        const char* what;
        QList<ZipItem> items;
        platform::PackageLimits limits;
        const char* reason;
    } cases[] = {
        {"zip slip", {{"good.txt", "good"}, {"../evil", "evil"}}, {}, "\"../evil\" ist kein zulässiger Pfad"},
        {"absolute", {{"good.txt", "good"}, {"/tmp/evil", "evil"}}, {}, "\"/tmp/evil\" ist kein zulässiger Pfad"},
        {"backslash", {{"good.txt", "good"}, {"..\\evil", "evil"}}, {}, "ist kein zulässiger Pfad"},
        {"link", {{"good.txt", "good"}, {"passwd", "/etc/passwd", 0120777}}, {}, "\"passwd\" ist eine Verknüpfung"},
        {"device", {{"good.txt", "good"}, {"pipe", "", 010644}}, {}, "\"pipe\" ist eine Verknüpfung oder ein Gerät"},
        {"twice", {{"good.txt", "good"}, {"lib/", ""}, {"lib", "file"}}, {}, "\"lib\" steht mehrfach"},
        {"large entry", {{"good.txt", "good"}, {"big.bin", QByteArray(1001, 'x'), 0100644, true}}, small,
         "\"big.bin\" ist größer als 1000 Bytes"},
        {"large package", {{"a.bin", QByteArray(800, 'a'), 0100644, true}, {"b.bin", QByteArray(800, 'b'), 0100644, true}},
         small, "das Paket entpackt mehr als 1500 Bytes"},
        {"bomb", {{"good.txt", "good"}, {"zeros.bin", QByteArray(4 * 1024 * 1024, '\0')}}, {},
         "\"zeros.bin\" ist ungewöhnlich stark komprimiert"},
        {"many entries", {{"good.txt", "good"}, {"a", "a"}, {"b", "b"}, {"c", "c"}}, [] {
             platform::PackageLimits three;
             three.maxEntries = 3;
             return three;
         }(), "das Paket enthält mehr als 3 Einträge"},
    };
    put(program() + QStringLiteral("good.txt"), "old");
    const QStringList before = testsupport::fileTree(root());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeZip(zip(), c.items);
        QString failure;
        EXPECT_FALSE(platform::UnpackPackage(zip(), program(), backups(), c.limits, &failure));
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.reason))) << failure.toStdString();
        QFile::remove(zip());
        EXPECT_EQ(testsupport::fileTree(root()), before);
    }
}

// Entries each below the floor of the ratio rule add up: 300 of 1 MiB of zeros (a package of
// some 300 KB) are refused as a whole, before a byte is written.
TEST_F(UpdatePackageTest, PackageThatUnpacksToFarMoreThanItIsIsRefused)
{
    QList<ZipItem> items;
    for (int i = 0; i < 300; ++i)
        items.append({QStringLiteral("zeros/%1.bin").arg(i), QByteArray(1024 * 1024, '\0')});
    writeZip(zip(), items);
    ASSERT_LT(QFileInfo(zip()).size(), 1024 * 1024);
    const QStringList before = testsupport::fileTree(program());
    QString failure;
    EXPECT_FALSE(platform::UnpackPackage(zip(), program(), backups(), {}, &failure));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("das Paket ist ungewöhnlich stark komprimiert (314572800 Bytes aus ")))
        << failure.toStdString();
    EXPECT_EQ(testsupport::fileTree(program()), before);
}

// A package refused while it is unpacked leaves the folder as it was to the byte: no file
// replaced, no new file, no new folder, no backup, nothing staged beside it.
TEST_F(UpdatePackageTest, PackageRefusedWhileUnpackingLeavesTheFolderAsItWas)
{
    put(program() + QStringLiteral("a.txt"), "old a");
    put(program() + QStringLiteral("help"), "a file where a folder must go");
    const QList<ZipItem> before{{"a.txt", "FIRST-CONTENT", 0100644, true}, {"neu/b.txt", "new b"}};
    const struct {
        const char* what;
        QList<ZipItem> items;
        std::function<QByteArray(QByteArray)> damage;
    } cases[] = {
        {"a bad checksum", before + QList<ZipItem>{{"c.txt", "SECOND-CONTENT", 0100644, true}},
         [](QByteArray bytes) {
             bytes[bytes.indexOf("SECOND-CONTENT")] = 'X';
             return bytes;
         }},
        {"a size that lies", before + QList<ZipItem>{{"c.txt", "SECOND-CONTENT", 0100644, true}},
         [](QByteArray bytes) { return testsupport::withDeclaredSize(bytes, "c.txt", 10); }},
        {"a size that lies upwards", before + QList<ZipItem>{{"c.txt", "SECOND-CONTENT", 0100644, true}},
         [](QByteArray bytes) { return testsupport::withDeclaredSize(bytes, "c.txt", 20); }},
        {"a file where the program folder has one", before + QList<ZipItem>{{"help/de/a.rtf", "rtf"}}, {}},
        {"a file where the package has a folder", before + QList<ZipItem>{{"lib", "file"}, {"lib/x.so", "x"}}, {}},
    };
    const QStringList tree = testsupport::fileTree(root());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeZip(zip(), c.items);
        if (c.damage)
            testsupport::writeFile(zip(), c.damage(readFile(zip())));
        const QByteArray package = readFile(zip());
        QString failure;
        EXPECT_FALSE(platform::UnpackPackage(zip(), program(), backups(), {}, &failure));
        EXPECT_FALSE(failure.isEmpty());
        QFile::remove(zip());
        EXPECT_EQ(testsupport::fileTree(root()), tree) << failure.toStdString();
    }
}

namespace {

// Makes the folder refuse new names (immutable; without the right to set that, read-only for a
// user who is not root). False when neither is possible here.
bool lockFolder(const QString& folder, bool lock)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = lock ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0)
        ::close(fd);
    if (!done && ::geteuid() != 0)
        done = ::chmod(QFile::encodeName(folder).constData(), lock ? 0555 : 0755) == 0;
    return done;
}

} // namespace

// A placement that fails midway puts back every file placed before it: the folder is wholly old,
// earlier backups stay, and the backups of this run are gone.
TEST_F(UpdatePackageTest, PlacementThatFailsMidwayPutsEverythingBack)
{
    put(program() + QStringLiteral("a.txt"), "old a");
    QFile::setPermissions(program() + QStringLiteral("a.txt"), QFileDevice::Permissions(0x6640));
    put(program() + QStringLiteral("locked/x.txt"), "old x");
    put(backups() + QStringLiteral("a.txt"), "an earlier backup");
    writeZip(zip(), {{"a.txt", "new a"},
                     {"sub/deeper/new.txt", "new"},
                     {"b.txt", "new b"},
                     {"locked/x.txt", "new x"},
                     {"z.txt", "new z"}});
    const QStringList tree = testsupport::fileTree(root());
    const int modeA = modeOf(program() + QStringLiteral("a.txt"));
    if (!lockFolder(program() + QStringLiteral("locked"), true))
        GTEST_SKIP() << "no folder can be made to refuse a rename here";
    QString failure;
    const bool unpacked = platform::UnpackPackage(zip(), program(), backups(), {}, &failure);
    ASSERT_TRUE(lockFolder(program() + QStringLiteral("locked"), false));

    EXPECT_FALSE(unpacked);
    EXPECT_TRUE(failure.contains(QStringLiteral("locked/x.txt"))) << failure.toStdString();
    EXPECT_EQ(testsupport::fileTree(root()), tree);
    EXPECT_EQ(modeOf(program() + QStringLiteral("a.txt")), modeA);

    // The same package goes in whole once the folder takes it.
    ASSERT_TRUE(platform::UnpackPackage(zip(), program(), backups(), {}, &failure)) << failure.toStdString();
    EXPECT_EQ(readFile(program() + QStringLiteral("locked/x.txt")), "new x");
    EXPECT_EQ(readFile(program() + QStringLiteral("sub/deeper/new.txt")), "new");
    EXPECT_EQ(readFile(backups() + QStringLiteral("a.txt")), "an earlier backup");
    EXPECT_EQ(readFile(backups() + QStringLiteral("a.txt.1")), "old a");
    EXPECT_EQ(readFile(backups() + QStringLiteral("locked/x.txt")), "old x");
}

TEST_F(UpdatePackageTest, ReplacedFilesAreKeptAndKeepTheirMode)
{
    put(program() + QStringLiteral("Karvex-Tool"), "old program");
    QFile::setPermissions(program() + QStringLiteral("Karvex-Tool"), QFileDevice::Permissions(0x7755));
    put(program() + QStringLiteral("lang/x.po"), "old po");
    writeZip(zip(), {{"Karvex-Tool", "new program"},
                     {"lang/x.po", "new po"},
                     {"help/de/", ""},
                     {"help/de/start.rtf", "help"},
                     {"tools/run.sh", "#!/bin/sh\n", 0100755}});
    QString failure;
    ASSERT_TRUE(platform::UnpackPackage(zip(), program(), backups(), {}, &failure)) << failure.toStdString();

    EXPECT_EQ(readFile(program() + QStringLiteral("Karvex-Tool")), "new program");
    EXPECT_EQ(modeOf(program() + QStringLiteral("Karvex-Tool")), 0755);
    EXPECT_EQ(readFile(backups() + QStringLiteral("Karvex-Tool")), "old program");
    EXPECT_EQ(readFile(program() + QStringLiteral("lang/x.po")), "new po");
    EXPECT_EQ(readFile(backups() + QStringLiteral("lang/x.po")), "old po");
    EXPECT_EQ(readFile(program() + QStringLiteral("help/de/start.rtf")), "help");
    EXPECT_EQ(modeOf(program() + QStringLiteral("tools/run.sh")), 0755);
    EXPECT_EQ(modeOf(program() + QStringLiteral("help/de/start.rtf")), 0644);

    // A second run keeps the first backup beside the new one.
    writeZip(zip(), {{"Karvex-Tool", "newer program"}});
    ASSERT_TRUE(platform::UnpackPackage(zip(), program(), backups(), {}, &failure)) << failure.toStdString();
    EXPECT_EQ(readFile(backups() + QStringLiteral("Karvex-Tool")), "old program");
    EXPECT_EQ(readFile(backups() + QStringLiteral("Karvex-Tool.1")), "new program");
}

// Links in the program folder carry no write outside it, and a link at a file's place is refused.
TEST_F(UpdatePackageTest, LinksInTheProgramFolderAreNotFollowedOutside)
{
    const QString outside = root() + QStringLiteral("outside/");
    put(outside + QStringLiteral("x.po"), "outside");
    ASSERT_TRUE(QFile::link(outside, program() + QStringLiteral("lang")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("x.po"), program() + QStringLiteral("x.po")));
    const QStringList before = testsupport::fileTree(outside);
    const struct {
        const char* entry;
        const char* reason;
    } cases[] = {
        {"lang/x.po", "der Ordner von \"lang/x.po\" führt aus dem Programmordner hinaus"},
        {"lang/sub/new.po", "der Ordner von \"lang/sub/new.po\" führt aus dem Programmordner hinaus"},
        {"x.po", "der Eintrag \"x.po\" ist eine Verknüpfung oder ein Gerät"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        writeZip(zip(), {{"first.txt", "first"}, {QString::fromUtf8(c.entry), "new"}});
        QString failure;
        EXPECT_FALSE(platform::UnpackPackage(zip(), program(), backups(), {}, &failure));
        EXPECT_EQ(failure.toStdString(), c.reason);
        EXPECT_FALSE(QFileInfo::exists(program() + QStringLiteral("first.txt")));
        EXPECT_EQ(testsupport::fileTree(outside), before);
    }
}

// An entry that cannot be read whole (its data damaged) leaves every file as it was, also the
// ones before it in the package.
TEST_F(UpdatePackageTest, DamagedEntryReplacesNothing)
{
    put(program() + QStringLiteral("a.txt"), "old a");
    put(program() + QStringLiteral("b.txt"), "old b");
    writeZip(zip(), {{"a.txt", "FIRST-CONTENT", 0100644, true}, {"b.txt", "SECOND-CONTENT", 0100644, true}});
    QByteArray bytes = readFile(zip());
    const qsizetype at = bytes.indexOf("SECOND-CONTENT");
    ASSERT_GE(at, 0);
    bytes[at] = 'X';
    testsupport::writeFile(zip(), bytes);

    QString failure;
    EXPECT_FALSE(platform::UnpackPackage(zip(), program(), backups(), {}, &failure));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("das Paket kann nicht gelesen werden"))) << failure.toStdString();
    EXPECT_EQ(readFile(program() + QStringLiteral("a.txt")), "old a");
    EXPECT_EQ(readFile(program() + QStringLiteral("b.txt")), "old b");
    EXPECT_EQ(QDir(program()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.txt", "b.txt"}));
    EXPECT_FALSE(QFileInfo::exists(backups()));
}

} // namespace

namespace {

// Every name below `folder` with its content and mode.
QStringList treeWithModes(const QString& folder)
{
    QStringList entries = testsupport::fileTree(folder);
    for (QString& entry : entries) {
        struct stat st {};
        const QString path = folder + entry.left(entry.indexOf(u'='));
        ::lstat(QFile::encodeName(path).constData(), &st);
        entry += QStringLiteral(" mode ") + QString::number(st.st_mode & 07777, 8);
    }
    return entries;
}

} // namespace

// A process killed while it places an update leaves its journal; the next look puts the folder
// back exactly as it was and removes the journal.
TEST_F(UpdatePackageTest, PlacementKilledMidwayIsPutBackAtTheNextStart)
{
    writeFiveFilePackage();
    makeOldFolder();
    const QStringList before = treeWithModes(program());

    for (const int stopAfter : {0, 1, 3, 4}) {
        SCOPED_TRACE(stopAfter);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child places the package and is killed before its file number stopAfter + 1; what it
            // writes is trusted by the next start whatever its umask.
            ::umask(0);
            QString failure;
            const auto package = platform::StagedPackage::stage(zip(), program(), {}, &failure);
            platform::PlacementJournal journal;
            int noted = 0;
            journal.beforePlacing = [&] {
                if (noted++ == stopAfter)
                    ::kill(::getpid(), SIGKILL);
            };
            if (package && journal.keepOnDisk(package->root(), &failure))
                package->place(backups(), journal, &failure);
            ::_exit(3);  // not killed: the test's count is wrong
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const QStringList journals = platform::PlacementJournalPaths(program());
        ASSERT_TRUE(QFileInfo::exists(journals.first()));
        EXPECT_EQ(modeOf(journals.first()), 0644);
        // The killed process left its staging folder beside; the next start removes it too.
        EXPECT_EQ(platform::LeftStagingFolders(program()).size(), 1);
        EXPECT_TRUE(platform::RemoveLeftStagingFolders(program()).isEmpty());
        EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{".prog.placement", "package.zip", "prog"}));

        const platform::InterruptedPlacement found = restoreOne();
        EXPECT_EQ(found.journal, journals.first());
        EXPECT_FALSE(found.unreadable) << found.problem.toStdString();
        EXPECT_TRUE(found.failures.isEmpty()) << found.failures.join(u'\n').toStdString();
        EXPECT_EQ(found.restored, stopAfter);  // the file noted last was not replaced yet
        EXPECT_EQ(treeWithModes(program()).join(u'\n').toStdString(), before.join(u'\n').toStdString());
        EXPECT_FALSE(QFileInfo::exists(journals.first()));
        EXPECT_TRUE(restoreOne().journal.isEmpty());
    }
}

namespace {

// The five-file package placed into its old folder, traced.
class PlacementKillPoints : public UpdatePackageTest {
protected:
    void SetUp() override
    {
        UpdatePackageTest::SetUp();
        writeFiveFilePackage();
        makeOldFolder();
        m_old = treeWithModes(program());
    }

    // Stages and places the package in a traced child killed on entering its changing call `killAt`
    // (0: none).
    testsupport::ChangingCallsRun placeKilledAt(int killAt)
    {
        return testsupport::RunKilledAtChangingCall(
            [&] {
                QString failure;
                const auto package = platform::StagedPackage::stage(zip(), program(), {}, &failure);
                platform::PlacementJournal journal;
                if (package && journal.keepOnDisk(package->root(), &failure) && package->place(backups(), journal, &failure))
                    journal.finish();
            },
            killAt);
    }

    // What the next start does to the folder: the staging folders left go, the placement is put back.
    platform::InterruptedPlacement startAgain()
    {
        EXPECT_TRUE(platform::RemoveLeftStagingFolders(program()).isEmpty());
        return restoreOne();
    }

    // Nothing of a placement is left beside the folder: no journal, no staging folder.
    void expectNothingBeside()
    {
        EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"package.zip", "prog"}));
    }

    QStringList m_old;
};

QString joined(const QStringList& tree)
{
    return tree.join(u'\n');
}

} // namespace

// The placement is killed at each system call that changes the file system, before it happens. The
// next start's restore finds the folder exactly as it was (files, contents, modes, no backups of
// this run, no folders made, no journal) or, killed after the journal went, exactly new.
TEST_F(PlacementKillPoints, PlacementKilledAtEveryChangingCallEndsOldOrNew)
{
    const testsupport::ChangingCallsRun whole = placeKilledAt(0);
    if (!whole.traced)
        GTEST_SKIP() << "tracing is not allowed here";
    ASSERT_FALSE(whole.killed);
    const QStringList placed = treeWithModes(program());
    ASSERT_NE(placed, m_old);
    EXPECT_EQ(readFile(backups() + QStringLiteral("a.txt.1")), "old a");
    ASSERT_GT(whole.changingCalls, 20);

    int endedOld = 0;
    int endedNew = 0;
    int stagingLeft = 0;
    bool newSeen = false;
    for (int k = 1; k <= whole.changingCalls; ++k) {
        SCOPED_TRACE(k);
        makeOldFolder();
        ASSERT_TRUE(placeKilledAt(k).killed);
        stagingLeft += platform::LeftStagingFolders(program()).isEmpty() ? 0 : 1;
        const platform::InterruptedPlacement found = startAgain();
        EXPECT_FALSE(found.unreadable || found.untrusted) << found.problem.toStdString();
        EXPECT_TRUE(found.failures.isEmpty()) << found.failures.join(u'\n').toStdString();
        const QStringList tree = treeWithModes(program());
        if (tree == m_old) {
            ++endedOld;
            EXPECT_FALSE(newSeen) << "old again after a kill that left the new folder";
        } else {
            ++endedNew;
            newSeen = true;
            EXPECT_EQ(joined(tree).toStdString(), joined(placed).toStdString());
            EXPECT_TRUE(found.journal.isEmpty()) << "a journal was left, yet the folder is new";
        }
        expectNothingBeside();
        EXPECT_TRUE(platform::LeftPlacementJournals(program()).isEmpty());
    }
    EXPECT_EQ(endedOld + endedNew, whole.changingCalls);
    EXPECT_GT(endedOld, endedNew);
    EXPECT_GT(stagingLeft, endedNew);  // a kill leaves the staging folder from its first call to its last
    std::printf("[ kill points ] placement: %d changing calls, %d ended in the old folder, %d in the new, "
                "%d left a staging folder\n",
                whole.changingCalls, endedOld, endedNew, stagingLeft);
}

// The restore is killed at each of its own changing calls and run again: the folder ends exactly
// old. Its work is largest just before the journal goes, and half-way.
TEST_F(PlacementKillPoints, RestoreKilledAtEveryChangingCallEndsOld)
{
    const testsupport::ChangingCallsRun whole = placeKilledAt(0);
    if (!whole.traced)
        GTEST_SKIP() << "tracing is not allowed here";
    // The last kill point that still leaves a journal: every file placed.
    int lastWithJournal = 0;
    for (int k = whole.changingCalls; k > 0 && lastWithJournal == 0; --k) {
        makeOldFolder();
        ASSERT_TRUE(placeKilledAt(k).killed);
        if (!platform::LeftPlacementJournals(program()).isEmpty())
            lastWithJournal = k;
    }
    ASSERT_GT(lastWithJournal, 1);
    int restoreCalls = 0;
    for (const int placementKill : {lastWithJournal, lastWithJournal / 2}) {
        makeOldFolder();
        ASSERT_TRUE(placeKilledAt(placementKill).killed);
        const testsupport::ChangingCallsRun restore = testsupport::RunKilledAtChangingCall([&] { startAgain(); }, 0);
        ASSERT_GT(restore.changingCalls, 0);
        restoreCalls += restore.changingCalls;
        for (int m = 1; m <= restore.changingCalls; ++m) {
            SCOPED_TRACE(testing::Message() << placementKill << " / " << m);
            makeOldFolder();
            ASSERT_TRUE(placeKilledAt(placementKill).killed);
            ASSERT_TRUE(testsupport::RunKilledAtChangingCall([&] { startAgain(); }, m).killed);
            const platform::InterruptedPlacement found = startAgain();
            EXPECT_TRUE(found.failures.isEmpty()) << found.failures.join(u'\n').toStdString();
            EXPECT_EQ(joined(treeWithModes(program())).toStdString(), joined(m_old).toStdString());
            expectNothingBeside();
        }
    }
    std::printf("[ kill points ] restore: %d changing calls after kill points %d and %d, each ended in the old folder\n",
                restoreCalls, lastWithJournal, lastWithJournal / 2);
}

// A journal that is not one, or that names anything but places inside the folder reached without a
// link (backups inside its backup folder), is reported and kept; nothing inside or beside is touched.
TEST_F(UpdatePackageTest, JournalThatCannotBeTrustedIsReportedAndKept)
{
    const QString outside = root() + QStringLiteral("outside/");
    put(program() + QStringLiteral("a.txt"), "a");
    put(outside + QStringLiteral("x.po"), "outside po");
    put(outside + QStringLiteral("a.txt"), "outside a");
    put(outside + QStringLiteral("empty/.keep"), "");
    QFile::remove(outside + QStringLiteral("empty/.keep"));
    put(backups() + QStringLiteral("a.txt"), "backup");
    put(program() + QStringLiteral("b.txt"), "not a backup");
    ASSERT_TRUE(QFile::link(outside, program() + QStringLiteral("lang")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("empty"), program() + QStringLiteral("made")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("x.po"), program() + QStringLiteral("x.po")));
    const QString prog = QDir::cleanPath(program()) + u'/';
    const auto journalOf = [](const QList<QPair<QString, QString>>& placed, const QStringList& folders) {
        QJsonArray entries;
        for (const auto& [target, backup] : placed)
            entries.append(QJsonObject{{QStringLiteral("target"), target}, {QStringLiteral("backup"), backup}});
        return QJsonDocument(QJsonObject{{QStringLiteral("journal"), 1},
                                         {QStringLiteral("placed"), entries},
                                         {QStringLiteral("madeFolders"), QJsonArray::fromStringList(folders)}})
            .toJson();
    };
    // Each untrusted journal names a file it could really change first, so a partial restore would show.
    const QPair<QString, QString> first{prog + QStringLiteral("a.txt"), backups() + QStringLiteral("a.txt")};
    const struct {
        const char* what;
        QByteArray text;
        bool untrusted;
    } cases[] = {
        {"cut off", R"({"journal": 1, "placed": [{"target": ")", false},
        {"not a journal", R"({"name": "something else"})", false},
        {"larger than any journal", "{\"journal\": 1, \"placed\": [], \"madeFolders\": [\"" + QByteArray(17 << 20, 'x') + "\"]}", false},
        {"a file outside the folder", journalOf({first, {root() + QStringLiteral("outside/a.txt"), QString()}}, {}), true},
        {"a path that climbs out", journalOf({first, {prog + QStringLiteral("../outside/a.txt"), QString()}}, {}), true},
        {"a target through a link", journalOf({first, {prog + QStringLiteral("lang/x.po"), QString()}}, {}), true},
        {"a link as the target", journalOf({first, {prog + QStringLiteral("x.po"), QString()}}, {}), true},
        {"a backup outside the folder", journalOf({{prog + QStringLiteral("a.txt"), outside + QStringLiteral("a.txt")}}, {}), true},
        {"a backup outside the backup folder", journalOf({{prog + QStringLiteral("a.txt"), prog + QStringLiteral("b.txt")}}, {}), true},
        {"a folder outside", journalOf({first}, {outside + QStringLiteral("empty")}), true},
        {"a folder through a link", journalOf({first}, {prog + QStringLiteral("lang/sub")}), true},
        {"a link as a folder made", journalOf({first}, {prog + QStringLiteral("made")}), true},
        {"a relative path", journalOf({first, {QStringLiteral("a.txt"), QString()}}, {}), true},
    };
    const QString journal = platform::PlacementJournalPaths(program()).first();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(journal, c.text);
        const QStringList tree = testsupport::fileTree(root());
        const QStringList besides = treeWithModes(outside);
        const platform::InterruptedPlacement found = restoreOne();
        EXPECT_EQ(found.journal, journal);
        EXPECT_EQ(found.untrusted, c.untrusted);
        EXPECT_EQ(found.unreadable, !c.untrusted);
        EXPECT_FALSE(found.problem.isEmpty());
        EXPECT_EQ(found.restored, 0);
        EXPECT_EQ(testsupport::fileTree(root()), tree);
        EXPECT_EQ(treeWithModes(outside), besides);
    }
}

// A journal that names a file and a folder twice (as a repeated restore would read it) puts each back
// once and ends in the old folder.
TEST_F(UpdatePackageTest, JournalNamingEntriesTwiceIsFollowedOnce)
{
    put(program() + QStringLiteral("a.txt"), "new a");
    put(backups() + QStringLiteral("a.txt"), "old a");
    put(program() + QStringLiteral("neu.txt"), "new");
    QDir().mkpath(program() + QStringLiteral("sub"));
    const QString prog = QDir::cleanPath(program()) + u'/';
    const QJsonObject replaced{{QStringLiteral("target"), prog + QStringLiteral("a.txt")},
                               {QStringLiteral("backup"), backups() + QStringLiteral("a.txt")}};
    const QJsonObject added{{QStringLiteral("target"), prog + QStringLiteral("neu.txt")}, {QStringLiteral("backup"), QString()}};
    const QString journal = platform::PlacementJournalPaths(program()).first();
    testsupport::writeFile(journal, QJsonDocument(QJsonObject{{QStringLiteral("journal"), 1},
                                                              {QStringLiteral("placed"), QJsonArray{replaced, added, replaced, added}},
                                                              {QStringLiteral("madeFolders"),
                                                               QJsonArray{prog + QStringLiteral("sub"), prog + QStringLiteral("sub")}}})
                                        .toJson());

    const platform::InterruptedPlacement found = restoreOne();

    EXPECT_TRUE(found.failures.isEmpty()) << found.failures.join(u'\n').toStdString();
    EXPECT_EQ(testsupport::fileTree(program()), (QStringList{"a.txt=old a", "inc/.backup=", "inc="}));
    EXPECT_FALSE(QFileInfo::exists(journal));
}

// The next start removes only the staging folders this folder's updates make: real folders named as
// StagingFolder names them, beside the folder or inside it. What they hold goes without a link in
// them being followed; a link, a file or another folder's staging folder of such a name stays.
TEST_F(UpdatePackageTest, OnlyThisFoldersStagingFoldersAreRemovedAndNoLinkIsFollowed)
{
    const QString outside = root() + QStringLiteral("outside/");
    put(outside + QStringLiteral("kept.txt"), "outside");
    put(outside + QStringLiteral("sub/deeper.txt"), "outside deeper");
    const auto folder = [](const QString& path) { return QDir().mkpath(path); };
    const auto link = [&](const QString& path) { return QFile::link(QDir::cleanPath(outside), path); };
    const auto file = [](const QString& path) {
        testsupport::writeFile(path, "not a folder");
        return true;
    };
    const auto foreign = [](const QString& path) {  // another user's: only root can make it
        return QDir().mkpath(path) && ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
    };
    const auto wide = [](const QString& path) {
        return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), 0777) == 0;
    };
    const auto fifo = [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
    const QString notOurs = platform::rsownedbyother.text().arg(testsupport::userNameOf(65534), testsupport::userNameOf(::geteuid()));
    const struct {
        const char* name;  // below root()
        std::function<bool(const QString&)> make;
        bool removed;
        QString untrusted;  // why a name of the kind is not trusted
    } cases[] = {
        {".prog.unpack-Ab12cD", folder, true, {}},
        {"prog/.unpack-Zz9900", folder, true, {}},
        {".prog.unpack-link01", link, false, platform::rslinkrefused.text()},
        {"prog/.unpack-link02", link, false, platform::rslinkrefused.text()},
        {".prog.unpack-file01", file, false, platform::rsnotafolder.text()},
        {".prog.unpack-fifo01", fifo, false, platform::rsnotafolder.text()},
        {"prog/.unpack-wide01", wide, false, platform::rswritablebyothers.text().arg(QStringLiteral("777"))},
        {".other.unpack-Ab12cD", folder, false, {}},
        {".prog.unpack-Ab12c", folder, false, {}},
        {".prog.unpack-Ab12cDE", folder, false, {}},
        {".prog.unpack-Ab_2cD", folder, false, {}},
        {"prog.unpack-Ab12cD", folder, false, {}},
        {"prog/.prog.unpack-Ab12cD", folder, false, {}},
        {"prog/sub/.unpack-Ab12cD", folder, false, {}},
        {".prog.unpack-nobody", foreign, false, notOurs},
    };
    QStringList expectedLeft;
    QStringList expectedUntrusted;
    for (const auto& c : cases) {
        const QString path = root() + QString::fromLatin1(c.name);
        if (!c.make(path)) {
            std::printf("[ skipped ] %s: cannot be made for this user\n", c.name);
            QDir(path).removeRecursively();
            continue;
        }
        if (c.removed)
            expectedLeft << QDir::cleanPath(path);
        if (!c.untrusted.isEmpty())
            expectedUntrusted << QDir::cleanPath(path) + QStringLiteral(" (") + c.untrusted + u')';
    }
    expectedUntrusted.sort();
    // What a process cut short leaves inside: files, folders, links out of the folder, a dangling one.
    const QString staging = root() + QStringLiteral(".prog.unpack-Ab12cD/");
    put(staging + QStringLiteral("Karvex-Tool"), "staged");
    put(staging + QStringLiteral("lang/de/x.po"), "staged po");
    ASSERT_TRUE(QFile::link(QDir::cleanPath(outside), staging + QStringLiteral("lang/out")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("kept.txt"), staging + QStringLiteral("kept.txt")));
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("missing"), staging + QStringLiteral("dangling")));
    put(root() + QStringLiteral("prog/.unpack-Zz9900/a.txt"), "staged a");
    const QStringList outsideBefore = treeWithModes(outside);
    QStringList expectedTree = testsupport::fileTree(root());
    expectedTree.removeIf([](const QString& entry) {
        return entry.section(u'=', 0, 0).section(u'/', 0, 0) == QStringLiteral(".prog.unpack-Ab12cD")
               || entry.section(u'=', 0, 0).section(u'/', 0, 1) == QStringLiteral("prog/.unpack-Zz9900");
    });

    EXPECT_EQ(platform::LeftStagingFolders(program()), expectedLeft);
    QStringList untrusted = platform::UntrustedStagingFolders(program());
    untrusted.sort();
    EXPECT_EQ(untrusted, expectedUntrusted);
    EXPECT_EQ(platform::RemoveLeftStagingFolders(program()), QStringList());

    EXPECT_EQ(treeWithModes(outside), outsideBefore);
    EXPECT_EQ(testsupport::fileTree(root()).join(u'\n').toStdString(), expectedTree.join(u'\n').toStdString());
    EXPECT_TRUE(platform::LeftStagingFolders(program()).isEmpty());
}

// A staging folder that cannot be removed is named with the reason and stays for the next start.
TEST_F(UpdatePackageTest, StagingFolderThatCannotBeRemovedIsNamed)
{
    const QString staging = root() + QStringLiteral(".prog.unpack-XyZ123");
    put(staging + QStringLiteral("/sub/x.txt"), "staged");
    if (!lockFolder(staging + QStringLiteral("/sub"), true))
        GTEST_SKIP() << "a folder cannot be locked here";
    const QStringList kept = platform::RemoveLeftStagingFolders(program());
    const int error = ::geteuid() == 0 ? EPERM : EACCES;
    ASSERT_TRUE(lockFolder(staging + QStringLiteral("/sub"), false));
    EXPECT_EQ(kept, QStringList{staging + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))});
    EXPECT_EQ(testsupport::readFile(staging + QStringLiteral("/sub/x.txt")), "staged");

    EXPECT_EQ(platform::RemoveLeftStagingFolders(program()), QStringList());
    EXPECT_FALSE(QFileInfo::exists(staging));
}

// The update lock is taken only on the program's own plain file, made 0644 whatever the umask. A
// FIFO (which never blocks), a link, a folder, another user's file or one others may write is refused
// with its path and the reason and left as it is.
TEST_F(UpdatePackageTest, UpdateLockIsTakenOnlyOnItsOwnPlainFile)
{
    const QString folder = program() + QStringLiteral("inc/");
    const QString lock = folder + QStringLiteral(".updrift.lock");
    {
        const mode_t previous = ::umask(0);
        const platform::UpdateLock first(folder);
        ::umask(previous);
        ASSERT_TRUE(first.acquired()) << first.problem().toStdString();
        EXPECT_EQ(modeOf(lock), 0644);
        const platform::UpdateLock second(folder);
        EXPECT_FALSE(second.acquired());
        EXPECT_TRUE(second.heldElsewhere());
        EXPECT_EQ(second.problem(), QString());
    }
    QFile::remove(lock);
    put(root() + QStringLiteral("elsewhere"), "");
    const auto plain = [](const QString& path, mode_t mode) {
        testsupport::writeFile(path, "");
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    const struct {
        const char* what;
        std::function<bool(const QString&)> make;  // false: cannot be made for this user
        QString reason;
    } cases[] = {
        {"a FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; },
         platform::rsnotaplainfile.text()},
        {"a link", [&](const QString& path) { return QFile::link(root() + QStringLiteral("elsewhere"), path); },
         platform::rslinkrefused.text()},
        {"a folder", [](const QString& path) { return QDir().mkdir(path); }, platform::rsnotaplainfile.text()},
        {"another user's",
         [&](const QString& path) { return plain(path, 0644) && ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0; },
         platform::rsownedbyother.text().arg(testsupport::userNameOf(65534), testsupport::userNameOf(::geteuid()))},
        {"writable by its group", [&](const QString& path) { return plain(path, 0664); },
         platform::rswritablebyothers.text().arg(QStringLiteral("664"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.make(lock)) {
            const QStringList before = testsupport::fileStates(root());
            const platform::UpdateLock refused(folder);
            EXPECT_FALSE(refused.acquired());
            EXPECT_FALSE(refused.heldElsewhere());
            EXPECT_EQ(refused.problem(), lock + QStringLiteral(": ") + c.reason);
            EXPECT_EQ(testsupport::fileStates(root()), before);
        } else {
            std::printf("[ skipped ] %s: cannot be made for this user\n", c.what);
        }
        if (::unlink(QFile::encodeName(lock).constData()) != 0)
            ::rmdir(QFile::encodeName(lock).constData());
    }
}

// Run as another user (as setpriv would start it), the program trusts a journal of its own and one
// of root's, never one of a third user.
TEST_F(UpdatePackageTest, JournalOfRootIsTrustedByAnyUserAndAThirdUsersByNone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can start a process as another user";
    const struct {
        const char* name;
        uid_t owner;
        bool trusted;
    } cases[] = {{"own", 65534, true}, {"root's", 0, true}, {"a third user's", 1, false}};
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);  // the other user reaches it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString journal = root() + QString::fromLatin1(c.name);
        testsupport::writeFile(journal, "{}");
        ASSERT_EQ(::chown(QFile::encodeName(journal).constData(), c.owner, c.owner), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(3);
            QString problem;
            const int fd = platform::OpenOwn(journal, platform::OwnKind::File, &problem);
            ::_exit(fd >= 0 ? 0 : problem == platform::rsownedbyother.text().arg(testsupport::userNameOf(c.owner),
                                                                                  testsupport::userNameOf(65534))
                                       ? 1
                                       : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.trusted ? 0 : 1);
    }
}
