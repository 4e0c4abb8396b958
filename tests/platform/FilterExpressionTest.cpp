/*
 * Tests the filter language of MemDataset: comparisons, null tests, and/or/not with parentheses,
 * LIKE with '*' and '?', case folding, errors with a position, the nesting limit, and the helpers
 * that turn typed search text into quoted patterns. fill() builds a fixed five-row table with
 * nulls and non-ASCII names, and visibleIds() walks the filtered cursor from first to eof. A
 * random test checks likeMatch against a small recursive reference matcher.
 */
#include "platform/db/FilterExpression.h"
#include "platform/db/MemDataset.h"
#include "platform/db/TextCollation.h"

#include <gtest/gtest.h>

#include <random>

using platform::FieldType;
using platform::FilterError;
using platform::FilterExpression;
using platform::FilterOption;
using platform::MemDataset;
using platform::SearchText;

namespace {

// Ids 1 to 5 are what every case list expects. Row 3 has null kontroll_id and datum, row 4 has a
// null level, and row 5 has an empty name.
void fill(MemDataset& ds)
{
    ds.addField("id", FieldType::Integer);
    ds.addField("name", FieldType::String, 40);
    ds.addField("kontroll_id", FieldType::Integer);
    ds.addField("betrag", FieldType::Float);
    ds.addField("datum", FieldType::DateTime);
    ds.addField("level", FieldType::String, 10);
    ds.open();
    const QVariant null;
    ds.appendRecord({1, "O'Brien", 5, 1.5, QDateTime(QDate(2024, 1, 5), QTime(10, 0)), "A"});
    ds.appendRecord({2, QString::fromUtf8("Müller"), 5, -2.25, QDateTime(QDate(2024, 2, 1), QTime(0, 0)), "a"});
    ds.appendRecord({3, "mueller", null, 10, null, "B"});
    ds.appendRecord({4, QString::fromUtf8("Straße 12"), 12, 0, QDateTime(QDate(2023, 12, 31), QTime(23, 59)), null});
    ds.appendRecord({5, "", 3, 100.5, QDateTime(QDate(2024, 1, 5), QTime(0, 0)), "A"});
}

// Collects only the rows that pass the current filter, since the cursor skips the rest.
QList<int> visibleIds(MemDataset& ds)
{
    QList<int> ids;
    for (ds.first(); !ds.eof(); ds.next())
        ids.append(ds.fieldByName("id").asInteger());
    return ids;
}

struct FilterCase {
    const char* filter;
    QList<int> ids;
};

TEST(FilterExpressionTest, ExpressionsSelectTheRightRows)
{
    // Field names ignore case and may be bracketed, and "= null" acts as "is null". "<>" also
    // matches nulls while "<" and ">" do not. "and" binds tighter than "or", so "id = 1 or id = 2
    // and kontroll_id = 12" gives only row 1. '=' on strings keeps case while LIKE folds it, and
    // LIKE on numbers matches their text. A date-only text means midnight, so '05.01.2024'
    // includes row 5 at 00:00.
    const FilterCase cases[] = {
        {"kontroll_id = 5", {1, 2}},
        {"kontroll_id = '5'", {1, 2}},
        {"kontroll_id =5", {1, 2}},
        {"5 = kontroll_id", {1, 2}},
        {"kontroll_id <> 5", {3, 4, 5}},
        {"kontroll_id != 5", {3, 4, 5}},
        {"kontroll_id > 3 and kontroll_id < 12", {1, 2}},
        {"kontroll_id >= 12 or id <= 1", {1, 4}},
        {"not (kontroll_id = 5)", {3, 4, 5}},
        {"not kontroll_id = 5 and id > 3", {4, 5}},
        {"kontroll_id is null", {3}},
        {"KONTROLL_ID IS NOT NULL", {1, 2, 4, 5}},
        {"kontroll_id = null", {3}},
        {"[Kontroll_ID] = 12", {4}},
        {"kontroll_id > 0", {1, 2, 4, 5}},
        {"id = -1", {}},
        {"id=1", {1}},
        {"(id = 1 or id = 2) and kontroll_id = 5", {1, 2}},
        {"id = 1 or id = 2 and kontroll_id = 12", {1}},
        {"((id = 3))", {3}},
        {"name = 'O''Brien'", {1}},
        {"name = \"O'Brien\"", {1}},
        {"name = 'o''brien'", {}},
        {"name LIKE '*brien'", {1}},
        {"name like 'O''BRIEN'", {1}},
        {"name like 'm*ller'", {2, 3}},
        {"name LIKE 'M?ller'", {2}},
        {"name like 'MÜLLER'", {2}},
        {"name LIKE '*'", {1, 2, 3, 4, 5}},
        {"name = ''", {5}},
        {"name LIKE '*12*'", {4}},
        {"name not like '*e*'", {5}},
        {"name like 'straße*'", {4}},
        {"id LIKE '*1*'", {1}},
        {"kontroll_id like '1?'", {4}},
        {"betrag = -2.25", {2}},
        {"betrag < 0", {2}},
        {"betrag > 1.5", {3, 5}},
        {"betrag = 10", {3}},
        {"betrag >= .5", {1, 3, 5}},
        {"datum = '2024-01-05 10:00'", {1}},
        {"datum >= '05.01.2024'", {1, 2, 5}},
        {"datum < '2024-01-01'", {4}},
        {"datum is null", {3}},
        {"level = 'A'", {1, 5}},
        {"level <> 'A'", {2, 3, 4}},
        {"level > 'A'", {2, 3}},
        {"1 = 1", {1, 2, 3, 4, 5}},
        {"1 = 2 or id = 5", {5}},
    };
    MemDataset ds;
    fill(ds);
    ds.setFiltered(true);
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.filter);
        ds.setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(visibleIds(ds), c.ids);
        // The record count must agree with the rows the cursor visits.
        EXPECT_EQ(ds.recordCount(), c.ids.size());
    }
}

TEST(FilterExpressionTest, CaseInsensitiveOption)
{
    MemDataset ds;
    fill(ds);
    ds.setFilter("level = 'A'");
    ds.setFiltered(true);
    // With CaseInsensitive, "a" also equals 'A' and row 2 joins; empty options bring back
    // case-sensitive equality.
    ds.setFilterOptions(FilterOption::CaseInsensitive);
    EXPECT_EQ(visibleIds(ds), QList<int>({1, 2, 5}));
    ds.setFilterOptions({});
    EXPECT_EQ(visibleIds(ds), QList<int>({1, 5}));
}

TEST(FilterExpressionTest, MalformedExpressionsAreErrorsAndTheOldFilterStays)
{
    // Each text is cut short, unbalanced, unknown or misordered. "name like name" and "'a' like
    // 'b'" show that LIKE refuses a field as the pattern and a literal as the subject, and "id <
    // null" shows null allows no ordering.
    const char* bad[] = {
        "kontroll_id =", "kontroll_id = 5 and", "(kontroll_id = 5", "kontroll_id = 5)", "name = 'abc", "nosuch = 1",
        "kontroll_id 5", "kontroll_id == 5", "[name = 1", "and", "kontroll_id = 5 5", "name like name", "is null",
        "kontroll_id is 5", "id = 1 or", "not", "id ! 1", "id = 1;", "id < null", "'a' like 'b'", "id = 1x", "name like",
        "id = --1", "@", "id = 1 and or id = 2",
    };
    MemDataset ds;
    fill(ds);
    ds.setFilter("kontroll_id = 5");
    ds.setFiltered(true);
    // The cursor is put on the last visible row, recNo 2, so the loop can check that a rejected
    // filter does not move it.
    ds.last();
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            ds.setFilter(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted";
        } catch (const FilterError& e) {
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_GE(e.position(), 0);
        }
        EXPECT_EQ(ds.filter(), "kontroll_id = 5");
        EXPECT_EQ(ds.recordCount(), 2);
        EXPECT_EQ(ds.recNo(), 2); // the cursor stays too
    }
    // An empty text removes the filter.
    ds.setFilter("  ");
    // Blank text counts as empty, so all five rows show again.
    EXPECT_EQ(ds.recordCount(), 5);
}

TEST(FilterExpressionTest, ErrorNamesThePlace)
{
    MemDataset ds;
    fill(ds);
    try {
        ds.setFilter("id = 1 and nosuch = 2");
        FAIL();
    } catch (const FilterError& e) {
        // 11 is the zero-based offset of "nosuch" in "id = 1 and nosuch = 2".
        EXPECT_EQ(e.position(), 11);
        EXPECT_TRUE(e.message().contains("nosuch")) << e.message().toStdString();
    }
}

TEST(FilterExpressionTest, FilterSetWhileClosedIsCheckedAtOpen)
{
    MemDataset ds;
    ds.addField("id", FieldType::Integer);
    // While the dataset is closed there are no fields, so the unknown name is not caught here.
    ds.setFilter("nosuch = 1"); // no fields to check against yet
    ds.setFiltered(true);
    // open throws, yet the dataset ends up active with filtering off, so an appended record is
    // counted.
    EXPECT_THROW(ds.open(), FilterError);
    EXPECT_TRUE(ds.active());
    EXPECT_FALSE(ds.filtered());
    ds.appendRecord({1});
    EXPECT_EQ(ds.recordCount(), 1);

    MemDataset good;
    good.addField("id", FieldType::Integer);
    good.setFilter("id > 1");
    good.setFiltered(true);
    // A valid filter set before open applies once the dataset opens, also to rows appended later.
    good.open();
    good.appendRecord({1});
    good.appendRecord({2});
    EXPECT_EQ(visibleIds(good), QList<int>({2}));
}

TEST(FilterExpressionTest, LikeFoldsCaseLikeUnicodeAlsoOnTheFastPath)
{
    MemDataset ds;
    ds.addField("id", FieldType::Integer);
    ds.addField("name", FieldType::String, 40);
    ds.open();
    ds.appendRecord({1, "Kelvin"});
    ds.appendRecord({2, QString::fromUtf8("\u212Aelvin")}); // KELVIN SIGN folds to k
    ds.appendRecord({3, QString::fromUtf8("\u017Fieben")}); // LONG S folds to s
    ds.appendRecord({4, QString::fromUtf8("Ärger über Öl")});
    ds.setFiltered(true);
    // The folded form of the Kelvin sign and of long s is shorter in UTF-8 than the original, and
    // the matcher must still find it. "kelvin?" fails because '?' needs one more character.
    const FilterCase cases[] = {
        {"name like '*kelvin*'", {1, 2}}, {"name like 'KEL*'", {1, 2}}, {"name like '*vin'", {1, 2}},
        {"name like 'sieben'", {3}},      {"name like '*ÜBER*'", {4}},  {"name like '*ber*'", {4}},
        {"name like '*'", {1, 2, 3, 4}}, {"name like '**'", {1, 2, 3, 4}}, {"name like 'kelvin?'", {}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.filter);
        ds.setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(visibleIds(ds), c.ids);
    }
}

TEST(FilterExpressionTest, LikeMatcher)
{
    // Calls the matcher directly on UTF-8 text with a compiled pattern, without a dataset.
    auto like = [](const char* text, const char* pattern) {
        return platform::likeMatch(text, platform::compileLikePattern(QString::fromUtf8(pattern)));
    };
    EXPECT_TRUE(like("", ""));
    EXPECT_TRUE(like("", "*"));
    EXPECT_FALSE(like("", "?"));
    EXPECT_TRUE(like("abc", "a*c"));
    EXPECT_TRUE(like("abc", "***"));
    EXPECT_TRUE(like("aXbXc", "*x*x*"));
    EXPECT_FALSE(like("abc", "ab"));
    EXPECT_FALSE(like("ab", "abc"));
    EXPECT_TRUE(like("a%b_c", "a%b_c")); // only * and ? are wildcards
    EXPECT_FALSE(like("axbyc", "a%b_c"));
    // Many '*' against a long run of 'a' check that both a match and a near miss finish.
    EXPECT_TRUE(like("aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*b"));
    EXPECT_FALSE(like("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*b"));
    EXPECT_TRUE(like("\xF0\x9F\x98\x80!", "?!")); // one emoji is one character
    EXPECT_FALSE(like("\xC3", "?x"));             // a cut UTF-8 sequence does not crash
}

TEST(FilterExpressionTest, LongChainsWorkAndDeepNestingIsRefusedWithItsPlace)
{
    MemDataset ds;
    fill(ds);
    ds.setFiltered(true);
    QStringList equal, differ;
    // 50000 terms, with the one at index 25000 aimed at a row, check that long flat chains parse
    // and evaluate: the "or" chain selects row 4 only, and the "and" chain excludes row 3.
    for (int i = 0; i < 50000; ++i) {
        equal << QStringLiteral("id = %1").arg(i == 25000 ? 4 : 1000 + i);
        differ << QStringLiteral("id <> %1").arg(i == 25000 ? 3 : 1000 + i);
    }
    ds.setFilter(equal.join(" or "));
    EXPECT_EQ(visibleIds(ds), QList<int>({4}));
    ds.setFilter(differ.join(" and "));
    EXPECT_EQ(visibleIds(ds), QList<int>({1, 2, 4, 5}));

    auto nested = [](int levels, const char* open, const char* close) {
        return QString(open).repeated(levels) + "id = 2" + QString(close).repeated(levels);
    };
    // Exactly MaxDepth levels are still accepted, for parentheses as for "not".
    ds.setFilter(nested(FilterExpression::MaxDepth, "(", ")"));
    EXPECT_EQ(visibleIds(ds), QList<int>({2}));
    ds.setFilter(nested(FilterExpression::MaxDepth, "not ", "") + " or id = 1"); // an even number of "not"
    EXPECT_EQ(visibleIds(ds), QList<int>({1, 2}));
    // Positions point at the first level beyond the limit. A '(' is one character, so it sits at
    // MaxDepth; "not " is four characters, so 4 * MaxDepth. Each "(not " pair is five characters
    // and two levels, so after the 11-character prefix it lands at 11 + 5 * MaxDepth / 2.
    const struct {
        QString filter;
        int position;
    } tooDeep[] = {
        {nested(FilterExpression::MaxDepth + 1, "(", ")"), FilterExpression::MaxDepth},
        {nested(50000, "(", ")"), FilterExpression::MaxDepth},
        {nested(50000, "not ", ""), 4 * FilterExpression::MaxDepth},
        {"id = 1 and " + nested(50000, "(not ", ")"), 11 + 5 * FilterExpression::MaxDepth / 2},
    };
    for (const auto& c : tooDeep) {
        SCOPED_TRACE(c.filter.left(40).toStdString());
        try {
            ds.setFilter(c.filter);
            ADD_FAILURE() << "accepted";
        } catch (const FilterError& e) {
            EXPECT_EQ(e.position(), c.position);
        }
        // The filter still in place is the MaxDepth "not" chain with "or id = 1", hence rows 1 and
        // 2.
        EXPECT_EQ(visibleIds(ds), QList<int>({1, 2})); // the old filter stays
    }
}

TEST(FilterExpressionTest, TypedSearchTextsEnterThroughTheHelper)
{
    MemDataset ds;
    ds.addField("id", FieldType::Integer);
    ds.addField("name", FieldType::String, 40);
    ds.open();
    // The names hold '*', '?', a backslash, a quote and a non-ASCII letter, so each kind of typed
    // text can be checked.
    const char* names[] = {"50% *Rabatt*", "a?b", "axb", "C:\\temp\\*.pdf", "O'Brien", "Über"};
    for (int i = 0; i < int(std::size(names)); ++i)
        ds.appendRecord({i + 1, QString::fromUtf8(names[i])});
    ds.setFiltered(true);
    // filterContains quotes the text and wraps it in '*' for a contains search. Literal escapes
    // '*', '?' and '\' with a backslash, so "temp\*pdf" finds nothing. Wildcards keeps '*' and '?'
    // live and takes a backslash as a plain character, so "temp\*pdf" matches row 4. Quotes are
    // doubled either way, so the injected "' or '" stays inside the pattern.
    const struct {
        const char* typed;
        SearchText kind;
        QList<int> ids;
    } cases[] = {
        {"*", SearchText::Literal, {1, 4}},     {"*", SearchText::Wildcards, {1, 2, 3, 4, 5, 6}},
        {"a?b", SearchText::Literal, {2}},      {"a?b", SearchText::Wildcards, {2, 3}},
        {"?", SearchText::Literal, {2}},        {"\\", SearchText::Literal, {4}},
        {"\\*", SearchText::Literal, {4}},     {"\\*", SearchText::Wildcards, {4}},
        {"temp\\*pdf", SearchText::Wildcards, {4}}, {"temp\\*pdf", SearchText::Literal, {}},
        {"O'B", SearchText::Literal, {5}},
        {"'", SearchText::Wildcards, {5}},      {"\\temp\\*.", SearchText::Literal, {4}},
        {"*rabatt*", SearchText::Literal, {1}}, {"üb", SearchText::Literal, {6}},
        {"x' or '1' = '1", SearchText::Literal, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ds.setFilter("name LIKE " + platform::filterContains(QString::fromUtf8(c.typed), c.kind));
        EXPECT_EQ(visibleIds(ds), c.ids);
    }
    // filterQuoted doubles the quote for an '=' comparison.
    ds.setFilter("name = " + platform::filterQuoted("O'Brien"));
    EXPECT_EQ(visibleIds(ds), QList<int>({5}));
    EXPECT_EQ(platform::filterContains("a*b'c\\", SearchText::Literal), "'*a\\*b''c\\\\*'");
}

// The matcher against a plain reference: every character folded, '*' tried at every length.
bool referenceLike(const std::u32string& text, size_t t, const std::u32string& pattern, size_t p)
{
    if (p == pattern.size())
        return t == text.size();
    // A run marker either matches nothing or takes one more text character and stays, so every
    // length is tried; the cost grows fast, which the short random patterns keep small.
    if (pattern[p] == platform::LikeAnyRun)
        return referenceLike(text, t, pattern, p + 1) || (t < text.size() && referenceLike(text, t + 1, pattern, p));
    // The text is already folded and the compiled pattern is compared as it is, so agreement needs
    // compileLikePattern to fold its literals.
    return t < text.size() && (pattern[p] == platform::LikeAnyOne || pattern[p] == text[t])
        && referenceLike(text, t + 1, pattern, p + 1);
}

TEST(FilterExpressionTest, LikeMatcherAgreesWithAPlainReference)
{
    // Texts with bad bytes too (they read as U+FFFD), long enough for the search 16 bytes at a time.
    const QList<QByteArray> alphabet = {"a", "A", "b", "k", "K", "\u212A", "s", "\u017F", "ü", "Ü", "ß", "😀", " ",
                                        "\x80", "\xC3", "\xE2\x84"};
    const QStringList wild = {"*", "?", "\\*", "\\?", "\\", "\uFFFD"};
    // The fixed seed makes any failing round repeat identically.
    std::mt19937 rng(4711);
    auto pick = [&](const auto& from) { return from[int(rng() % from.size())]; };
    for (int round = 0; round < 20000; ++round) {
        QByteArray text;
        for (int i = int(rng() % 40); i > 0; --i)
            text += rng() % 4 ? pick(alphabet) : QByteArray("x");
        QString pattern;
        for (int i = int(rng() % 6); i > 0; --i)
            pattern += rng() % 3 == 0 ? pick(wild) : QString::fromUtf8(pick(alphabet.mid(0, 13)));
        const std::string_view view(text.constData(), size_t(text.size()));
        std::u32string folded;
        for (size_t i = 0; i < view.size();)
            folded.push_back(QChar::toCaseFolded(platform::decodeUtf8(view, i)));
        const std::u32string compiled = platform::compileLikePattern(pattern);
        // ASSERT stops at the first disagreement, so the message shows a single case.
        ASSERT_EQ(platform::likeMatch(view, compiled), referenceLike(folded, 0, compiled, 0))
            << "text \"" << text.toStdString() << "\" pattern \"" << pattern.toStdString() << "\"";
    }
}

} // namespace
