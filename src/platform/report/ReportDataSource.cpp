/*
 * Keeps the rows in a list and uses a row index as the cursor, where the row count stands for eof,
 * and calls afterScroll the way a data set's after-scroll would run.
 */
#include "ReportDataSource.h"

#include <algorithm>

namespace platform::report {

MemoryDataSource::MemoryDataSource(QString name, QStringList fields, QList<QVariantList> rows)
    : m_name(std::move(name)), m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

void MemoryDataSource::first()
{
    m_row = 0;
    ++m_moves;
    if (afterScroll)
        afterScroll(*this);
}

void MemoryDataSource::next()
{
    // next stops at the row count, so calling it at eof still counts a move but changes nothing
    // and skips afterScroll.
    if (m_row < m_rows.size())
        ++m_row;
    ++m_moves;
    if (afterScroll && !eof())
        afterScroll(*this);
}

std::optional<QVariant> MemoryDataSource::value(const QString& field) const
{
    // Fields are looked up by a linear, case-insensitive search. An unknown field gives nullopt; a
    // known field at eof gives an invalid QVariant; a row shorter than the field list gives a
    // default QVariant through value().
    qsizetype column = 0;
    while (column < m_fields.size() && m_fields[column].compare(field, Qt::CaseInsensitive) != 0)
        ++column;
    if (column == m_fields.size())
        return std::nullopt;
    if (eof())
        return QVariant();
    return m_rows[m_row].value(column);
}

void MemoryDataSource::restorePosition()
{
    // Clamping keeps a saved index valid after rows were removed; it then lands at eof, where
    // afterScroll is not called.
    m_row = std::clamp<qsizetype>(m_saved, 0, m_rows.size());
    if (afterScroll && !eof())
        afterScroll(*this);
}

}  // namespace platform::report
