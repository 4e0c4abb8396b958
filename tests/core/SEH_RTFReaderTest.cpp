/*
 * Tests the help reader window. It searches the program's help folder for RTF documents and groups
 * them in a combo box by the name of their folder, whatever its depth. It lists the chosen group's
 * documents in a buffer table sorted by name and shows the current one read-only. The chosen
 * folder and document live in globals that FormDeactivate writes and FormActivate reads, so a new
 * window starts where the last one stopped. Administrators may hand a document to the desktop or
 * zip every document into the backup folder. A subclass connects a database so the file list's
 * width goes through the SEHReaderSaveUserSet hook into the user's settings.
 */
#include "TestPaths.h"
#include "CoreFixture.h"

#include "core/Karvex_MainData.h"
#include "core/SEH_RTFReader.h"
#include "core/SEH_RTFReader_resstrings.h"

#include "platform/db/BufTable.h"
#include "platform/files/Zip.h"
#include "platform/text/RtfWriter.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRichMemo.h"

#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QSplitter>
#include <QTextDocument>
#include <QToolButton>

using testsupport::ScriptedInteraction;

namespace {

class RtfReaderTest : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // AppName decides the state file's path, appdata/Karvex-Tool/inc/uhs.bds.
        AppConfig.AppName = "Karvex-Tool";
        // The reader keeps its choice in these globals across windows. Each test clears them so it
        // starts in the first folder with no remembered document.
        SEHReaderDirIndex = 0;
        SEHReaderDocID = 0;
        SEHReaderStateFile.clear();
        SEHReaderSaveUserSet = nullptr;
    }
    void TearDown() override
    {
        // The window is destroyed before the core fixture tears down.
        reader.reset();
        // The hook set by the settings subclass uses that test's data module, which is gone
        // afterwards.
        SEHReaderSaveUserSet = nullptr;
        CoreFixture::TearDown();
    }

    QString helpDir() const { return programDir_ + "help/"; }
    void writeDocument(const QString& relative, const QString& text)
    {
        // Parent folders are made first, so paths with several levels work.
        QDir().mkpath(QFileInfo(helpDir() + relative).absolutePath());
        QTextDocument doc;
        doc.setPlainText(text);
        // The plain text is stored as RTF, so the reader shows it back as the same text.
        writeFile(helpDir() + relative, platform::writeRtf(doc));
    }
    void writeStandardHelp()
    {
        // Four documents lie at three depths. IDs follow path order a, de/b, de/c, x/de/d, which
        // gives c ID 3 and d ID 4.
        writeDocument("a.rtf", "Erste Schritte");
        writeDocument("de/c.rtf", "Kontrolle anlegen");
        writeDocument("de/b.rtf", "Anmelden");
        writeDocument("x/de/d.rtf", "Drucken");
        // A file without the .rtf ending, which the list never shows.
        writeFile(helpDir() + "liesmich.txt", "kein Dokument");
    }

    // Shown and activated as the window is when the user brings it up.
    TSEH_RTFReaderForm& open()
    {
        // The window is made only once, so a second open() activates the same window again.
        if (!reader)
            reader = std::make_unique<TSEH_RTFReaderForm>();
        reader->show();
        // Lets the show be processed before the activation handler runs.
        QApplication::processEvents();
        reader->FormActivate();
        return *reader;
    }
    void chooseFolder(const QString& name)
    {
        reader->ComboBox_DirList->setCurrentIndex(reader->ComboBox_DirList->findText(name));
        // The window's change handler is called directly after the index changes.
        reader->ComboBox_DirListChange();
    }
    QStringList listed() const
    {
        QStringList names;
        platform::BufTable& t = reader->BufDataSet;
        for (int row = 0; row < t.recordCount(); ++row)
            names << t.valueAt(row, t.fieldIndex("DOCFILE")).toString();
        return names;
    }
    QStringList folders() const
    {
        QStringList entries;
        for (int i = 0; i < reader->ComboBox_DirList->count(); ++i)
            entries << reader->ComboBox_DirList->itemText(i);
        return entries;
    }
    QString current() const { return reader->BufDataSet.fieldByName("DOCFILE").asString(); }
    // Archives are named helpfiles_ plus a time stamp and go to the .backup folder under the
    // program's inc folder.
    QStringList archives() const { return QDir(incDir() + ".backup").entryList({"helpfiles_*.zip"}, QDir::Files); }

    std::unique_ptr<TSEH_RTFReaderForm> reader;
};

// The shipped documents, opened in the language of the user: English from its folder, German
// directly in the help folder, also for a language without documents of its own.
TEST_F(RtfReaderTest, OpensTheShippedQuickStartOfTheCurrentLanguage)
{
    const QString shipped = QStringLiteral(KARVEX_SOURCE_DIR "/help/");
    QDir().mkpath(helpDir() + "en");
    ASSERT_TRUE(QFile::copy(shipped + "Schnelleinstieg.rtf", helpDir() + "Schnelleinstieg.rtf"));
    ASSERT_TRUE(QFile::copy(shipped + "en/Quick start.rtf", helpDir() + "en/Quick start.rtf"));
    struct Case {
        const char* language;
        const char* folder;
        const char* document;
        const char* text;
    };
    const Case cases[] = {
        {"de", "", "Schnelleinstieg", "öffnet in jedem Fenster"},
        {"en", "en", "Quick start", "Program > Log In"},
        {"fr", "", "Schnelleinstieg", "öffnet in jedem Fenster"},
    };
    // The language is put back at the end so later tests see the fixture's own.
    const QString language = AppConfig.Language;
    for (const Case& c : cases) {
        AppConfig.Language = c.language;
        SEHReaderDirIndex = 0;
        SEHReaderDocID = 0;
        CurrentUser.radmin = 1;  // an administrator too sees the name, not the file's path
        // A new window for each case, so the globals reset above decide the folder.
        reader.reset();
        TSEH_RTFReaderForm& r = open();
        // The German documents lie directly in the help folder, whose entry is the empty name.
        // French has no folder of its own and falls back to it.
        EXPECT_EQ(r.ComboBox_DirList->currentText(), c.folder) << c.language;
        EXPECT_EQ(listed(), QStringList({c.document})) << c.language;
        EXPECT_EQ(r.GroupBox2->title(), c.document) << c.language;
        EXPECT_TRUE(r.RichMemo->toPlainText().contains(QString::fromUtf8(c.text))) << c.language;
    }
    // A folder the user chose stays chosen, the German one too.
    AppConfig.Language = "en";
    SEHReaderDirIndex = 0;
    SEHReaderDocID = 0;
    reader.reset();
    open();
    ASSERT_EQ(current(), "Quick start");
    // The root folder is chosen under English. After deactivating and activating, the root stays
    // instead of the language's folder.
    chooseFolder("");
    reader->FormDeactivate();
    reader->FormActivate();
    EXPECT_EQ(reader->ComboBox_DirList->currentText(), "");
    EXPECT_EQ(current(), "Schnelleinstieg");
    AppConfig.Language = language;
}

TEST_F(RtfReaderTest, FoldersListTheirDocumentsInNameOrder)
{
    writeStandardHelp();
    TSEH_RTFReaderForm& r = open();
    EXPECT_EQ(r.windowTitle(), "Schnell Einstieg Hilfe");
    // Two folders named "de" at different depths are one entry.
    EXPECT_EQ(folders(), QStringList({"", "de"}));
    EXPECT_EQ(r.ComboBox_DirList->currentIndex(), 0);
    // The root folder starts chosen and lists only a; liesmich.txt is not a document.
    EXPECT_EQ(listed(), QStringList({"a"}));
    EXPECT_EQ(r.RichMemo->toPlainText(), "Erste Schritte");
    EXPECT_TRUE(r.DBGrid_FileList->isEnabled());
    EXPECT_TRUE(r.ToolButton_Zoom->isEnabled());
    EXPECT_TRUE(r.RichMemo->isReadOnly());

    chooseFolder("de");
    // x/de/d.rtf joins b and c under "de", sorted by name.
    EXPECT_EQ(listed(), QStringList({"b", "c", "d"}));
    EXPECT_EQ(current(), "b");
    EXPECT_EQ(r.RichMemo->toPlainText(), "Anmelden");
    // SUB holds the folder name and DIRECTORY the full path of the file's own folder.
    EXPECT_EQ(r.BufDataSet.fieldByName("SUB").asString(), "de");
    EXPECT_EQ(r.BufDataSet.fieldByName("DIRECTORY").asString(), helpDir() + "de/");

    // Moving the current row loads its document into the viewer.
    r.BufDataSet.next();
    EXPECT_EQ(r.RichMemo->toPlainText(), "Kontrolle anlegen");

    // The state file holds every document, whatever the folder shown.
    EXPECT_EQ(SEHReaderStateFile, programDir_ + "appdata/Karvex-Tool/inc/uhs.bds");
    platform::BufTable saved;
    ASSERT_EQ(saved.loadFromFile(SEHReaderStateFile), platform::BufFileStatus::Ok);
    // All four documents of every folder are saved, not only the three of "de".
    EXPECT_EQ(saved.storedRecordCount(), 4);
}

TEST_F(RtfReaderTest, RowsAreColouredByTheDocumentsId)
{
    writeStandardHelp();
    TSEH_RTFReaderForm& r = open();
    // The colours in order: first, second, selection.
    r.DBGrid_FileList->setColors({QColor("#ffffff"), QColor("#ffffd7"), QColor("#0080c0")});
    chooseFolder("de");
    // Found in path order a, de/b, de/c, x/de/d: c (ID 3) in second place takes the first colour,
    // d (ID 4) in third place the second; the current row b takes the selection colour.
    platform::DBGrid& grid = *r.DBGrid_FileList;
    // The whole grid is grabbed, so cell rectangles of the viewport are shifted by its position.
    const QImage shot = grid.grab().toImage();
    auto background = [&](int row) {
        const QRect cell = grid.visualRect(grid.model()->index(row, 0)).translated(grid.viewport()->pos());
        // The pixel is taken two pixels inside the right edge, away from the cell's text.
        return shot.pixelColor(cell.right() - 2, cell.center().y()).name();
    };
    EXPECT_EQ(background(0), "#0080c0");
    EXPECT_EQ(background(1), "#ffffff");
    EXPECT_EQ(background(2), "#ffffd7");
}

TEST_F(RtfReaderTest, ActivatingAgainKeepsTheChosenFolderAndDocument)
{
    writeStandardHelp();
    TSEH_RTFReaderForm& r = open();
    chooseFolder("de");
    ASSERT_TRUE(r.BufDataSet.locate("DOCFILE", "c"));
    r.FormDeactivate();
    // Index 1 is the "de" entry, and ID 3 is c.
    EXPECT_EQ(SEHReaderDirIndex, 1);
    EXPECT_EQ(SEHReaderDocID, 3);

    writeDocument("de/e.rtf", "Neu");  // the folder is searched again at each activation
    r.FormActivate();
    EXPECT_EQ(r.ComboBox_DirList->currentText(), "de");
    EXPECT_EQ(listed(), QStringList({"b", "c", "d", "e"}));
    // After the new file is added, the remembered document is found again as c.
    EXPECT_EQ(current(), "c");
    EXPECT_EQ(r.RichMemo->toPlainText(), "Kontrolle anlegen");

    // Closed and opened again in the same run.
    r.close();
    // The globals outlive the window, so a new one reopens "de" and c.
    reader.reset();
    open();
    EXPECT_EQ(reader->ComboBox_DirList->currentText(), "de");
    EXPECT_EQ(current(), "c");
}

TEST_F(RtfReaderTest, AdministratorHandsTheUnchangedFileToTheDesktop)
{
    writeStandardHelp();
    CurrentUser.radmin = 1;
    const QString file = helpDir() + "de/b.rtf";
    const QByteArray before = readFile(file);
    const QDateTime written = QFileInfo(file).lastModified();
    TSEH_RTFReaderForm& r = open();
    chooseFolder("de");
    EXPECT_EQ(r.GroupBox2->title(), "b");
    // In this test, with radmin set, the Office and Zip buttons are enabled. The next test shows
    // them disabled for other users.
    EXPECT_TRUE(r.ToolButton_Office->isEnabled());
    EXPECT_TRUE(r.ToolButton_Zip->isEnabled());

    ScriptedInteraction ui;
    // This edit in the viewer must not reach the file.
    r.RichMemo->setPlainText("im Betrachter geändert");
    r.ToolButton_Office->click();
    // ScriptedInteraction records the path handed to the desktop. The file's content and
    // modification time stay as before.
    EXPECT_EQ(ui.openedDocuments(), QStringList({file}));
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
}

TEST_F(RtfReaderTest, OtherUsersSeeTheNameOnlyAndCannotOpenOrArchive)
{
    writeStandardHelp();
    TSEH_RTFReaderForm& r = open();
    chooseFolder("de");
    EXPECT_EQ(r.GroupBox2->title(), "b");
    EXPECT_FALSE(r.ToolButton_Office->isEnabled());
    EXPECT_FALSE(r.ToolButton_Zip->isEnabled());
    ScriptedInteraction ui;
    // Calling the handlers directly shows that they refuse on their own, not only through the
    // disabled buttons.
    r.ToolButton_OfficeClick();
    r.ToolButton_ZipClick();
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_TRUE(archives().isEmpty());
}

TEST_F(RtfReaderTest, ArchiveHoldsEveryDocumentUnderItsHelpPath)
{
    writeStandardHelp();
    CurrentUser.radmin = 1;
    TSEH_RTFReaderForm& r = open();
    {
        ScriptedInteraction ui;
        ui.expectMessage("Hilfe Dateien wurden archiviert");
        r.ToolButton_Zip->click();
        // No expectation left means the archive message was shown.
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    const QStringList written = archives();
    ASSERT_EQ(written.size(), 1);
    // The name carries the date and time of the archive.
    EXPECT_TRUE(QRegularExpression(R"(^helpfiles_\d{4}\.\d\d\.\d\d-\d\d\.\d\d\.\d\d\.zip$)").match(written.first()).hasMatch())
        << written.first().toStdString();
    QList<platform::zip::Entry> entries;
    ASSERT_TRUE(platform::zip::list(incDir() + ".backup/" + written.first(), &entries));
    QStringList names;
    for (const auto& e : entries)
        names << e.name;
    // Entries keep their path relative to the help folder; liesmich.txt is not archived.
    EXPECT_EQ(names, QStringList({"a.rtf", "de/b.rtf", "de/c.rtf", "x/de/d.rtf"}));
    QByteArray stored;
    ASSERT_TRUE(platform::zip::readEntry(incDir() + ".backup/" + written.first(), "de/c.rtf", &stored));
    // The stored entry is byte for byte the file on disk.
    EXPECT_EQ(stored, readFile(helpDir() + "de/c.rtf"));
}

TEST_F(RtfReaderTest, LinksOutOfTheHelpFolderAreNeitherListedNorArchived)
{
    writeStandardHelp();
    const QString outside = programDir_ + "outside/";
    QDir().mkpath(outside + "sub");
    // The ../ path puts these documents beside the help folder, outside it.
    writeDocument("../outside/geheim.rtf", "Geheim");
    writeDocument("../outside/sub/e.rtf", "Auch geheim");
    ASSERT_TRUE(QFile::link(outside + "geheim.rtf", helpDir() + "geheim.rtf"));
    ASSERT_TRUE(QFile::link(outside + "sub", helpDir() + "sub"));
    ASSERT_TRUE(QFile::link(helpDir() + "a.rtf", helpDir() + "de/a2.rtf"));  // inside: kept
    CurrentUser.radmin = 1;
    TSEH_RTFReaderForm& r = open();
    // The linked directory "sub" gives no folder entry, and the linked geheim.rtf gives no
    // document.
    EXPECT_EQ(folders(), QStringList({"", "de"}));
    EXPECT_EQ(listed(), QStringList({"a"}));
    {
        ScriptedInteraction ui;
        ui.expectMessage("Hilfe Dateien wurden archiviert");
        r.ToolButton_Zip->click();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    ASSERT_EQ(archives().size(), 1);
    QList<platform::zip::Entry> entries;
    ASSERT_TRUE(platform::zip::list(incDir() + ".backup/" + archives().first(), &entries));
    QStringList names;
    for (const auto& e : entries)
        names << e.name;
    // Only the link inside the folder is archived, under its own path de/a2.rtf.
    EXPECT_EQ(names, QStringList({"a.rtf", "de/a2.rtf", "de/b.rtf", "de/c.rtf", "x/de/d.rtf"}));
}

TEST_F(RtfReaderTest, WithoutHelpFilesNothingIsListedOrArchived)
{
    CurrentUser.radmin = 1;
    // An empty subfolder adds no entry.
    QDir().mkpath(helpDir() + "leer");
    TSEH_RTFReaderForm& r = open();
    EXPECT_EQ(folders(), QStringList({""}));
    // With no document, the list, zoom and administrator buttons are disabled even for an
    // administrator.
    EXPECT_FALSE(r.DBGrid_FileList->isEnabled());
    EXPECT_FALSE(r.ToolButton_Office->isEnabled());
    EXPECT_FALSE(r.ToolButton_Zip->isEnabled());
    EXPECT_FALSE(r.ToolButton_Zoom->isEnabled());

    ScriptedInteraction ui;
    // ZipHelpFiles returns false when there is nothing to archive.
    EXPECT_FALSE(r.ZipHelpFiles());
    r.ToolButton_ZipClick();
    EXPECT_TRUE(ui.messages().empty()) << "no archive, no report of one";
    EXPECT_TRUE(archives().isEmpty());
}

TEST_F(RtfReaderTest, UnreadableDocumentLeavesTheViewerEmptyAndZoomHasTwoSteps)
{
    writeDocument("gut.rtf", "Lesbar");
    // Plain text under an .rtf name, which the reader cannot read as RTF.
    writeFile(helpDir() + "kaputt.rtf", "kein RTF");
    ScriptedInteraction ui;
    TSEH_RTFReaderForm& r = open();
    EXPECT_EQ(current(), "gut");
    EXPECT_EQ(r.RichMemo->toPlainText(), "Lesbar");
    r.BufDataSet.last();
    EXPECT_EQ(current(), "kaputt");
    EXPECT_TRUE(r.RichMemo->toPlainText().isEmpty());
    // The failed load raises no message or other call.
    EXPECT_TRUE(ui.calls().empty());

    r.BufDataSet.first();
    // Zoom goes between factor 2 and factor 1.
    r.mnu_zoom_2->trigger();
    EXPECT_EQ(r.RichMemo->zoomFactor(), 2);
    r.mnu_zoom_1->trigger();
    EXPECT_EQ(r.RichMemo->zoomFactor(), 1);
    EXPECT_EQ(r.mnu_zoom_1->text(), "Zoom aus");
    EXPECT_EQ(r.mnu_zoom_2->text(), "Zoom ein");
}

// The width of the file list goes into the user's settings row of grid 900 and comes back at the
// next start.
class RtfReaderSettingsTest : public RtfReaderTest {
protected:
    // This suite has its own test database.
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("RtfReader")); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        RtfReaderTest::SetUp();
        // Connects the data module to that database; SetUp stops if this fails.
        data = connectedDataModule(*db);
        ASSERT_TRUE(data);
        CurrentUser.Id = 7;
        // The hook inserts a usersets row for the current user. Where the insert meets an existing
        // key, it updates idx, src, srt, srto and flt instead.
        SEHReaderSaveUserSet = [](int dbg, int idx, int src, int srt, int srto, int flt) {
            platform::Query q(&DataModul->ZConnection);
            q.setSql("insert into usersets (users_id, dbg, idx, src, srt, srto, flt) values (:users_id, :dbg, :idx, :src, :srt, :srto, :flt) "
                     "on duplicate key update idx = values(idx), src = values(src), srt = values(srt), srto = values(srto), flt = values(flt)");
            const QList<QPair<const char*, int>> values{{"users_id", CurrentUser.Id}, {"dbg", dbg}, {"idx", idx},
                                                        {"src", src}, {"srt", srt}, {"srto", srto}, {"flt", flt}};
            for (const auto& [name, value] : values)
                q.setParam(QLatin1String(name), value);
            q.execSql();
        };
    }
    void TearDown() override
    {
        RtfReaderTest::TearDown();
        data.reset();
    }
    void openUserSets()
    {
        // Each open is preceded by reloading this query for the current user, so the window sees
        // the rows written so far.
        platform::Query& sets = DataModul->ZQuery_UserSets;
        sets.close();
        sets.setSql("select us.id, us.users_id, us.dbg, us.idx, us.src, us.srt, us.srto, us.flt from usersets us "
                    "where us.users_id = :userid order by dbg");
        sets.setParam("userid", CurrentUser.Id);
        sets.open();
    }

    static std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
};

std::unique_ptr<TestDatabase> RtfReaderSettingsTest::db;

TEST_F(RtfReaderSettingsTest, ListWidthSurvivesARestart)
{
    writeStandardHelp();
    // Another user's row for grid 900 with width 150; user 7 has none yet.
    db->exec("insert into usersets (users_id, dbg, idx) values (8, 900, 150)");
    openUserSets();
    TSEH_RTFReaderForm& r = open();
    r.SetFileListWidth(333);
    EXPECT_EQ(r.FileListWidth(), 333);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape hides the window, and the width is then found stored through the hook: grid 900, idx
    // 333, the other values 0.
    QApplication::sendEvent(&r, &escape);
    EXPECT_FALSE(r.isVisible());
    EXPECT_EQ(db->scalar("select concat_ws(',', dbg, idx, src, srt, srto, flt) from usersets where users_id = 7").toString(),
              "900,333,0,0,0,0");

    // Next start of the program.
    reader.reset();
    // Reloaded so the new row of user 7 is seen, as at a program start.
    openUserSets();
    open();
    EXPECT_EQ(reader->FileListWidth(), 333);

    // Another user keeps his own width.
    reader.reset();
    // User 8 gets the width from the row inserted at the start.
    CurrentUser.Id = 8;
    openUserSets();
    open();
    EXPECT_EQ(reader->FileListWidth(), 150);
}

TEST(SEH_RTFReaderTexts, EveryTextHasItsEnglishTranslation)
{
    // Every resource string of the reader must have an English text.
    testsupport::expectEnglishTexts(seh_rtfreader_ResourceStrings());
}

}  // namespace
