#pragma once

#include "ReportModel.h"

#include <QFont>
#include <QStringList>

#include <functional>

// Fonts and text measurement shared by layout and painting. Text is measured
// once, at a fixed reference resolution without hinting, and the layout keeps
// the resulting lines, so every output device draws the same line breaks.
namespace platform::report {

inline constexpr double TextPadding = 0.5;  // mm inside a text box, on every side
inline constexpr double ReferenceDpi = 1200.0;
inline constexpr double MmPerInch = 25.4;
inline constexpr double ReferencePxPerMm = ReferenceDpi / MmPerInch;

// The style's font sized in reference pixels.
QFont reportFont(const TextStyle& style);
double lineHeightMm(const TextStyle& style);
double ascentMm(const TextStyle& style);
// Whether the text fits into widthMm, measured whole only when it may not.
bool fitsWidth(const QString& text, const TextStyle& style, double widthMm);
double textWidthMm(const QString& text, const TextStyle& style);
// Bounds for laying out one text: a box shows only so many lines, and a long text asks every
// few hundred lines whether to go on (`keepGoing` gets the bytes of the lines since it was
// last asked; false stops the layout where it stands).
struct LineBudget {
    qsizetype maxLines = -1;  // < 0: no bound
    std::function<bool(qint64 bytes)> keepGoing;
};

// Lines of `text` in a box of `widthMm` (padding excluded by the caller); without word wrap
// only the text's own line breaks count, and a line far wider than the box is cut where it
// leaves the box, with a mark. Takes time in proportion to the text's length, also for a long
// text without blanks in a narrow box; any length wraps. With a budget the layout ends after
// `maxLines` lines, so the rest of a huge text is never measured.
QStringList layoutLines(const QString& text, const TextStyle& style, double widthMm, const LineBudget& budget = {});

}  // namespace platform::report
