/*
 * Tests the zip helpers from end to end: writing archives from a folder pattern or from explicit
 * file pairs, listing and reading entries, and extracting into a folder. makeZip builds archives
 * for extraction directly with libzip, so entry names, hostile ones included, reach the extractor
 * byte for byte. tree turns the resulting folder into a sorted list of relative paths, so a test
 * can compare the whole result, stray files included. Each test works inside the fixture's
 * temporary folder. A refused extraction is expected to leave nothing on disk, not even entries
 * that came before the bad one.
 */
#include "platform/files/Zip.h"

#include "support/TestFiles.h"
#include "support/TestZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

namespace zipfs = platform::zip;

namespace {

// One archive entry for makeZip. The name goes into the archive unchanged, and a non-zero unixMode
// is written into the entry's external attributes.
struct RawEntry {
    const char* name;
    QByteArray data;
    mode_t unixMode = 0; // 0: no Unix attributes
};

// Builds an archive with libzip itself, so the names are exactly as given.
void makeZip(const QString& path, const std::vector<RawEntry>& entries)
{
    int err = 0;
    // ZIP_TRUNCATE replaces an archive of the same name left from an earlier round, which matters
    // because the hostile-case loop rebuilds evil.zip each time.
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const RawEntry& e : entries) {
        zip_source_t* src = testsupport::zipBufferSource(za, e.data);
        ASSERT_NE(src, nullptr);
        // ZIP_FL_ENC_RAW stores the name bytes untouched, so backslashes, drive letters and dot
        // segments survive into the archive.
        const zip_int64_t index = zip_file_add(za, e.name, src, ZIP_FL_ENC_RAW);
        // When the add fails, libzip leaves the source with the caller, so it is freed here before
        // the assertion returns from the helper.
        if (index < 0)
            zip_source_free(src);
        ASSERT_GE(index, 0) << e.name;
        if (e.unixMode) {
            // The Unix mode sits in the high 16 bits of the external attributes; for example
            // S_IFREG | 0755 is 0100755 octal, shifted left by 16.
            ASSERT_EQ(zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                       static_cast<zip_uint32_t>(e.unixMode) << 16),
                      0);
        }
    }
    // libzip writes the archive only on zip_close, so the file exists only after this succeeds.
    ASSERT_EQ(zip_close(za), 0);
}

// Lists every entry below root, hidden and system ones included, as sorted paths relative to root.
QStringList tree(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(root).relativeFilePath(it.next()));
    found.sort();
    return found;
}

class ZipTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Resolves a name inside the fixture's temporary folder.
    QString at(const QString& name) const { return dir.filePath(name); }
    void put(const QString& name, const QByteArray& content) const
    {
        // Creates missing parent folders first, so nested names such as help/de/b.rtf can be
        // written directly.
        QDir().mkpath(QFileInfo(at(name)).absolutePath());
        testsupport::writeFile(at(name), content);
    }
    QByteArray read(const QString& name) const { return testsupport::readFile(at(name)); }
};

} // namespace

TEST_F(ZipTest, WritesListsAndReadsBack)
{
    put("help/a.rtf", "{\\rtf1 a}");
    put("help/de/b.rtf", QByteArray(100000, 'b'));
    put("help/de/notes.txt", "no");
    // The archive's parent folders do not exist yet, and the write is expected to create them.
    const QString archive = at("inc/.backup/helpfiles_2024.01.02-03.04.05.zip");
    int count = -1;
    QString error;
    // Only *.rtf matches, so notes.txt is skipped and two of the three files go in, named relative
    // to the help folder.
    ASSERT_TRUE(zipfs::writeFolder(archive, at("help"), "*.rtf", QString(), &count, &error)) << error.toStdString();
    EXPECT_EQ(count, 2);

    QList<zipfs::Entry> entries;
    ASSERT_TRUE(zipfs::list(archive, &entries, &error));
    ASSERT_EQ(entries.size(), 2);
    // The entries come back with a.rtf first, then de/b.rtf with a forward slash for the
    // subfolder.
    EXPECT_EQ(entries[0].name, "a.rtf");
    EXPECT_EQ(entries[1].name, "de/b.rtf");
    EXPECT_EQ(entries[1].size, 100000);
    EXPECT_TRUE(entries[1].modified.isValid());

    QByteArray data;
    ASSERT_TRUE(zipfs::readEntry(archive, "de/b.rtf", &data, &error));
    EXPECT_EQ(data, QByteArray(100000, 'b'));
    // Reading an entry the archive lacks fails, and the error names that entry.
    EXPECT_FALSE(zipfs::readEntry(archive, "de/notes.txt", &data, &error));
    EXPECT_TRUE(error.contains("de/notes.txt"));

    // Explicit pairs, umlauts in the name; writing again replaces the archive.
    put("Prüfbericht.pdf", "%PDF");
    // Writing explicit pairs replaces the earlier archive, so the listing afterwards holds only
    // the new entry.
    ASSERT_TRUE(zipfs::writeFiles(archive, {{at("Prüfbericht.pdf"), QString::fromUtf8("docs/Prüfbericht.pdf")}}, &error));
    ASSERT_TRUE(zipfs::list(archive, &entries));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QString::fromUtf8("docs/Prüfbericht.pdf"));

    // With a prefix.
    ASSERT_TRUE(zipfs::writeFolder(archive, at("help"), "*.rtf", "help", &count, &error));
    ASSERT_TRUE(zipfs::list(archive, &entries));
    EXPECT_EQ(entries[0].name, "help/a.rtf");
}

TEST_F(ZipTest, NothingToArchiveWritesNoArchive)
{
    QDir().mkpath(at("help"));
    int count = -1;
    // An empty match still succeeds with a count of 0, but no archive file is created.
    ASSERT_TRUE(zipfs::writeFolder(at("none.zip"), at("help"), "*.rtf", QString(), &count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(QFile::exists(at("none.zip")));

    put("old.zip", "keep");
    // An empty list of files succeeds and leaves the existing archive byte for byte as it was.
    ASSERT_TRUE(zipfs::writeFiles(at("old.zip"), {}));
    EXPECT_EQ(read("old.zip"), "keep");
}

TEST_F(ZipTest, MissingSourceFailsAndKeepsTheOldArchive)
{
    put("a.txt", "a");
    ASSERT_TRUE(zipfs::writeFiles(at("x.zip"), {{at("a.txt"), "a.txt"}}));
    const QByteArray before = read("x.zip");
    QString error;
    // One missing source fails the whole write. The error names the missing file, and the earlier
    // archive keeps its bytes.
    EXPECT_FALSE(zipfs::writeFiles(at("x.zip"), {{at("a.txt"), "a.txt"}, {at("gone.txt"), "gone.txt"}}, &error));
    EXPECT_TRUE(error.contains("gone.txt"));
    EXPECT_EQ(read("x.zip"), before);
    // Listing an archive that does not exist fails with a message, and a null entry list is
    // accepted.
    EXPECT_FALSE(zipfs::list(at("nothing.zip"), nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ZipTest, ExtractsFoldersAndReplacesExistingFiles)
{
    // The entries cover an explicit folder entry, an executable with Unix mode 0755, nested
    // folders, backslash separators and ./ segments.
    makeZip(at("package.zip"), {{"bin/", {}}, {"bin/tool", "#!/bin/sh\n", S_IFREG | 0755},
                                {"help/de/html/index.html", "<html>"}, {"Karvex-Tool.chm", "neu"},
                                {"win\\style\\path.txt", "backslash"}, {"./dot/./x.txt", "dot"}});
    // An existing file with the same name as the .chm entry must be overwritten.
    put("prog/Karvex-Tool.chm", "alt");
    QString error;
    ASSERT_TRUE(zipfs::extractAll(at("package.zip"), at("prog"), &error)) << error.toStdString();
    EXPECT_EQ(read("prog/Karvex-Tool.chm"), "neu");
    EXPECT_EQ(read("prog/help/de/html/index.html"), "<html>");
    // Backslashes become folder separators and ./ segments are dropped, as this read and the next
    // one show.
    EXPECT_EQ(read("prog/win/style/path.txt"), "backslash");
    EXPECT_EQ(read("prog/dot/x.txt"), "dot");
    // Only the entry that carries Unix mode bits ends up executable.
    EXPECT_TRUE(QFileInfo(at("prog/bin/tool")).isExecutable());
    EXPECT_FALSE(QFileInfo(at("prog/Karvex-Tool.chm")).isExecutable());
    // The full tree shows that nothing extra was made, such as a folder named "." or a file with
    // backslashes in its name.
    EXPECT_EQ(tree(at("prog")), QStringList({"Karvex-Tool.chm", "bin", "bin/tool", "dot", "dot/x.txt", "help",
                                             "help/de", "help/de/html", "help/de/html/index.html", "win",
                                             "win/style", "win/style/path.txt"}));
}

TEST_F(ZipTest, HostileArchivesAreRefusedWhole)
{
    // Each case either leaves the target through parent steps, an absolute name or a drive-letter
    // name, with either separator, or is a symlink, FIFO or device entry.
    const struct Case { const char* name; mode_t mode; QByteArray data; } cases[] = {
        {"../x", 0, "x"},
        {"/etc/x", 0, "x"},
        {"a/../../x", 0, "x"},
        {"C:\\x", 0, "x"},
        {"c:x", 0, "x"},
        {"..\\x", 0, "x"},
        {"a\\..\\..\\x", 0, "x"},
        {"\\x", 0, "x"},
        {"link", S_IFLNK | 0777, "/etc/passwd"},
        {"fifo", S_IFIFO | 0644, ""},
        {"dev", S_IFCHR | 0644, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = at("t/inside/target");
        QDir().mkpath(target);
        // A harmless entry first: it must not be written either.
        makeZip(at("evil.zip"), {{"good.txt", "good"}, {c.name, c.data, c.mode}});
        QString error;
        EXPECT_FALSE(zipfs::extractAll(at("evil.zip"), target, &error));
        // The error must name the offending entry.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.name))) << error.toStdString();
        // Only the prepared folders remain: no good.txt, and nothing one or two levels up inside
        // t.
        EXPECT_EQ(tree(at("t")), QStringList({"inside", "inside/target"}));
        // Cleared each round, so every case starts from an empty t.
        QDir(at("t")).removeRecursively();
    }
    // The absolute-path case must not have reached the real root either.
    EXPECT_FALSE(QFile::exists("/etc/x"));
}

TEST_F(ZipTest, ExistingLinksInTheTargetCarryNothingOutside)
{
    put("outside/secret.txt", "secret");
    QDir().mkpath(at("target"));
    // A link inside the target points at a folder outside it.
    ASSERT_TRUE(QFile::link(at("outside"), at("target/escape")));
    makeZip(at("a.zip"), {{"escape/secret.txt", "overwritten"}});
    QString error;
    // Extracting through the link is refused, and the file outside keeps its content.
    EXPECT_FALSE(zipfs::extractAll(at("a.zip"), at("target"), &error));
    EXPECT_EQ(read("outside/secret.txt"), "secret");

    // A link in place of a file is replaced itself, not what it points to.
    ASSERT_TRUE(QFile::link(at("outside/secret.txt"), at("target/file.txt")));
    makeZip(at("b.zip"), {{"file.txt", "new"}});
    // Extraction succeeds here because the entry names the link itself.
    ASSERT_TRUE(zipfs::extractAll(at("b.zip"), at("target"), &error)) << error.toStdString();
    EXPECT_EQ(read("outside/secret.txt"), "secret");
    EXPECT_FALSE(QFileInfo(at("target/file.txt")).isSymLink());
    EXPECT_EQ(read("target/file.txt"), "new");
}

TEST_F(ZipTest, SafeEntryPaths)
{
    // Separators are normalised, "." and empty segments dropped and a trailing slash removed.
    // Anything that resolves to nothing, climbs out, is absolute or starts with a drive gives an
    // empty string. a..b stays, because ".." counts only as a whole segment.
    struct Case { const char* in; const char* out; } cases[] = {
        {"a/b.txt", "a/b.txt"}, {"a\\b.txt", "a/b.txt"}, {"./a//b", "a/b"}, {"a/", "a"},
        {"a..b/c", "a..b/c"},   {"..", ""},              {"a/..", ""},     {"/a", ""},
        {"D:/a", ""},           {"", ""},                {"./", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(zipfs::safeEntryPath(c.in), QString(c.out)) << c.in;
}
