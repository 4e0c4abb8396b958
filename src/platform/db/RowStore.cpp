#include "platform/db/RowStore.h"

#include "platform/db/DbError.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform {

namespace {
constexpr size_t MinChunk = 64 * 1024;
constexpr size_t MaxChunk = 4 * 1024 * 1024;
constexpr size_t MaxRow = 0x7fffffffu;
} // namespace

char* RowStore::allocate(size_t size)
{
    if (size == 0)
        size = 1; // every row gets its own address
    if (chunks_.empty() || chunkUsed_ + size > chunkSize_) {
        // Big rows (blobs) get a chunk of their own; the current chunk stays in use.
        size_t next = chunks_.empty() ? MinChunk : std::min(chunkSize_ * 2, MaxChunk);
        if (size > next / 4) {
            chunks_.emplace_back(new char[size]);
            char* own = chunks_.back().get();
            if (chunks_.size() > 1)
                std::swap(chunks_.back(), chunks_[chunks_.size() - 2]); // keep the filling chunk last
            else {
                chunkSize_ = 0;
                chunkUsed_ = 0;
            }
            return own;
        }
        chunks_.emplace_back(new char[next]);
        chunkSize_ = next;
        chunkUsed_ = 0;
    }
    char* p = chunks_.back().get() + chunkUsed_;
    chunkUsed_ += size;
    return p;
}

quint64 RowStore::nextStamp()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

void RowStore::appendRow(const char* const* cells, const unsigned long* lengths)
{
    changed();
    size_t total = 0;
    for (int c = 0; c < columns_; ++c)
        total += cells[c] ? lengths[c] : 0;
    if (total > MaxRow)
        throw DbError(QStringLiteral("row too large"));
    char* p = allocate(total);
    rowData_.push_back(p);
    quint32 offset = 0;
    for (int c = 0; c < columns_; ++c) {
        if (cells[c]) {
            std::memcpy(p + offset, cells[c], lengths[c]);
            offset += quint32(lengths[c]);
            ends_.push_back(offset);
        } else {
            ends_.push_back(offset | NullBit);
        }
    }
}

const char* RowStore::storeRow(const std::vector<Cell>& cells, quint32* ends)
{
    size_t total = 0;
    for (int c = 0; c < columns_; ++c)
        total += size_t(cells[size_t(c)].bytes.size());
    if (total > MaxRow)
        throw DbError(QStringLiteral("row too large"));
    char* p = allocate(total);
    quint32 offset = 0;
    for (int c = 0; c < columns_; ++c) {
        const Cell& cell = cells[size_t(c)];
        if (cell.null) {
            ends[c] = offset | NullBit;
            continue;
        }
        std::memcpy(p + offset, cell.bytes.constData(), size_t(cell.bytes.size()));
        offset += quint32(cell.bytes.size());
        ends[c] = offset;
    }
    return p;
}

void RowStore::insertRow(int at, const std::vector<Cell>& cells)
{
    changed();
    std::vector<quint32> ends(static_cast<size_t>(columns_));
    const char* p = storeRow(cells, ends.data());
    rowData_.insert(rowData_.begin() + at, p);
    ends_.insert(ends_.begin() + ptrdiff_t(index(at, 0)), ends.begin(), ends.end());
}

void RowStore::replaceRow(int row, const std::vector<Cell>& cells)
{
    changed();
    // The old block stays unused in its chunk; in-memory tables are small.
    rowData_[size_t(row)] = storeRow(cells, ends_.data() + index(row, 0));
}

void RowStore::removeRow(int row)
{
    changed();
    rowData_.erase(rowData_.begin() + row);
    ends_.erase(ends_.begin() + ptrdiff_t(index(row, 0)), ends_.begin() + ptrdiff_t(index(row + 1, 0)));
}

void RowStore::clear()
{
    changed();
    rowData_.clear();
    ends_.clear();
    chunks_.clear();
    chunkSize_ = 0;
    chunkUsed_ = 0;
}

std::vector<Cell> RowStore::rowCells(int row) const
{
    std::vector<Cell> cells(static_cast<size_t>(columns_));
    for (int c = 0; c < columns_; ++c) {
        if (!isNull(row, c)) {
            const std::string_view v = cell(row, c);
            cells[size_t(c)] = Cell{false, QByteArray(v.data(), qsizetype(v.size()))};
        }
    }
    return cells;
}

} // namespace platform
