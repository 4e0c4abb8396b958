/*
 * Tests the file helpers against a fresh temporary folder for each test: Windows-style mask
 * matching, move and copy rules, deleting and finding by mask, reading UTC file times and creating
 * folder chains. The fixture's at() maps a name into that folder, put() writes a file after making
 * its parent folders, and read() returns a file's bytes.
 */
#include "platform/files/Files.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class FilesTest : public ::testing::Test {
protected:
    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed, so no
    // test leaves files behind.
    QTemporaryDir dir;
    QString at(const QString& name) const { return dir.filePath(name); }
    void put(const QString& name, const QByteArray& content = "x") const
    {
        // The parent folders are made first, so names such as "users/x" can be written directly.
        QDir().mkpath(QFileInfo(at(name)).absolutePath());
        testsupport::writeFile(at(name), content);
    }
    QByteArray read(const QString& name) const { return testsupport::readFile(at(name)); }
};

} // namespace

TEST_F(FilesTest, MatchLikeWindows)
{
    // Masks ignore case, and ';' separates alternatives that match if any one does. Only '*' and
    // '?' are wildcards, so "[1]" matches literally, and "*.*" also matches a name without a dot.
    struct Case { const char* name; const char* mask; bool match; } cases[] = {
        {"7_de_dbg1000.inc", "7_*", true},   {"17_de_dbg1000.inc", "7_*", false},
        {"Hilfe.RTF", "*.rtf", true},        {"a.rtf.bak", "*.rtf", false},
        {"config.cfg", "*.ini;*.cfg;dbdmod.src;*.lrf", true}, {"DBDMOD.SRC", "*.ini;*.cfg;dbdmod.src", true},
        {"dbdmod.src2", "*.ini;dbdmod.src", false}, {"README", "*.*", true},
        {"a1.txt", "a?.txt", true},          {"a12.txt", "a?.txt", false},
        {"x[1].po", "x[1].po", true},        {"x1.po", "x[1].po", false},
        {"Karvex-Tool.en.po", "Karvex-Tool.*.po", true}};
    for (const auto& c : cases)
        EXPECT_EQ(matchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST_F(FilesTest, MoveNeverReplacesAndCopyKeepsTimeAndRights)
{
    put("a.txt", "new");
    put("b.txt", "old");
    // moveFile refuses an existing target and leaves both files as they were.
    EXPECT_FALSE(moveFile(at("a.txt"), at("b.txt")));
    EXPECT_EQ(read("b.txt"), "old");
    EXPECT_TRUE(moveFile(at("a.txt"), at("c.txt")));
    EXPECT_FALSE(QFile::exists(at("a.txt")));
    EXPECT_EQ(read("c.txt"), "new");
    EXPECT_FALSE(moveFile(at("missing"), at("d.txt")));

    // A fixed time in the past lets the test tell a copied modification time from the time of the
    // copy.
    const QDateTime past = QDateTime(QDate(2020, 5, 17), QTime(8, 30), Qt::UTC);
    {
        QFile f(at("c.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
    }
    QFile::setPermissions(at("c.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The third argument forbids replacing a file, so the existing b.txt keeps "old".
    EXPECT_FALSE(copyFile(at("c.txt"), at("b.txt"), true));
    EXPECT_EQ(read("b.txt"), "old");
    EXPECT_TRUE(copyFile(at("c.txt"), at("b.txt")));
    EXPECT_EQ(read("b.txt"), "new");
    EXPECT_EQ(fileModifiedUtc(at("b.txt")), past);
    // The owner execute right set on c.txt must come over with the copy.
    EXPECT_TRUE(QFileInfo(at("b.txt")).isExecutable());
    EXPECT_FALSE(copyFile(at("missing"), at("e.txt")));
    EXPECT_FALSE(QFile::exists(at("e.txt")));

    EXPECT_TRUE(deleteFile(at("b.txt")));
    EXPECT_FALSE(deleteFile(at("b.txt")));
    QDir().mkpath(at("folder"));
    // deleteFile removes files only; a folder at the path gives false.
    EXPECT_FALSE(deleteFile(at("folder")));
}

TEST_F(FilesTest, DeleteFilesRemovesOnlyMatchingFiles)
{
    put("users/7_de_dbg1000.inc");
    put("users/7_en_dbg1100.inc");
    put("users/.7_hidden");
    put("users/17_de_dbg1000.inc");
    put("users/8_de_dbg1000.inc");
    QDir().mkpath(at("users/7_folder"));
    // The link "7_link" matches the mask and is removed, while its target "8_de_dbg1000.inc" does
    // not match and stays.
    QFile::link(at("users/8_de_dbg1000.inc"), at("users/7_link"));

    deleteFiles(at("users"), "7_*"); // no trailing "/" needed
    // ".7_hidden" survives because its name does not start with "7_", and the folder "7_folder" is
    // not touched although it matches.
    EXPECT_EQ(listFiles(at("users"), "*"), QStringList({".7_hidden", "17_de_dbg1000.inc", "8_de_dbg1000.inc"}));
    EXPECT_TRUE(QFileInfo(at("users/7_folder")).isDir());
    deleteFiles(at("nowhere"), "*"); // silently nothing
}

TEST_F(FilesTest, FindsFilesInSubfoldersIncludingHiddenOnes)
{
    put("inc/config.cfg");
    put("inc/updates/updatelog.ini");
    put("inc/.formulare/Bericht.lrf");
    put("inc/.users/7_de_dbg1000.inc");
    put("inc/dbdmod.src");
    // A folder whose name fits the mask must not be reported.
    QDir().mkpath(at("inc/empty.cfg"));
    // The search goes into hidden folders such as ".formulare" and returns full paths ordered by
    // path.
    const QStringList found = findFiles(at("inc"), "*.ini;*.cfg;dbdmod.src;*.lrf");
    EXPECT_EQ(found, QStringList({at("inc/.formulare/Bericht.lrf"), at("inc/config.cfg"), at("inc/dbdmod.src"),
                                  at("inc/updates/updatelog.ini")}));
    // With false as the third argument the search stays in the top folder.
    EXPECT_EQ(findFiles(at("inc"), "*.cfg", false), QStringList({at("inc/config.cfg")}));
}

TEST_F(FilesTest, FileTimesAreUtcAndAMissingFileLeavesThemAlone)
{
    put("f.txt");
    const QDateTime written(QDate(2023, 1, 2), QTime(3, 4, 5), Qt::UTC);
    {
        QFile f(at("f.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    FileTimes times;
    ASSERT_TRUE(getFileTimes(at("f.txt"), times));
    EXPECT_EQ(times.written, written);
    // The time must come back with the UTC spec, not merely as the same instant.
    EXPECT_EQ(times.written.timeSpec(), Qt::UTC);
    EXPECT_TRUE(times.created.isValid());
    EXPECT_TRUE(times.accessed.isValid());

    // A preset written time shows that a failed read leaves the passed struct as it was.
    FileTimes untouched;
    untouched.written = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_FALSE(getFileTimes(at("missing"), untouched));
    EXPECT_EQ(untouched.written, QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(untouched.created.isValid());
    EXPECT_FALSE(fileModifiedUtc(at("missing")).isValid());
}

TEST_F(FilesTest, ForceDirectoriesMakesEveryMissingFolder)
{
    EXPECT_TRUE(forceDirectories(at("x/y/z")));
    EXPECT_TRUE(QFileInfo(at("x/y/z")).isDir());
    put("blocker");
    // A file standing where a folder is needed makes the chain fail.
    EXPECT_FALSE(forceDirectories(at("blocker/z")));
}
