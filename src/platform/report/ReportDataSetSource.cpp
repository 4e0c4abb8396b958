#include "ReportDataSetSource.h"

#include "platform/db/DataSet.h"

namespace platform::report {

QString DataSetSource::name() const
{
    return m_dataSet.name();
}

QStringList DataSetSource::fieldNames() const
{
    return m_dataSet.active() ? m_dataSet.fieldNames() : QStringList();
}

void DataSetSource::first()
{
    if (m_dataSet.active())
        m_dataSet.first();
}

void DataSetSource::next()
{
    if (m_dataSet.active())
        m_dataSet.next();
}

bool DataSetSource::eof() const
{
    return !m_dataSet.active() || m_dataSet.isEmpty() || m_dataSet.eof();
}

std::optional<QVariant> DataSetSource::value(const QString& field) const
{
    if (!m_dataSet.active())
        return std::nullopt;
    const Field* f = m_dataSet.findField(field);
    if (!f)
        return std::nullopt;
    return f->asVariant();
}

void DataSetSource::savePosition()
{
    m_savedRecNo = m_dataSet.active() ? m_dataSet.recNo() : 0;
}

void DataSetSource::restorePosition()
{
    if (m_dataSet.active() && m_savedRecNo > 0)
        m_dataSet.moveTo(m_savedRecNo);
}

}  // namespace platform::report
