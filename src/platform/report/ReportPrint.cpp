/*
 * Turns a typed page list into sorted page indexes and draws the chosen pages of a prepared report
 * on a QPrinter. printWithMessages is the entry that shows messages: it parses the list, finds a
 * system printer by name when none is passed in, and hands the indexes to printPages. printPages
 * sets the printer's paper from the report and paints each page of each copy with paintPage. Both
 * printing functions report failure by returning false instead of throwing.
 */
#include "ReportPrint.h"

#include "ReportPainter.h"
#include "ReportStrings.h"
#include "ReportText.h"

#include "platform/ui/Interaction.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <memory>
#include <new>

namespace platform::report {

std::optional<QList<int>> parsePageList(const QString& list, int pageCount)
{
    QList<int> pages;
    if (list.trimmed().isEmpty()) {
        for (int i = 0; i < pageCount; ++i)
            pages.append(i);
        return pages;
    }
    for (const QString& rawPart : list.split(u',')) {
        const QString part = rawPart.trimmed();
        if (part.isEmpty())
            return std::nullopt;
        // Without a dash a part is one page; "3-5" gives 3 to 5, and "2-" runs to the last page.
        // "-3" leaves the lower part empty, so toInt fails and the whole list is rejected.
        const qsizetype dash = part.indexOf(u'-');
        bool okFrom = false;
        bool okTo = true;
        int from = 0;
        int to = 0;
        if (dash < 0) {
            from = to = part.toInt(&okFrom);
        } else {
            from = part.left(dash).trimmed().toInt(&okFrom);
            const QString upper = part.mid(dash + 1).trimmed();
            to = upper.isEmpty() ? pageCount : upper.toInt(&okTo);
        }
        if (!okFrom || !okTo || from < 1 || to < from)
            return std::nullopt;
        // Pages past the end are dropped silently: "1,3-5" with 4 pages gives indexes 0, 2, 3.
        for (int page = from; page <= std::min(to, pageCount); ++page)
            pages.append(page - 1);
    }
    // Overlapping parts such as "1-3,2" would repeat pages; sorting and then removing neighbours
    // gives 0, 1, 2.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

bool printPages(const PreparedReport& report, QPrinter& printer, const QList<int>& pages, int copies)
{
    QList<int> valid;
    for (int page : pages)
        if (page >= 0 && page < report.pageCount())
            valid.append(page);
    if (valid.isEmpty() || copies < 1)
        return false;
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(report));
    printer.setDocName(report.title);
    // Copies are drawn here: PDF output and some drivers ignore a copy count.
    printer.setCopyCount(1);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double dotsPerMm = printer.resolution() / MmPerInch;
    bool firstPage = true;
    try {
        for (int copy = 0; copy < copies; ++copy) {
            for (int page : valid) {
                // newPage is called only between pages, because begin() already opened the first
                // sheet; a failed newPage still ends the painter.
                if (!firstPage && !printer.newPage()) {
                    painter.end();
                    return false;
                }
                firstPage = false;
                paintPage(painter, report.pages[page], dotsPerMm);
            }
        }
    } catch (const std::bad_alloc&) {
        painter.end();
        return false;
    }
    return painter.end();
}

bool printWithMessages(const PreparedReport& report, const QString& printerName, const QString& pageList,
                       int copies, QPrinter* printer)
{
    if (report.isEmpty())
        return false;
    // A list that is no page list, or names only pages past the end, prints nothing.
    const auto pages = parsePageList(pageList, report.pageCount());
    // An empty result covers both a rejected list and one naming only pages past the end. The
    // message gets the list as typed and the page count, with a singular text for a one-page
    // report.
    if (!pages || pages->isEmpty()) {
        interaction().warning((report.pageCount() == 1 ? rsreppagelistinvalidone : rsreppagelistinvalid)
                                  .text()
                                  .arg(pageList, QString::number(report.pageCount())));
        return false;
    }
    // Owns a printer made here from the system list, so it lives until printing ends and is freed
    // on every return.
    std::unique_ptr<QPrinter> systemPrinter;
    if (!printer) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
        if (info.isNull()) {
            interaction().error(rsrepprinternotfound.text().arg(printerName));
            return false;
        }
        systemPrinter = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer = systemPrinter.get();
    }
    if (!printPages(report, *printer, *pages, copies)) {
        interaction().error(rsrepprintfailed.text());
        return false;
    }
    return true;
}

}  // namespace platform::report
