#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// Text expressions of report text objects: literal text mixed with
//   [Name]            a report variable, else a field of the band's data set
//   [Band.Field]      a field of the data set bound to that band
//   [#Page] [#Pages] [#Date] [#Time] [#Line] [#Title]   built-ins
//   [Name:format]     with a display format ("dd.mm.yyyy", "#,##0.00")
//   [SUM(Field)] [COUNT(Field)] [AVG(Field)] [MIN(Field)] [MAX(Field)]   totals of a field
//                     (also "Band.Field") over the rows of a detail run in its header and
//                     footer, of the page in the page header and footer, else of the report
//   [IF(Test; Then; Else)]   Then when the test holds, else Else (may be left out); Test is
//                     a name (holds when its value is not NULL, empty or 0) or a name compared
//                     with "=" or "<>" to a number or a 'quoted text'; Then and Else are each
//                     a name, a 'quoted text' ('' for a quote) or nothing; a format after the
//                     closing bracket applies to either
// "[[" stands for a literal "[". Anything in brackets that is not such a
// reference stays visible text, as does a reference that resolves to nothing.
namespace platform::report {

enum class Builtin { None, Page, Pages, Date, Time, Line, Title };
enum class Aggregate { None, Sum, Count, Avg, Min, Max };

struct ExpressionChoice;

struct ExpressionRef {
    Builtin builtin = Builtin::None;
    Aggregate aggregate = Aggregate::None;  // a total of the field name (with its qualifier)
    QString qualifier;  // band or data set name of [Band.Field], else empty
    QString name;       // variable or field name; empty for built-ins
    QString format;     // empty: the object's default format
    QString source;     // the bracketed text as written, shown when unresolved
    std::shared_ptr<const ExpressionChoice> choice;  // set for IF(...): the name is empty
};

// One branch of an IF: a reference, else a literal text.
struct ExpressionBranch {
    std::optional<ExpressionRef> ref;
    QString literal;
};

struct ExpressionChoice {
    enum class Test { NotEmpty, Equal, NotEqual };
    ExpressionRef subject;
    Test test = Test::NotEmpty;
    QString operand;          // compared as a number when both read as numbers, else as text
    ExpressionBranch then;
    ExpressionBranch otherwise;

    // The references inside, so a band can keep their fields.
    QList<const ExpressionRef*> references() const;
};

struct ExpressionPart {
    QString literal;                  // used when ref is empty
    std::optional<ExpressionRef> ref;
};

// Answers a reference with its value; nullopt when the name is unknown.
class ExpressionResolver {
public:
    virtual ~ExpressionResolver() = default;
    virtual std::optional<QVariant> resolve(const ExpressionRef& ref) const = 0;
};

class TextExpression {
public:
    TextExpression() = default;
    static TextExpression parse(const QString& text);

    const QList<ExpressionPart>& parts() const { return m_parts; }
    bool isConstant() const;
    bool uses(Builtin builtin) const;
    QString evaluate(const ExpressionResolver& resolver, const QString& defaultFormat,
                     const QLocale& locale) const;
    // The text of each part on its own, in order (literals as written).
    QStringList evaluateParts(const ExpressionResolver& resolver, const QString& defaultFormat,
                              const QLocale& locale) const;

private:
    QList<ExpressionPart> m_parts;
};

// Parses a single reference such as "Band.Field" (without brackets), for the
// picture object's blob field.
std::optional<ExpressionRef> parseReference(const QString& text);

// The locale of the program's language ("de", "en"), whatever the system's is.
QLocale reportLocale();

// Value as text under a display format. Dates and times take d, dd, ddd, dddd,
// m, mm, mmm, mmmm (minutes right after an hour), yy, yyyy, h, hh, n, nn, s,
// ss, zzz and quoted literals; numbers take 0, #, "," (grouping) and "."
// (decimal point), written with the locale's separators. A value that does
// not fit the format is written plainly. Without a format dates are written in the locale's
// short form with four-digit years.
QString formatValue(const QVariant& value, const QString& format, const QLocale& locale);
QString formatDateTime(const QDate& date, const QTime& time, const QString& format, const QLocale& locale);
QString formatNumber(double value, const QString& format, const QLocale& locale);

}  // namespace platform::report
