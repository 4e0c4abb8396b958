#pragma once

// Internal to the data layer: the rows of a data set as raw cell bytes (the text form the
// server sends), packed into large chunks. A row is one contiguous block; per cell only
// its end offset is kept (the high bit marks NULL), so 100,000 rows cost three
// allocations, not a million.
#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>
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
    explicit RowStore(int columns) : m_columns(columns), m_stamp(nextStamp()) {}

    int columns() const { return m_columns; }
    // Changes with every change of the rows, and differs between stores: what is derived from
    // the rows is still valid while the stamp is the same.
    quint64 stamp() const
    {
        if (m_changed) {
            m_stamp = nextStamp();
            m_changed = false;
        }
        return m_stamp;
    }
    int rowCount() const { return int(m_rowData.size()); }

    void reserve(size_t rows)
    {
        m_rowData.reserve(rows);
        m_ends.reserve(rows * size_t(m_columns));
    }

    // cells[i] == nullptr is NULL.
    void appendRow(const char* const* cells, const unsigned long* lengths);
    void appendRow(const std::vector<Cell>& cells) { insertRow(rowCount(), cells); }
    void insertRow(int at, const std::vector<Cell>& cells);
    void replaceRow(int row, const std::vector<Cell>& cells);
    void removeRow(int row);
    void clear();
    std::vector<Cell> rowCells(int row) const;

    bool isNull(int row, int column) const { return m_ends[index(row, column)] & NullBit; }
    std::string_view cell(int row, int column) const
    {
        const size_t i = index(row, column);
        const quint32 end = m_ends[i] & ~NullBit;
        const quint32 start = column == 0 ? 0 : (m_ends[i - 1] & ~NullBit);
        return std::string_view(m_rowData[size_t(row)] + start, end - start);
    }

    // Asks the cache for a cell that will be read soon (a scan of one column of wide rows).
    void prefetch(int row, int column) const { __builtin_prefetch(cell(row, column).data()); }

private:
    static quint64 nextStamp();
    // A new stamp is taken when one is asked for after a change, not at each row of a fetch.
    void changed() { m_changed = true; }
    static constexpr quint32 NullBit = 0x80000000u;
    size_t index(int row, int column) const { return size_t(row) * size_t(m_columns) + size_t(column); }
    char* allocate(size_t size)
    {
        if (size > 0 && m_chunkUsed + size <= m_chunkSize) {
            char* p = m_chunks.back().get() + m_chunkUsed;
            m_chunkUsed += size;
            return p;
        }
        return allocateOutOfLine(size);
    }
    char* allocateOutOfLine(size_t size); // the rest: a new chunk, a chunk of its own, an empty row
    const char* storeRow(const std::vector<Cell>& cells, quint32* ends);

    int m_columns;
    std::vector<const char*> m_rowData;
    std::vector<quint32> m_ends;
    struct FreeChunk {
        void operator()(char* p) const { std::free(p); }
    };
    std::vector<std::unique_ptr<char[], FreeChunk>> m_chunks; // from allocateLarge
    size_t m_chunkSize = 0;
    size_t m_chunkUsed = 0;
    mutable quint64 m_stamp;
    mutable bool m_changed = false;
};

} // namespace platform
