#include "platform/db/DataSetModel.h"

#include <QSize>

namespace platform {

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

DataSetModel::~DataSetModel()
{
    if (dataSet_)
        dataSet_->removeObserver(this);
}

void DataSetModel::setDataSet(DataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    beginResetModel();
    if (dataSet_)
        dataSet_->removeObserver(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->addObserver(this);
    rebuildColumnMap();
    endResetModel();
    Q_EMIT currentRowChanged(currentRow());
}

void DataSetModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    columns_ = columns;
    rebuildColumnMap();
    endResetModel();
}

void DataSetModel::setColumnTitle(int column, const QString& title)
{
    if (columns_.isEmpty()) {
        // Fix the automatic columns so the title can be kept.
        if (!dataSet_)
            return;
        QList<Column> all;
        for (const QString& name : dataSet_->fieldNames())
            all.append(Column{name, QString(), 0});
        columns_ = all;
    }
    if (column < 0 || column >= columns_.size())
        return;
    columns_[column].title = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::rebuildColumnMap()
{
    fieldOfColumn_.clear();
    rows_ = dataSet_ && dataSet_->active() ? dataSet_->recordCount() : 0;
    if (!dataSet_ || !dataSet_->active())
        return;
    if (columns_.isEmpty()) {
        for (int i = 0; i < dataSet_->fieldCount(); ++i)
            fieldOfColumn_.push_back(i);
    } else {
        for (const Column& c : columns_)
            fieldOfColumn_.push_back(dataSet_->fieldIndex(c.fieldName));
    }
}

int DataSetModel::fieldIndexOfColumn(int column) const
{
    if (column < 0 || size_t(column) >= fieldOfColumn_.size())
        return -1;
    return fieldOfColumn_[size_t(column)];
}

QString DataSetModel::fieldNameOfColumn(int column) const
{
    if (!columns_.isEmpty())
        return column >= 0 && column < columns_.size() ? columns_[column].fieldName : QString();
    const int f = fieldIndexOfColumn(column);
    return f >= 0 ? dataSet_->field(f).fieldName() : QString();
}

int DataSetModel::columnOfField(const QString& fieldName) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (fieldNameOfColumn(c) == fieldName)
            return c;
    return -1;
}

int DataSetModel::currentRow() const
{
    if (!dataSet_ || !dataSet_->active() || dataSet_->isEmpty())
        return -1;
    return dataSet_->recNo() - 1;
}

void DataSetModel::setCurrentRow(int row)
{
    if (!dataSet_ || !dataSet_->active() || row < 0 || row >= dataSet_->recordCount())
        return;
    if (row == currentRow() && !dataSet_->eof() && !dataSet_->bof())
        return;
    dataSet_->moveTo(row + 1);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return columns_.isEmpty() ? int(fieldOfColumn_.size()) : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // While the data set's controls are disabled its rows may change under the model's cached
    // count (a view may still paint): rows and fields that are gone read as empty.
    if (!index.isValid() || !dataSet_ || !dataSet_->active() || index.row() >= rows_
        || index.row() >= dataSet_->recordCount())
        return {};
    const int row = index.row();
    if (role == RecNoRole)
        return row + 1;
    const int f = fieldIndexOfColumn(index.column());
    if (role == FieldNameRole)
        return fieldNameOfColumn(index.column());
    if (f < 0 || f >= dataSet_->fieldCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return dataSet_->displayTextAt(row, f);
    case ValueRole:
        return dataSet_->valueAt(row, f);
    case IsNullRole:
        return dataSet_->isNullAt(row, f);
    case Qt::TextAlignmentRole:
        if (dataSet_->field(f).isNumeric())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole) {
        if (!columns_.isEmpty() && !columns_[section].title.isEmpty())
            return columns_[section].title;
        return fieldNameOfColumn(section);
    }
    if (role == FieldNameRole)
        return fieldNameOfColumn(section);
    if (role == ColumnWidthRole && !columns_.isEmpty())
        return columns_[section].width;
    return {};
}

void DataSetModel::dataSetEvent(DataSet& dataSet, DataSetEvent event)
{
    switch (event) {
    case DataSetEvent::Destroyed:
        beginResetModel();
        dataSet_ = nullptr;
        rebuildColumnMap();
        endResetModel();
        Q_EMIT currentRowChanged(-1);
        return;
    case DataSetEvent::Opened:
    case DataSetEvent::Closed:
    case DataSetEvent::Reset:
        beginResetModel();
        rebuildColumnMap();
        endResetModel();
        Q_EMIT currentRowChanged(currentRow());
        return;
    case DataSetEvent::Scrolled:
        Q_EMIT currentRowChanged(currentRow());
        return;
    case DataSetEvent::RowChanged: {
        const int row = currentRow();
        if (row >= 0 && columnCount() > 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    }
    (void)dataSet;
}

} // namespace platform
