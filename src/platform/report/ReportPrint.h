#pragma once

#include "ReportPrepared.h"

#include <QList>
#include <QString>
#include <optional>

class QPrinter;

namespace platform::report {

// Page indexes (from 0) of a page list such as "1", "1,3-5" or "2-" for a
// report of `pageCount` pages; empty or blank means every page. Pages past the
// end are left out; nullopt for a list that is not a page list.
std::optional<QList<int>> parsePageList(const QString& list, int pageCount);

// Draws the listed pages `copies` times (each copy complete before the next)
// on the printer, whose paper follows the report's pages. False when nothing
// could be printed.
bool printPages(const PreparedReport& report, QPrinter& printer, const QList<int>& pages, int copies);

// Prints on a printer of the system's list, or on `printer` when given;
// a missing printer, a bad page list or a failed print is reported in a message.
bool printWithMessages(const PreparedReport& report, const QString& printerName, const QString& pageList,
                       int copies, QPrinter* printer = nullptr);

}  // namespace platform::report
