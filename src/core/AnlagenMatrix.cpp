/*
 * Computes a storage matrix of rows, bays, levels and bins from plain integers, with no widgets or
 * database: stepped ranges, level letters from A, bin names, bin counts and due dates. checkMatrix
 * parses the typed texts into a Matrix, checking the groups in a fixed order. It changes its
 * target only when every check passes.
 */
#include "core/AnlagenMatrix.h"

#include <limits>

namespace anlagenmatrix {

// The difference is taken in 64 bits so that wide ranges cannot overflow. For example, first 1,
// last 10, step 3 gives 9/3+1 = 4 numbers (1, 4, 7, 10).
qint64 steppedCount(int first, int last, int step)
{
    if (step < 1 || last < first)
        return 0;
    return (qint64(last) - first) / step + 1;
}

QList<int> steppedNumbers(int first, int last, int step)
{
    QList<int> numbers;
    const qint64 count = steppedCount(first, last, step);
    numbers.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        numbers.append(int(first + i * step));
    return numbers;
}

// Keeps the order of rowNumbers and leaves out the rows already in existing.
QList<int> missingRows(const QSet<int>& existing, int firstrow, int lastrow, int gaprow)
{
    QList<int> missing;
    for (int n : rowNumbers(firstrow, lastrow, gaprow))
        if (!existing.contains(n))
            missing.append(n);
    return missing;
}

// Bay number 0 is never offered. For example, first 0, last 4, step 2 gives 2, 4.
QList<int> offeredBays(int firstbay, int lastbay, int incbay)
{
    QList<int> bays = steppedNumbers(firstbay, lastbay, incbay);
    bays.removeAll(0);
    return bays;
}

QString levelLetter(int index)
{
    // Index 0 is A and index 1 is B; an index outside 0 to MaxLevels-1 gives an empty string.
    if (index < 0 || index >= MaxLevels)
        return {};
    return QString(QChar(u'A' + index));
}

QStringList levelLetters(int highlevel)
{
    QStringList letters;
    for (int i = 0; i < highlevel && i < MaxLevels; ++i)
        letters.append(levelLetter(i));
    return letters;
}

// Bins start at the bay and are gapbay apart. For example, bay 5, 3 bins, gap 2 gives 5, 7, 9.
QList<int> binNumbers(int bay, int bins, int gapbay)
{
    QList<int> numbers;
    for (int i = 0; i < bins; ++i)
        numbers.append(int(bay + qint64(i) * gapbay));
    return numbers;
}

QString binName(const QString& level, int bin)
{
    return level + QString::number(bin);
}

// For example, level B with bins 5 and 7 gives "B5 B7".
QString positionText(const QString& level, const QList<int>& bins)
{
    QStringList names;
    for (int bin : bins)
        names.append(binName(level, bin));
    return names.join(u' ');
}

// Multiplied in 64 bits, for example 4 bins × 10 bays × 3 levels = 120.
qint64 rowBinCount(int bins, qint64 bays, int highlevel)
{
    return qint64(bins) * bays * highlevel;
}

qint64 totalBinCount(const QList<qint64>& rowBinCounts)
{
    qint64 total = 0;
    for (qint64 count : rowBinCounts)
        total += count;
    return total;
}

// Accepts plain digits only, with no sign or spaces. Both "12a" and a value above the int maximum
// give false, and value is left unchanged.
bool parseNumber(const QString& text, int& value)
{
    if (text.isEmpty())
        return false;
    qint64 number = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + (c.unicode() - u'0');
        if (number > std::numeric_limits<int>::max())
            return false;
    }
    value = int(number);
    return true;
}

// The last second of the month's last day. A month outside 1 to 12 or a year outside 1 to 9999
// gives a null QDateTime.
QDateTime dueDate(int month, int year)
{
    if (month < 1 || month > 12 || year < 1 || year > 9999)
        return {};
    const QDate first(year, month, 1);
    return QDateTime(QDate(year, month, first.daysInMonth()), QTime(23, 59, 59));
}

// Six years in descending order, from current+2 down to current-3. A stored year outside that span
// is inserted where it keeps the order, before the first smaller year.
QList<int> dueYears(int currentYear, int storedYear)
{
    QList<int> years;
    for (int year = currentYear + 2; year >= currentYear - 3; --year)
        years.append(year);
    if (storedYear > 0 && !years.contains(storedYear)) {
        int at = 0;
        while (at < years.size() && years[at] > storedYear)
            ++at;
        years.insert(at, storedYear);
    }
    return years;
}

// The checks run in field-group order and report the first failure. Parsing goes into the local n,
// so m is assigned only on Ok.
MatrixCheck checkMatrix(const MatrixTexts& t, Matrix& m)
{
    Matrix n;
    if (!parseNumber(t.firstrow, n.firstrow) || !parseNumber(t.lastrow, n.lastrow) || !parseNumber(t.gaprow, n.gaprow))
        return MatrixCheck::RowsInput;
    if (n.gaprow < 1)
        return MatrixCheck::RowStep;
    if (steppedCount(n.firstrow, n.lastrow, n.gaprow) > MaxRows)
        return MatrixCheck::TooManyRows;
    if (!parseNumber(t.firstbay, n.firstbay) || !parseNumber(t.lastbay, n.lastbay) || !parseNumber(t.gapbay, n.gapbay))
        return MatrixCheck::BaysInput;
    if (t.incbay.isEmpty())
        return MatrixCheck::BayStepEmpty;
    if (!parseNumber(t.incbay, n.incbay))
        return MatrixCheck::BaysInput;
    if (n.incbay < 1)
        return MatrixCheck::BayStep;
    if (t.highlevel.isEmpty())
        return MatrixCheck::LevelsEmpty;
    if (!parseNumber(t.highlevel, n.highlevel) || n.highlevel > MaxLevels)
        return MatrixCheck::LevelsInput;
    if (t.bins.isEmpty())
        return MatrixCheck::BinsEmpty;
    if (!parseNumber(t.bins, n.bins))
        return MatrixCheck::BinsInput;
    if (n.rowBins() > std::numeric_limits<int>::max())
        return MatrixCheck::TooManyBins;
    m = n;
    return MatrixCheck::Ok;
}

}  // namespace anlagenmatrix
