#pragma once

#include "ReportDataSource.h"

namespace platform {
class DataSet;
}

namespace platform::report {

// A data set (a Query or an in-memory table) as a report's data source. The
// report moves the data set's own cursor, so its after-scroll handler runs
// and linked detail data sets follow; the record current before the walk is
// current again afterwards.
class DataSetSource : public ReportDataSource {
public:
    explicit DataSetSource(DataSet& dataSet) : m_dataSet(dataSet) {}

    DataSet& dataSet() const { return m_dataSet; }

    QString name() const override;
    QStringList fieldNames() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    std::optional<QVariant> value(const QString& field) const override;
    void savePosition() override;
    void restorePosition() override;

private:
    DataSet& m_dataSet;
    int m_savedRecNo = 0;
};

}  // namespace platform::report
