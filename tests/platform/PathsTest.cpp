/*
 * Tests the folder helpers in platform::Paths. Program, configuration and special folders all end
 * in a slash. Each can be overridden by a setter, and an empty string restores the default. The
 * tests also cover trailing-delimiter handling and path joining, the climb to the nearest existing
 * folder, the user name taken from the process owner, and the file system type lookup.
 */
#include "platform/files/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

TEST(PathsTest, ProgramAndConfigurationFolder)
{
    const QString real = programFolder();
    EXPECT_TRUE(real.endsWith('/'));
    EXPECT_TRUE(QDir(real).exists());

    QTemporaryDir dir;
    // setProgramFolder appends the slash. configFolder follows the override as programFolder plus
    // "inc/".
    setProgramFolder(dir.path());
    EXPECT_EQ(programFolder(), dir.path() + "/");
    EXPECT_EQ(configFolder(), dir.path() + "/inc/");
    // An empty string drops the override, so programFolder reads the application directory again.
    setProgramFolder(QString());
    EXPECT_EQ(programFolder(), real);
    EXPECT_EQ(real, QDir(QCoreApplication::applicationDirPath()).absolutePath() + "/");
}

TEST(PathsTest, DelimitersAndJoins)
{
    // includeTrailingPathDelimiter adds a slash only when one is missing.
    // excludeTrailingPathDelimiter strips every trailing slash, as "/x/y//" becomes "/x/y", but
    // keeps a lone root. An empty path stays empty in both.
    struct Case { QString in, with, without; } cases[] = {
        {"", "", ""}, {"/", "/", "/"}, {"a", "a/", "a"}, {"a/", "a/", "a"}, {"/x/y//", "/x/y//", "/x/y"}};
    for (const auto& c : cases) {
        EXPECT_EQ(includeTrailingPathDelimiter(c.in), c.with) << c.in.toStdString();
        EXPECT_EQ(excludeTrailingPathDelimiter(c.in), c.without) << c.in.toStdString();
    }
    EXPECT_EQ(joinPath("/p", "inc"), "/p/inc");
    // joinPath leaves exactly one slash between parts and keeps the last part's trailing slash. An
    // empty part adds nothing.
    EXPECT_EQ(joinPath("/p/", "/inc/"), "/p/inc/");
    EXPECT_EQ(joinPath("", "inc"), "inc");
    EXPECT_EQ(joinPath("/p/", ""), "/p/");
    EXPECT_EQ(joinPath("/p", "inc/", "config.cfg"), "/p/inc/config.cfg");
}

TEST(PathsTest, SpecialFoldersCanBeOverridden)
{
    const QString standard = localAppDataFolder();
    EXPECT_TRUE(standard.endsWith('/'));
    EXPECT_EQ(standard, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/");

    // The KARVEX_PICTURES environment variable overrides the standard location and gains a
    // trailing slash.
    qputenv("KARVEX_PICTURES", "/tmp/bilder");
    EXPECT_EQ(picturesFolder(), "/tmp/bilder/");
    setSpecialFolder(SpecialFolder::Pictures, "/tmp/andere");
    EXPECT_EQ(picturesFolder(), "/tmp/andere/"); // the setter wins
    // Only after both the setter is cleared and the variable is unset does the standard pictures
    // location come back.
    setSpecialFolder(SpecialFolder::Pictures, QString());
    qunsetenv("KARVEX_PICTURES");
    EXPECT_EQ(picturesFolder(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/");

    setSpecialFolder(SpecialFolder::LocalAppData, "/tmp/lad");
    EXPECT_EQ(localAppDataFolder(), "/tmp/lad/");
    // Overriding one special folder leaves the others on their standard locations.
    EXPECT_EQ(documentsFolder(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/");
    setSpecialFolder(SpecialFolder::LocalAppData, QString());
    EXPECT_EQ(localAppDataFolder(), standard);
}

TEST(PathsTest, NearestExistingFolderClimbsToAFolderThatExists)
{
    QTemporaryDir dir;
    const QString base = dir.path() + "/";
    ASSERT_TRUE(QDir().mkpath(base + "home"));
    EXPECT_EQ(nearestExistingFolder(base + "home"), base + "home/");
    // Missing trailing parts are dropped until a folder exists. The result always carries a slash.
    EXPECT_EQ(nearestExistingFolder(base + "home/Documents/"), base + "home/");
    EXPECT_EQ(nearestExistingFolder(base + "home/a/b/c"), base + "home/");
    EXPECT_EQ(nearestExistingFolder(QString()), QString());
}

TEST(PathsTest, UserNameIsTheLoginNameOfTheProcessOwner)
{
    QProcess id;
    // `id -un` prints the login name of the process owner, which is the expected value.
    id.start("id", {"-un"});
    ASSERT_TRUE(id.waitForFinished());
    const QString expected = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(expected.isEmpty());

    // USER is changed to show that windowsUserName ignores the environment; only setUserName
    // overrides it.
    qputenv("USER", "somebody-else"); // the environment does not count
    EXPECT_EQ(windowsUserName(), expected);
    setUserName("tester");
    EXPECT_EQ(windowsUserName(), "tester");
    setUserName(QString());
    EXPECT_EQ(windowsUserName(), expected);
}

TEST(PathsTest, LocalFoldersAreNoNetworkShares)
{
    QTemporaryDir dir;
    EXPECT_FALSE(isNetworkPath(dir.path()));
    // A path that does not exist yet is judged by its nearest existing folder. For the same
    // reason, a missing file reports its folder's file system type.
    EXPECT_FALSE(isNetworkPath(dir.filePath("not/yet/there"))); // judged by the existing part
    EXPECT_FALSE(fileSystemType(dir.path()).isEmpty());
    EXPECT_EQ(fileSystemType("/proc/self"), "proc");
    EXPECT_EQ(fileSystemType(dir.filePath("missing")), fileSystemType(dir.path()));
}
