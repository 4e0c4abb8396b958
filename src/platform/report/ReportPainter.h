#pragma once

#include "ReportPrepared.h"

class QPainter;
class QPageLayout;

// Draws prepared pages. The painter's origin is the paper's top-left corner;
// `dotsPerMm` is the device's resolution at the current zoom.
namespace platform::report {

struct PaintOptions {
    int highlightBox = -1;  // index of a box to mark (the preview's find)
};

void paintPage(QPainter& painter, const PreparedPage& page, double dotsPerMm, const PaintOptions& options = {});

// The page layout of the prepared pages, without margins.
QPageLayout pageLayoutOf(const PreparedReport& report);

// Qt's PDF writer compresses each page through buffers of 64 KB and more. While a large report
// is held, glibc gives such a buffer from the top of the heap (or maps it anew) and gives it back
// to the system when it is freed, so every page costs a round of page-table work. While one of
// these lives, freed room stays in the heap for the next page (a setting of the whole process).
class KeepFreedMemory {
public:
    KeepFreedMemory();
    ~KeepFreedMemory();
    KeepFreedMemory(const KeepFreedMemory&) = delete;
    KeepFreedMemory& operator=(const KeepFreedMemory&) = delete;
};

// Writes every page to a PDF file with its fonts embedded, keeping freed memory meanwhile.
bool exportPdf(const PreparedReport& report, const QString& path, QString* error);

}  // namespace platform::report
