/*
 * Keeps an in-memory table whose fields are defined in code. Field definitions collect in m_defs
 * while the table is closed. While open, the rows live in a RowStore handed to the DataSet base;
 * on close they are parked in m_kept, so a close and reopen keeps them. Each edit changes the
 * store directly and then reports the change through rowInserted, rowAppended, rowRemoved,
 * rowsChanged or notify.
 */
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
    // With a size, the width is that size capped at 255 (40 gives 40, 1000 gives 255); without
    // one, a DateTime gets 16 and any other type 20.
    d.displayWidth = size > 0 ? std::min(size, 255) : (type == FieldType::DateTime ? 16 : 20);
    m_defs.push_back(d);
    m_kept.reset(); // rows of other fields do not fit
}

void MemDataset::clearFields()
{
    if (active())
        throw DataSetError(dbtexts::rsdbfieldsopen.text().arg(name()));
    m_defs.clear();
    m_kept.reset();
}

void MemDataset::open()
{
    if (active())
        return;
    // Kept rows always have one column per current definition, because addField and clearFields
    // drop them; otherwise a fresh store with that many columns is made.
    auto rows = m_kept ? std::move(m_kept) : std::make_unique<RowStore>(int(m_defs.size()));
    installOpened(m_defs, std::move(rows));
}

void MemDataset::close()
{
    // The rows are taken from the base before its close runs, so open() can install them again.
    if (active())
        m_kept = takeRows();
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
    rows()->appendRow(std::vector<Cell>(m_defs.size()));
    rowInserted(rows()->rowCount() - 1, true);
}

void MemDataset::insert()
{
    requireActive();
    // The new row goes before the current stored row; with no current row (-1) it goes at the end.
    const int at = currentStoredRow() >= 0 ? currentStoredRow() : rows()->rowCount();
    rows()->insertRow(at, std::vector<Cell>(m_defs.size()));
    rowInserted(at, false);
}

void MemDataset::appendRecord(const QVariantList& values)
{
    requireActive();
    std::vector<Cell> cells(m_defs.size());
    // Values beyond the field count are ignored; fields without a value keep a default Cell.
    for (size_t i = 0; i < m_defs.size() && i < size_t(values.size()); ++i)
        cells[i] = cell::fromVariant(values[qsizetype(i)], m_defs[i].type, m_defs[i].size, m_defs[i].name);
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
    // With no current row, nothing is removed.
    if (row < 0)
        return;
    rows()->removeRow(row);
    rowRemoved(row);
}

void MemDataset::emptyTable()
{
    if (!active()) {
        // While closed the only rows are the kept ones, so dropping them empties the table.
        m_kept.reset();
        return;
    }
    rows()->clear();
    rowsChanged(-1);
}

void MemDataset::setCellValue(int row, int field, const QVariant& value)
{
    requireActive();
    // The row is copied, one cell replaced and the whole row written back; row and field are used
    // without a range check here.
    std::vector<Cell> cells = rows()->rowCells(row);
    cells[size_t(field)] = cell::fromVariant(value, m_defs[size_t(field)].type, m_defs[size_t(field)].size, m_defs[size_t(field)].name);
    rows()->replaceRow(row, cells);
    notify(DataSetEvent::RowChanged);
}

} // namespace platform
