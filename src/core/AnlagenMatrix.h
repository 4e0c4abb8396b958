#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The matrix rules of an installation: which rows, bays, levels and bins it has and how its bins
// are counted and named. Pure arithmetic; the installation dialog, the installations tab and the
// damage reports all follow it.
namespace anlagenmatrix {

// Levels are lettered "A" to "Z".
inline constexpr int MaxLevels = 26;
// The most rows one installation's range may name; the row generation inserts one row per number.
inline constexpr int MaxRows = 10000;

// first, first + step, first + 2·step, ... up to and including last. Empty when step is below 1
// or last is below first.
QList<int> steppedNumbers(int first, int last, int step);
// How many numbers steppedNumbers gives, without listing them.
qint64 steppedCount(int first, int last, int step);

// The row numbers from first row, last row and row step.
inline QList<int> rowNumbers(int firstrow, int lastrow, int gaprow) { return steppedNumbers(firstrow, lastrow, gaprow); }
// The row numbers of the range that are not among the existing rows, in order.
QList<int> missingRows(const QSet<int>& existing, int firstrow, int lastrow, int gaprow);

// The bays of a row; a bay numbered 0 counts.
inline qint64 bayCount(int firstbay, int lastbay, int incbay) { return steppedCount(firstbay, lastbay, incbay); }
// The bays a position can be chosen in: those of the row without bay 0.
QList<int> offeredBays(int firstbay, int lastbay, int incbay);

// The letter of a level counted from 0 ("A"); empty outside 0..MaxLevels-1.
QString levelLetter(int index);
// The letters of highlevel levels (at most MaxLevels).
QStringList levelLetters(int highlevel);

// The bins of a bay: bins numbers from the bay number upwards in steps of gapbay.
QList<int> binNumbers(int bay, int bins, int gapbay);
// A bin is its level letter followed by its number ("B10").
QString binName(const QString& level, int bin);
// A position is one or more bins of a level joined by single blanks ("B10 B12").
QString positionText(const QString& level, const QList<int>& bins);

// bins × bays × levels of one row.
qint64 rowBinCount(int bins, qint64 bays, int highlevel);
// The installation's total: the sum of its rows' bin counts.
qint64 totalBinCount(const QList<qint64>& rowBinCounts);

// A matrix field's text as a number: digits only, not empty, within the range of an integer
// column. False for anything else (the value is then left alone).
bool parseNumber(const QString& text, int& value);

// The due date of a month: its last day at 23:59:59 (whole seconds, so no server rounds it into
// the next month). Invalid for a month outside 1..12 or a year outside 1..9999.
QDateTime dueDate(int month, int year);
// The year list of the due date: six years, descending, from two years after the current year
// down to three years before it; a stored year outside them joins the list at its place.
QList<int> dueYears(int currentYear, int storedYear = 0);

// What is wrong with a matrix as typed, in the order the dialog checks it.
enum class MatrixCheck {
    Ok,
    RowsInput,    // a row field empty or not a number
    RowStep,      // row step below 1
    TooManyRows,  // more than MaxRows row numbers
    BaysInput,    // a bay field (first, last, bin step, bay step) empty or not a number
    BayStepEmpty, // the bay step ("Erhöhen") alone empty
    BayStep,      // bay step below 1
    LevelsEmpty,
    LevelsInput,  // not a number, or more than MaxLevels
    BinsEmpty,
    BinsInput,    // not a number
    TooManyBins,  // a row's bin count beyond an integer column
};

// The nine matrix fields as typed.
struct MatrixTexts {
    QString firstrow, lastrow, gaprow;
    QString firstbay, lastbay, gapbay, incbay;
    QString highlevel, bins;
};

// The matrix as numbers.
struct Matrix {
    int firstrow = 0, lastrow = 0, gaprow = 0;
    int firstbay = 0, lastbay = 0, gapbay = 0, incbay = 0;
    int highlevel = 0, bins = 0;

    QList<int> rows() const { return rowNumbers(firstrow, lastrow, gaprow); }
    qint64 bays() const { return bayCount(firstbay, lastbay, incbay); }
    qint64 rowBins() const { return rowBinCount(bins, bays(), highlevel); }
};

// Checks the texts in order; on Ok the numbers are in matrix.
MatrixCheck checkMatrix(const MatrixTexts& texts, Matrix& matrix);

}  // namespace anlagenmatrix
