/*
 * Checks the pure calculations behind an installation matrix: stepped row and bay numbers, bins,
 * levels and counts, due dates and years, number parsing, and the ordered checks of the matrix
 * dialog's texts. Most tests walk a table of cases named by SCOPED_TRACE, so a failure shows its
 * input. Counts are compared as qint64 wherever int inputs can pass the int range.
 */
#include "core/AnlagenMatrix.h"

#include <gtest/gtest.h>

#include <limits>

using namespace anlagenmatrix;

namespace {

// At this edge, 0..IntMax by IntMax must give exactly 0 and IntMax: the stepping may not add the
// step once more and wrap past the last.
constexpr int IntMax = std::numeric_limits<int>::max();

// The list's size is also the expected steppedCount.
struct SteppedCase {
    int first, last, step;
    QList<int> numbers;
};

}  // namespace

TEST(AnlagenMatrixTest, SteppedNumbersStopAtTheLastAndNeedAStepOfOne)
{
    // Traced: 10..19 by 3 gives 10, 13, 16, 19, as 22 lies past 19; 1..6 by 2 stops at 5, as 7
    // lies past 6.
    const SteppedCase cases[] = {
        {1, 5, 2, {1, 3, 5}},           // rows of the example
        {10, 19, 3, {10, 13, 16, 19}},  // bays of the example
        {1, 6, 2, {1, 3, 5}},           // the last is not reached exactly
        {7, 7, 1, {7}},
        {0, 4, 2, {0, 2, 4}},           // bay 0 is a number like any other
        {5, 1, 1, {}},                  // last below first
        {1, 5, 0, {}},                  // a step of 0 would never end
        {1, 5, -2, {}},
        {0, IntMax, IntMax, {0, IntMax}},  // no overflow past the last
        {IntMax - 1, IntMax, 5, {IntMax - 1}},
    };
    for (const SteppedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " step " << c.step);
        EXPECT_EQ(steppedNumbers(c.first, c.last, c.step), c.numbers);
        EXPECT_EQ(steppedCount(c.first, c.last, c.step), c.numbers.size());
    }
    // 0..IntMax by 1 holds IntMax + 1 numbers, one more than an int holds, hence the 64-bit count.
    EXPECT_EQ(steppedCount(0, IntMax, 1), qint64(IntMax) + 1);
}

TEST(AnlagenMatrixTest, BayZeroCountsButIsNotOffered)
{
    // Bays 0, 3, 6 and 9 count as four for the bins, but bay 0 is never offered.
    EXPECT_EQ(bayCount(0, 9, 3), 4);
    EXPECT_EQ(offeredBays(0, 9, 3), (QList<int>{3, 6, 9}));
    EXPECT_EQ(offeredBays(10, 19, 3), (QList<int>{10, 13, 16, 19}));
    EXPECT_EQ(offeredBays(0, 0, 1), QList<int>{});
    EXPECT_EQ(offeredBays(1, 9, 0), QList<int>{});
    // A row of only bay 0 still has its bins.
    EXPECT_EQ(rowBinCount(3, bayCount(0, 0, 1), 2), 6);
}

TEST(AnlagenMatrixTest, BinsRiseFromTheBayByTheBinStep)
{
    // Bins start at the bay's number and rise by the bin step: bay 10 with step 2 gives 10, 12,
    // 14.
    EXPECT_EQ(binNumbers(13, 3, 1), (QList<int>{13, 14, 15}));
    EXPECT_EQ(binNumbers(10, 3, 2), (QList<int>{10, 12, 14}));
    EXPECT_EQ(binNumbers(10, 3, 0), (QList<int>{10, 10, 10}));  // bin step 0: every bin is the bay's number
    EXPECT_EQ(binNumbers(10, 0, 1), QList<int>{});
    EXPECT_EQ(binName(QStringLiteral("B"), 10), QStringLiteral("B10"));
    // Names are joined with one space; no bins give a null string.
    EXPECT_EQ(positionText(QStringLiteral("B"), {10, 12}), QStringLiteral("B10 B12"));
    EXPECT_EQ(positionText(QStringLiteral("A"), {}), QString());
}

TEST(AnlagenMatrixTest, LevelsAreLetteredFromAToZ)
{
    EXPECT_EQ(levelLetters(4), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(levelLetters(0), QStringList{});
    // The list is capped at MaxLevels, whose last letter is Z; levelLetter counts from 0, so index
    // MaxLevels and -1 both give a null string.
    EXPECT_EQ(levelLetters(MaxLevels).last(), QStringLiteral("Z"));
    EXPECT_EQ(levelLetters(MaxLevels + 5).size(), MaxLevels);
    EXPECT_EQ(levelLetter(MaxLevels), QString());
    EXPECT_EQ(levelLetter(-1), QString());
}

TEST(AnlagenMatrixTest, BinCountsOfRowsAndInstallation)
{
    // The example: bays 10, 13, 16, 19, three bins, four levels.
    EXPECT_EQ(rowBinCount(3, bayCount(10, 19, 3), 4), 48);
    EXPECT_EQ(rowBinCount(3, bayCount(19, 10, 3), 4), 0);  // last bay below first: no bays
    EXPECT_EQ(totalBinCount({48, 48, 48}), 144);
    EXPECT_EQ(totalBinCount({}), 0);
    // Counts beyond an integer column stay exact.
    EXPECT_EQ(rowBinCount(IntMax, 2, 26), qint64(IntMax) * 52);
}

TEST(AnlagenMatrixTest, MissingRowsAreOnlyTheNewNumbers)
{
    // missingRows gives only the numbers of the new range that are not yet stored, and never
    // reports stored rows for removal: 1..9 by 2 adds 7 and 9, 1..5 by 1 adds 2 and 4, and 0..6 by
    // 3 adds 0 and 6.
    const QSet<int> existing{1, 3, 5};
    EXPECT_EQ(missingRows(existing, 1, 9, 2), (QList<int>{7, 9}));   // widened
    EXPECT_EQ(missingRows(existing, 1, 3, 2), QList<int>{});         // narrowed: nothing, nothing removed
    EXPECT_EQ(missingRows(existing, 1, 5, 1), (QList<int>{2, 4}));  // smaller step
    EXPECT_EQ(missingRows(existing, 0, 6, 3), (QList<int>{0, 6}));
    EXPECT_EQ(missingRows({}, 4, 2, 1), QList<int>{});               // last below first
    EXPECT_EQ(missingRows({}, 1, 3, 1), (QList<int>{1, 2, 3}));
}

TEST(AnlagenMatrixTest, DueDateIsTheLastSecondOfTheMonth)
{
    struct Case {
        int month, year;
        QDateTime due;
    };
    // 2100 is divisible by 100 but not by 400, so its February has 28 days; QDate has no year 0.
    const Case cases[] = {
        {2, 2024, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},  // leap year
        {2, 2023, QDateTime(QDate(2023, 2, 28), QTime(23, 59, 59))},
        {2, 2100, QDateTime(QDate(2100, 2, 28), QTime(23, 59, 59))},  // no leap year
        {5, 2025, QDateTime(QDate(2025, 5, 31), QTime(23, 59, 59))},
        {4, 2025, QDateTime(QDate(2025, 4, 30), QTime(23, 59, 59))},
        {12, 2025, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))},
        {0, 2025, QDateTime()},
        {13, 2025, QDateTime()},
        {5, 0, QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "." << c.year);
        EXPECT_EQ(dueDate(c.month, c.year), c.due);
        // QDateTime equality also compares milliseconds, so the match above needs dueDate to set
        // them to 0, as the expected value has none.
        if (c.due.isValid()) {
            EXPECT_EQ(c.due.time().msec(), 0);
        }
    }
}

TEST(AnlagenMatrixTest, DueYearsAreSixDescendingAndKeepAStoredYear)
{
    // The list runs from two years after the given year down to three before it; a stored year
    // outside that list is added in its descending place.
    EXPECT_EQ(dueYears(2025), (QList<int>{2027, 2026, 2025, 2024, 2023, 2022}));
    EXPECT_EQ(dueYears(2025, 2024), dueYears(2025));
    EXPECT_EQ(dueYears(2025, 2015), (QList<int>{2027, 2026, 2025, 2024, 2023, 2022, 2015}));
    EXPECT_EQ(dueYears(2025, 2031), (QList<int>{2031, 2027, 2026, 2025, 2024, 2023, 2022}));
}

TEST(AnlagenMatrixTest, NumbersAreDigitsOnlyWithinAnIntegerColumn)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"12", true, 12},
        {"007", true, 7},
        {"2147483647", true, IntMax},
        {"2147483648", false, 0},
        {"9999999999", false, 0},  // ten digits
        {"", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1.5", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1e3", false, 0},
        {"abc", false, 0},
        {"\xd9\xa1\xd9\xa2", false, 0},  // Arabic-Indic digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Preset so that the check below proves a refused text leaves the output unchanged.
        int value = -99;
        EXPECT_EQ(parseNumber(QString::fromUtf8(c.text), value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -99);
    }
}

TEST(AnlagenMatrixTest, MatrixChecksRunInTheDialogsOrder)
{
    // Rows 1 to 5 by 2 and bays 10 to 19 making four bays; the end of the test checks what Ok
    // leaves in the matrix.
    const MatrixTexts good{"1", "5", "2", "10", "19", "1", "3", "4", "3"};
    struct Case {
        const char* what;
        MatrixTexts texts;
        MatrixCheck check;
    };
    // Each case is the good set with only the named fields changed.
    auto with = [&](auto change) {
        MatrixTexts t = good;
        change(t);
        return t;
    };
    // Cases that spoil two fields pin the order: a bad row step wins over an empty first bay, and
    // bad bay input wins over an empty bay step. Rows 1..10001 by 1 are too many, while 1..20000
    // by 2, which is 10000 rows, are allowed; IntMax bins on two levels overflow a row.
    const Case cases[] = {
        {"good", good, MatrixCheck::Ok},
        {"empty first row", with([](MatrixTexts& t) { t.firstrow.clear(); }), MatrixCheck::RowsInput},
        {"empty row step", with([](MatrixTexts& t) { t.gaprow.clear(); }), MatrixCheck::RowsInput},
        {"pasted last row", with([](MatrixTexts& t) { t.lastrow = "5a"; }), MatrixCheck::RowsInput},
        {"row step 0", with([](MatrixTexts& t) { t.gaprow = "0"; }), MatrixCheck::RowStep},
        {"rows before bays", with([](MatrixTexts& t) { t.gaprow = "0"; t.firstbay.clear(); }), MatrixCheck::RowStep},
        {"last row below first", with([](MatrixTexts& t) { t.lastrow = "0"; }), MatrixCheck::Ok},
        {"too many rows", with([](MatrixTexts& t) { t.firstrow = "1"; t.lastrow = "10001"; t.gaprow = "1"; }),
         MatrixCheck::TooManyRows},
        {"as many rows as allowed", with([](MatrixTexts& t) { t.firstrow = "1"; t.lastrow = "20000"; t.gaprow = "2"; }),
         MatrixCheck::Ok},
        {"ten digits", with([](MatrixTexts& t) { t.lastbay = "9999999999"; }), MatrixCheck::BaysInput},
        {"empty bin step", with([](MatrixTexts& t) { t.gapbay.clear(); }), MatrixCheck::BaysInput},
        {"empty bay step", with([](MatrixTexts& t) { t.incbay.clear(); }), MatrixCheck::BayStepEmpty},
        {"bays before their step", with([](MatrixTexts& t) { t.incbay.clear(); t.lastbay.clear(); }), MatrixCheck::BaysInput},
        {"pasted bay step", with([](MatrixTexts& t) { t.incbay = "2a"; }), MatrixCheck::BaysInput},
        {"bay step 0", with([](MatrixTexts& t) { t.incbay = "0"; }), MatrixCheck::BayStep},
        {"bin step 0", with([](MatrixTexts& t) { t.gapbay = "0"; }), MatrixCheck::Ok},
        {"empty levels", with([](MatrixTexts& t) { t.highlevel.clear(); t.bins.clear(); }), MatrixCheck::LevelsEmpty},
        {"27 levels", with([](MatrixTexts& t) { t.highlevel = "27"; }), MatrixCheck::LevelsInput},
        {"26 levels", with([](MatrixTexts& t) { t.highlevel = "26"; }), MatrixCheck::Ok},
        {"empty bins", with([](MatrixTexts& t) { t.bins.clear(); }), MatrixCheck::BinsEmpty},
        {"pasted bins", with([](MatrixTexts& t) { t.bins = "3 "; }), MatrixCheck::BinsInput},
        {"bins overflow a row",
         with([](MatrixTexts& t) { t.bins = "2147483647"; t.highlevel = "2"; }), MatrixCheck::TooManyBins},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Matrix per case, so an earlier result cannot carry over.
        Matrix m;
        EXPECT_EQ(checkMatrix(c.texts, m), c.check);
    }
    Matrix m;
    ASSERT_EQ(checkMatrix(good, m), MatrixCheck::Ok);
    EXPECT_EQ(m.rows(), (QList<int>{1, 3, 5}));
    EXPECT_EQ(m.bays(), 4);
    EXPECT_EQ(m.rowBins(), 48);
}
