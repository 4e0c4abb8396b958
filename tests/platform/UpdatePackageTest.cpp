#include "platform/update/UpdatePackage.h"

#include "support/TestFiles.h"
#include "support/TestZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    static int modeOf(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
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
