/*
 * Builds an Excel 5 workbook in memory and packs it into an OLE2 compound file. writeText and
 * writeBlank first pass each cell through fits(), which tracks the sheet's extent and counts what
 * is left out. They then append a LABEL or BLANK record to m_cells. bookStream() puts the workbook
 * globals before those records and wraps them in the sheet's BOF, DIMENSIONS, WINDOW2 and EOF.
 * toBytes() hands that stream to compoundFile() as "Book", and save() writes the result through
 * writeFileAtomic. Each call to toBytes() or save() uses all cells written so far.
 */
#include "platform/xls/XlsWriter.h"

#include "platform/text/AtomicFile.h"
#include "platform/text/Cp1252.h"


#include <algorithm>

namespace platform::xls {
namespace {

// Record numbers of the BIFF5 records written.
enum : quint16 {
    RecDimensions = 0x0000,
    RecEof = 0x000A,
    RecFont = 0x0031,
    RecWindow1 = 0x003D,
    RecCodepage = 0x0042,
    RecBoundSheet = 0x0085,
    RecXf = 0x00E0,
    RecBlank = 0x0201,
    RecLabel = 0x0204,
    RecWindow2 = 0x023E,
    RecStyle = 0x0293,
    RecBof = 0x0809,
};

// The cell XF is the sixteenth XF record bookStream writes, after the 15 style XFs 0 to 14, so its
// index is 15.
constexpr quint16 CellXf = 15;

// BIFF and the compound file are little-endian: low byte first.
void put16(QByteArray& out, quint16 value)
{
    const char bytes[2] = {char(value & 0xFF), char(value >> 8)};
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    put16(out, quint16(value & 0xFFFF));
    put16(out, quint16(value >> 16));
}

// Each record is a 16-bit type, a 16-bit body length and the body.
void record(QByteArray& out, quint16 type, const QByteArray& body)
{
    put16(out, type);
    put16(out, quint16(body.size()));
    out.append(body);
}

QByteArray bof(quint16 kind)
{
    QByteArray body;
    put16(body, 0x0500);  // BIFF5
    put16(body, kind);    // 0x0005 workbook globals, 0x0010 worksheet
    put16(body, 2412);    // build and year of Excel 5
    put16(body, 1993);
    return body;
}

// A byte string with an 8-bit length, cut to 255 bytes.
void putShortString(QByteArray& out, const QByteArray& text)
{
    // The single length byte allows at most 255 bytes, so the text is cut to fit.
    const QByteArray cut = text.left(255);
    out.append(char(cut.size()));
    out.append(cut);
}

QByteArray font()
{
    QByteArray body;
    put16(body, 200);     // 10 pt in twips
    put16(body, 0);       // no bold, italic, strike-out
    put16(body, 0x7FFF);  // the window text colour
    put16(body, 400);     // normal weight
    put16(body, 0);       // no escapement
    body.append(char(0)); // no underline
    body.append(char(0)); // family
    body.append(char(0)); // character set
    body.append(char(0));
    putShortString(body, QByteArrayLiteral("Arial"));
    return body;
}

// Style XFs 0 to 14 and the cell XF 15 that every cell uses.
QByteArray xf(bool style, quint16 fontIndex)
{
    QByteArray body;
    put16(body, fontIndex);
    put16(body, 0);                        // format "General"
    put16(body, style ? 0xFFF5 : 0x0001);  // style XF without parent / locked cell of style 0
    body.append(char(0x20));               // aligned at the bottom
    body.append(char(style ? 0xF4 : 0x00));
    put32(body, 0x000020C0);               // pattern colours: window text and background
    put32(body, 0);
    return body;
}

int countOf(const QByteArray& bytes, char c)
{
    return int(std::count(bytes.cbegin(), bytes.cend(), c));
}

}  // namespace

XlsWriter::XlsWriter(const QString& sheetName) : m_sheetName(sheetName) {}

// Kept cells widen m_lastRow and m_lastColumn for DIMENSIONS. A cut row is counted only when it is
// above every row cut before, together with the rows skipped in between. Example: cuts at rows
// 16384, 16384 and 16386 add 1, then 0, then 2, so rowsCut is 3. A cell beyond both limits counts
// once as a row and once as a column. A cell beyond only the column limit adds nothing to rowsCut.
bool XlsWriter::fits(int row, int column)
{
    if (row < MaxRows && column < MaxColumns) {
        m_lastRow = std::max(m_lastRow, row);
        m_lastColumn = std::max(m_lastColumn, column);
        return true;
    }
    if (row >= MaxRows && row > m_lastCutRow) {
        m_cuts.rowsCut += row - std::max(m_lastCutRow, MaxRows - 1);
        m_lastCutRow = row;
    }
    if (column >= MaxColumns && column > m_lastCutColumn) {
        m_cuts.columnsCut += column - std::max(m_lastCutColumn, MaxColumns - 1);
        m_lastCutColumn = column;
    }
    return false;
}

void XlsWriter::writeText(int row, int column, const QString& text)
{
    if (!fits(row, column))
        return;
    // Most cells are plain ASCII, which is its own Windows-1252 form.
    bool ascii = true;
    // ASCII text is encoded by toLatin1() and skips the Windows-1252 conversion and the
    // replacement count.
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    QByteArray bytes;
    if (ascii) {
        bytes = text.toLatin1();
    } else {
        bytes = toCp1252(text);
        // Counts only the '?' characters the conversion produced. Example: a text holding one '?'
        // and one character without a Windows-1252 code gives two '?' bytes, so 2 − 1 adds 1.
        m_cuts.charactersReplaced += countOf(bytes, '?') - int(text.count(QLatin1Char('?')));
    }
    // The limit is in bytes after encoding, which for Windows-1252 equals characters.
    if (bytes.size() > MaxTextLength) {
        bytes.truncate(MaxTextLength);
        ++m_cuts.textsCut;
    }
    // The header is written by hand instead of with record(): the body is row, column, XF and
    // length (four 16-bit fields, 8 bytes) followed by the text bytes.
    put16(m_cells, RecLabel);
    put16(m_cells, quint16(8 + bytes.size()));
    put16(m_cells, quint16(row));
    put16(m_cells, quint16(column));
    put16(m_cells, CellXf);
    put16(m_cells, quint16(bytes.size()));
    m_cells.append(bytes);
}

void XlsWriter::writeBlank(int row, int column)
{
    if (!fits(row, column))
        return;
    // The BLANK body is row, column and XF: 6 bytes.
    put16(m_cells, RecBlank);
    put16(m_cells, 6);
    put16(m_cells, quint16(row));
    put16(m_cells, quint16(column));
    put16(m_cells, CellXf);
}

QByteArray XlsWriter::bookStream() const
{
    QByteArray globals;
    record(globals, RecBof, bof(0x0005));
    QByteArray codepage;
    put16(codepage, 1252);
    record(globals, RecCodepage, codepage);
    QByteArray window;
    for (quint16 v : {0, 0, 0x3A5C, 0x23BE, 0x0038, 0, 0, 1, 0x0258})
        put16(window, v);
    record(globals, RecWindow1, window);
    for (int i = 0; i < 5; ++i)  // font 4 is never referenced: readers skip that index
        record(globals, RecFont, font());
    for (int i = 0; i < 15; ++i)
        record(globals, RecXf, xf(true, i >= 1 && i <= 4 ? (i <= 2 ? 1 : 2) : 0));
    record(globals, RecXf, xf(false, 0));
    QByteArray style;
    put16(style, 0x8000);  // built-in style on XF 0
    style.append(char(0)); // "Normal"
    style.append(char(0xFF));
    record(globals, RecStyle, style);

    const QByteArray name = toCp1252(m_sheetName);
    const int boundSheetSize = 4 + 6 + 1 + int(std::min<qsizetype>(name.size(), 255));
    const int eofSize = 4;
    const quint32 sheetOffset = quint32(globals.size() + boundSheetSize + eofSize);
    QByteArray sheetEntry;
    put32(sheetEntry, sheetOffset);
    put16(sheetEntry, 0);  // visible worksheet
    putShortString(sheetEntry, name);
    record(globals, RecBoundSheet, sheetEntry);
    record(globals, RecEof, {});

    // The worksheet follows the globals directly, at the offset written into BOUNDSHEET.
    QByteArray book = globals;
    book.reserve(globals.size() + m_cells.size() + 64);
    record(book, RecBof, bof(0x0010));
    QByteArray dimensions;
    put16(dimensions, 0);
    // DIMENSIONS takes the first row and column past the used range. With no kept cells, −1 + 1
    // gives 0 for both.
    put16(dimensions, quint16(m_lastRow + 1));
    put16(dimensions, 0);
    put16(dimensions, quint16(m_lastColumn + 1));
    put16(dimensions, 0);
    record(book, RecDimensions, dimensions);
    book.append(m_cells);
    QByteArray window2;
    put16(window2, 0x06B6);  // grid, headers, zeros, outline symbols; selected and shown
    put16(window2, 0);       // first row and column shown
    put16(window2, 0);
    put32(window2, 0);       // grid colour (the default is used)
    record(book, RecWindow2, window2);
    record(book, RecEof, {});
    return book;
}

QByteArray XlsWriter::toBytes() const
{
    // The stream name "Book" is what BIFF5 readers look for.
    return compoundFile(QStringLiteral("Book"), bookStream());
}

bool XlsWriter::save(const QString& path, QString* error) const
{
    return writeFileAtomic(path, toBytes(), error);
}

namespace {

// These are reserved FAT values: free, end of chain, FAT sector and DIFAT sector. In a directory
// entry, 0xFFFFFFFF means "no sibling or child".
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;
constexpr int SectorSize = 512;
constexpr int MiniSectorSize = 64;
// Streams shorter than this many bytes live in the mini stream, in 64-byte mini sectors.
constexpr int MiniStreamCutoff = 4096;
constexpr int HeaderDifatEntries = 109;
constexpr int EntriesPerSector = SectorSize / 4;

int sectorsFor(qint64 bytes, int size)
{
    // Rounds up. Example: 4097 bytes need 9 sectors of 512.
    return int((bytes + size - 1) / size);
}

void padTo(QByteArray& out, int multiple)
{
    const qsizetype rest = out.size() % multiple;
    if (rest)
        out.append(QByteArray(multiple - rest, '\0'));
}

// Builds one 128-byte directory entry. The name, cut to 31 characters, is stored as UTF-16 and
// padded with zeros to 64 bytes. The stored name length counts the terminator in bytes, for
// example (4 + 1) × 2 = 10 for "Book". An empty name stores 0. An unused entry (type 0) gets
// colour 0 and every other entry gets 1.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray entry;
    entry.reserve(128);
    const QString cut = name.left(31);
    for (const QChar ch : cut)
        put16(entry, ch.unicode());
    entry.append(QByteArray(64 - entry.size(), '\0'));
    put16(entry, quint16(name.isEmpty() ? 0 : (cut.size() + 1) * 2));
    entry.append(char(type));
    entry.append(char(type == 0 ? 0 : 1));  // black
    put32(entry, NoStream);                 // left and right sibling
    put32(entry, NoStream);
    put32(entry, child);
    entry.append(QByteArray(16 + 4 + 8 + 8, '\0'));  // class id, state bits, two times
    put32(entry, start);
    put32(entry, size);
    put32(entry, 0);
    return entry;
}

// Appends a chain of `count` sectors starting at `first` to the table.
void chain(std::vector<quint32>& table, quint32 first, int count)
{
    // Writes entries in place into slots that must already exist. Each sector points to the next
    // and the last one gets EndOfChain. A count of 0 writes nothing.
    for (int i = 0; i < count; ++i)
        table[first + quint32(i)] = i + 1 < count ? first + quint32(i) + 1 : EndOfChain;
}

}  // namespace

QByteArray compoundFile(const QString& streamName, const QByteArray& stream)
{
    const bool mini = stream.size() < MiniStreamCutoff;
    // Sector layout: stream (or the mini stream holding it), mini FAT, directory, FAT, DIFAT.
    const int miniSectors = mini ? sectorsFor(stream.size(), MiniSectorSize) : 0;
    // In the mini case, the sector count covers the whole mini stream. Example: a 3000-byte stream
    // needs 47 mini sectors, which is 3008 bytes, so 6 sectors. Its mini FAT needs 47 × 4 = 188
    // bytes, which fits in 1 sector.
    const int streamSectors = mini ? sectorsFor(qint64(miniSectors) * MiniSectorSize, SectorSize)
                                   : sectorsFor(stream.size(), SectorSize);
    const int miniFatSectors = mini ? sectorsFor(qint64(miniSectors) * 4, SectorSize) : 0;
    const int directorySectors = 1;
    const int dataSectors = streamSectors + miniFatSectors + directorySectors;
    int fatSectors = 1;
    int difatSectors = 0;
    // The FAT must also list its own sectors and the DIFAT sectors, so this repeats until the
    // count stops growing. Example with 20000 data sectors: start at 1 and get ⌈20001/128⌉ = 157.
    // Above 109, that needs 1 DIFAT sector, and ⌈20158/128⌉ = 158. Recounting with 158 gives 158
    // again, so the loop stops.
    for (;;) {
        difatSectors = fatSectors > HeaderDifatEntries
                           ? sectorsFor(fatSectors - HeaderDifatEntries, EntriesPerSector - 1) : 0;
        const int needed = sectorsFor(dataSectors + fatSectors + difatSectors, EntriesPerSector);
        if (needed <= fatSectors)
            break;
        fatSectors = needed;
    }
    // Sector numbers follow the file order: stream sectors, then mini FAT, directory, FAT and
    // DIFAT. The blocks below are written in exactly this order.
    const quint32 miniFatStart = quint32(streamSectors);
    const quint32 directoryStart = miniFatStart + quint32(miniFatSectors);
    const quint32 fatStart = directoryStart + quint32(directorySectors);
    const quint32 difatStart = fatStart + quint32(fatSectors);

    // The table fills whole FAT sectors. Entries past the last used sector stay FreeSect.
    std::vector<quint32> fat(size_t(fatSectors) * EntriesPerSector, FreeSect);
    chain(fat, 0, streamSectors);
    chain(fat, miniFatStart, miniFatSectors);
    chain(fat, directoryStart, directorySectors);
    for (int i = 0; i < fatSectors; ++i)
        fat[fatStart + quint32(i)] = FatSect;
    for (int i = 0; i < difatSectors; ++i)
        fat[difatStart + quint32(i)] = DifSect;

    QByteArray out;
    // The header takes one sector of its own, which is not numbered.
    out.reserve(SectorSize * (1 + qsizetype(dataSectors) + fatSectors + difatSectors));

    // Header.
    out.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    // A zero class id.
    out.append(QByteArray(16, '\0'));
    put16(out, 0x003E);  // minor version
    put16(out, 0x0003);  // major version 3
    put16(out, 0xFFFE);  // little-endian
    put16(out, 9);       // 512-byte sectors
    put16(out, 6);       // 64-byte mini sectors
    out.append(QByteArray(6, '\0'));
    put32(out, 0);       // directory sectors (0 in version 3)
    put32(out, quint32(fatSectors));
    put32(out, directoryStart);
    put32(out, 0);       // transaction signature
    put32(out, MiniStreamCutoff);
    // Without a mini stream, the mini FAT start is EndOfChain and its count is 0.
    put32(out, mini ? miniFatStart : EndOfChain);
    put32(out, quint32(miniFatSectors));
    put32(out, difatSectors ? difatStart : EndOfChain);
    put32(out, quint32(difatSectors));
    // The header lists the first 109 FAT sectors. Further ones go into DIFAT sectors.
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(out, i < fatSectors ? fatStart + quint32(i) : FreeSect);

    // The stream, or the mini stream holding it.
    out.append(stream);
    // The mini stream is padded to whole mini sectors, matching the root entry's size. padTo then
    // completes the last 512-byte sector.
    if (mini)
        out.append(QByteArray(qsizetype(miniSectors) * MiniSectorSize - stream.size(), '\0'));
    padTo(out, SectorSize);

    // The mini FAT comes right after the stream sectors, at miniFatStart.
    if (mini) {
        std::vector<quint32> miniFat(size_t(miniFatSectors) * EntriesPerSector, FreeSect);
        chain(miniFat, 0, miniSectors);
        for (quint32 v : miniFat)
            put32(out, v);
    }

    QByteArray directory;
    // The root entry's child 1 is the stream entry. In the mini case, the root's start 0 and size
    // describe the mini stream held in sector 0, and the stream entry's start 0 is mini sector 0.
    // Otherwise the stream entry's start 0 is sector 0. Two unused entries fill the directory
    // sector to 4 × 128 = 512 bytes.
    directory.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, mini ? 0 : EndOfChain,
                                    mini ? quint32(miniSectors * MiniSectorSize) : 0));
    directory.append(directoryEntry(streamName, 2, NoStream, 0, quint32(stream.size())));
    directory.append(directoryEntry({}, 0, NoStream, 0, 0));
    directory.append(directoryEntry({}, 0, NoStream, 0, 0));
    out.append(directory);

    // Each FAT sector is a full 128 entries because the table was sized in whole sectors.
    for (quint32 v : fat)
        put32(out, v);

    // DIFAT sectors: the FAT sectors after the header's 109, 127 per sector, then the next one.
    for (int d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < EntriesPerSector - 1; ++i) {
            const int index = HeaderDifatEntries + d * (EntriesPerSector - 1) + i;
            put32(out, index < fatSectors ? fatStart + quint32(index) : FreeSect);
        }
        // The last of each DIFAT sector's 128 entries points to the next DIFAT sector, or is
        // EndOfChain.
        put32(out, d + 1 < difatSectors ? difatStart + quint32(d) + 1 : EndOfChain);
    }
    return out;
}

}  // namespace platform::xls
