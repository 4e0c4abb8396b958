#include "platform/db/MemDataset.h"

#include "platform/db/CellValue.h"
#include "platform/db/DbTexts.h"
#include "platform/db/RowStore.h"

namespace platform {

MemDataset::MemDataset()
{
    setName(QStringLiteral("MemDataset"));
}

MemDataset::~MemDataset() = default;

void MemDataset::addField(const QString& name, FieldType type, int size)
{
    if (active())
        throw DataSetError(dbtexts::rsdbfieldsopen.text().arg(this->name()));
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.displayWidth = size > 0 ? std::min(size, 255) : (type == FieldType::DateTime ? 16 : 20);
    defs_.push_back(d);
    kept_.reset(); // rows of other fields do not fit
}

void MemDataset::clearFields()
{
    if (active())
        throw DataSetError(dbtexts::rsdbfieldsopen.text().arg(name()));
    defs_.clear();
    kept_.reset();
}

void MemDataset::open()
{
    if (active())
        return;
    auto rows = kept_ ? std::move(kept_) : std::make_unique<RowStore>(int(defs_.size()));
    installOpened(defs_, std::move(rows));
}

void MemDataset::close()
{
    if (active())
        kept_ = takeRows();
    DataSet::close();
}

void MemDataset::requireActive() const
{
    if (!active())
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(name()));
}

void MemDataset::refresh()
{
    requireActive();
    rowsChanged(currentStoredRow());
}

void MemDataset::append()
{
    requireActive();
    rows()->appendRow(std::vector<Cell>(defs_.size()));
    rowInserted(rows()->rowCount() - 1, true);
}

void MemDataset::insert()
{
    requireActive();
    const int at = currentStoredRow() >= 0 ? currentStoredRow() : rows()->rowCount();
    rows()->insertRow(at, std::vector<Cell>(defs_.size()));
    rowInserted(at, false);
}

void MemDataset::appendRecord(const QVariantList& values)
{
    requireActive();
    std::vector<Cell> cells(defs_.size());
    for (size_t i = 0; i < defs_.size() && i < size_t(values.size()); ++i)
        cells[i] = cell::fromVariant(values[qsizetype(i)], defs_[i].type, defs_[i].size, defs_[i].name);
    rows()->appendRow(cells);
    rowAppended();
}

void MemDataset::post()
{
    requireActive();
    rowsChanged(currentStoredRow());
}

void MemDataset::deleteRecord()
{
    requireActive();
    const int row = currentStoredRow();
    if (row < 0)
        return;
    rows()->removeRow(row);
    rowRemoved(row);
}

void MemDataset::emptyTable()
{
    if (!active()) {
        kept_.reset();
        return;
    }
    rows()->clear();
    rowsChanged(-1);
}

void MemDataset::setCellValue(int row, int field, const QVariant& value)
{
    requireActive();
    std::vector<Cell> cells = rows()->rowCells(row);
    cells[size_t(field)] = cell::fromVariant(value, defs_[size_t(field)].type, defs_[size_t(field)].size, defs_[size_t(field)].name);
    rows()->replaceRow(row, cells);
    notify(DataSetEvent::RowChanged);
}

} // namespace platform
