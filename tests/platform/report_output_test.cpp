/*
 * Tests the report output paths on a prepared three-page list: PDF export checked with the
 * pdfinfo, pdftotext and pdffonts tools, printing of a chosen page list through QPrinter, and
 * saving and loading a prepared report. The last test paints one hand-built page onto an image and
 * reads back its pixels. `threePages` builds the shared input with the `reporttest` builders: a
 * squarePage template, a page header that prints the page number and page count, and one
 * master-data band per row. Calls to `runTool` return the tool's output, or a "<... failed>" text
 * that makes the containment checks fail with the error shown.
 */
#include "report_testing.h"

#include "platform/report/ReportPainter.h"
#include "platform/report/ReportPrint.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>

using namespace reporttest;

namespace {

// Three pages of a list: "Seite n" in the page header, rows with umlauts.
PreparedReport threePages()
{
    // Under the 10 mm header there are 70 mm of page left. Twenty 10 mm rows need 200 mm, which is
    // more than two pages' 140 mm, so the test expects three pages.
    ReportTemplate t = squarePage();
    band(t, BandKind::PageHeader, 10, {text("Kopf", "Prüfprotokoll Seite [#Page]/[#Pages]", {0, 0, 80, 8})});
    band(t, BandKind::MasterData, 10, {text("Name", "[Name] – Größe Ä Ö Ü ß", {0, 0, 80, 10})});
    MemoryDataSource rows("Liste", {"Name"});
    for (int i = 1; i <= 20; ++i)
        rows.appendRow({QStringLiteral("Zeile %1").arg(i)});
    PreparedReport r = prepare(t, {&rows});
    EXPECT_EQ(r.pageCount(), 3);
    return r;
}

}  // namespace

TEST(ReportOutput, PdfHoldsTheTextWithUmlauts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bericht.pdf");
    PreparedReport r = threePages();
    r.title = "Prüfprotokoll";
    QString error;
    ASSERT_TRUE(exportPdf(r, path, &error)) << error.toStdString();
    EXPECT_EQ(pdfPageCount(path), 3);
    // The "-" argument sends the extracted text to standard output, where runTool reads it;
    // -layout keeps each header on one line.
    const QString text = runTool("pdftotext", {"-layout", path, "-"});
    // Shows that both fields of the header were filled in: "[#Page]/[#Pages]" on page 1 of 3
    // becomes "1/3".
    EXPECT_TRUE(text.contains("Prüfprotokoll Seite 1/3")) << text.toStdString();
    EXPECT_TRUE(text.contains("Prüfprotokoll Seite 3/3"));
    EXPECT_TRUE(text.contains("Zeile 20 – Größe Ä Ö Ü ß"));
    const QString fonts = runTool("pdffonts", {path});
    EXPECT_TRUE(fonts.contains("DejaVu")) << fonts.toStdString();
    // Every font of the file is embedded (the "emb" column).
    for (const QString& line : fonts.split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            // The first two lines of the pdffonts output are its column titles and dashes, which
            // is why the loop starts at mid(2); each remaining non-blank line is one font.
            EXPECT_TRUE(line.contains(" yes ")) << line.toStdString();
        }
    }

    // The folder "fehlt" does not exist, so the export fails, and the error text must name the
    // target path.
    EXPECT_FALSE(exportPdf(r, dir.filePath("fehlt/bericht.pdf"), &error));
    EXPECT_TRUE(error.contains("fehlt/bericht.pdf"));
}

TEST(ReportOutput, PrintingAPageListDrawsOnlyThosePages)
{
    QTemporaryDir dir;
    const PreparedReport r = threePages();
    // Each case gives a page list, the number of copies, the number of PDF pages expected and the
    // header that the first printed page must show. For example, "1,3" with 2 copies gives 2 × 2 =
    // 4 pages.
    const struct {
        const char* list;
        int copies;
        int pages;
        const char* firstHeader;
    } cases[] = {
        {"1", 1, 1, "Seite 1/3"},
        {"2-3", 1, 2, "Seite 2/3"},
        {"1,3", 2, 4, "Seite 1/3"},
        {"3-", 1, 1, "Seite 3/3"},
        {"", 1, 3, "Seite 1/3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const QString path = dir.filePath(QStringLiteral("druck%1_%2.pdf").arg(c.pages).arg(c.copies));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // The list text is one-based, and the result holds zero-based page indices; an empty
        // optional means the text was refused.
        const auto pages = parsePageList(c.list, r.pageCount());
        ASSERT_TRUE(pages);
        ASSERT_TRUE(printPages(r, printer, *pages, c.copies));
        EXPECT_EQ(pdfPageCount(path), c.pages);
        const QString firstPage = runTool("pdftotext", {"-f", "1", "-l", "1", path, "-"});
        // Only page 1 of the output is extracted, so this shows which report page was printed
        // first, e.g. "Seite 2/3" for "2-3".
        EXPECT_TRUE(firstPage.contains(c.firstHeader)) << firstPage.toStdString();
    }
}

TEST(ReportOutput, PageLists)
{
    using Pages = QList<int>;
    EXPECT_EQ(parsePageList("1", 3), Pages{0});
    EXPECT_EQ(parsePageList(" 1 , 3-5 ", 10), (Pages{0, 2, 3, 4}));
    // Overlapping parts are merged, so page 4 appears once and the result is in ascending order.
    EXPECT_EQ(parsePageList("3-5,1,4", 10), (Pages{0, 2, 3, 4})) << "sorted, each page once";
    EXPECT_EQ(parsePageList("2-9", 3), (Pages{1, 2})) << "pages past the end are left out";
    // A page past the end is not an error: the list is accepted and comes back empty.
    EXPECT_EQ(parsePageList("5", 3), Pages{});
    EXPECT_EQ(parsePageList("", 2), (Pages{0, 1}));
    // Each of these texts is refused as a whole: a zero page, letters, an empty item, a descending
    // range, a range with no start, a foreign separator and a range with two dashes. An open end
    // such as "3-" is accepted in the cases above.
    for (const char* bad : {"0", "a", "1,,2", "3-1", "-2", "1;2", "1-2-3"})
        EXPECT_FALSE(parsePageList(bad, 5)) << bad;

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    QTemporaryDir dir;
    printer.setOutputFileName(dir.filePath("leer.pdf"));
    // An empty list and index 7 on a three-page report both make printPages return false.
    EXPECT_FALSE(printPages(threePages(), printer, {}, 1)) << "nothing to print";
    EXPECT_FALSE(printPages(threePages(), printer, {7}, 1));
}

TEST(ReportOutput, PreparedReportSavesAndLoadsUnchanged)
{
    QTemporaryDir dir;
    PreparedReport r = threePages();
    // The '<' and the umlaut in the title check that the file format escapes characters that XML
    // treats specially and keeps ones beyond ASCII.
    r.title = "Liste <Ü>";
    // An alpha of 4 checks that the fill colour's transparency survives the round trip, not just
    // its RGB value.
    r.pages[0].boxes[0].fillColor = QColor(1, 2, 3, 4);
    PlacedBox picture;
    picture.type = ObjectType::Picture;
    picture.rect = {1, 2, 3, 4};
    // The explicit length of 11 keeps the bytes after the embedded NUL, which a plain C string
    // would cut off, so binary picture data must survive the save.
    picture.imageData = QByteArray("\x89PNG\0binär", 11);
    r.pages[2].boxes.append(picture);
    const QString path = dir.filePath("bericht.lrp");
    QString error;
    ASSERT_TRUE(savePreparedReport(r, path, &error)) << error.toStdString();
    PreparedReport loaded;
    ASSERT_TRUE(loadPreparedReport(loaded, path, &error)) << error.toStdString();
    // Comparing the XML forms checks every saved property at once; the two lines after it check
    // the picture bytes and the texts directly.
    EXPECT_EQ(preparedReportToXml(loaded), preparedReportToXml(r));
    EXPECT_EQ(loaded.pages[2].boxes.last().imageData, picture.imageData);
    EXPECT_EQ(loaded.pages[1].texts(), r.pages[1].texts());

    QFile broken(dir.filePath("kaputt.lrp"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<karvex-prepared-report version=\"1\">\n<page>\n<box type=\"text\" band=\"x\"/>");
    broken.close();
    EXPECT_FALSE(loadPreparedReport(loaded, broken.fileName(), &error));
    EXPECT_TRUE(error.contains("(Zeile 3, Spalte")) << error.toStdString();
    // After a failed load, the target keeps its three pages from the previous successful load.
    EXPECT_EQ(loaded.pageCount(), 3) << "a refused file leaves the report in hand";
}

TEST(ReportOutput, PaintedPageShowsFramesFillsAndPictures)
{
    PreparedReport r;
    // Page size is given in millimetres; with a scale of 10 dots per mm, paintPage maps the 50 mm
    // page onto the 500-pixel canvas.
    r.pageSize = {50, 50};
    PreparedPage page;
    PlacedBox filled;
    filled.type = ObjectType::Rect;
    filled.rect = {10, 10, 20, 20};
    filled.fillColor = Qt::blue;
    filled.frameSides = FrameAll;
    filled.frameWidth = 1;
    filled.frameColor = Qt::red;
    page.boxes.append(filled);
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(Qt::green);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        green.save(&buffer, "PNG");
    }
    PlacedBox picture;
    picture.type = ObjectType::Picture;
    picture.rect = {35, 35, 10, 10};
    picture.imageData = png;
    page.boxes.append(picture);

    // Text that does not fit its box is cut at the box, across and down.
    PlacedBox tooLong;
    tooLong.type = ObjectType::Text;
    tooLong.rect = {2, 40, 10, 4};
    tooLong.lines = {"WWWWWWWWWWWWWWWWWWWW", "zweite Zeile", "dritte Zeile"};
    tooLong.lineHeight = 4;
    page.boxes.append(tooLong);

    QImage canvas(500, 500, QImage::Format_RGB32);  // 10 dots per mm
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        paintPage(p, page, 10.0);
    }
    // The filled rect spans 10..30 mm, which is pixels 100..300, so (200, 200) lies inside the
    // blue fill and x = 100 lies on the red left frame.
    EXPECT_EQ(canvas.pixelColor(200, 200), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(100, 200), QColor(Qt::red)) << "the frame on the left edge";
    // The picture spans 35..45 mm, which is pixels 350..450, so (400, 400) shows the green PNG;
    // (5, 5) lies outside every box.
    EXPECT_EQ(canvas.pixelColor(400, 400), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::white));
    auto inkIn = [&canvas](QRect area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(canvas.pixel(x, y)) < 128;
        return dark;
    };
    // The text box covers pixels x 20..120 and y 400..440. Twenty W's are far wider than 10 mm,
    // and with a 4 mm line height only the first of the three lines fits, so any ink found right
    // of x 120 or below y 440 would mean the text was not clipped.
    EXPECT_GT(inkIn(QRect(20, 400, 100, 40)), 20) << "the text is drawn";
    EXPECT_EQ(inkIn(QRect(121, 395, 200, 60)), 0) << "nothing right of the box";
    EXPECT_EQ(inkIn(QRect(20, 441, 100, 40)), 0) << "nothing below the box";
}
