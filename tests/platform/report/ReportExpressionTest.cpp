/*
 * Tests how bracketed report texts are parsed and evaluated. TextExpression::parse splits a text
 * into literal parts and references, and evaluate resolves each reference through an
 * ExpressionResolver, then formats it with the reference's own format or the object format under a
 * given locale. The cases show that unresolved or malformed brackets print exactly as typed.
 * formatValue and parseReference are also checked directly, as are the aggregate and IF forms a
 * bracket may hold. The table-backed resolver below supplies every value, so no report or data
 * source is needed.
 */
#include "platform/report/ReportExpression.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace platform::report;

namespace {

// Resolves names from a fixed table; "Band.Field" keys for qualified names.
class TableResolver : public ExpressionResolver {
public:
    // Keys are a bare name or "Qualifier.Name"; a stored null QVariant still counts as found and
    // prints empty.
    QHash<QString, QVariant> values;
    std::optional<QVariant> resolve(const ExpressionRef& ref) const override
    {
        // The page builtin always answers 3 so page references can be checked without a layout;
        // every other builtin is reported unresolved, which keeps e.g. "[#Seite]" visible.
        if (ref.builtin == Builtin::Page)
            return QVariant(3);
        if (ref.builtin != Builtin::None)
            return std::nullopt;
        // For qualifier "Band" and name "Feld" the key is "Band.Feld". A miss returns nullopt, and
        // the cases expect the expression to print the bracket unchanged for it.
        const QString key = ref.qualifier.isEmpty() ? ref.name : ref.qualifier + u'.' + ref.name;
        const auto it = values.constFind(key);
        return it == values.constEnd() ? std::nullopt : std::optional<QVariant>(*it);
    }
};

}  // namespace

// The cases show that blanks inside brackets are ignored, "mm" is the month in a date format, and
// builtin names match case-insensitively. They also show that "[[" prints one literal "[" and
// leaves the following text unparsed, so "[[Name]]" gives "[Name]]" while "[[[Name]" gives
// "[Müller".
TEST(ReportExpression, TextsEvaluateWithUnknownAndMalformedPartsLeftVisible)
{
    TableResolver r;
    r.values = {{"Name", "Müller"},
                {"Band.Feld", 42},
                {"Datum", QDate(2024, 1, 9)},
                {"Betrag", 1234.5},
                {"Leer", QVariant()}};
    // German locale supplies "." grouping, "," decimals and month names such as "Januar".
    const QLocale de(QLocale::German);
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"nur Text", "nur Text"},
        {"[Name]", "Müller"},
        {"Herr [ Name ], Nr. [Band.Feld]", "Herr Müller, Nr. 42"},
        {"[Datum:dd.mm.yyyy]", "09.01.2024"},
        {"[Datum: d. mmmm yy]", "9. Januar 24"},
        {"[Betrag:#,##0.00] EUR", "1.234,50 EUR"},
        {"[Betrag:0]", "1235"},
        {"[Leer]|", "|"},
        {"Seite [#Page]", "Seite 3"},
        {"[#page]", "3"},
        {"[Unbekannt] und [Band.Fehlt]", "[Unbekannt] und [Band.Fehlt]"},
        {"[#Seite]", "[#Seite]"},
        {"[zwei Worte]", "[zwei Worte]"},
        {"[a.b.c]", "[a.b.c]"},
        {"[]", "[]"},
        {"offen [Name", "offen [Name"},
        {"[[Name]]", "[Name]]"},
        {"[[[Name]", "[Müller"},
        {"]", "]"},
        {"[Name][Name]", "MüllerMüller"},
    };
    // An empty object format means only formats written in the brackets apply.
    for (const auto& c : cases)
        EXPECT_EQ(TextExpression::parse(QString::fromUtf8(c.text)).evaluate(r, {}, de), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(ReportExpression, ObjectFormatAppliesWhereTheReferenceHasNone)
{
    TableResolver r;
    r.values = {{"A", QDate(2023, 12, 31)}, {"B", QDate(2024, 2, 1)}};
    const TextExpression e = TextExpression::parse("[A] bis [B:yyyy]");
    // [A] has no format of its own, so it takes the object format "dd.mm.yy"; [B:yyyy] keeps its
    // own.
    EXPECT_EQ(e.evaluate(r, "dd.mm.yy", QLocale(QLocale::German)), "31.12.23 bis 2024");
    EXPECT_FALSE(e.isConstant());
    // The escaped bracket leaves no reference at all, so the text counts as constant.
    EXPECT_TRUE(TextExpression::parse("[[kein Ausdruck").isConstant());
}

TEST(ReportExpression, DisplayFormats)
{
    const QLocale de(QLocale::German);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // The 30 ms part is there so "zzz" can be seen printing "030".
    const QDateTime dt(QDate(2024, 7, 4), QTime(9, 5, 7, 30));
    // "mm" is the month except right after an hour, where it is the minute; "nn" is always the
    // minute.
    EXPECT_EQ(formatValue(dt, "dd.mm.yyyy hh:mm", de), "04.07.2024 09:05") << "mm after hh is the minute";
    EXPECT_EQ(formatValue(dt, "d/m/yy h:nn:ss.zzz", de), "4/7/24 9:05:07.030");
    EXPECT_EQ(formatValue(dt, "dddd, 'den' d.", de), "Donnerstag, den 4.");
    EXPECT_EQ(formatValue(dt, "mmm", en), "Jul");
    EXPECT_EQ(formatValue(QTime(23, 59), "hh:nn", de), "23:59");

    EXPECT_EQ(formatValue(-1234567.891, "#,##0.00", de), "-1.234.567,89");
    EXPECT_EQ(formatValue(-1234567.891, "#,##0.00", en), "-1,234,567.89");
    // "#" digits are optional, so 0.5 loses its leading zero, while "0.0#" keeps a required
    // integer digit.
    EXPECT_EQ(formatValue(0.5, "#.##", de), ",5");
    EXPECT_EQ(formatValue(0.5, "0.0#", de), "0,5");
    EXPECT_EQ(formatValue(-0.001, "0.00", de), "0,00") << "no minus sign on a rounded zero";
    EXPECT_EQ(formatValue(7, "000 Stk.", de), "007 Stk.");
    // With no format a number prints plainly, with no grouping.
    EXPECT_EQ(formatValue(qlonglong(12), "", de), "12");

    // Text columns that hold numbers or ISO dates take the format too; other texts stay.
    EXPECT_EQ(formatValue("3.5", "0.00", de), "3,50");
    // Text that parses as an ISO date-time is formatted as a date; text that is not a number or
    // date passes through untouched.
    EXPECT_EQ(formatValue("2024-07-04 09:05:07", "dd.mm.yyyy", de), "04.07.2024");
    EXPECT_EQ(formatValue("Regal 3", "0.00", de), "Regal 3");
    // A null value prints empty whatever the format.
    EXPECT_EQ(formatValue(QVariant(), "0.00", de), "");
}

TEST(ReportExpression, SingleReferencesForPictureFields)
{
    // A single reference may be written with or without brackets; several words or an empty text
    // give no reference.
    auto ref = parseReference("[Inbox.Bild]");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->qualifier, "Inbox");
    EXPECT_EQ(ref->name, "Bild");
    ASSERT_TRUE(parseReference("Bild"));
    EXPECT_EQ(parseReference("Bild")->name, "Bild");
    EXPECT_FALSE(parseReference("Bild und mehr"));
    EXPECT_FALSE(parseReference(""));
}

// Aggregate names match in any case, blanks around the field are allowed, the field may carry one
// qualifier, and a format may follow the closing parenthesis.
TEST(ReportExpression, TotalsNameTheirFunctionFieldAndFormat)
{
    const struct {
        const char* text;
        Aggregate aggregate;
        const char* qualifier;
        const char* name;
        const char* format;
    } totals[] = {
        {"[SUM(Betrag):#,##0.00]", Aggregate::Sum, "", "Betrag", "#,##0.00"},
        {"[ count( Teile.menge ) ]", Aggregate::Count, "Teile", "menge", ""},
        {"[Avg(x)]", Aggregate::Avg, "", "x", ""},
        {"[MIN(Datum):dd.mm.yyyy]", Aggregate::Min, "", "Datum", "dd.mm.yyyy"},
        {"[max(id)]", Aggregate::Max, "", "id", ""},
    };
    for (const auto& t : totals) {
        SCOPED_TRACE(t.text);
        const TextExpression e = TextExpression::parse(QString::fromUtf8(t.text));
        ASSERT_EQ(e.parts().size(), 1);
        ASSERT_TRUE(e.parts()[0].ref);
        const ExpressionRef& ref = *e.parts()[0].ref;
        EXPECT_EQ(ref.aggregate, t.aggregate);
        EXPECT_EQ(ref.qualifier, QString::fromUtf8(t.qualifier));
        EXPECT_EQ(ref.name, QString::fromUtf8(t.name));
        EXPECT_EQ(ref.format, QString::fromUtf8(t.format));
    }
    // Anything else in brackets stays text.
    for (const char* text : {"[SUMME(x)]", "[SUM(x]", "[SUM()]", "[SUM(a.b.c)]", "[SUM(x) y]", "[#SUM(x)]"}) {
        SCOPED_TRACE(text);
        // None of these forms yields a reference: an unknown function name, a missing parenthesis,
        // an empty or doubly qualified field, trailing words, or a leading '#'.
        EXPECT_TRUE(TextExpression::parse(QString::fromUtf8(text)).isConstant());
    }
}

// The cases show that IF takes a test and one or two branches separated by ';'. Single quotes
// allow ';' and ')' inside them and '' stands for a quote. Text compares case-insensitively, and 2
// equals 2.0. A bare test is false for null, empty text and 0. A missing else branch prints
// nothing, and an unresolved branch field prints as "[fehlt]". In "[IF(Name = 'Lager; 1)'; ...]"
// Name is compared with the whole quoted text, so the else branch wins.
TEST(ReportExpression, ChoicesPickOneOfTwoByATest)
{
    TableResolver r;
    r.values = {{"status", 2},    {"offen", 1},   {"hu", 0},  {"Abteilung", ""}, {"Name", "Lager"},
                {"leer", QVariant()}, {"datum", QDate(2026, 12, 16)}, {"neu", QDate(2027, 5, 31)},
                {"Band.typ", "intern"}};
    const QLocale de(QLocale::German);
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[IF(status = 2; datum; 'offen'):dd.mm.yyyy]", "16.12.2026"},
        {"[IF(offen = 2; datum; 'offen'):dd.mm.yyyy]", "offen"},
        {"[IF(hu = 1; datum; neu):mm.yyyy]", "05.2027"},
        {"[IF(hu <> 1; datum; neu):mm.yyyy]", "12.2026"},
        {"[IF(status=2.0;'ja';'nein')]", "ja"},
        {"x[IF(Abteilung; ' (')][Abteilung][IF(Abteilung; ')')]", "x"},
        {"x[IF(Name; ' (')][Name][IF(Name; ')')]", "x (Lager)"},
        {"[IF(leer; 'voll'; 'leer')]|[IF(hu; 'voll'; 'leer')]|[IF(status; 'voll')]", "leer|leer|voll"},
        {"[IF(leer = ''; 'nichts')]|[IF(leer <> ''; 'etwas')]", "nichts|"},
        {"[if(Band.typ = 'INTERN'; 'i'; 'e')]", "i"},
        {"[IF(Name = 'Lager; 1)'; 'a;b'; Name)]|[IF(Name = 'Lager'; 'a;b'; Name)]", "Lager|a;b"},
        {"[IF(Name = 'Lager'; 'it''s')]", "it's"},
        {"[IF(status = 2; fehlt)]", "[fehlt]"},
        // Malformed ones stay visible.
        {"[IF(status = 2)]", "[IF(status = 2)]"},
        {"[IF(status = zwei; 'a')]", "[IF(status = zwei; 'a')]"},
        {"[IF(status; 'a'; 'b'; 'c')]", "[IF(status; 'a'; 'b'; 'c')]"},
        {"[IF(status; 'a) x]", "[IF(status; 'a) x]"},
        {"[IF(status; 'a') x]", "[IF(status; 'a') x]"},
        {"[IF(status; a b)]", "[IF(status; a b)]"},
    };
    // Each case is parsed and evaluated on its own; the streamed text names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(TextExpression::parse(QString::fromUtf8(c.text)).evaluate(r, {}, de), QString::fromUtf8(c.expected))
            << c.text;
}
