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

// Writes every page to a PDF file with its fonts embedded.
bool exportPdf(const PreparedReport& report, const QString& path, QString* error);

}  // namespace platform::report
