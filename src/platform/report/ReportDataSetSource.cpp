/*
 * Presents a DataSet to the report engine by forwarding each cursor call to it. An inactive data
 * set behaves as empty: it has no fields and is at eof, and every move does nothing. The engine's
 * bindMaster and bindDetail wrap data sets in these sources and keep them alive.
 */
#include "ReportDataSetSource.h"

#include "ReportEngine.h"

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
    // An empty data set counts as eof even if its own eof flag would say otherwise.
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
    // 0 is stored for an inactive set, and restorePosition treats 0 as nothing to restore.
    m_savedRecNo = m_dataSet.active() ? m_dataSet.recNo() : 0;
}

void DataSetSource::restorePosition()
{
    if (m_dataSet.active() && m_savedRecNo > 0)
        m_dataSet.moveTo(m_savedRecNo);
}

}  // namespace platform::report

// The engine's data-set bindings live here, so code that binds only its own
// data sources does not pull in the data layer.
namespace platform::report {

void ReportEngine::bindMaster(DataSet* dataSet)
{
    // The raw pointer goes into m_bindings before the move, since the move leaves source null. A
    // null dataSet clears the binding and frees the previous source.
    auto source = dataSet ? std::make_unique<DataSetSource>(*dataSet) : nullptr;
    m_bindings.master = source.get();
    m_ownedSources[0] = std::move(source);
}

void ReportEngine::bindDetail(int detail, DataSet* dataSet)
{
    // Only details 1 to 3 exist; each uses slot detail - 1 in m_bindings and slot detail in
    // m_ownedSources, after the master's slot 0.
    if (detail < 1 || detail > 3)
        return;
    auto source = dataSet ? std::make_unique<DataSetSource>(*dataSet) : nullptr;
    m_bindings.details[detail - 1] = source.get();
    m_ownedSources[detail] = std::move(source);
}

}  // namespace platform::report
