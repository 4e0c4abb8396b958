/*
 * Runs SQL through the query viewer, checks the record count line and the export button, and
 * exports the shown result to an .xls file that two separate readers then parse. In the fixture,
 * showResult queues a script for the viewer window, executes the query and requires every queued
 * expectation to have been used. exportTo queues the answer to the save-file dialog and the
 * expected success text, then presses the export button. The scripts queue each expected prompt
 * before the click or key that raises it.
 */
#include "AdminFixture.h"
#include "TestPaths.h"

#include "platform/text/Translation.h"
#include "platform/ui/DBGrid.h"
#include "platform/xls/XlsWriter.h"

#include "support/TestFiles.h"
#include "support/XlsReaders.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using testsupport::ScriptedInteraction;
using namespace testsupport;

namespace {

class ShowQuery : public AdminFixture {
protected:
    // Runs the query in the viewer; `inside` acts on the result window while it is shown.
    void showResult(ScriptedInteraction& ui, const QString& sql, const std::function<void(TShowQueryForm&)>& inside)
    {
        // The dialog argument is ignored; the script works on the global ShowQueryForm, the viewer
        // shown for this query.
        ui.expectDialog([&](QDialog&) { inside(*ShowQueryForm); }, QStringLiteral("ShowQueryForm"));
        execute(sql);
        // Fails with the SQL attached if a prompt queued in the script was never raised.
        EXPECT_EQ(ui.pendingExpectations(), 0u) << sql.toStdString();
    }
    // Exports the result shown to the file, expecting the success message and any notes.
    void exportTo(ScriptedInteraction& ui, TShowQueryForm& form, const QString& chosen, const QString& written,
                  const QString& notes = {})
    {
        ui.expectSaveFile(chosen);
        // Any notes are joined to the success line with a \n\r separator.
        QString expected = QStringLiteral("Export nach ") + written + QStringLiteral(" erfogreich");
        if (!notes.isEmpty())
            expected += QStringLiteral("\n\r") + notes;
        ui.expectMessage(expected);
        form.BitBtn2->click();
    }
};

TEST_F(ShowQuery, CountLineAndExportFollowTheResult)
{
    ScriptedInteraction ui;
    showViewer();
    db->exec("insert into areas (locid, name) values (1, 'a'), (1, 'b'), (1, 'c')");
    showResult(ui, QStringLiteral("select * from areas"), [&](TShowQueryForm& form) {
        // The count is padded with three spaces, and three rows take the plural.
        EXPECT_EQ(form.StatusPanel_Count->text(), QStringLiteral("   3 Datensätze"));
        EXPECT_TRUE(form.BitBtn2->isEnabled());
        EXPECT_EQ(form.BitBtn2->text(), QStringLiteral("Export"));
        EXPECT_EQ(form.DBGrid1->model()->rowCount(), 3);
        EXPECT_FALSE(form.ProgressBar1->isVisible());
    });
    // One row in both languages: the singular.
    showResult(ui, QStringLiteral("select * from areas where name = 'a'"), [&](TShowQueryForm& form) {
        EXPECT_EQ(form.StatusPanel_Count->text(), QStringLiteral("   1 Datensatz"));
    });
    // English changes the count texts of the viewers that follow; clear brings the German texts
    // back.
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    showResult(ui, QStringLiteral("select * from areas where name = 'a'"), [&](TShowQueryForm& form) {
        EXPECT_EQ(form.StatusPanel_Count->text(), QStringLiteral("   1 record"));
    });
    showResult(ui, QStringLiteral("select * from areas"), [&](TShowQueryForm& form) {
        EXPECT_EQ(form.StatusPanel_Count->text(), QStringLiteral("   3 records"));
    });
    platform::Translation::clear();
    showResult(ui, QStringLiteral("select * from areas where id < 0"), [&](TShowQueryForm& form) {
        EXPECT_EQ(form.StatusPanel_Count->text(), QStringLiteral("   keine Datensätze gefunden"));
        EXPECT_FALSE(form.BitBtn2->isEnabled());
        QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
        QApplication::sendEvent(form.DBGrid1, &f9);  // no save dialog: nothing to export
    });
}

// Umlauts, NULLs, numbers and dates as the two independent readers find them; F9 in the grid
// exports as the button does.
TEST_F(ShowQuery, ExportedResultReadsBackInBothReaders)
{
    ScriptedInteraction ui;
    showViewer();
    const QString sql = QStringLiteral(
        "select 1 as nr, 'Größe Äpfel' as text, NULL as leer, 3.50 as preis, date('2024-03-09') as datum "
        "union all select 2, 'Straße', 'x', -7.25, NULL");
    const QString file = exportFolder() + QStringLiteral("ergebnis.xls");
    showResult(ui, sql, [&](TShowQueryForm& form) {
        // Leaves the first row, so that the check below shows the export returning the cursor to
        // the first record.
        form.DataSource->last();
        // The chosen name has no extension; the written path gets .xls added, and the success
        // message names that path.
        ui.expectSaveFile(exportFolder() + QStringLiteral("ergebnis"));
        ui.expectMessage(QStringLiteral("Export nach ") + file + QStringLiteral(" erfogreich"));
        QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
        QApplication::sendEvent(form.DBGrid1, &f9);
        EXPECT_EQ(form.DataSource->recNo(), 1) << "back on the first row";
        EXPECT_FALSE(form.ProgressBar1->isVisible());
        EXPECT_FALSE(form.DataSource->controlsDisabled());
    });
    // The second recorded call holds the save-file request raised by F9.
    const platform::FileDialogRequest& request = ui.calls()[1].file;
    EXPECT_EQ(request.filter, QStringLiteral("Excel Dateien (*.xls) | *.xls"));
    EXPECT_EQ(request.startFolder, exportFolder());
    EXPECT_TRUE(request.proposedName.startsWith(QStringLiteral("query_")));
    EXPECT_TRUE(request.proposedName.endsWith(QStringLiteral(".xls")));
    EXPECT_FALSE(request.confirmOverwrite) << "an existing file is asked about once, in the program's words";

    // A header row, then one row per record. NULL reads as empty text, decimals keep two places
    // and dates read as day.month.year.
    const QList<QStringList> expected{
        {"nr", "text", "leer", "preis", "datum"},
        {"1", "Größe Äpfel", "", "3.50", "09.03.2024"},
        {"2", "Straße", "x", "-7.25", ""},
    };
    const XlsBook book = readWithXlrd(file);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1);
    const XlsSheet& sheet = book.sheets[0];
    // A single sheet, named Query.
    EXPECT_EQ(sheet.name, QStringLiteral("Query"));
    ASSERT_EQ(sheet.rows, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(sheet.text(r, c), expected[r][c]) << r << "," << c;
    EXPECT_EQ(sheet.cell(1, 2).type, 6) << "NULL is an empty cell";

    // The second reader must see exactly the same grid.
    const Xls2CsvResult csv = readWithXls2csv(file);
    ASSERT_TRUE(csv.ok) << csv.error.toStdString();
    ASSERT_EQ(csv.sheets.size(), 1);
    EXPECT_EQ(csv.sheets[0], expected);
}

// An existing file is replaced only after Yes; No leaves it as it was.
TEST_F(ShowQuery, ExistingFileIsReplacedOnlyAfterYes)
{
    ScriptedInteraction ui;
    showViewer();
    QDir().mkpath(exportFolder());
    const QString file = exportFolder() + QStringLiteral("alt.xls");
    // The program's own overwrite question, asked after the save dialog has returned the name.
    const QString question = file + QStringLiteral(" existiert bereits\n\rDatei löschen?");
    showResult(ui, QStringLiteral("select 'neu' as wert"), [&](TShowQueryForm& form) {
        // The old file is created only once the result is shown, just before the first export.
        testsupport::writeFile(file, "alter Inhalt");
        ui.expectSaveFile(file);
        ui.expectMessage(question, platform::Answer::No);
        form.BitBtn2->click();
        // No keeps the old contents and brings no success message.
        EXPECT_EQ(testsupport::readFile(file), QByteArray("alter Inhalt"));

        ui.expectSaveFile(file);
        ui.expectMessage(question, platform::Answer::Yes);
        ui.expectMessage(QStringLiteral("Export nach ") + file + QStringLiteral(" erfogreich"));
        form.BitBtn2->click();
    });
    const XlsBook book = readWithXlrd(file);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    // Row 1, column 0 is the first data cell under the header.
    EXPECT_EQ(book.sheets.value(0).text(1, 0), QStringLiteral("neu"));
}

// What the format cannot hold is cut, and the message says what.
TEST_F(ShowQuery, ExportSaysWhatTheFormatCouldNotHold)
{
    ScriptedInteraction ui;
    showViewer();
    const QString rowsFile = exportFolder() + QStringLiteral("zeilen.xls");
    // 20000 rows exceed the format. The header plus the first 16383 records fill MaxRows rows, so
    // row index 16383 holds the value 16383.
    showResult(ui, QStringLiteral("select seq from seq_1_to_20000"), [&](TShowQueryForm& form) {
        exportTo(ui, form, rowsFile, rowsFile,
                 QStringLiteral("Nur die ersten 16383 von 20000 Datensätzen passen in das Format und wurden exportiert."));
    });
    const XlsBook rows = readWithXlrd(rowsFile);
    ASSERT_TRUE(rows.ok) << rows.error.toStdString();
    EXPECT_EQ(rows.sheets.value(0).rows, platform::xls::XlsWriter::MaxRows);
    EXPECT_EQ(rows.sheets.value(0).text(16383, 0), QStringLiteral("16383"));

    // Three columns test text limits: a 10000-character text, an emoji outside the file's
    // character set and an embedded NUL. Numbered columns follow, up to 300 columns in all.
    QStringList columns{QStringLiteral("repeat('x', 10000) as lang"), QStringLiteral("'a😀b' as emoji"),
                        QStringLiteral("concat('a', convert(char(0) using utf8mb4), 'b') as nul")};
    // Starts at the current size, so each numbered column's value equals its index and column 255
    // reads back as 255.
    for (int i = columns.size(); i < 300; ++i)
        columns << QString::number(i);
    const QString wideFile = exportFolder() + QStringLiteral("breit.xls");
    showResult(ui, QStringLiteral("select ") + columns.join(u','), [&](TShowQueryForm& form) {
        exportTo(ui, form, wideFile, wideFile,
                 QStringLiteral("Nur die ersten 256 von 300 Feldern passen in das Format und wurden exportiert.\n\r"
                                "1 Text war länger als 255 Zeichen und wurde gekürzt.\n\r"
                                "1 Zeichen ohne Entsprechung im Zeichensatz wurde als \"?\" geschrieben."));
    });
    const XlsBook wide = readWithXlrd(wideFile);
    ASSERT_TRUE(wide.ok) << wide.error.toStdString();
    const XlsSheet& sheet = wide.sheets.value(0);
    // Only 256 columns are kept. The long text is cut to 255 characters, the emoji becomes a
    // single ?, and the NUL character survives.
    EXPECT_EQ(sheet.columns, 256);
    EXPECT_EQ(sheet.text(1, 0), QString(255, u'x'));
    EXPECT_EQ(sheet.text(1, 1), QStringLiteral("a?b"));
    EXPECT_EQ(sheet.text(1, 2), QString::fromUtf8("a\0b", 3));
    EXPECT_EQ(sheet.text(1, 255), QStringLiteral("255"));
    const Xls2CsvResult csv = readWithXls2csv(wideFile);
    ASSERT_TRUE(csv.ok) << csv.error.toStdString();
    // Row 1 of the csv output also has 256 fields.
    EXPECT_EQ(csv.sheets.value(0).value(1).size(), 256);
}

// A file that cannot be written is reported; the window stays usable.
TEST_F(ShowQuery, UnwritableTargetIsReported)
{
    ScriptedInteraction ui;
    showViewer();
    QDir().mkpath(exportFolder());
    // A plain file named datei sits where the target's folder would have to be, so the path below
    // cannot be written.
    testsupport::writeFile(exportFolder() + QStringLiteral("datei"), "x");
    const QString target = exportFolder() + QStringLiteral("datei/a.xls");
    showResult(ui, QStringLiteral("select 1 as eins"), [&](TShowQueryForm& form) {
        ui.expectSaveFile(target);
        // The message is matched by containment, so any text after the path is left unchecked.
        ui.expectMessageContaining(QStringLiteral("Die Datei konnte nicht geschrieben werden: ") + target);
        form.BitBtn2->click();
        // After the failure the progress bar is hidden again and the grid controls are re-enabled.
        // A second export to a writable path then succeeds from the same window.
        EXPECT_FALSE(form.ProgressBar1->isVisible());
        EXPECT_FALSE(form.DataSource->controlsDisabled());
        const QString good = exportFolder() + QStringLiteral("gut.xls");
        exportTo(ui, form, good, good);
    });
}

}  // namespace
