/*
 * Tests the functions that turn a template name into a file path. A plain-name check decides which
 * names may name a template, and the path and existence lookups pass every name through it first.
 * A proposed PDF name is built from two texts and a time. Starter templates are placed into a new
 * template folder by language. The starter test swaps the program folder and sets it back at its
 * end.
 */
#include "documents/TemplateFiles.h"

#include "platform/files/Paths.h"

#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace documents;

TEST(TemplateFiles, OnlyPlainFileNamesNameATemplate)
{
    // Each case pairs a name with whether it must count as plain. Empty names, dot-only names, any
    // path separator or drive colon, and control characters are refused, while a leading ".."
    // followed by other text is still plain.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"Eingang Liste", true}, {"Prüfbericht 2024.v2", true}, {"..x", true}, {"", false},     {".", false},
        {"..", false},           {"../x", false},               {"a/b", false}, {"a\\b", false}, {"C:x", false},
        {"Zeile\nzwei", false},  {"Tab\there", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainTemplateName(QString::fromUtf8(c.name)), c.plain) << c.name;
    // A lone NUL cannot come from a C string literal, so it is checked on its own.
    EXPECT_FALSE(IsPlainTemplateName(QString(QChar(0))));
}

TEST(TemplateFiles, PathAndExistenceGoThroughTheNameCheck)
{
    QTemporaryDir dir;
    // The file only has to exist, so it is left empty.
    QFile(dir.filePath("Bericht.lrf")).open(QIODevice::WriteOnly);
    // A directory with the template extension shows that existence means a regular file.
    QDir(dir.path()).mkdir("Ordner.lrf");
    EXPECT_EQ(TemplateFilePath(dir.path(), "Bericht"), dir.path() + "/Bericht.lrf");
    EXPECT_TRUE(TemplateFileExists(dir.path(), "Bericht"));
    EXPECT_FALSE(TemplateFileExists(dir.path(), "Ordner")) << "a folder is no template";
    // A name that fails the plain check gives an empty path rather than one leading out of the
    // folder.
    EXPECT_TRUE(TemplateFilePath(dir.path(), "../Bericht").isEmpty());
    // From a subfolder, "../Bericht" would resolve to the real file, yet the name check still
    // refuses it.
    EXPECT_FALSE(TemplateFileExists(dir.path() + "/sub", "../Bericht"));
}

TEST(TemplateFiles, ProposedPdfNameNeverTakesASlashFromTheDate)
{
    // Single-digit day, month, hour, minute and second show the zero padding, and the date comes
    // out with dots so no slash reaches the file name.
    const QDateTime at(QDate(2024, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(ProposedPdfName("Eingang Report", "Meldung", at), "Eingang Report - Meldung_05.03.2024-07.08.09.pdf");
}

// A new template folder gets the starter templates of its language, where the program has its own,
// else the German ones; a folder that exists keeps what it holds, and without starters none is made.
TEST(TemplateFiles, ANewTemplateFolderGetsTheStartersOfItsLanguage)
{
    QTemporaryDir program;
    // The current program folder is kept for restoring at the end, because the starters are read
    // from templates under whatever folder is set.
    const QString kept = platform::programFolder();
    platform::setProgramFolder(program.path() + "/");
    // German starters lie directly in templates and English ones in templates/en; the fr folder
    // holds only a non-template file, so French has no starters of its own.
    for (const char* file : {"templates/Status Report.lrf", "templates/Eingang Liste.lrf", "templates/en/Report list.lrf",
                             "templates/en/Inbox list.lrf", "templates/fr/liesmich.txt"}) {
        QDir().mkpath(QFileInfo(program.filePath(file)).absolutePath());
        QFile(program.filePath(file)).open(QIODevice::WriteOnly);
    }
    const QStringList german{"Eingang Liste.lrf", "Status Report.lrf"};
    const struct {
        const char* language;
        QStringList placed;
    } cases[] = {{"de", german}, {"en", {"Inbox list.lrf", "Report list.lrf"}}, {"fr", german}, {"", german}};
    for (const auto& c : cases) {
        // Each language gets its own folder that does not exist yet, so placing has to create it.
        const QString folder = program.filePath(QStringLiteral("inc-%1/.formulare").arg(c.language));
        EXPECT_TRUE(PlaceStarterTemplates(folder, c.language)) << c.language;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), c.placed) << c.language;
    }
    const QString english = program.filePath("inc-en/.formulare");
    ASSERT_TRUE(QFile::remove(english + "/Report list.lrf"));  // archived by the user
    // The folder exists now, so nothing is placed and the call returns false, even though one
    // starter is missing.
    EXPECT_FALSE(PlaceStarterTemplates(english, "en"));
    EXPECT_EQ(QDir(english).entryList(QDir::Files), QStringList({"Inbox list.lrf"}));

    QTemporaryDir bare;
    platform::setProgramFolder(bare.path() + "/");
    // With no templates folder under the program folder there are no starters: the call returns
    // false and leaves no empty folder behind.
    EXPECT_FALSE(PlaceStarterTemplates(bare.filePath("inc/.formulare"), "en"));
    EXPECT_FALSE(QFileInfo::exists(bare.filePath("inc/.formulare")));
    platform::setProgramFolder(kept);
}
