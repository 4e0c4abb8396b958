/*
 * Checks parsePageList, which turns a list such as "1,3" or "2-5" into sorted zero-based page
 * indexes, and printPages, which sends those pages the given number of times to a QPrinter.
 * Printing goes to PDF files, whose page count and first-page text are read back.
 */
#include "ReportTesting.h"

#include "platform/report/ReportPrint.h"

#include <QPrinter>

using namespace reporttest;

TEST(ReportPrint, PrintingAPageListDrawsOnlyThosePages)
{
    QTemporaryDir dir;
    const PreparedReport r = threePageList();
    // "3-" runs to the last page and an empty list prints all pages. Two copies of pages 1 and 3
    // give four PDF pages.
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
        // The result is checked for presence first, since a malformed list yields none.
        const auto pages = parsePageList(c.list, r.pageCount());
        ASSERT_TRUE(pages);
        ASSERT_TRUE(printPages(r, printer, *pages, c.copies));
        EXPECT_EQ(pdfPageCount(path), c.pages);
        // Only page 1 of the PDF is extracted, so its header shows which page was printed first.
        const QString firstPage = runTool("pdftotext", {"-f", "1", "-l", "1", path, "-"});
        EXPECT_TRUE(firstPage.contains(c.firstHeader)) << firstPage.toStdString();
    }
}

TEST(ReportPrint, PageLists)
{
    using Pages = QList<int>;
    EXPECT_EQ(parsePageList("1", 3), Pages{0});
    EXPECT_EQ(parsePageList(" 1 , 3-5 ", 10), (Pages{0, 2, 3, 4}));
    EXPECT_EQ(parsePageList("3-5,1,4", 10), (Pages{0, 2, 3, 4})) << "sorted, each page once";
    EXPECT_EQ(parsePageList("2-9", 3), (Pages{1, 2})) << "pages past the end are left out";
    // A list whose pages all lie past the end gives an empty list, not a refusal.
    EXPECT_EQ(parsePageList("5", 3), Pages{});
    EXPECT_EQ(parsePageList("", 2), (Pages{0, 1}));
    // Zero, letters, an empty item, a reversed range, an open start, a wrong separator and two
    // dashes are all refused.
    for (const char* bad : {"0", "a", "1,,2", "3-1", "-2", "1;2", "1-2-3"})
        EXPECT_FALSE(parsePageList(bad, 5)) << bad;

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    QTemporaryDir dir;
    printer.setOutputFileName(dir.filePath("leer.pdf"));
    // Both an empty page list and index 7 of a three-page report make printPages return false.
    EXPECT_FALSE(printPages(threePageList(), printer, {}, 1)) << "nothing to print";
    EXPECT_FALSE(printPages(threePageList(), printer, {7}, 1));
}
