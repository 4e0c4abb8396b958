/*
 * Parses report text containing bracketed references and turns it back into strings.
 * TextExpression::parse splits the text into literal parts and parsed references; scanReference
 * reads one bracket body as a field, a qualified field, a #builtin, an aggregate or an IF choice,
 * and a bracket that does not scan stays literal text. evaluate asks an ExpressionResolver for
 * each reference's value, and formatValue renders it through formatDateTime or formatNumber in a
 * locale, with the reference's own format winning over the caller's default. A reference the
 * resolver cannot answer prints as its source text.
 */
#include "ReportExpression.h"

#include "platform/text/Translation.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <cmath>

namespace platform::report {

namespace {

// Letters, digits and underscore make up a name; a dot, space, colon or parenthesis ends it.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Matched without regard to case, so [#PAGE] and [#page] give the same builtin. A name missing
// from the list makes the whole hash reference fail.
std::optional<Builtin> builtinFromName(const QString& name)
{
    static const struct {
        const char* name;
        Builtin builtin;
    } names[] = {{"page", Builtin::Page}, {"pages", Builtin::Pages}, {"date", Builtin::Date},
                 {"time", Builtin::Time}, {"line", Builtin::Line},   {"title", Builtin::Title}};
    for (const auto& n : names)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.builtin;
    return std::nullopt;
}

// Case is ignored here too; a name before '(' that is not listed here, nor IF, makes the bracket
// plain text.
std::optional<Aggregate> aggregateFromName(const QString& name)
{
    static const struct {
        const char* name;
        Aggregate aggregate;
    } names[] = {{"sum", Aggregate::Sum}, {"count", Aggregate::Count}, {"avg", Aggregate::Avg},
                 {"min", Aggregate::Min}, {"max", Aggregate::Max}};
    for (const auto& n : names)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.aggregate;
    return std::nullopt;
}

// Declared ahead because scanBranch and scanChoice call it, and it calls scanChoice in turn for
// IF.
std::optional<ExpressionRef> scanReference(QStringView body);

// A quoted text at `i` ('' stands for a quote); false when the quote is not closed.
bool scanQuoted(QStringView body, qsizetype& i, QString& out)
{
    // `i` starts on the opening quote and ends just past the closing one, so callers compare it
    // with the size to reject trailing text. For 'it''s', out is it's and i ends at 7.
    ++i;
    while (i < body.size()) {
        if (body[i] == u'\'') {
            if (i + 1 < body.size() && body[i + 1] == u'\'') {
                out += u'\'';
                i += 2;
                continue;
            }
            ++i;
            return true;
        }
        out += body[i++];
    }
    return false;
}

// The arguments of IF, split at the semicolons outside quotes.
std::optional<QList<QStringView>> splitArguments(QStringView body)
{
    QList<QStringView> args;
    qsizetype start = 0;
    bool quoted = false;
    // Quotes only toggle a flag, so a doubled quote inside a text toggles twice and stays
    // balanced, and an odd count fails. For 'a;b';x the result is 'a;b' and x.
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] == u'\'')
            quoted = !quoted;
        else if (body[i] == u';' && !quoted) {
            args.append(body.mid(start, i - start));
            start = i + 1;
        }
    }
    if (quoted)
        return std::nullopt;
    args.append(body.mid(start));
    return args;
}

std::optional<ExpressionBranch> scanBranch(QStringView text)
{
    // An empty branch yields an empty literal, so IF(x;;'no') prints nothing when x holds.
    // Otherwise the branch is either one quoted text filling the whole argument or a plain
    // reference with no format and no nested IF.
    text = text.trimmed();
    ExpressionBranch branch;
    if (text.isEmpty())
        return branch;
    if (text.front() == u'\'') {
        qsizetype i = 0;
        if (!scanQuoted(text, i, branch.literal) || i != text.size())
            return std::nullopt;
        return branch;
    }
    branch.ref = scanReference(text);
    if (!branch.ref || branch.ref->choice || !branch.ref->format.isEmpty())
        return std::nullopt;
    // Brackets are put back so that an unresolved branch prints like an unresolved bracket in the
    // text.
    branch.ref->source = u'[' + text.toString() + u']';
    return branch;
}

// IF ( test ; then [ ; else ] ) [ : format ]
std::optional<ExpressionRef> scanChoice(QStringView body)
{
    // The last unquoted ')' closes the call, so parentheses are not paired. Anything after it may
    // only be a ':' format.
    const qsizetype open = body.indexOf(u'(');
    qsizetype close = -1;
    bool quoted = false;
    for (qsizetype i = open + 1; i < body.size(); ++i) {
        if (body[i] == u'\'')
            quoted = !quoted;
        else if (body[i] == u')' && !quoted)
            close = i;
    }
    if (close < 0)
        return std::nullopt;
    const QStringView rest = body.mid(close + 1).trimmed();
    if (!rest.isEmpty() && rest.front() != u':')
        return std::nullopt;
    const auto args = splitArguments(body.mid(open + 1, close - open - 1));
    if (!args || args->size() < 2 || args->size() > 3)
        return std::nullopt;
    auto choice = std::make_shared<ExpressionChoice>();
    QStringView test = args->at(0).trimmed();
    // '<>' is searched first so that a<>b is not read as an equality test. A test with neither
    // operator only asks whether the subject is non-empty.
    qsizetype op = test.indexOf(u"<>");
    qsizetype opLength = 2;
    choice->test = ExpressionChoice::Test::NotEqual;
    if (op < 0) {
        op = test.indexOf(u'=');
        opLength = 1;
        choice->test = ExpressionChoice::Test::Equal;
    }
    if (op < 0)
        choice->test = ExpressionChoice::Test::NotEmpty;
    const QStringView subject = op < 0 ? test : test.left(op).trimmed();
    const auto subjectRef = scanReference(subject);
    if (!subjectRef || subjectRef->choice || !subjectRef->format.isEmpty())
        return std::nullopt;
    choice->subject = *subjectRef;
    choice->subject.source = u'[' + subject.toString() + u']';
    // The operand must be a quoted text or a number, so IF(x=abc;...) is refused. A number keeps
    // its written form, and holds() compares it as a number.
    if (op >= 0) {
        const QStringView operand = test.mid(op + opLength).trimmed();
        if (operand.isEmpty())
            return std::nullopt;
        if (operand.front() == u'\'') {
            qsizetype i = 0;
            if (!scanQuoted(operand, i, choice->operand) || i != operand.size())
                return std::nullopt;
        } else {
            bool number = false;
            (void)operand.toDouble(&number);
            if (!number)
                return std::nullopt;
            choice->operand = operand.toString();
        }
    }
    auto then = scanBranch(args->at(1));
    // A missing else becomes an empty branch, so IF(x;'yes') prints nothing when x fails.
    auto otherwise = args->size() == 3 ? scanBranch(args->at(2)) : std::optional<ExpressionBranch>(ExpressionBranch{});
    if (!then || !otherwise)
        return std::nullopt;
    choice->then = std::move(*then);
    choice->otherwise = std::move(*otherwise);
    ExpressionRef ref;
    // The format after ':' applies to whichever branch reference gets printed, as in
    // [IF(a;b):0.00].
    if (!rest.isEmpty())
        ref.format = rest.mid(1).toString().trimmed();
    ref.choice = std::move(choice);
    return ref;
}

// Scans the inside of one bracket: [ ws ] [#] name [ . name ] [ ws ] [ : format ], where the
// names may stand in a total: total ( ws name [ . name ] ws ).
// Returns nullopt for anything else.
std::optional<ExpressionRef> scanReference(QStringView body)
{
    qsizetype i = 0;
    const qsizetype n = body.size();
    auto skipSpaces = [&] {
        while (i < n && body[i].isSpace())
            ++i;
    };
    auto scanName = [&]() -> QString {
        const qsizetype start = i;
        while (i < n && isNameChar(body[i]))
            ++i;
        return body.mid(start, i - start).toString();
    };

    ExpressionRef ref;
    skipSpaces();
    // '#' marks a builtin such as [#page] and rules out the IF and aggregate forms below.
    const bool hash = i < n && body[i] == u'#';
    if (hash)
        ++i;
    // Kept so that a plain field can be scanned again from its start, this time split at the dot.
    const qsizetype nameStart = i;
    QString first = scanName();
    if (first.isEmpty())
        return std::nullopt;
    // Reads name or qualifier.name into `into`. A dot must be followed by a name, and a second dot
    // is left unread, which fails the end check below.
    auto scanField = [&](ExpressionRef& into) {
        QString name = scanName();
        if (name.isEmpty())
            return false;
        if (i < n && body[i] == u'.') {
            ++i;
            into.qualifier = name;
            name = scanName();
            if (name.isEmpty())
                return false;
        }
        into.name = name;
        return true;
    };
    // The whole body goes to scanChoice, not the position reached so far, because IF has its own
    // grammar.
    if (!hash && i < n && body[i] == u'(' && first.compare(QLatin1String("if"), Qt::CaseInsensitive) == 0)
        return scanChoice(body);
    // For example, [sum(Orders.Total):0.00] gives Sum with qualifier Orders, name Total and format
    // 0.00; spaces are allowed inside the parentheses.
    if (!hash && i < n && body[i] == u'(') {
        const auto aggregate = aggregateFromName(first);
        if (!aggregate)
            return std::nullopt;
        ++i;
        skipSpaces();
        if (!scanField(ref))
            return std::nullopt;
        skipSpaces();
        if (i >= n || body[i] != u')')
            return std::nullopt;
        ++i;
        ref.aggregate = *aggregate;
    } else if (hash) {
        const auto builtin = builtinFromName(first);
        if (!builtin)
            return std::nullopt;
        ref.builtin = *builtin;
    } else {
        // `first` stopped at the dot, so scanning again with scanField sets both qualifier and
        // name.
        i = nameStart;
        if (!scanField(ref))
            return std::nullopt;
    }
    skipSpaces();
    // Everything after the first ':' is the format, further colons included, so [Time:hh:nn] keeps
    // hh:nn.
    if (i < n && body[i] == u':') {
        ref.format = body.mid(i + 1).toString().trimmed();
        i = n;
    }
    // Any leftover character, such as a space inside a name, makes the bracket plain text.
    if (i != n)
        return std::nullopt;
    return ref;
}

// Adjacent texts merge into the last literal part, so parts never hold two literals in a row.
// Empty text adds no part.
void appendLiteral(QList<ExpressionPart>& parts, const QString& text)
{
    if (text.isEmpty())
        return;
    if (!parts.isEmpty() && !parts.last().ref)
        parts.last().literal += text;
    else
        parts.append(ExpressionPart{text, std::nullopt});
}

}  // namespace

TextExpression TextExpression::parse(const QString& text)
{
    TextExpression expr;
    const qsizetype n = text.size();
    qsizetype i = 0;
    QString literal;
    while (i < n) {
        const QChar c = text[i];
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // '[[' is an escaped bracket and gives one '['. A lone ']' outside a bracket is plain text
        // anyway.
        if (i + 1 < n && text[i + 1] == u'[') {
            literal += u'[';
            i += 2;
            continue;
        }
        // The first ']' closes the bracket, so a format or quoted text inside a reference cannot
        // contain ']'. An unmatched '[' is kept as text.
        const qsizetype close = text.indexOf(u']', i + 1);
        if (close < 0) {
            literal += c;
            ++i;
            continue;
        }
        const QStringView body = QStringView(text).mid(i + 1, close - i - 1);
        std::optional<ExpressionRef> ref = scanReference(body);
        const QString source = text.mid(i, close - i + 1);
        // A bracket that does not scan stays in the text exactly as written, brackets included.
        if (!ref) {
            literal += source;
        } else {
            appendLiteral(expr.m_parts, literal);
            literal.clear();
            // The source is kept so that partText can print it when the resolver has no value.
            ref->source = source;
            expr.m_parts.append(ExpressionPart{{}, std::move(ref)});
        }
        i = close + 1;
    }
    appendLiteral(expr.m_parts, literal);
    return expr;
}

// True for an empty expression as well. A constant evaluates without consulting the resolver.
bool TextExpression::isConstant() const
{
    for (const ExpressionPart& p : m_parts)
        if (p.ref)
            return false;
    return true;
}

// Looks at top-level references only; builtins named inside an IF are not counted.
bool TextExpression::uses(Builtin builtin) const
{
    for (const ExpressionPart& p : m_parts)
        if (p.ref && p.ref->builtin == builtin)
            return true;
    return false;
}

namespace {

bool holds(const ExpressionChoice& choice, const std::optional<QVariant>& value)
{
    // A missing or null subject fails a NotEmpty test. Otherwise, text that reads as a number
    // holds when it is not zero, so 0 and 0.00 fail while abc holds.
    const QVariant v = value.value_or(QVariant());
    if (choice.test == ExpressionChoice::Test::NotEmpty) {
        if (!v.isValid() || v.isNull())
            return false;
        bool number = false;
        const double d = v.toString().trimmed().toDouble(&number);
        return number ? d != 0 : !v.toString().isEmpty();
    }
    // Both sides are compared as numbers when both read as numbers, so 5 equals 5.0; otherwise as
    // text without regard to case. A null subject equals only an empty operand.
    bool equal = false;
    if (v.isValid() && !v.isNull()) {
        bool left = false;
        bool right = false;
        const double a = v.toString().trimmed().toDouble(&left);
        const double b = choice.operand.toDouble(&right);
        equal = left && right ? a == b : v.toString().compare(choice.operand, Qt::CaseInsensitive) == 0;
    } else {
        equal = choice.operand.isEmpty();
    }
    return choice.test == ExpressionChoice::Test::Equal ? equal : !equal;
}

QString partText(const ExpressionPart& p, const ExpressionResolver& resolver, const QString& defaultFormat,
                 const QLocale& locale)
{
    if (!p.ref)
        return p.literal;
    // An IF resolves its subject, picks a branch, and prints either the branch's literal or its
    // resolved value. Any reference answered with nullopt prints as its source, so [Unknown] stays
    // on the page.
    const QString& format = p.ref->format.isEmpty() ? defaultFormat : p.ref->format;
    if (const ExpressionChoice* choice = p.ref->choice.get()) {
        const ExpressionBranch& branch =
            holds(*choice, resolver.resolve(choice->subject)) ? choice->then : choice->otherwise;
        if (!branch.ref)
            return branch.literal;
        const std::optional<QVariant> value = resolver.resolve(*branch.ref);
        return value ? formatValue(*value, format, locale) : branch.ref->source;
    }
    const std::optional<QVariant> value = resolver.resolve(*p.ref);
    if (!value)
        return p.ref->source;
    return formatValue(*value, format, locale);
}

}  // namespace

QList<const ExpressionRef*> ExpressionChoice::references() const
{
    // The subject always comes first, then each branch reference that exists, so callers can
    // gather every value a choice may need.
    QList<const ExpressionRef*> refs{&subject};
    if (then.ref)
        refs.append(&*then.ref);
    if (otherwise.ref)
        refs.append(&*otherwise.ref);
    return refs;
}

namespace {

}  // namespace

QString TextExpression::evaluate(const ExpressionResolver& resolver, const QString& defaultFormat,
                                 const QLocale& locale) const
{
    // A single part skips the temporary array. An empty expression falls through and gives an
    // empty string.
    if (m_parts.size() == 1)
        return partText(m_parts.front(), resolver, defaultFormat, locale);
    // The parts first, then one string of their length: no growing, no room to spare.
    QVarLengthArray<QString, 8> texts;
    qsizetype length = 0;
    for (const ExpressionPart& p : m_parts) {
        texts.append(partText(p, resolver, defaultFormat, locale));
        length += texts.back().size();
    }
    QString out;
    out.reserve(length);
    for (const QString& text : texts)
        out += text;
    return out;
}

QStringList TextExpression::evaluateParts(const ExpressionResolver& resolver, const QString& defaultFormat,
                                          const QLocale& locale) const
{
    QStringList out;
    // One string per part, in order, built by the same rules as evaluate.
    out.reserve(m_parts.size());
    for (const ExpressionPart& p : m_parts)
        out.append(partText(p, resolver, defaultFormat, locale));
    return out;
}

QLocale reportLocale()
{
    // The number and date formatting below uses the language of the current translation.
    return QLocale(Translation::languageCode());
}

std::optional<ExpressionRef> parseReference(const QString& text)
{
    // Outer brackets are optional, so Total and [Total] give the same reference; the source always
    // gets its brackets back.
    QString body = text.trimmed();
    if (body.startsWith(u'[') && body.endsWith(u']'))
        body = body.mid(1, body.size() - 2);
    std::optional<ExpressionRef> ref = scanReference(body);
    if (ref)
        ref->source = u'[' + body + u']';
    return ref;
}

QString formatDateTime(const QDate& date, const QTime& time, const QString& format, const QLocale& locale)
{
    // Letters are counted in runs, ignoring case: d, m, y, h, n, s and z. Text in single or double
    // quotes is copied without the quotes, and an unclosed quote runs to the end.
    QString out;
    const qsizetype n = format.size();
    // An 'm' run right after an hour means minutes, as in hh:mm; a d or y run in between resets
    // it.
    bool afterHour = false;
    auto count = [&](qsizetype at, QChar c) {
        qsizetype k = at;
        while (k < n && format[k].toLower() == c)
            ++k;
        return k - at;
    };
    out.reserve(n + 8);
    // The number with at least `width` digits, written in place.
    auto pad = [&out](int v, int width) {
        if (v < 0) {
            out += QString::number(v).rightJustified(width, u'0');
            return;
        }
        char16_t digits[12];
        int count = 0;
        do {
            digits[count++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        for (int i = count; i < width; ++i)
            out += u'0';
        while (count > 0)
            out += QChar(digits[--count]);
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        if (c == u'\'' || c == u'"') {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const qsizetype k = count(i, lc);
        // One or two d give the day number, three the short day name, and four or more the long
        // name. Runs are taken at most four letters at a time, so dddddd gives the long name and
        // then a two-digit day.
        if (lc == u'd') {
            if (k >= 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (k == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                pad(date.day(), int(k));
            i += std::min<qsizetype>(k, 4);
            afterHour = false;
        } else if (lc == u'm') {
            // A run of three or four still means a month name, even after an hour.
            if (afterHour && k <= 2) {
                pad(time.minute(), int(k));
                afterHour = false;
            } else if (k >= 4) {
                out += locale.monthName(date.month(), QLocale::LongFormat);
            } else if (k == 3) {
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            } else {
                pad(date.month(), int(k));
            }
            i += std::min<qsizetype>(k, 4);
        } else if (lc == u'y') {
            // yyy and longer give four digits; y and yy both give the last two, so 2024 prints as
            // 24.
            if (k >= 3)
                pad(date.year(), 4);
            else
                pad(date.year() % 100, 2);
            i += k;
            afterHour = false;
        } else if (lc == u'h') {
            pad(time.hour(), int(std::min<qsizetype>(k, 2)));
            i += k;
            afterHour = true;
        } else if (lc == u'n') {
            pad(time.minute(), int(std::min<qsizetype>(k, 2)));
            i += k;
        } else if (lc == u's') {
            pad(time.second(), int(std::min<qsizetype>(k, 2)));
            i += k;
        } else if (lc == u'z') {
            // z gives the milliseconds with at least one digit, zzz with three, so 5 ms prints as
            // 5 or 005.
            pad(time.msec(), k >= 3 ? 3 : 1);
            i += k;
        } else {
            // Any other character, such as a separator, is copied as it stands.
            out += c;
            ++i;
        }
    }
    return out;
}

QString formatNumber(double value, const QString& format, const QLocale& locale)
{
    // The pattern is the first run of 0 # . , characters; whatever comes before and after is
    // copied as prefix and suffix. Thus $#,##0.00 net applied to 1234.5 gives $1,234.50 net with a
    // dot-and-comma locale.
    qsizetype start = 0;
    while (start < format.size() && format[start] != u'0' && format[start] != u'#')
        ++start;
    // Without a digit placeholder, or for an infinite or NaN value, the locale's general form with
    // 15 significant digits is used.
    if (start == format.size() || !std::isfinite(value))
        return locale.toString(value, 'g', 15);
    qsizetype end = start;
    while (end < format.size() && QStringLiteral("0#.,").contains(format[end]))
        ++end;
    const QString prefix = format.left(start);
    const QString suffix = format.mid(end);
    const QString pattern = format.mid(start, end - start);
    const qsizetype point = pattern.indexOf(u'.');
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
    // 0 forces a digit and # allows one: 0.0# shows 1 as 1.0, 1.5 as 1.5 and 1.25 as 1.25.
    const int maxDecimals = int(fracPart.count(u'0') + fracPart.count(u'#'));
    const int minDecimals = int(fracPart.count(u'0'));
    const int minIntDigits = int(intPart.count(u'0'));
    const bool grouping = intPart.contains(u',');

    QString digits = QString::number(std::fabs(value), 'f', maxDecimals);
    QString whole = digits.section(u'.', 0, 0);
    QString frac = digits.section(u'.', 1, 1);
    while (frac.size() > minDecimals && frac.endsWith(u'0'))
        frac.chop(1);
    // With no 0 before the point, a zero whole part is dropped, so #.00 shows 0.5 as .50.
    if (whole == u"0" && minIntDigits == 0 && !frac.isEmpty())
        whole.clear();
    whole = whole.rightJustified(minIntDigits, u'0');
    if (grouping) {
        const QString sep = locale.groupSeparator();
        // A separator goes every three digits from the right; the group size written in the
        // pattern is not used.
        for (qsizetype pos = whole.size() - 3; pos > 0; pos -= 3)
            whole.insert(pos, sep);
    }
    auto hasNonZero = [](const QString& s) {
        for (QChar c : s)
            if (c >= u'1' && c <= u'9')
                return true;
        return false;
    };
    // The sign appears only when a non-zero digit is printed, so -0.001 with 0.00 prints 0.00.
    const bool negative = value < 0 && (hasNonZero(whole) || hasNonZero(frac));
    QString number = whole;
    if (!frac.isEmpty())
        number += locale.decimalPoint() + frac;
    return prefix + (negative ? locale.negativeSign() : QString()) + number + suffix;
}

QString formatValue(const QVariant& value, const QString& format, const QLocale& locale)
{
    // Null and invalid values print as empty text.
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    if (type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime) {
        // A bare time is placed on 30 December 1899 so that it takes the date-time path; a format
        // with date letters prints that date.
        const QDateTime dt = type == QMetaType::QTime ? QDateTime(QDate(1899, 12, 30), value.toTime())
                                                      : value.toDateTime();
        if (!format.isEmpty())
            return formatDateTime(dt.date(), dt.time(), format, locale);
        if (type == QMetaType::QTime)
            return locale.toString(dt.time(), QLocale::ShortFormat);
        // Without a format, the locale's short forms are used with a lone yy widened to yyyy, so
        // years print in full.
        static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
        if (type == QMetaType::QDate)
            return locale.toString(dt.date(), locale.dateFormat(QLocale::ShortFormat).replace(twoDigitYear, "yyyy"));
        return locale.toString(dt, locale.dateTimeFormat(QLocale::ShortFormat).replace(twoDigitYear, "yyyy"));
    }
    const bool numeric = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
        || type == QMetaType::ULongLong || type == QMetaType::Double || type == QMetaType::Float;
    if (numeric) {
        if (!format.isEmpty())
            return formatNumber(value.toDouble(), format, locale);
        if (type == QMetaType::Double || type == QMetaType::Float)
            return locale.toString(value.toDouble(), 'g', 15);
        // Integers keep their plain digits, without grouping.
        return value.toString();
    }
    const QString text = value.toString();
    if (format.isEmpty())
        return text;
    // Text columns carry numbers and dates as text; format them when they read as such.
    bool ok = false;
    const double number = text.toDouble(&ok);
    // A number-like text takes a number format only when a 0 or # comes before any date or time
    // letter. Thus 0.00 formats 12.5 as a number, while dd.mm.yyyy does not.
    static const QRegularExpression numericFormat(QStringLiteral("^[^dmyhnsDMYHNS]*[0#]"));
    if (ok && numericFormat.match(format).hasMatch())
        return formatNumber(number, format, locale);
    // ISO date-time text is tried first, then ISO date text at midnight. Any other text prints as
    // it stands, and the format is ignored.
    const QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (dt.isValid())
        return formatDateTime(dt.date(), dt.time(), format, locale);
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (d.isValid())
        return formatDateTime(d, QTime(0, 0), format, locale);
    return text;
}

}  // namespace platform::report
