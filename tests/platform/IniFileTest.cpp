/*
 * Tests IniFile, which reads and writes settings files. Lookups ignore case, a repeated section
 * reads as one, the first of repeated keys wins, and writes change only the lines they concern
 * while keeping a BOM and the line ends. Further tests cover text that would add lines, several
 * objects on one file, and failures where the old file must stay whole: file size and open-file
 * limits, a blocked folder, an over-long temporary name and a folder at the path. Each test gets
 * its own temporary folder, with config.cfg as the default file name.
 */
#include "platform/text/IniFile.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using platform::IniFile;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name = QStringLiteral("config.cfg")) const { return dir.filePath(name); }

    void put(const QByteArray& content, const QString& name = QStringLiteral("config.cfg")) const
    {
        testsupport::writeFile(path(name), content);
    }
    QByteArray bytes(const QString& name = QStringLiteral("config.cfg")) const { return testsupport::readFile(path(name)); }
};

// The sample holds a line without '=', a duplicate key in another case, a header with a trailing
// comment, a bracketed line with text after it that is not a header, and a second "[anwendung]"
// header.
const QByteArray kSample =
    "; Einstellungen\n"
    "[Anwendung]\n"
    "Standort = Halle 3 Nord \n"
    "System=abc123def456\n"
    "ValidAccount=3\n"
    "Leer=\n"
    "this line has no equals sign\n"
    "standort=zweiter Eintrag\n"
    "\n"
    "# about the options\n"
    "[Optionen]\n"
    "InboxEntry=1\n"
    "InboxView=keine Zahl\n"
    "Hex=$1F\n"
    "Hex2=0x10\n"
    "Big=4294967296\n"
    "Neg=-12\n"
    "Flag=true\n"
    "Zero=0\n"
    "Float=2,5\n"
    "Float2=-1.25e2\n"
    "\n"
    "[E-Mail] ; mail settings\n"
    "Archiv=1\n"
    "[not a section] Archiv=2\n"
    "[anwendung]\n"
    "Sprache=en\n";

} // namespace

TEST_F(IniFileTest, ReadsWithRulesOfTheSettingsFile)
{
    put(kSample);
    IniFile ini(path());
    // Names without regard to case, values trimmed at the ends only, first duplicate wins.
    EXPECT_EQ(ini.readString("ANWENDUNG", "standort"), "Halle 3 Nord");
    EXPECT_EQ(ini.readString("Optionen", "InBoxEntry", "x"), "1");
    EXPECT_EQ(ini.readInteger("optionen", "INBOXENTRY", 0), 1);
    // A section that appears twice reads as one.
    EXPECT_EQ(ini.readString("Anwendung", "Sprache"), "en");
    // Defaults: missing section, missing key, empty value for strings.
    EXPECT_EQ(ini.readString("Nix", "Standort", "def"), "def");
    EXPECT_EQ(ini.readString("Anwendung", "Domain", "def"), "def");
    // An empty value still counts as present and beats the default.
    EXPECT_EQ(ini.readString("Anwendung", "Leer", "def"), "");
    EXPECT_TRUE(ini.valueExists("anwendung", "leer"));
    // A line without '=' defines no key.
    EXPECT_FALSE(ini.valueExists("Anwendung", "this line has no equals sign"));
    EXPECT_TRUE(ini.sectionExists("e-mail"));
    // The header followed by "; mail settings" still opens the section, and Archiv reads 1.
    EXPECT_EQ(ini.readInteger("E-Mail", "Archiv", 0), 1);
    EXPECT_FALSE(ini.sectionExists("Server"));

    // readInteger takes '$' and "0x" hex and a sign. A value beyond int range, a decimal or plain
    // text gives the default 7.
    struct IntCase { const char* key; int expected; } ints[] = {
        {"InboxView", 7}, {"Hex", 31}, {"Hex2", 16}, {"Big", 7}, {"Neg", -12}, {"Missing", 7}, {"Float", 7}};
    for (const auto& c : ints)
        EXPECT_EQ(ini.readInteger("Optionen", c.key, 7), c.expected) << c.key;

    // "1" and "true" read as true and "0" as false; a value that is no number gives the default.
    struct BoolCase { const char* key; bool def; bool expected; } bools[] = {
        {"InboxEntry", false, true}, {"Zero", true, false}, {"Flag", false, true},
        {"InboxView", true, true},   {"InboxView", false, false}, {"Missing", true, true}};
    for (const auto& c : bools)
        EXPECT_EQ(ini.readBool("Optionen", c.key, c.def), c.expected) << c.key << " default " << c.def;

    // readFloat accepts a comma as decimal separator and exponent notation.
    EXPECT_DOUBLE_EQ(ini.readFloat("Optionen", "Float", 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.readFloat("Optionen", "Float2", 0), -125.0);
    EXPECT_DOUBLE_EQ(ini.readFloat("Optionen", "InboxView", 9.5), 9.5);
}

TEST_F(IniFileTest, ListsSectionsKeysAndRawLines)
{
    put(kSample);
    IniFile ini(path());
    // Sections come back once each, in order of first appearance and with the spelling of their
    // first header.
    EXPECT_EQ(ini.readSections(), QStringList({"Anwendung", "Optionen", "E-Mail"}));
    // Keys are listed once each with their first spelling. Values come back trimmed as key=value,
    // while raw lines are every line of all same-named headers except blank and comment lines,
    // trimmed at the ends.
    EXPECT_EQ(ini.readSection("anwendung"), QStringList({"Standort", "System", "ValidAccount", "Leer", "Sprache"}));
    EXPECT_EQ(ini.readSectionValues("Anwendung"),
              QStringList({"Standort=Halle 3 Nord", "System=abc123def456", "ValidAccount=3", "Leer=", "Sprache=en"}));
    EXPECT_EQ(ini.readSectionRaw("Anwendung"),
              QStringList({"Standort = Halle 3 Nord", "System=abc123def456", "ValidAccount=3", "Leer=",
                           "this line has no equals sign", "standort=zweiter Eintrag", "Sprache=en"}));
    EXPECT_TRUE(ini.readSectionRaw("Nix").isEmpty());
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineInPlace)
{
    put("junk before any section\n"
        "[Anwendung]\n"
        "Standort = alt\n"
        "garbage line\n"
        "Standort=zweiter\n"
        "\n"
        "; comment of the next section\n"
        "[Server]\n"
        "Port=3306\n");
    IniFile ini(path());
    // Only the first line of the key gets the new value, keeping that line's spelling and " = "
    // spacing.
    ASSERT_TRUE(ini.writeString("anwendung", "STANDORT", "Halle 5")) << ini.lastError().toStdString();
    // A new key goes after the section's last non-blank line, before the blank line and the
    // comment above the next header.
    ASSERT_TRUE(ini.writeInteger("Anwendung", "ValidAccount", 3));
    // A new section is appended at the end, after a blank line.
    ASSERT_TRUE(ini.writeBool("Datengitter", "Aktiv", true));
    ASSERT_TRUE(ini.writeString("Datengitter", "Zeile1", "clWhite"));
    EXPECT_EQ(bytes(), QByteArray("junk before any section\n"
                                  "[Anwendung]\n"
                                  "Standort = Halle 5\n"
                                  "garbage line\n"
                                  "Standort=zweiter\n"
                                  "ValidAccount=3\n"
                                  "\n"
                                  "; comment of the next section\n"
                                  "[Server]\n"
                                  "Port=3306\n"
                                  "\n"
                                  "[Datengitter]\n"
                                  "Aktiv=1\n"
                                  "Zeile1=clWhite\n"));

    ASSERT_TRUE(ini.deleteKey("ANWENDUNG", "standort")); // every line of the key
    // Erasing removes the header and every line up to the next header; the comment above
    // "[Server]" belonged to the previous section and stays.
    ASSERT_TRUE(ini.eraseSection("server"));
    // Deleting from or erasing a missing section succeeds and changes nothing.
    ASSERT_TRUE(ini.deleteKey("Nix", "Nix"));
    ASSERT_TRUE(ini.eraseSection("Nix"));
    EXPECT_EQ(bytes(), QByteArray("junk before any section\n"
                                  "[Anwendung]\n"
                                  "garbage line\n"
                                  "ValidAccount=3\n"
                                  "\n"
                                  "; comment of the next section\n"
                                  "[Datengitter]\n"
                                  "Aktiv=1\n"
                                  "Zeile1=clWhite\n"));
}

TEST_F(IniFileTest, KeepsBomAndCrLfAndAddsMissingFinalLineEnd)
{
    // The file starts with a UTF-8 BOM, uses CRLF and has no final line end.
    put("\xEF\xBB\xBF[Anwendung]\r\nStandort=Dresden\r\nDomain=firma.de");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("Anwendung", "Standort"), "Dresden");
    EXPECT_EQ(ini.readString("Anwendung", "Domain"), "firma.de");
    ASSERT_TRUE(ini.writeString("Anwendung", "Standort", "Größe € Ü"));
    // The write keeps the BOM and CRLF, stores the value as UTF-8 and ends the last line with
    // CRLF.
    EXPECT_EQ(bytes(), QByteArray("\xEF\xBB\xBF[Anwendung]\r\nStandort=Größe € Ü\r\nDomain=firma.de\r\n"));
    EXPECT_EQ(IniFile(path()).readString("anwendung", "standort"), QString::fromUtf8("Größe € Ü"));
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndFirstWriteCreatesItWithItsFolder)
{
    const QString file = dir.filePath("inc/updates/updatelog.ini");
    IniFile ini(file);
    // Reads on the missing file give the defaults.
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readInteger("Update", "Version", 5), 5);
    EXPECT_TRUE(ini.readSections().isEmpty());
    ASSERT_TRUE(ini.writeString("Update", "Version", "1.2.3"));
    // The write made both missing folders, and the new file uses "\n".
    EXPECT_EQ(bytes("inc/updates/updatelog.ini"), QByteArray("[Update]\nVersion=1.2.3\n"));
}

TEST_F(IniFileTest, RefusesTextsThatWouldChangeOtherLines)
{
    put("[Server]\nUser=x\n");
    IniFile ini(path());
    // A line break in a value, '=' or nothing as a key, or brackets in a name are refused, since
    // each would add or change lines on the next read. lastError is set and the file stays byte
    // for byte.
    EXPECT_FALSE(ini.writeString("Anwendung", "Domain", "a\n[Server]\nUser=evil"));
    EXPECT_FALSE(ini.writeString("Anwendung", "Domain", "a\rb"));
    EXPECT_FALSE(ini.writeString("Anwendung", "Do=main", "a"));
    EXPECT_FALSE(ini.writeString("Anwendung", "", "a"));
    EXPECT_FALSE(ini.writeString("Anwendung", "[Server]", "a"));
    EXPECT_FALSE(ini.writeString("Anw]endung", "Domain", "a"));
    EXPECT_FALSE(ini.lastError().isEmpty());
    EXPECT_EQ(bytes(), QByteArray("[Server]\nUser=x\n"));
    // Blanks and "=" inside a value are fine.
    ASSERT_TRUE(ini.writeString("Server", "User", " a = b "));
    // The value's outer blanks are lost when it is read back.
    EXPECT_EQ(ini.readString("Server", "User"), "a = b");
}

TEST_F(IniFileTest, SeveralObjectsOnOneFileSeeEachOthersWrites)
{
    IniFile a(path());
    IniFile b(path());
    // b reads before the file exists, and its later read must still see a's write.
    EXPECT_EQ(b.readString("S", "k", "none"), "none");
    ASSERT_TRUE(a.writeString("S", "k", "1"));
    EXPECT_EQ(b.readString("S", "k"), "1");
    ASSERT_TRUE(b.writeString("S", "other", "2"));
    ASSERT_TRUE(a.writeString("S", "k", "3")); // must not drop b's key
    EXPECT_EQ(bytes(), QByteArray("[S]\nk=3\nother=2\n"));
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileWhole)
{
    const QByteArray original = "[Anwendung]\nStandort=alt\n";
    put(original);
    IniFile ini(path());
    ASSERT_EQ(ini.readString("Anwendung", "Standort"), "alt");

    // Files may not grow beyond 1 KiB: the new content cannot be written out.
    struct rlimit old {};
    // RLIMIT_FSIZE caps the size a process may write. Ignoring SIGXFSZ makes going over fail the
    // write instead of ending the process.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ini.writeString("Anwendung", "Standort", QString(4000, QLatin1Char('x')));
    // The limit and the handler are restored before any check, so a failure cannot leak into later
    // tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(ini.lastError().isEmpty());
    EXPECT_EQ(bytes(), original);
    // Hidden files are listed too, because the temporary's name begins with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"config.cfg"})); // no temporary left
    // The object still reports the old value.
    EXPECT_EQ(ini.readString("Anwendung", "Standort"), "alt");
}

TEST_F(IniFileTest, WriteFailsCleanlyWhenTheFolderCannotBeMade)
{
    put("not a folder", QStringLiteral("blocker"));
    // "blocker" is a file, so the folder for config.cfg cannot be made.
    IniFile ini(dir.filePath("blocker/config.cfg"));
    EXPECT_FALSE(ini.writeString("A", "b", "c"));
    EXPECT_FALSE(ini.lastError().isEmpty());
}

TEST_F(IniFileTest, WriteFailsAndKeepsTheFileWhenNoTemporaryFitsBesideIt)
{
    // The temporary's name (".", the name, ".XXXXXX") is longer than a file name may be.
    const QString name = QString(248, QLatin1Char('x')) + QStringLiteral(".cfg");
    const QByteArray original = "[A]\nb=1\n";
    put(original, name);
    IniFile ini(path(name));
    EXPECT_FALSE(ini.writeString("A", "b", "2"));
    EXPECT_FALSE(ini.lastError().isEmpty());
    EXPECT_EQ(bytes(name), original);
    EXPECT_EQ(ini.readString("A", "b"), "1");
}

TEST_F(IniFileTest, AFolderAtTheFilesPathIsNeverReplaced)
{
    // A folder holding a file takes the place of config.cfg.
    ASSERT_TRUE(QDir().mkpath(path()));
    put("[A]\nb=1\n", QStringLiteral("config.cfg/keep.cfg"));
    IniFile ini(path());
    EXPECT_FALSE(ini.writeString("A", "b", "2"));
    EXPECT_FALSE(ini.lastError().isEmpty());
    EXPECT_EQ(bytes("config.cfg/keep.cfg"), QByteArray("[A]\nb=1\n"));
    // Nothing else appears beside it: no temporary and no replacement file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"config.cfg"}));
}

TEST_F(IniFileTest, UnreadableFileIsNeverOverwritten)
{
    put("[A]\nb=1\nkeep=me\n");
    IniFile ini(path());
    // No file can be opened while the read runs (a limit that binds root as well).
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // dup(0) yields the lowest free descriptor; a soft limit equal to it lets no further open
    // succeed.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    struct rlimit none = old;
    none.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    // The read cannot open the file, so it returns the default.
    const QString read = ini.readString("A", "b", "default");
    setrlimit(RLIMIT_NOFILE, &old);

    EXPECT_EQ(read, "default");
    // Having failed to read the file, the object refuses to write it, so keep=me survives.
    EXPECT_FALSE(ini.writeString("A", "b", "2"));
    EXPECT_FALSE(ini.lastError().isEmpty());
    EXPECT_EQ(bytes(), QByteArray("[A]\nb=1\nkeep=me\n"));
}
