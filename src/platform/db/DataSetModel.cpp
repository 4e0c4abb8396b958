/*
 * Presents an open data set as a flat Qt table and keeps it in step with the data set's events.
 * setDataSet registers the model as the data set's observer, and dataSetEvent turns the data set's
 * notifications into model resets, dataChanged or currentRowChanged. rebuildColumnMap caches the
 * row count and the field index of each column, and rowCount, columnCount and data read those
 * caches. Every change to the data set pointer, the columns, the row count or the column map
 * happens between beginResetModel and endResetModel, so attached views never see a half-updated
 * state.
 */
#include "platform/db/DataSetModel.h"

#include <QSize>

namespace platform {

// m_dataSet starts as nullptr, so a non-null argument registers the observer and resets. A null
// argument returns early in setDataSet, with no reset and no signal.
DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

DataSetModel::~DataSetModel()
{
    // Unregisters so the data set does not notify this object after it is gone. After a Destroyed
    // event m_dataSet is already null, so a deleted data set is never touched.
    if (m_dataSet)
        m_dataSet->removeObserver(this);
}

void DataSetModel::setDataSet(DataSet* dataSet)
{
    // Setting the same pointer again does nothing: no reset and no currentRowChanged.
    if (dataSet == m_dataSet)
        return;
    beginResetModel();
    if (m_dataSet)
        m_dataSet->removeObserver(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addObserver(this);
    rebuildColumnMap();
    endResetModel();
    // Emitted after the reset so receivers already see the new rows; it is -1 when the new data
    // set is null, closed or empty.
    Q_EMIT currentRowChanged(currentRow());
}

void DataSetModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    rebuildColumnMap();
    endResetModel();
}

void DataSetModel::setColumnTitle(int column, const QString& title)
{
    // Automatic columns have no Column entries to hold a title. This turns them into configured
    // columns, one per field name, with an empty title and width 0. From then on the header and
    // field names come from m_columns.
    if (m_columns.isEmpty()) {
        // Fix the automatic columns so the title can be kept.
        if (!m_dataSet)
            return;
        QList<Column> all;
        for (const QString& name : m_dataSet->fieldNames())
            all.append(Column{name, QString(), 0});
        m_columns = all;
    }
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].title = title;
    // Only the header changes, so a header signal is enough and no reset is needed.
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::rebuildColumnMap()
{
    m_fieldOfColumn.clear();
    // The count is cached at reset time; data() still checks the live recordCount, because rows
    // may change before the next reset.
    m_rows = m_dataSet && m_dataSet->active() ? m_dataSet->recordCount() : 0;
    if (!m_dataSet || !m_dataSet->active())
        return;
    // With automatic columns, column i is field i. With configured columns, each field is looked
    // up by name, and data() rejects a result below 0 or at or past fieldCount.
    if (m_columns.isEmpty()) {
        for (int i = 0; i < m_dataSet->fieldCount(); ++i)
            m_fieldOfColumn.push_back(i);
    } else {
        for (const Column& c : m_columns)
            m_fieldOfColumn.push_back(m_dataSet->fieldIndex(c.fieldName));
    }
}

int DataSetModel::fieldIndexOfColumn(int column) const
{
    // When the data set is null or closed the map is empty, so every column gives -1.
    if (column < 0 || size_t(column) >= m_fieldOfColumn.size())
        return -1;
    return m_fieldOfColumn[size_t(column)];
}

QString DataSetModel::fieldNameOfColumn(int column) const
{
    // Configured columns answer from their own list even while the data set is closed. Automatic
    // columns need the open data set's fields and give an empty string otherwise.
    if (!m_columns.isEmpty())
        return column >= 0 && column < m_columns.size() ? m_columns[column].fieldName : QString();
    const int f = fieldIndexOfColumn(column);
    return f >= 0 ? m_dataSet->field(f).fieldName() : QString();
}

int DataSetModel::columnOfField(const QString& fieldName) const
{
    // Linear and case-sensitive. With duplicate field names the leftmost column wins.
    for (int c = 0; c < columnCount(); ++c)
        if (fieldNameOfColumn(c) == fieldName)
            return c;
    return -1;
}

int DataSetModel::currentRow() const
{
    if (!m_dataSet || !m_dataSet->active() || m_dataSet->isEmpty())
        return -1;
    // recNo counts from 1 and rows from 0: a cursor on record 3 is row 2.
    return m_dataSet->recNo() - 1;
}

void DataSetModel::setCurrentRow(int row)
{
    // Checked against the live recordCount rather than the cached m_rows. Rows out of range are
    // ignored.
    if (!m_dataSet || !m_dataSet->active() || row < 0 || row >= m_dataSet->recordCount())
        return;
    // Even when the row already matches, a cursor at eof or bof is still moved, so it ends up on a
    // real record.
    if (row == currentRow() && !m_dataSet->eof() && !m_dataSet->bof())
        return;
    m_dataSet->moveTo(row + 1);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Configured columns keep their count while the data set is closed, which leaves zero rows
    // under a full header.
    return m_columns.isEmpty() ? int(m_fieldOfColumn.size()) : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // While the data set's controls are disabled its rows may change under the model's cached
    // count (a view may still paint): rows and fields that are gone read as empty.
    if (!index.isValid() || !m_dataSet || !m_dataSet->active() || index.row() >= m_rows
        || index.row() >= m_dataSet->recordCount())
        return {};
    const int row = index.row();
    // Answered before any field lookup, so it works even for a column whose field is missing.
    if (role == RecNoRole)
        return row + 1;
    const int f = fieldIndexOfColumn(index.column());
    if (role == FieldNameRole)
        return fieldNameOfColumn(index.column());
    // Guards both a missing field (-1) and a stale map whose index is past the data set's current
    // fields.
    if (f < 0 || f >= m_dataSet->fieldCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_dataSet->displayTextAt(row, f);
    case ValueRole:
        return m_dataSet->valueAt(row, f);
    case IsNullRole:
        return m_dataSet->isNullAt(row, f);
    case Qt::TextAlignmentRole:
        if (m_dataSet->field(f).isNumeric())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers number rows from 1 for any section, with no range check.
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole) {
        if (!m_columns.isEmpty() && !m_columns[section].title.isEmpty())
            return m_columns[section].title;
        return fieldNameOfColumn(section);
    }
    if (role == FieldNameRole)
        return fieldNameOfColumn(section);
    // Automatic columns have no configured width, so this role yields an empty QVariant for them.
    if (role == ColumnWidthRole && !m_columns.isEmpty())
        return m_columns[section].width;
    return {};
}

void DataSetModel::dataSetEvent(DataSet& dataSet, DataSetEvent event)
{
    switch (event) {
    case DataSetEvent::Destroyed:
        beginResetModel();
        // The pointer is cleared without removeObserver, because the data set is going away. The
        // destructor then skips it as well.
        m_dataSet = nullptr;
        rebuildColumnMap();
        endResetModel();
        Q_EMIT currentRowChanged(-1);
        return;
    case DataSetEvent::Opened:
    case DataSetEvent::Closed:
    // Opening, closing or resetting may change both rows and fields, so the whole column map is
    // rebuilt inside a reset.
    case DataSetEvent::Reset:
        beginResetModel();
        rebuildColumnMap();
        endResetModel();
        Q_EMIT currentRowChanged(currentRow());
        return;
    case DataSetEvent::Scrolled:
        // Only the cursor moved, so the rows stay as they are.
        Q_EMIT currentRowChanged(currentRow());
        return;
    case DataSetEvent::RowChanged: {
        const int row = currentRow();
        // Only the current record changed: every cell of its row is reported, and nothing is
        // reported when there is no current row or no column.
        if (row >= 0 && columnCount() > 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    }
    (void)dataSet;
}

} // namespace platform
