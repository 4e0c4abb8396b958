#pragma once

// Internal to the data layer: the rows of a data set as raw cell bytes (the text form the
// server sends), packed into large chunks. A row is one contiguous block; per cell only
// its end offset is kept (the high bit marks NULL), so 100,000 rows cost three
// allocations, not a million.
#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <string_view>
#include <vector>

namespace platform {

struct Cell {
    bool null = true;
    QByteArray bytes;
};

class RowStore {
public:
    explicit RowStore(int columns) : columns_(columns), stamp_(nextStamp()) {}

    int columns() const { return columns_; }
    // Changes with every change of the rows, and differs between stores: what is derived from
    // the rows is still valid while the stamp is the same.
    quint64 stamp() const { return stamp_; }
    int rowCount() const { return int(rowData_.size()); }

    void reserve(size_t rows)
    {
        rowData_.reserve(rows);
        ends_.reserve(rows * size_t(columns_));
    }

    // cells[i] == nullptr is NULL.
    void appendRow(const char* const* cells, const unsigned long* lengths);
    void appendRow(const std::vector<Cell>& cells) { insertRow(rowCount(), cells); }
    void insertRow(int at, const std::vector<Cell>& cells);
    void replaceRow(int row, const std::vector<Cell>& cells);
    void removeRow(int row);
    void clear();
    std::vector<Cell> rowCells(int row) const;

    bool isNull(int row, int column) const { return ends_[index(row, column)] & NullBit; }
    std::string_view cell(int row, int column) const
    {
        const size_t i = index(row, column);
        const quint32 end = ends_[i] & ~NullBit;
        const quint32 start = column == 0 ? 0 : (ends_[i - 1] & ~NullBit);
        return std::string_view(rowData_[size_t(row)] + start, end - start);
    }

private:
    static quint64 nextStamp();
    void changed() { stamp_ = nextStamp(); }
    static constexpr quint32 NullBit = 0x80000000u;
    size_t index(int row, int column) const { return size_t(row) * size_t(columns_) + size_t(column); }
    char* allocate(size_t size);
    const char* storeRow(const std::vector<Cell>& cells, quint32* ends);

    int columns_;
    std::vector<const char*> rowData_;
    std::vector<quint32> ends_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t chunkSize_ = 0;
    size_t chunkUsed_ = 0;
    quint64 stamp_;
};

} // namespace platform
