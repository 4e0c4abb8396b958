/*
 * Converts cell values between the server's text form and Qt types. Hand-written parsers read
 * fixed-position "YYYY-MM-DD" dates and "[-]h:mm:ss[.f]" times into parts. From those parts come
 * Qt date and time values, display strings in dd.MM.yyyy order, and integer keys that sort the
 * same way as the dates and times. fromVariant goes the other way, turning a QVariant given in
 * code into the Cell text for a field type and throwing DataSetError when a number does not fit.
 * The numeric text parsers use std::from_chars, so they do not depend on the locale.
 */
#include "platform/db/CellValue.h"

#include "platform/db/DbTexts.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform::cell {

namespace {

// Reads exactly count decimal digits starting at pos, with no sign; "0815" gives 815, and text too
// short or with any non-digit fails.
bool digits(std::string_view s, size_t pos, size_t count, int* out)
{
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

struct DateParts {
    int year = 0, month = 0, day = 0;
};

struct TimeParts {
    bool negative = false;
    int hour = 0, minute = 0, second = 0, micro = 0;
};

bool parseDate(std::string_view s, DateParts* d)
{
    // Positions are fixed, and anything after the tenth character is ignored, so a date-time
    // string also parses as its date; month and day ranges are not checked here.
    return s.size() >= 10 && s[4] == '-' && s[7] == '-' && digits(s, 0, 4, &d->year) && digits(s, 5, 2, &d->month)
        && digits(s, 8, 2, &d->day);
}

// "[-]h[hh]:mm:ss[.ffffff]"
bool parseTime(std::string_view s, TimeParts* t)
{
    // The hour takes one to three digits, so durations above 23 hours parse.
    size_t pos = 0;
    if (!s.empty() && s[0] == '-') {
        t->negative = true;
        pos = 1;
    }
    const size_t colon = s.find(':', pos);
    if (colon == std::string_view::npos || colon == pos || colon - pos > 3)
        return false;
    // The colon+3 bound check keeps the s[colon + 3] read inside the string.
    if (!digits(s, pos, colon - pos, &t->hour) || !digits(s, colon + 1, 2, &t->minute) || colon + 3 >= s.size()
        || s[colon + 3] != ':' || !digits(s, colon + 4, 2, &t->second))
        return false;
    size_t end = colon + 6;
    t->micro = 0;
    if (end < s.size()) {
        if (s[end] != '.')
            return false;
        int scale = 100000;
        // Fraction digits are scaled to microseconds: ".5" gives 500000 and ".123456" gives
        // 123456; from the seventh digit on, scale has reached 0, so extra digits add nothing.
        for (size_t i = end + 1; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            t->micro += (s[i] - '0') * scale;
            scale /= 10;
        }
    }
    return true;
}

bool isZeroDate(const DateParts& d)
{
    // An all-zero date is treated as no date by every caller.
    return d.year == 0 && d.month == 0 && d.day == 0;
}

qint64 dateKey(const DateParts& d)
{
    // The date is written as yyyymmdd and multiplied by 10^9, leaving nine digits for timeKey,
    // which stays below 10^9 for hours under 100.
    return (qint64(d.year) * 10000 + d.month * 100 + d.day) * 1000000000LL;
}

qint64 timeKey(const TimeParts& t)
{
    // 12:34:56.789 gives 123456 * 1000 + 789 = 123456789; a negative time gives the negative key.
    const qint64 v = (qint64(t.hour) * 10000 + t.minute * 100 + t.second) * 1000 + t.micro / 1000;
    return t.negative ? -v : v;
}

} // namespace

qint64 toInt64(std::string_view text, bool* ok)
{
    qint64 v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars rejects a leading '+', so it is skipped by hand.
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec == std::errc() && ptr == last) {
        if (ok)
            *ok = true;
        return v;
    }
    // Not a plain integer: the text is parsed as a double instead, and llround rounds half away
    // from zero, so "2.5" gives 3 and "1e3" gives 1000.
    bool isDouble = false;
    const double d = toDouble(text, &isDouble);
    if (ok)
        *ok = isDouble;
    if (!isDouble)
        return 0;
    // Beyond 64 bits (an unsigned BIGINT, a large decimal) the nearest end, never a wrapped value.
    constexpr double limit = 9223372036854775808.0; // 2^63
    // Example: "18446744073709551615" overflows from_chars, parses as about 1.8e19, and returns
    // the qint64 maximum.
    if (d >= limit)
        return std::numeric_limits<qint64>::max();
    if (d < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::llround(d));
}

QByteArray numberText(double v)
{
    // Negative zero is returned as "-0" explicitly.
    if (v == 0 && std::signbit(v))
        return QByteArrayLiteral("-0");
    // Seventeen significant digits are enough to read any double back exactly.
    return QByteArray::number(v, 'g', 17);
}

std::optional<quint64> toUInt64(std::string_view text)
{
    quint64 v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // No sign is accepted, and empty text is rejected explicitly.
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

double toDouble(std::string_view text, bool* ok)
{
    double v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // Requires the whole text to be consumed and at least one character after an optional '+';
    // from_chars also accepts "inf" and "nan".
    const bool good = ec == std::errc() && ptr == last && first != last;
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

QDate toDate(std::string_view text)
{
    DateParts d;
    if (!parseDate(text, &d) || isZeroDate(d))
        return {};
    // A month of 13 or a day of 32 passes parseDate but yields an invalid QDate here.
    return QDate(d.year, d.month, d.day);
}

QTime toTime(std::string_view text)
{
    TimeParts t;
    if (!parseTime(text, &t) || t.negative || t.hour > 23)
        return {};
    // Microseconds are cut to milliseconds: ".123456" becomes 123 ms.
    return QTime(t.hour, t.minute, t.second, t.micro / 1000);
}

QDateTime toDateTime(std::string_view text)
{
    const QDate date = toDate(text);
    if (!date.isValid())
        return {};
    // A date alone means midnight; after that, the eleventh character must be a space or 'T'.
    if (text.size() <= 10)
        return QDateTime(date, QTime(0, 0));
    TimeParts t;
    if (text[10] != ' ' && text[10] != 'T')
        return {};
    if (!parseTime(text.substr(11), &t) || t.negative || t.hour > 23)
        return {};
    return QDateTime(date, QTime(t.hour, t.minute, t.second, t.micro / 1000));
}

std::optional<qint64> temporalKey(std::string_view text, FieldType type)
{
    // Time keys accept negative values and hours above 23, unlike toTime.
    if (type == FieldType::Time) {
        TimeParts t;
        if (!parseTime(text, &t))
            return std::nullopt;
        return timeKey(t);
    }
    DateParts d;
    if (!parseDate(text, &d) || isZeroDate(d))
        return std::nullopt;
    qint64 key = dateKey(d);
    // Needs more than 11 characters, so a date followed only by the separator keys as the date
    // alone.
    if (text.size() > 11 && (text[10] == ' ' || text[10] == 'T')) {
        TimeParts t;
        if (!parseTime(text.substr(11), &t))
            return std::nullopt;
        key += timeKey(t);
    }
    return key;
}

std::optional<qint64> temporalKeyOfLiteral(const QString& text, FieldType type)
{
    const QString trimmed = text.trimmed();
    // The server form is tried first; only then are the looser formats below tried.
    if (auto key = temporalKey(trimmed.toStdString(), type))
        return key;
    if (type == FieldType::Time)
        return std::nullopt;
    static const char* const formats[] = {"yyyy-MM-dd hh:mm", "yyyy-MM-ddThh:mm", "dd.MM.yyyy hh:mm:ss",
                                          "dd.MM.yyyy hh:mm", "dd.MM.yyyy", "d.M.yyyy"};
    for (const char* format : formats) {
        // The first matching format wins; a date-only format gives midnight, and the result is
        // rewritten in the server form so it keys exactly like stored text.
        const QDateTime dt = QDateTime::fromString(trimmed, QLatin1String(format));
        if (dt.isValid()) {
            const QByteArray iso = dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
            return temporalKey(std::string_view(iso.constData(), size_t(iso.size())), type);
        }
    }
    return std::nullopt;
}

namespace {

// An integer value given in code, exactly; nullopt when it is none or beyond 64 bits.
std::optional<qint64> exactInteger(const QVariant& value)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    auto ofDouble = [&](double d) -> std::optional<qint64> {
        if (!std::isfinite(d) || d >= limit || d < -limit)
            return std::nullopt;
        return qint64(std::llround(d));
    };
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return ofDouble(value.toDouble());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt: {
        const quint64 u = value.toULongLong();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case QMetaType::QString: {
        // Strings are trimmed and read as integers first, then as doubles, so " 1e3 " gives 1000.
        const QByteArray t = value.toString().trimmed().toUtf8();
        const std::string_view text(t.constData(), size_t(t.size()));
        qint64 v = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec == std::errc() && ptr == text.data() + text.size() && !text.empty())
            return v;
        bool ok = false;
        const double d = toDouble(text, &ok);
        return ok ? ofDouble(d) : std::nullopt;
    }
    default: {
        bool ok = false;
        const qint64 v = value.toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    }
}

} // namespace

Cell fromVariant(const QVariant& value, FieldType type, int size, const QString& fieldName)
{
    // An invalid or null variant becomes a NULL cell for every type.
    if (!value.isValid() || value.isNull())
        return Cell{};
    auto fail = [&] { throw DataSetError(dbtexts::rsdbvaluenotfit.text().arg(value.toString(), fieldName)); };
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt: {
        const std::optional<qint64> v = exactInteger(value);
        const bool narrow = type == FieldType::Integer;
        // Integer cells must fit 32 bits: 3000000000 throws for Integer but is stored for
        // LargeInt.
        if (!v || (narrow && (*v < std::numeric_limits<qint32>::min() || *v > std::numeric_limits<qint32>::max())))
            fail();
        return Cell{false, QByteArray::number(*v)};
    }
    case FieldType::Float: {
        bool ok = false;
        // Strings are trimmed first; NaN and infinities throw rather than being stored.
        const double v = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            fail();
        return Cell{false, numberText(v)};
    }
    case FieldType::Date: {
        QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        // A QString that Qt cannot read as a date is tried once more as "dd.MM.yyyy".
        if (!d.isValid() && value.typeId() == QMetaType::QString)
            d = QDate::fromString(value.toString(), QStringLiteral("dd.MM.yyyy"));
        // Unreadable dates, times and date-times become NULL instead of throwing.
        if (!d.isValid())
            return Cell{};
        return Cell{false, d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1()};
    }
    case FieldType::Time: {
        const QTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        if (!t.isValid())
            return Cell{};
        // Milliseconds are written only when they are nonzero.
        return Cell{false, t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss")).toLatin1()};
    }
    case FieldType::DateTime: {
        QDateTime dt = value.toDateTime();
        if (!dt.isValid() && value.typeId() == QMetaType::QString) {
            for (const char* f : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy"}) {
                dt = QDateTime::fromString(value.toString(), QLatin1String(f));
                if (dt.isValid())
                    break;
            }
        }
        if (!dt.isValid())
            return Cell{};
        const QString f = dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd hh:mm:ss");
        return Cell{false, dt.toString(f).toLatin1()};
    }
    case FieldType::Blob:
        return Cell{false, value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8()};
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown: {
        QString s = value.toString();
        // size counts UTF-16 units; if the cut would split a surrogate pair, one more unit goes,
        // so size 5 with a high surrogate at unit 5 keeps 4.
        if (size > 0 && s.size() > size) {
            int cut = size;
            if (s.at(cut - 1).isHighSurrogate())
                --cut;
            s.truncate(cut);
        }
        return Cell{false, s.toUtf8()};
    }
    }
    return Cell{};
}

namespace {

// "dd.MM.yyyy", with timeChars 5 or 8 also " hh:mm" or " hh:mm:ss", moved straight from the
// server's "YYYY-MM-DD hh:mm:ss" (a list reads thousands of them); empty for zero and invalid
// dates, as the date-time reads give.
QString germanDateText(std::string_view text, int timeChars)
{
    DateParts d;
    // Month and day are checked here as well, so an impossible date yields an empty string.
    if (!parseDate(text, &d) || isZeroDate(d) || !QDate::isValid(d.year, d.month, d.day))
        return {};
    // 10 date characters plus " hh:mm:ss" make at most 19.
    char16_t out[19];
    int length = 0;
    // Source indices pick day, month and year from "YYYY-MM-DD"; index 4 stands for the separator
    // and is written as '.'.
    for (const size_t from : {8, 9, 4, 5, 6, 4, 0, 1, 2, 3}) // digits were checked; 4 is a "-"
        out[length++] = from == 4 ? u'.' : char16_t(text[from]);
    if (timeChars > 0) {
        TimeParts t;
        // A date without a time part leaves all clock fields at 0 and prints " 00:00" or "
        // 00:00:00".
        if (text.size() > 10) {
            if ((text[10] != ' ' && text[10] != 'T') || !parseTime(text.substr(11), &t) || t.negative
                || !QTime::isValid(t.hour, t.minute, t.second, t.micro / 1000))
                return {};
        }
        const int clock[3] = {t.hour, t.minute, t.second};
        for (int k = 0; k < (timeChars > 5 ? 3 : 2); ++k) {
            out[length++] = k == 0 ? u' ' : u':';
            out[length++] = char16_t(u'0' + clock[k] / 10);
            out[length++] = char16_t(u'0' + clock[k] % 10);
        }
    }
    return QString(reinterpret_cast<const QChar*>(out), length);
}

} // namespace

QString toText(std::string_view text, FieldType type)
{
    switch (type) {
    case FieldType::Date:
        // Date-times keep seconds here; toDisplayText shows minutes only.
        return germanDateText(text, 0);
    case FieldType::DateTime:
        return germanDateText(text, 8);
    default:
        return utf8(text);
    }
}

QString toDisplayText(std::string_view text, FieldType type)
{
    switch (type) {
    case FieldType::Date:
        return germanDateText(text, 0);
    case FieldType::DateTime:
        return germanDateText(text, 5);
    case FieldType::Time: {
        const QTime t = toTime(text);
        // A negative time or one past 23 hours is shown as its raw text.
        return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : utf8(text);
    }
    case FieldType::Blob:
        return QStringLiteral("(BLOB)");
    default:
        return utf8(text);
    }
}

QVariant toVariant(std::string_view text, FieldType type)
{
    switch (type) {
    case FieldType::Integer: {
        const qint64 v = toInt64(text);
        // Values that fit an int come back as int, larger ones as qlonglong.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return QVariant(int(v));
        return QVariant(qlonglong(v));
    }
    case FieldType::LargeInt: {
        bool ok = false;
        const qint64 v = toInt64(text, &ok);
        // toInt64 clamps at the maximum; in that case the text is read again as unsigned, so
        // "18446744073709551615" comes back as qulonglong.
        if (ok && v == std::numeric_limits<qint64>::max())
            if (const auto u = toUInt64(text); u && *u > quint64(v))
                return QVariant(qulonglong(*u)); // an unsigned BIGINT above the signed range
        return QVariant(qlonglong(v));
    }
    case FieldType::Float:
        return QVariant(toDouble(text));
    case FieldType::Date: {
        const QDate d = toDate(text);
        // Invalid or all-zero dates give a null variant.
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Time: {
        const QTime t = toTime(text);
        // An invalid time such as "25:00:00" comes back as its text, not as null.
        return t.isValid() ? QVariant(t) : QVariant(utf8(text));
    }
    case FieldType::DateTime: {
        const QDateTime dt = toDateTime(text);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case FieldType::Blob:
        return QVariant(QByteArray(text.data(), qsizetype(text.size())));
    default:
        return QVariant(utf8(text));
    }
}

} // namespace platform::cell
