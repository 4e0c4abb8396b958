/*
 * Drives the ReportPreview dialog through its named QActions, its page spin box and its public
 * methods. ScriptedInteraction answers the file, print and message dialogs from queued
 * expectations. The tests cover page navigation and zoom limits, text search with wrap-around,
 * saving and opening PDF and prepared reports, printing, closing, the help text and the icons.
 */
#include "ReportTesting.h"

#include "platform/report/ReportPreview.h"
#include "platform/ui/QtInteraction.h"
#include "support/ScriptedInteraction.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSpinBox>

using namespace reporttest;
using testsupport::ScriptedInteraction;

namespace {

// Builds a list report with a page header showing the page number and one master-data row per
// source row. The title set here becomes the proposed file name and the window title.
PreparedReport listReport(int rows)
{
    ReportTemplate t = squarePage();
    band(t, BandKind::PageHeader, 10, {text("Kopf", "Liste Seite [#Page]", {0, 0, 80, 8})});
    band(t, BandKind::MasterData, 10, {text("Name", "[Name]", {0, 0, 80, 10})});
    MemoryDataSource source = numberedRows("Liste", rows);
    PreparedReport r = prepare(t, {&source});
    r.title = "Prüfliste";
    return r;
}

// Finds the action by object name. A failed ASSERT returns only from this helper, so the calling
// test goes on.
void trigger(QWidget& window, const char* action)
{
    QAction* a = window.findChild<QAction*>(QLatin1String(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
}

}  // namespace

TEST(ReportPreview, NavigatesPagesAndZooms)
{
    ReportPreview preview(listReport(20));  // 7 rows per page: 3 pages
    ASSERT_EQ(preview.report().pageCount(), 3);
    EXPECT_EQ(preview.currentPage(), 0);
    // On the first page there is no prior page, so that action is disabled.
    EXPECT_FALSE(preview.findChild<QAction*>("actionPrior")->isEnabled());

    trigger(preview, "actionNext");
    EXPECT_EQ(preview.currentPage(), 1);
    trigger(preview, "actionLast");
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_FALSE(preview.findChild<QAction*>("actionNext")->isEnabled());
    // A page index past the end is clamped to the last page.
    preview.goToPage(99);
    EXPECT_EQ(preview.currentPage(), 2);
    // The spin box counts from 1, so value 2 selects index 1.
    preview.findChild<QSpinBox*>("PreviewPageSpin")->setValue(2);
    EXPECT_EQ(preview.currentPage(), 1);
    trigger(preview, "actionFirst");
    EXPECT_EQ(preview.currentPage(), 0);

    preview.setZoom(1.0);
    // One zoom-in step from 1.0 reaches 1.25.
    trigger(preview, "actionZoomIn");
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.25);
    // Zoom is capped at 8.0.
    preview.setZoom(100);
    EXPECT_DOUBLE_EQ(preview.zoom(), 8.0);
    // The WholePage and PageWidth modes depend on the viewport size, so the window is sized, shown
    // and its events processed before the zoom is read.
    preview.resize(600, 800);
    preview.show();
    preview.setZoomMode(ReportPreview::ZoomMode::WholePage);
    QApplication::processEvents();
    const double whole = preview.zoom();
    preview.setZoomMode(ReportPreview::ZoomMode::PageWidth);
    EXPECT_GT(whole, 0.1);
    EXPECT_GE(preview.zoom(), whole) << "a square page in a tall window: width fits later than height";
}

TEST(ReportPreview, FindsTextPageByPageAndSaysWhenThereIsNone)
{
    ScriptedInteraction script;
    ReportPreview preview(listReport(20));
    // The search ignores case, so "zeile 1" matches "Zeile 1" and every row from 10 to 19.
    ASSERT_TRUE(preview.findNext("zeile 1"));  // Zeile 1, then Zeile 10 ... 19
    EXPECT_EQ(preview.currentPage(), 0);
    // highlightedBox is an index into the current page's boxes.
    const int first = preview.highlightedBox();
    EXPECT_EQ(preview.report().pages[0].boxes[first].text(), "Zeile 1");
    ASSERT_TRUE(preview.findNext("zeile 1"));
    EXPECT_EQ(preview.currentPage(), 1) << "Zeile 10 is the first row of page 2";
    EXPECT_EQ(preview.report().pages[1].boxes[preview.highlightedBox()].text(), "Zeile 10");
    // Hits 11 to 19 follow one per call, in page order.
    for (int hit = 11; hit <= 19; ++hit)
        ASSERT_TRUE(preview.findNext("zeile 1"));
    EXPECT_EQ(preview.report().pages[preview.currentPage()].boxes[preview.highlightedBox()].text(), "Zeile 19");
    // After Zeile 19 there is no later hit, so the next call starts again from page 0.
    ASSERT_TRUE(preview.findNext("zeile 1"));
    EXPECT_EQ(preview.currentPage(), 0) << "the search wraps around";

    // The expected message is queued before the call that shows it.
    script.expectMessage("Der Text \"Regal\" wurde nicht gefunden.");
    EXPECT_FALSE(preview.findNext("Regal"));
    // A failed search clears the highlight to -1.
    EXPECT_EQ(preview.highlightedBox(), -1);
}

TEST(ReportPreview, SavesPdfAndPreparedReportsAndLoadsThemBack)
{
    QTemporaryDir dir;
    ScriptedInteraction script;
    ReportPreview preview(listReport(20));
    const QString pdf = dir.filePath("Prüfliste.pdf");
    const QString prepared = dir.filePath("Prüfliste.lrp");
    // The two save dialogs are answered in the order the actions below ask for them.
    script.expectSaveFile(pdf).expectSaveFile(prepared);
    trigger(preview, "actionSavePdf");
    trigger(preview, "actionSave");
    EXPECT_EQ(pdfPageCount(pdf), 3);
    ASSERT_GE(script.calls().size(), 2u);
    // The proposed name is the report title with the pdf extension.
    EXPECT_EQ(script.calls()[0].file.proposedName, "Prüfliste.pdf");
    EXPECT_EQ(script.calls()[0].file.defaultExtension, "pdf");
    EXPECT_EQ(platform::qtFileFilter(script.calls()[1].file.filter), "Vorbereitete Berichte (*.lrp)");

    // A second preview with another report receives the saved file through actionOpen.
    ReportPreview other(listReport(3));
    script.expectOpenFile(prepared);
    trigger(other, "actionOpen");
    ASSERT_EQ(other.report().pageCount(), 3);
    EXPECT_EQ(other.report().pages[2].texts(), preview.report().pages[2].texts());
    // Opening a file also takes its title into the window title.
    EXPECT_TRUE(other.windowTitle().endsWith("Prüfliste"));

    const QString broken = dir.filePath("kaputt.lrp");
    testsupport::writeFile(broken, "<nicht/>");
    // A damaged file is reported by a message, and the report already open stays with its three
    // pages.
    script.expectOpenFile(broken).expectMessageContaining("ist fehlerhaft (Zeile 1");
    trigger(other, "actionOpen");
    EXPECT_EQ(other.report().pageCount(), 3);

    // The save dialog is cancelled, and the script queues nothing more for this action.
    script.expectFileCancel();
    trigger(other, "actionSavePdf");
}

TEST(ReportPreview, PrintAsksThroughThePrintDialogAndReportsAMissingPrinter)
{
    ScriptedInteraction script;
    ReportPreview preview(listReport(20));
    preview.setPrinterName("Büro");
    platform::PrintChoice cancel;
    cancel.accepted = false;
    platform::PrintChoice choice;
    choice.accepted = true;
    choice.printerName = "Nirgendwo";
    choice.pages = "1";
    // The first print dialog is cancelled. The second picks an unknown printer with page "1",
    // which must end in the not-available message.
    script.expectPrint(cancel).expectPrint(choice).expectMessage("Der Drucker \"Nirgendwo\" ist nicht verfügbar.");
    trigger(preview, "actionPrint");
    trigger(preview, "actionPrint");
    // The first dialog request carries the printer from setPrinterName and the page range 1 to 3
    // of the report.
    const auto& request = script.calls()[0].print;
    EXPECT_EQ(request.printerName, "Büro");
    EXPECT_EQ(request.minPage, 1);
    EXPECT_EQ(request.maxPage, 3);
}

TEST(ReportPreview, CloseActionClosesTheWindow)
{
    ReportPreview preview(listReport(20));
    preview.show();
    trigger(preview, "actionClose");
    // Closing through the action rejects the dialog and hides it.
    EXPECT_EQ(preview.result(), QDialog::Rejected);
    EXPECT_FALSE(preview.isVisible());
}

TEST(ReportPreview, HelpButtonExplainsTheKeysAndPrintAndSaveLookDifferent)
{
    ScriptedInteraction script;
    ReportPreview preview(listReport(3));
    // The help message must name the search keys.
    script.expectMessageContaining("Suchen: Strg+F, weiter mit F3");
    trigger(preview, "actionHelp");
    EXPECT_EQ(preview.findChild<QAction*>("actionHelp")->shortcut(), QKeySequence(QKeySequence::HelpContents));

    // Renders each action's icon at 16 pixels so the icons can be compared as images.
    auto look = [&](const char* action) { return preview.findChild<QAction*>(action)->icon().pixmap(16).toImage(); };
    const char* actions[] = {"actionPrint", "actionSavePdf", "actionOpen", "actionSave"};
    for (const char* a : actions) {
        EXPECT_FALSE(look(a).isNull()) << a;
        for (const char* b : actions) {
            // strcmp < 0 picks each unordered pair of actions once.
            if (std::strcmp(a, b) < 0) {
                EXPECT_NE(look(a), look(b)) << a << " and " << b;
            }
        }
    }
}
