/*
 * Checks the core helper routines one function at a time: e-mail validation, substring search,
 * random ids, program name and version text, deleting files, file times, language codes and help
 * addresses. The help tests work in CoreFixture's program folder and through the global AppConfig,
 * so HelpMode, Language and Homepage are set before SetupHelp runs. Two tests read the source tree
 * under KARVEX_SOURCE_DIR. One collects each help keyword the sources pass to SetHelpKeyword and
 * demands a German and an English page for it. The other copies the shipped help folder so F1
 * opens a real file through ScriptedInteraction.
 */
#include "TestPaths.h"
#include "CoreFixture.h"

#include "core/karvex_mainsys_language.h"

#include "core/karvex_mainsys_config.h"

#include "support/ScriptedInteraction.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QWidget>

using testsupport::ScriptedInteraction;

namespace {

TEST(Routines, IsValidEmail)
{
    const struct {
        const char* address;
        bool valid;
    } cases[] = {
        {"a@b.cd", true},           {"a@bc.d", false},        {"a@b.c.d", true},
        {"max.muster@firma.de", true}, {"a..b@firma.de", false}, {"a@firma..de", false},
        {"@firma.de", false},       {"a@b@firma.de", false},  {"a b@firma.de", false},
        {"", false},                {"jörg@firma.de", false}, {"a@abc", false},
        {"a_b-c@x-y.org", true},    {"a@b.", false},
    };
    // The address is streamed with a failure so the failing row can be told apart in one run.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidEmail(QString::fromUtf8(c.address)), c.valid) << c.address;
}

TEST(Routines, ContainsText)
{
    // The search is case-sensitive, and an empty needle counts as not contained rather than as a
    // trivial match.
    EXPECT_FALSE(ContainsText("Kontrolle", "kontrolle"));
    EXPECT_TRUE(ContainsText("Kontrolle", "troll"));
    EXPECT_FALSE(ContainsText("Kontrolle", ""));
}

TEST(Routines, MakeRandomIdDrawsFromTheAlphabetAndDiffers)
{
    QSet<QString> seen;
    // 200 ids of length 12 are drawn. Each character must come from SystemIdAlphabet, and a set
    // size of 200 proves no two collided in this run.
    for (int i = 0; i < 200; ++i) {
        const QString id = MakeRandomId(12);
        ASSERT_EQ(id.size(), 12);
        for (QChar c : id)
            EXPECT_TRUE(QString::fromLatin1(SystemIdAlphabet).contains(c));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(Routines, ProgramNameIsCutAtTheFirstBlank)
{
    // Only the file name counts: the folder is dropped and everything from the first blank on is
    // cut. Without a blank, the .exe suffix is removed.
    EXPECT_EQ(ProgramNameFromFile("/opt/x/Karvex-Tool Test.exe"), "Karvex-Tool");
    EXPECT_EQ(ProgramNameFromFile("/opt/x/Karvex-Tool"), "Karvex-Tool");
    EXPECT_EQ(ProgramNameFromFile("/opt/x/Karvex-Tool.exe"), "Karvex-Tool");
}

TEST(Routines, ProgramVersionHasThreeParts)
{
    // The version text is the three build numbers joined by dots, for example 3, 1 and 4 give
    // "3.1.4".
    EXPECT_EQ(ProgramVersionText(), QStringLiteral("%1.%2.%3").arg(KARVEX_VERSION_MAJOR).arg(KARVEX_VERSION_MINOR).arg(KARVEX_VERSION_PATCH));
}

class FileRoutines : public CoreFixture {};

TEST_F(FileRoutines, DeleteFilesRemovesOnlyMatchingFiles)
{
    const QString users = programDir_ + "users/";
    QDir().mkpath(users + "7_sub");
    for (const char* name : {"7_de_dbg1000.inc", "7_en_dbg1100.inc", "17_de_dbg1000.inc", "8_de_dbg1000.inc"})
        writeFile(users + name, "x");
    // The folder is passed without its trailing slash. Only files whose names start with "7_" go,
    // so "17_..." stays. The "7_sub" folder matches the pattern too but survives, since only files
    // are deleted.
    DeleteFiles(programDir_ + "users", "7_*");
    QStringList left;
    ListFiles(users, "*", left);
    EXPECT_EQ(left, QStringList({"17_de_dbg1000.inc", "8_de_dbg1000.inc"}));
    EXPECT_TRUE(QDir(users + "7_sub").exists());
}

TEST_F(FileRoutines, GetFileTimesOfAMissingFileLeavesTheOutputs)
{
    const QDateTime marker(QDate(2001, 2, 3), QTime(4, 5, 6));
    // The outputs are seeded with a marker time so the test can see that a missing file leaves
    // them untouched and a present one overwrites at least the write time.
    QDateTime created = marker, accessed = marker, written = marker;
    EXPECT_FALSE(GetFileTimes(programDir_ + "missing.txt", created, accessed, written));
    EXPECT_EQ(created, marker);
    EXPECT_EQ(written, marker);
    writeFile(programDir_ + "present.txt", "x");
    EXPECT_TRUE(GetFileTimes(programDir_ + "present.txt", created, accessed, written));
    EXPECT_NE(written, marker);
}

TEST(Language, CodesAndHelpAddresses)
{
    // Exactly two lowercase letters pass through. Anything else, whether upper case, one or three
    // letters, a path or a locale name, becomes de.
    EXPECT_EQ(UsableLanguageCode("en"), "en");
    EXPECT_EQ(UsableLanguageCode("fr"), "fr");
    for (const char* bad : {"", "EN", "e", "eng", "../x", "de_DE"})
        EXPECT_EQ(UsableLanguageCode(bad), "de") << bad;
    EXPECT_EQ(TimeNamesForLanguage("en"), "en_US");
    EXPECT_EQ(TimeNamesForLanguage("de"), "de_DE");
    EXPECT_EQ(TimeNamesForLanguage("fr"), "fr_FR");

    const QString home = "https://karvex.example";
    const QString prog = "/opt/karvex/";
    // The arguments are mode, homepage, language, program folder and previous value. Online mode
    // keeps de and turns fr into en, while an empty mode keeps fr. Offline mode gives a file URL
    // into the program folder. An unknown mode, including "Offline" with its capital O, returns
    // the previous value unchanged.
    EXPECT_EQ(HelpBaseAddress("online", home, "de", prog, "old"), "https://karvex.example/help/de/html/");
    EXPECT_EQ(HelpBaseAddress("online", home, "fr", prog, "old"), "https://karvex.example/help/en/html/");
    EXPECT_EQ(HelpBaseAddress("", home, "fr", prog, "old"), "https://karvex.example/help/fr/html/");
    EXPECT_EQ(HelpBaseAddress("offline", home, "en", prog, "old"), "file:///opt/karvex/help/en/html/");
    EXPECT_EQ(HelpBaseAddress("Offline", home, "en", prog, "old"), "old");
    // No web address: the shipped pages, in German or English.
    EXPECT_EQ(HelpBaseAddress("online", "", "de", prog, "old"), "file:///opt/karvex/help/de/html/");
    // Without a homepage, the online and empty modes fall back to the local pages, where any
    // language other than de becomes en.
    EXPECT_EQ(HelpBaseAddress("", "", "fr", prog, "old"), "file:///opt/karvex/help/en/html/");
    EXPECT_EQ(HelpBaseAddress("Offline", "", "en", prog, "old"), "old");
}

class HelpTest : public CoreFixture {};

TEST_F(HelpTest, OfflineHelpCreatesItsFolderAndF1OpensThePage)
{
    // SetupHelp reads mode and language from AppConfig, so both are set first. Offline mode also
    // creates help/en/html in the program folder.
    AppConfig.HelpMode = "offline";
    AppConfig.Language = "en";
    SetupHelp();
    EXPECT_TRUE(QDir(programDir_ + "help/en/html").exists());
    EXPECT_EQ(HelpAddressFor("html/Login.html"), "file://" + programDir_ + "help/en/html/Login.html");

    // Calling SetupHelp again after switching to online recomputes HelpURL from the homepage.
    AppConfig.HelpMode = "online";
    AppConfig.Homepage = "https://karvex.example";
    SetupHelp();
    EXPECT_EQ(AppConfig.HelpURL, "https://karvex.example/help/en/html/");
    QWidget window;
    QWidget child(&window);
    // The keyword is set on the parent window only, yet the child's lookup returns it.
    SetHelpKeyword(&window, "html/Programm.html");
    EXPECT_EQ(HelpKeywordOf(&child), "html/Programm.html");
}

// The help set of the sources into the test's program folder, as the build copies it.
bool copyFolder(const QString& from, const QString& to)
{
    // The walk covers every file below from and recreates its relative path under to. The first
    // mkpath or copy that fails stops it with false. QFile::copy does not overwrite, so the target
    // should not already hold these files.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

// The help keywords the sources give their windows.
QStringList helpKeywordsOfTheSources()
{
    // The pattern captures the quoted html/ argument of a SetHelpKeyword call and allows other
    // text before it up to the next semicolon. A keyword built at run time rather than written as
    // a literal is not found.
    static const QRegularExpression keyword(QStringLiteral("SetHelpKeyword\\([^;]*\"(html/[^\"]+)\""));
    QStringList keywords;
    QDirIterator it(QStringLiteral(KARVEX_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A source that cannot be opened is reported, but the walk goes on.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        auto matches = keyword.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext())
            keywords << matches.next().captured(1);
    }
    return keywords;
}

TEST(Help, EveryHelpKeywordHasAPageInGermanAndEnglish)
{
    const QStringList keywords = helpKeywordsOfTheSources();
    // At least ten keywords guard against a path or pattern that matches nothing, which would let
    // the loops below pass without checking anything.
    EXPECT_GE(keywords.size(), 10);
    for (const QString& lang : {QStringLiteral("de"), QStringLiteral("en")}) {
        for (const QString& keyword : keywords) {
            QFile page(QStringLiteral(KARVEX_SOURCE_DIR "/help/") + lang + u'/' + keyword);
            ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
            const QString text = QString::fromUtf8(page.readAll());
            // Each page must declare its language on the html element. It must also hold an h1
            // followed by a paragraph of at least 40 characters without markup.
            EXPECT_TRUE(text.contains(QStringLiteral("<html lang=\"") + lang + u'"')) << page.fileName().toStdString();
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("<h1>[^<]+</h1>\\s*<p>[^<]{40,}</p>"))))
                << page.fileName().toStdString();
        }
    }
}

TEST_F(HelpTest, F1InANewInstallationOpensTheShippedPage)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(copyFolder(QStringLiteral(KARVEX_SOURCE_DIR "/help"), programDir_ + "help"));
    // Hilfe mode with no homepage makes SetupHelp use the copied local pages, checked for both
    // shipped languages.
    AppConfig.HelpMode = NewConfigValues::Hilfe;
    AppConfig.Homepage.clear();
    for (const char* lang : {"de", "en"}) {
        AppConfig.Language = lang;
        SetupHelp();
        QWidget window;
        QWidget child(&window);
        SetHelpKeyword(&window, "html/Login.html");
        ShowContextHelp(&child);
        ASSERT_FALSE(ui.openedDocuments().isEmpty());
        const QString opened = ui.openedDocuments().last();
        EXPECT_EQ(opened, programDir_ + "help/" + lang + "/html/Login.html");
        EXPECT_TRUE(QFileInfo(opened).isFile()) << opened.toStdString();
    }
}

// Without a program for the page on the desktop, F1 says, as information, which page it could not open.
TEST_F(HelpTest, F1WithoutAProgramForThePageSaysSo)
{
    ScriptedInteraction ui;
    // Opening is made to report failure. One information message must name the page, and the open
    // is still attempted exactly once.
    ui.setOpenDocumentResult(false);
    ASSERT_TRUE(copyFolder(QStringLiteral(KARVEX_SOURCE_DIR "/help"), programDir_ + "help"));
    AppConfig.HelpMode = NewConfigValues::Hilfe;
    AppConfig.Homepage.clear();
    AppConfig.Language = "de";
    SetupHelp();
    QWidget window;
    SetHelpKeyword(&window, "html/Login.html");
    const QString page = programDir_ + "help/de/html/Login.html";
    ui.expectMessage("Es ist kein Programm eingerichtet, das \"" + page + "\" öffnen kann.");
    ShowContextHelp(&window);
    EXPECT_EQ(ui.openedDocuments(), QStringList{page});
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].kind, platform::MessageKind::Information);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST(Help, OnlyWebAddressesOpenAsWebPages)
{
    // A javascript: scheme, a file: URL and a bare path are each refused as web addresses.
    EXPECT_FALSE(OpenWebAddress("javascript:alert(1)"));
    EXPECT_FALSE(OpenWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(OpenWebAddress("/help/de/html/Programm.html"));
}

}  // namespace
