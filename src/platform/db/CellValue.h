#pragma once

// Internal to the data layer: reading the server's text form of a value, and writing a
// value in that form (in-memory tables keep their cells the same way).
#include "platform/db/DataSet.h"
#include "platform/db/RowStore.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>

#include <optional>
#include <string_view>

namespace platform::cell {

// Integers and decimals; whitespace around is not accepted. ok false for anything else.
// Values beyond 64 bits give the nearest of the smallest and largest qint64.
qint64 toInt64(std::string_view text, bool* ok = nullptr);
// A double in the text form, exactly (17 digits; "-0" keeps the sign of zero).
QByteArray numberText(double v);
// Plain digits that fit 64 bits unsigned; nullopt for anything else.
std::optional<quint64> toUInt64(std::string_view text);
double toDouble(std::string_view text, bool* ok = nullptr);

// "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss[.ffffff]", "hh:mm:ss[.ffffff]"; zero dates give invalid values.
QDate toDate(std::string_view text);
QTime toTime(std::string_view text);
QDateTime toDateTime(std::string_view text);

// An integer that orders date, time and date-time texts like their values; nullopt for zero
// dates and texts that are not dates.
std::optional<qint64> temporalKey(std::string_view text, FieldType type);
// The same for a date typed by a person ("dd.MM.yyyy[ hh:mm[:ss]]") or written as above.
std::optional<qint64> temporalKeyOfLiteral(const QString& text, FieldType type);

// The stored form of a value for a field of the type; NULL for a null value.
// Throws DataSetError when the value does not fit the type (a text that is no number, a number
// beyond the integer field's 32 or 64 bits, NaN or an infinity).
Cell fromVariant(const QVariant& value, FieldType type, int size, const QString& fieldName);

QString toDisplayText(std::string_view text, FieldType type);
QString toText(std::string_view text, FieldType type);
QVariant toVariant(std::string_view text, FieldType type);

inline QString utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace platform::cell
