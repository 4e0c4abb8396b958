/*
 * Keeps a data set's rows as raw bytes in malloc'd chunks from allocateLarge, one block per row,
 * plus one 32-bit end offset per cell. appendRow copies server cells straight into the free room
 * of the last, filling chunk when the row fits, while insertRow and replaceRow go through
 * storeRow, which sizes the row first and then lays it out through allocate(). Every mutation
 * calls changed() before touching anything, so the next stamp() draws a fresh number. Blocks are
 * never freed one by one; only clear() releases chunks.
 */
#include "platform/db/RowStore.h"

#include "platform/db/DbError.h"
#include "platform/db/LargeVector.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform {

namespace {
// New filling chunks double in size from 64 KiB up to 4 MiB.
constexpr size_t MinChunk = 64 * 1024;
constexpr size_t MaxChunk = 4 * 1024 * 1024;
// End offsets share 32 bits with NullBit, so a row may hold at most 2^31 - 1 bytes to keep every
// offset below that bit.
constexpr size_t MaxRow = 0x7fffffffu;
} // namespace

char* RowStore::allocateOutOfLine(size_t size)
{
    // allocate() sends size 0 here, since its bump path requires size > 0.
    if (size == 0)
        size = 1; // every row gets its own address
    if (m_chunks.empty() || m_chunkUsed + size > m_chunkSize) {
        // Big rows (blobs) get a chunk of their own; the current chunk stays in use.
        size_t next = m_chunks.empty() ? MinChunk : std::min(m_chunkSize * 2, MaxChunk);
        // Example: a full 64 KiB filling chunk makes next 128 KiB, so a 40 KiB blob (over 32 KiB)
        // gets an exact-size chunk and later small rows go on using the rest of the 64 KiB one.
        if (size > next / 4) {
            m_chunks.emplace_back(static_cast<char*>(allocateLarge(size)));
            char* own = m_chunks.back().get();
            if (m_chunks.size() > 1)
                std::swap(m_chunks.back(), m_chunks[m_chunks.size() - 2]); // keep the filling chunk last
            else {
                // With this chunk the only one, size and used go to zero so allocate() never bumps
                // into the blob's block.
                m_chunkSize = 0;
                m_chunkUsed = 0;
            }
            return own;
        }
        // Whatever room was left in the previous filling chunk is abandoned.
        m_chunks.emplace_back(static_cast<char*>(allocateLarge(next)));
        m_chunkSize = next;
        m_chunkUsed = 0;
    }
    char* p = m_chunks.back().get() + m_chunkUsed;
    m_chunkUsed += size;
    return p;
}

quint64 RowStore::nextStamp()
{
    // One counter for every store, so no two stores and no two changes share a stamp; atomic so
    // concurrent draws stay distinct.
    static std::atomic<quint64> last{0};
    return ++last;
}

namespace {

// n bytes, sizeof(Word) <= n <= 2 * sizeof(Word): the first and the last word, overlapping.
template <typename Word>
inline void copyTwoWords(char* to, const char* from, size_t n)
{
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    // Both words are loaded before either is stored; e.g. n = 12 takes bytes 0–7 and 4–11, writing
    // the overlap twice with the same bytes.
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies a cell: the short ones (most of a list's) with a few loads and stores of their own bytes
// rather than a call.
inline void copyCell(char* to, const char* from, size_t n)
{
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        copyTwoWords<quint64>(to, from, n);
    } else if (n >= 4) {
        copyTwoWords<quint32>(to, from, n);
    } else if (n > 0) {
        // Indexes 0, n/2 and n-1 cover every byte: n = 3 gives 0, 1, 2 and n = 2 gives 0, 1, 1.
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

} // namespace

void RowStore::appendRow(const char* const* cells, const unsigned long* lengths)
{
    changed();
    const size_t first = m_ends.size();
    m_ends.resize(first + size_t(m_columns));
    quint32* ends = m_ends.data() + first;
    // Mostly the row fits into the rest of the filling chunk: copied there in one pass.
    char* p = m_chunkSize > 0 ? m_chunks.back().get() + m_chunkUsed : nullptr;
    // Without a filling chunk p is null and room is 0, so the first non-empty cell breaks out to
    // the slow path.
    const size_t room = m_chunkSize - m_chunkUsed;
    size_t offset = 0;
    int c = 0;
    for (; c < m_columns; ++c) {
        if (!cells[c]) {
            ends[c] = quint32(offset) | NullBit;
            continue;
        }
        const size_t n = lengths[c];
        // offset never exceeds room, so room - offset cannot wrap.
        if (n > room - offset)
            break;
        copyCell(p + offset, cells[c], n);
        offset += n;
        ends[c] = quint32(offset);
    }
    // A row of only NULL or empty cells (offset 0) takes the slow path to get its own one-byte
    // address; after a break, the bytes already copied past m_chunkUsed are not committed and the
    // ends are rewritten below.
    if (c == m_columns && offset > 0) {
        m_chunkUsed += offset;
        m_rowData.push_back(p);
        return;
    }
    size_t total = 0;
    for (c = 0; c < m_columns; ++c)
        total += cells[c] ? lengths[c] : 0;
    if (total > MaxRow) {
        // Shrinks m_ends back so it still matches m_rowData after the throw.
        m_ends.resize(first);
        throw DbError(QStringLiteral("row too large"));
    }
    p = allocate(total);
    m_rowData.push_back(p);
    offset = 0;
    for (c = 0; c < m_columns; ++c) {
        if (cells[c]) {
            copyCell(p + offset, cells[c], lengths[c]);
            offset += lengths[c];
            ends[c] = quint32(offset);
        } else {
            ends[c] = quint32(offset) | NullBit;
        }
    }
}

const char* RowStore::storeRow(const std::vector<Cell>& cells, quint32* ends)
{
    size_t total = 0;
    for (int c = 0; c < m_columns; ++c)
        total += size_t(cells[size_t(c)].bytes.size());
    if (total > MaxRow)
        throw DbError(QStringLiteral("row too large"));
    // Sizes are checked before any byte or end is written, so a throw leaves the store and ends
    // untouched.
    char* p = allocate(total);
    quint32 offset = 0;
    for (int c = 0; c < m_columns; ++c) {
        const Cell& cell = cells[size_t(c)];
        // A NULL cell takes no bytes; its end repeats the previous one, so cell() gives an empty
        // view.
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
    std::vector<quint32> ends(static_cast<size_t>(m_columns));
    const char* p = storeRow(cells, ends.data());
    m_rowData.insert(m_rowData.begin() + at, p);
    // Row at's ends begin at at * columns; storeRow ran first, so its throw leaves both vectors as
    // they were.
    m_ends.insert(m_ends.begin() + ptrdiff_t(index(at, 0)), ends.begin(), ends.end());
}

void RowStore::replaceRow(int row, const std::vector<Cell>& cells)
{
    // storeRow writes the new ends straight over the row's old ones.
    changed();
    // The old block stays unused in its chunk; in-memory tables are small.
    m_rowData[size_t(row)] = storeRow(cells, m_ends.data() + index(row, 0));
}

void RowStore::removeRow(int row)
{
    changed();
    // The row's bytes stay in their chunk until clear().
    m_rowData.erase(m_rowData.begin() + row);
    m_ends.erase(m_ends.begin() + ptrdiff_t(index(row, 0)), m_ends.begin() + ptrdiff_t(index(row + 1, 0)));
}

void RowStore::clear()
{
    changed();
    m_rowData.clear();
    m_ends.clear();
    // Frees every block, so all views from cell() become invalid.
    m_chunks.clear();
    m_chunkSize = 0;
    m_chunkUsed = 0;
}

std::vector<Cell> RowStore::rowCells(int row) const
{
    std::vector<Cell> cells(static_cast<size_t>(m_columns));
    for (int c = 0; c < m_columns; ++c) {
        // NULL cells stay a default Cell: null, with empty bytes.
        if (!isNull(row, c)) {
            const std::string_view v = cell(row, c);
            cells[size_t(c)] = Cell{false, QByteArray(v.data(), qsizetype(v.size()))};
        }
    }
    return cells;
}

} // namespace platform
