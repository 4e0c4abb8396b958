#include "documents/TemplateFiles.h"

#include <QTemporaryDir>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace documents;

TEST(TemplateFiles, OnlyPlainFileNamesNameATemplate)
{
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
    EXPECT_FALSE(IsPlainTemplateName(QString(QChar(0))));
}

TEST(TemplateFiles, PathAndExistenceGoThroughTheNameCheck)
{
    QTemporaryDir dir;
    QFile(dir.filePath("Bericht.lrf")).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("Ordner.lrf");
    EXPECT_EQ(TemplateFilePath(dir.path(), "Bericht"), dir.path() + "/Bericht.lrf");
    EXPECT_TRUE(TemplateFileExists(dir.path(), "Bericht"));
    EXPECT_FALSE(TemplateFileExists(dir.path(), "Ordner")) << "a folder is no template";
    EXPECT_TRUE(TemplateFilePath(dir.path(), "../Bericht").isEmpty());
    EXPECT_FALSE(TemplateFileExists(dir.path() + "/sub", "../Bericht"));
}

TEST(TemplateFiles, ProposedPdfNameNeverTakesASlashFromTheDate)
{
    const QDateTime at(QDate(2024, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(ProposedPdfName("Eingang Report", "Meldung", at), "Eingang Report - Meldung_05.03.2024-07.08.09.pdf");
}
