#pragma once

#include "platform/db/DataSet.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace platform {

// A table model over a data set: one row per visible record (filter and sort applied),
// one column per field or per configured column. It resets on open, close, filter, sort
// and refresh, and follows the data set's cursor both ways: currentRow() is the current
// record (recNo - 1), setCurrentRow() moves the data set's cursor.
//
// Display texts: dates "dd.MM.yyyy", date-times "dd.MM.yyyy hh:mm", times "hh:mm:ss",
// blobs "(BLOB)", NULL empty; numbers are right-aligned.
class DataSetModel : public QAbstractTableModel, private DataSetObserver {
    Q_OBJECT
public:
    enum Role {
        RecNoRole = Qt::UserRole + 1, // int: record number of the row, from 1 (row colours)
        ValueRole,                    // QVariant: the typed value
        FieldNameRole,                // QString: the column's field name
        IsNullRole,                   // bool
        ColumnWidthRole,              // int, header only: the configured width (0: the view's choice)
    };

    struct Column {
        QString fieldName;
        QString title; // empty: the field name
        int width = 0; // pixels, 0: the view's choice (reported as ColumnWidthRole; a size hint would fix
                       // the title row's height too)
    };

    explicit DataSetModel(DataSet* dataSet = nullptr, QObject* parent = nullptr);
    ~DataSetModel() override;

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }

    // Without columns every field is a column, titled by its name.
    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const { return m_columns; }
    void setColumnTitle(int column, const QString& title);
    int fieldIndexOfColumn(int column) const; // -1 when the column's field is not in the data set
    QString fieldNameOfColumn(int column) const;
    int columnOfField(const QString& fieldName) const; // exact name; -1 when none

    int currentRow() const;        // -1 when the data set is closed or empty
    void setCurrentRow(int row);   // moves the data set's cursor (and fires its after-scroll)

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    void dataSetEvent(DataSet& dataSet, DataSetEvent event) override;
    void rebuildColumnMap();

    DataSet* m_dataSet = nullptr;
    QList<Column> m_columns;
    std::vector<int> m_fieldOfColumn;
    int m_rows = 0;
};

} // namespace platform
