/*
 * Saves a BufTable to a single file and loads it back. saveToFile serializes the field definitions
 * and every stored row with QDataStream into a payload. It frames the payload with an eight-byte
 * magic, a big-endian version and a payload length, and appends a SHA-256 over everything before
 * it; parse checks those layers in that order before decoding. m_defs is the table's own copy of
 * the field list, rebuilt into MemDataset whenever it changes, so it can be written out and
 * compared with a file's fields. BufRecord reads one stored row by field name for the record
 * filter, which applyRecordFilter installs as the dataset's filter callback.
 */
#include "platform/db/BufTable.h"

#include "platform/db/RowStore.h"
#include "platform/text/AtomicFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace platform {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'X', 'B', 'U', 'F', 'T', 'B'};
constexpr quint16 kVersion = 1;
// Header: magic, two-byte version at offset 8, four-byte payload size at offset 10, 14 bytes in
// all.
constexpr qsizetype kHeaderSize = 8 + 2 + 4;
constexpr qsizetype kHashSize = 32;
// 256 MiB; larger files are reported Broken without being read.
constexpr qint64 kMaxFileSize = 256LL << 20;
// Caps the field loop before it runs, whatever count a damaged payload claims.
constexpr quint32 kMaxFields = 4096;

// Stable codes in the file, whatever the enum's values.
struct TypeCode {
    FieldType type;
    qint32 code;
};
// These codes are what files store, so changing one makes existing files unreadable; a type
// missing here is written as 0 and read back as Unknown.
constexpr TypeCode kTypeCodes[] = {
    {FieldType::Unknown, 0}, {FieldType::String, 1},   {FieldType::Memo, 2}, {FieldType::Integer, 3},
    {FieldType::LargeInt, 4}, {FieldType::Float, 5},   {FieldType::DateTime, 6}, {FieldType::Date, 7},
    {FieldType::Time, 8},    {FieldType::Blob, 9},
};

qint32 codeOf(FieldType type)
{
    for (const TypeCode& t : kTypeCodes) {
        if (t.type == type)
            return t.code;
    }
    return 0;
}

// False for any code not in the table, which parse turns into Broken.
bool typeOf(qint32 code, FieldType* type)
{
    for (const TypeCode& t : kTypeCodes) {
        if (t.code == code) {
            *type = t.type;
            return true;
        }
    }
    return false;
}

// Must mirror readValue type by type: Integer and LargeInt both go as 64-bit, and String, Memo and
// Unknown as QString.
void writeValue(QDataStream& s, FieldType type, const QVariant& v)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt: s << v.toLongLong(); break;
    case FieldType::Float: s << v.toDouble(); break;
    case FieldType::DateTime: s << v.toDateTime(); break;
    case FieldType::Date: s << v.toDate(); break;
    case FieldType::Time: s << v.toTime(); break;
    case FieldType::Blob: s << v.toByteArray(); break;
    default: s << v.toString(); break;
    }
}

QVariant readValue(QDataStream& s, FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt: { qint64 v = 0; s >> v; return v; }
    case FieldType::Float: { double v = 0; s >> v; return v; }
    case FieldType::DateTime: { QDateTime v; s >> v; return v; }
    case FieldType::Date: { QDate v; s >> v; return v; }
    case FieldType::Time: { QTime v; s >> v; return v; }
    case FieldType::Blob: { QByteArray v; s >> v; return v; }
    default: { QString v; s >> v; return v; }
    }
}

struct FileContent {
    std::vector<FieldDef> fields;
    std::vector<QVariantList> rows;
};

BufFileStatus parse(const QByteArray& data, FileContent* out)
{
    // A file that does not start with the magic is Foreign before any size check, so a short
    // unrelated file is never called Broken.
    if (data.size() < qsizetype(sizeof kMagic) || std::memcmp(data.constData(), kMagic, sizeof kMagic) != 0)
        return BufFileStatus::Foreign;
    // At least 46 bytes are needed: 14 of header plus 32 of hash, even for an empty payload.
    if (data.size() < kHeaderSize + kHashSize)
        return BufFileStatus::Broken;
    const quint16 version = qFromBigEndian<quint16>(data.constData() + 8);
    if (version > kVersion)
        return BufFileStatus::NewerVersion;
    const quint32 payloadSize = qFromBigEndian<quint32>(data.constData() + 10);
    // The size must account for the rest exactly: a 100-byte file needs a payload size of 54;
    // version 0 is treated as damage, above kVersion as NewerVersion.
    if (version == 0 || qsizetype(payloadSize) != data.size() - kHeaderSize - kHashSize)
        return BufFileStatus::Broken;
    const QByteArrayView signedPart(data.constData(), kHeaderSize + payloadSize);
    // The hash covers magic, header and payload, so any flipped byte fails here.
    if (QCryptographicHash::hash(signedPart, QCryptographicHash::Sha256) != data.right(kHashSize))
        return BufFileStatus::Broken;

    const QByteArray payload = data.mid(kHeaderSize, payloadSize);
    QDataStream s(payload);
    // Pinned so the encoding matches saveToFile whatever Qt version runs.
    s.setVersion(QDataStream::Qt_6_0);
    quint32 fieldCount = 0;
    s >> fieldCount;
    if (s.status() != QDataStream::Ok || fieldCount > kMaxFields)
        return BufFileStatus::Broken;
    for (quint32 i = 0; i < fieldCount; ++i) {
        FieldDef def;
        qint32 code = 0;
        qint32 size = 0;
        s >> def.name >> code >> size;
        // Empty names, unknown type codes and negative sizes are rejected.
        if (s.status() != QDataStream::Ok || def.name.isEmpty() || !typeOf(code, &def.type) ||
            size < 0)
            return BufFileStatus::Broken;
        def.size = size;
        out->fields.push_back(def);
    }
    quint32 rowCount = 0;
    s >> rowCount;
    // every cell takes at least its NULL flag
    if (s.status() != QDataStream::Ok || (rowCount > 0 && (fieldCount == 0 || rowCount > payload.size() / fieldCount)))
        return BufFileStatus::Broken;
    out->rows.reserve(rowCount);
    for (quint32 r = 0; r < rowCount; ++r) {
        QVariantList row;
        row.reserve(fieldCount);
        for (const FieldDef& def : out->fields) {
            quint8 null = 1;
            s >> null;
            // A nonzero flag means NULL and no value follows in the stream.
            row << (null ? QVariant() : readValue(s, def.type));
        }
        // QDataStream reads nothing more once its status fails, so checking once per row is enough
        // to catch a truncated row.
        if (s.status() != QDataStream::Ok)
            return BufFileStatus::Broken;
        out->rows.push_back(std::move(row));
    }
    // Leftover bytes after the last row also count as damage.
    return s.atEnd() ? BufFileStatus::Ok : BufFileStatus::Broken;
}

// Order and count must match; names compare case-insensitively, types exactly, sizes not at all.
bool sameFields(const std::vector<FieldDef>& a, const std::vector<FieldDef>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name.compare(b[i].name, Qt::CaseInsensitive) != 0 || a[i].type != b[i].type)
            return false;
    }
    return true;
}

} // namespace

bool BufRecord::isNull(const QString& field) const
{
    const int i = m_dataSet.fieldIndex(field);
    // An unknown field reads as NULL.
    return i < 0 || m_dataSet.cellIsNull(m_row, i);
}

QString BufRecord::asString(const QString& field) const
{
    const int i = m_dataSet.fieldIndex(field);
    return i < 0 ? QString() : m_dataSet.cellString(m_row, i);
}

qint64 BufRecord::asInteger(const QString& field) const
{
    const int i = m_dataSet.fieldIndex(field);
    return i < 0 ? 0 : m_dataSet.cellInt64(m_row, i);
}

QDateTime BufRecord::asDateTime(const QString& field) const
{
    const int i = m_dataSet.fieldIndex(field);
    return i < 0 ? QDateTime() : m_dataSet.cellDateTime(m_row, i);
}

QVariant BufRecord::value(const QString& field) const
{
    const int i = m_dataSet.fieldIndex(field);
    return i < 0 ? QVariant() : m_dataSet.cellVariant(m_row, i);
}

BufTable::BufTable()
{
    setName(QStringLiteral("BufDataSet"));
}

BufTable::~BufTable() = default;

void BufTable::addField(const QString& name, FieldType type, int size)
{
    // Clears the dataset's fields first, then rebuildFields re-adds all of m_defs with the new
    // one, so m_defs stays the single source of the field list.
    MemDataset::clearFields(); // throws while open
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    m_defs.push_back(def);
    rebuildFields();
}

void BufTable::clearFields()
{
    MemDataset::clearFields();
    m_defs.clear();
}

void BufTable::rebuildFields()
{
    MemDataset::clearFields();
    for (const FieldDef& def : m_defs)
        MemDataset::addField(def.name, def.type, def.size);
}

int BufTable::storedRecordCount() const
{
    // rows() may be null; its count ignores the filter.
    return active() && rows() ? rows()->rowCount() : 0;
}

BufFileStatus BufTable::saveToFile(const QString& path)
{
    open();
    QByteArray payload;
    {
        QDataStream s(&payload, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s << quint32(m_defs.size());
        for (const FieldDef& def : m_defs)
            s << def.name << codeOf(def.type) << qint32(def.size);
        // Cells are read by stored row index, so rows hidden by a filter are saved too.
        const int count = storedRecordCount();
        s << quint32(count);
        for (int r = 0; r < count; ++r) {
            for (size_t f = 0; f < m_defs.size(); ++f) {
                const bool null = cellIsNull(r, int(f));
                s << quint8(null ? 1 : 0);
                if (!null)
                    writeValue(s, m_defs[f].type, cellVariant(r, int(f)));
            }
        }
    }
    QByteArray data(kMagic, sizeof kMagic);
    char header[6];
    qToBigEndian<quint16>(kVersion, header);
    qToBigEndian<quint32>(quint32(payload.size()), header + 2);
    data.append(header, sizeof header);
    data.append(payload);
    // The hash is taken over magic, header and payload assembled so far, matching what parse
    // checks.
    data.append(QCryptographicHash::hash(data, QCryptographicHash::Sha256));

    // A missing folder is the caller's fault, not something to create here.
    if (!QFileInfo(path).absoluteDir().exists() || !writeFileAtomic(path, data))
        return BufFileStatus::WriteFailed;
    return BufFileStatus::Ok;
}

BufFileStatus BufTable::loadFromFile(const QString& path)
{
    FileContent content;
    // Stays NotFound when the file cannot be opened.
    BufFileStatus status = BufFileStatus::NotFound;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        if (file.size() > kMaxFileSize) {
            status = BufFileStatus::Broken;
        } else {
            const QByteArray data = file.readAll();
            // A short read is treated as damage.
            status = data.size() == file.size() ? parse(data, &content) : BufFileStatus::Broken;
        }
    }
    // A table with fields accepts only a file whose fields match.
    if (status == BufFileStatus::Ok && !m_defs.empty() && !sameFields(m_defs, content.fields))
        status = BufFileStatus::FieldsDiffer;

    // Closing and emptying happen on every status, so a failed load still leaves an open, empty
    // table.
    close();
    emptyTable(); // the kept rows
    // Only a table without fields adopts the file's definitions.
    if (status == BufFileStatus::Ok && m_defs.empty()) {
        m_defs = content.fields;
        rebuildFields();
    }
    open();
    if (status == BufFileStatus::Ok && !content.rows.empty()) {
        // Controls are disabled during the bulk append, and first() puts the cursor on the first
        // record afterwards.
        disableControls();
        for (const QVariantList& row : content.rows)
            appendRecord(row);
        first();
        enableControls();
    }
    return status;
}

void BufTable::applyRecordFilter()
{
    // A closed table is left unchanged.
    if (!active())
        return;
    disableControls();
    if (m_recordFilter) {
        // The callback receives the stored row index and captures this, so it relies on the table
        // outliving its own filter.
        setFilterRecord([this](int storedRow) { return m_recordFilter(BufRecord(*this, storedRow)); });
        setFiltered(true);
    } else {
        setFilterRecord({});
    }
    first();
    enableControls();
}

}
