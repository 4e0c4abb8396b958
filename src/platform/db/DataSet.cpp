/*
 * Holds an open table of rows and presents a filtered, sorted and optionally master-linked view of
 * them, with a cursor on a current row. Rows live in a RowStore and are addressed by stored row
 * number. m_view lists the stored rows that pass the link, the filter expression and the record
 * callback, in the order applySort left in m_order, and m_current is an index into m_view. Sorting
 * first gives each key column dense ranks (numbers, times, bytes or dictionary-ordered texts),
 * then counting-sorts the rows by those ranks. A detail data set picks its candidate rows from a
 * LinkIndex built over its link fields. Each change to rows, sort, filter or link rebuilds the
 * view and reaches observers through notify, which disableControls and enableControls can hold
 * back and replay as one Reset and Scrolled.
 */
#include "platform/db/DataSet.h"

#include "platform/db/CellValue.h"
#include "platform/db/DbTexts.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/LargeVector.h"
#include "platform/db/RowStore.h"
#include "platform/db/TextCollation.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace platform {

// True for the three numeric field types. Locate and master-link matching use it to compare cells
// by value rather than by bytes.
bool isNumericFieldType(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::LargeInt || type == FieldType::Float;
}

namespace {

// Date, DateTime and Time cells are compared and ranked through their temporal key rather than as
// text.
bool isTemporalType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Time;
}

// Splits a name list on commas or semicolons, trims each part and drops empty ones, so "a; ,b"
// gives [a, b]. Locate, sort specs and link field lists all use it.
QStringList splitFieldList(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// Compares a stored cell with a value given in code (locate, keys, links).
class ValueMatcher {
public:
    // Picks once how matches() will compare, so the row loop does no conversion. Numeric fields
    // compare as integers when the value reads as one (the string "42" or a qint64) and as doubles
    // otherwise. Temporal fields compare by temporal key. Everything else, and any value under
    // PartialKey, compares by UTF-8 bytes or by case-folded text.
    ValueMatcher(int field, FieldType type, const QVariant& value, LocateOptions options)
        : m_field(field), m_type(type), m_options(options)
    {
        m_null = !value.isValid() || value.isNull();
        if (m_null)
            return;
        const int id = value.typeId();
        if (isNumericFieldType(type)) {
            bool ok = false;
            // A string is trimmed before parsing, so " 7 " still reads as the integer 7.
            if (id == QMetaType::QString) {
                const QString t = value.toString().trimmed();
                m_integer = t.toLongLong(&m_isInt);
                m_number = t.toDouble(&ok);
            } else {
                m_number = value.toDouble(&ok);
                m_integer = value.toLongLong(&m_isInt);
                // A double or float variant never takes the Int path even when it is whole, so 3.0
                // is compared against cells as a double.
                m_isInt = m_isInt && (id != QMetaType::Double && id != QMetaType::Float);
            }
            // Under PartialKey a number falls through to text, so "12" matches any cell that
            // starts with those bytes, such as "125".
            if (ok && !options.testFlag(LocateOption::PartialKey)) {
                m_mode = m_isInt ? Int : Double;
                return;
            }
        } else if (isTemporalType(type)) {
            std::optional<qint64> key;
            QString text;
            // Date and time variants are written out as text first, so that temporalKeyOfLiteral
            // alone produces the key for every input kind.
            if (id == QMetaType::QDateTime)
                text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
            else if (id == QMetaType::QDate)
                text = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            else if (id == QMetaType::QTime)
                text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
            else
                text = value.toString();
            key = cell::temporalKeyOfLiteral(text, type);
            if (key && !options.testFlag(LocateOption::PartialKey)) {
                m_key = *key;
                m_mode = Temporal;
                return;
            }
        }
        // Byte arrays keep their raw bytes and everything else uses the UTF-8 of its string form,
        // so the value compares byte for byte with the stored cell.
        const QString text = id == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
        m_bytes = id == QMetaType::QByteArray ? value.toByteArray() : text.toUtf8();
        m_folded = text.toCaseFolded();
        m_mode = options.testFlag(LocateOption::CaseInsensitive) ? TextCi : Text;
    }

    // NULL matches only NULL: a null value against a null cell is true, and either side null alone
    // is false. Numeric modes also require the cell to parse, so an unparsable cell never equals
    // 0.
    bool matches(const RowStore& rows, int row) const
    {
        const bool isNull = rows.isNull(row, m_field);
        if (m_null || isNull)
            return m_null && isNull;
        const std::string_view v = rows.cell(row, m_field);
        const bool partial = m_options.testFlag(LocateOption::PartialKey);
        switch (m_mode) {
        case Int: {
            bool ok = false;
            return cell::toInt64(v, &ok) == m_integer && ok;
        }
        case Double: {
            bool ok = false;
            return cell::toDouble(v, &ok) == m_number && ok;
        }
        case Temporal: {
            const auto k = cell::temporalKey(v, m_type);
            return k && *k == m_key;
        }
        // Exact text needs the same length and the same bytes. PartialKey only needs the cell to
        // begin with the value's bytes.
        case Text:
            if (partial)
                return v.size() >= size_t(m_bytes.size()) && std::memcmp(v.data(), m_bytes.constData(), size_t(m_bytes.size())) == 0;
            return v.size() == size_t(m_bytes.size()) && std::memcmp(v.data(), m_bytes.constData(), v.size()) == 0;
        // The cell is case-folded on every call; m_folded was folded once in the constructor.
        case TextCi: {
            const QString f = cell::utf8(v).toCaseFolded();
            return partial ? f.startsWith(m_folded) : f == m_folded;
        }
        }
        return false;
    }

private:
    enum Mode { Int, Double, Temporal, Text, TextCi };
    int m_field;
    FieldType m_type;
    LocateOptions m_options;
    // Set when the given value was invalid or null; matches() then looks only at the cell's null
    // flag.
    bool m_null = false;
    Mode m_mode = Text;
    bool m_isInt = false;
    qint64 m_integer = 0;
    double m_number = 0;
    qint64 m_key = 0;
    QByteArray m_bytes;
    QString m_folded;
};

// Fields count as the same when names and types agree position by position. installRefreshed uses
// this to choose between keeping filter, sort and position and going through installOpened.
bool sameFields(const std::vector<FieldDef>& a, const std::vector<FieldDef>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type)
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------- Field

Field::Field(DataSet* dataSet, int index, FieldDef def) : m_dataSet(dataSet), m_index(index), m_def(std::move(def))
{
}

// Each accessor reads at the data set's current stored row. With no current row (-1), cellIsNull
// reports NULL and the readers return their empty or zero value.
bool Field::isNull() const { return m_dataSet->cellIsNull(m_dataSet->currentStoredRow(), m_index); }
QString Field::asString() const { return m_dataSet->cellString(m_dataSet->currentStoredRow(), m_index); }
int Field::asInteger() const { return int(m_dataSet->cellInt64(m_dataSet->currentStoredRow(), m_index)); }
qint64 Field::asInt64() const { return m_dataSet->cellInt64(m_dataSet->currentStoredRow(), m_index); }
double Field::asDouble() const { return m_dataSet->cellDouble(m_dataSet->currentStoredRow(), m_index); }
QDateTime Field::asDateTime() const { return m_dataSet->cellDateTime(m_dataSet->currentStoredRow(), m_index); }
QDate Field::asDate() const { return m_dataSet->cellDate(m_dataSet->currentStoredRow(), m_index); }
QTime Field::asTime() const { return m_dataSet->cellTime(m_dataSet->currentStoredRow(), m_index); }
QByteArray Field::asBytes() const { return m_dataSet->cellBytes(m_dataSet->currentStoredRow(), m_index); }
QVariant Field::asVariant() const { return m_dataSet->cellVariant(m_dataSet->currentStoredRow(), m_index); }
QString Field::displayText() const { return m_dataSet->cellDisplayText(m_dataSet->currentStoredRow(), m_index); }

// NULL is false. A numeric field is true when its value is non-zero, so 0.5 is true. Any other
// field is true only for one of the listed words, matched after trimming and ignoring case, so
// "Yes" is true while "no" or "2" is false.
bool Field::asBoolean() const
{
    const int row = m_dataSet->currentStoredRow();
    if (m_dataSet->cellIsNull(row, m_index))
        return false;
    if (isNumeric())
        return m_dataSet->cellDouble(row, m_index) != 0.0;
    const QString t = m_dataSet->cellString(row, m_index).trimmed();
    for (const char* yes : {"1", "true", "t", "y", "yes", "j", "ja"})
        if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A write needs a current row; without one it throws the no-record error naming the data set. The
// write itself goes to setCellValue, whose DataSet version throws the read-only error.
void Field::setValue(const QVariant& value)
{
    const int row = m_dataSet->currentStoredRow();
    if (row < 0)
        throw DataSetError(dbtexts::rsdbnorecord.text().arg(m_dataSet->name()));
    m_dataSet->setCellValue(row, m_index, value);
}

// ---------------------------------------------------------------- master link

struct DataSet::MasterLink {
    // masterFields and detailFields pair up by position.
    QStringList masterFields;
    QStringList detailFields;
    // Holds the field numbers of detailFields, with -1 for a name that is not found. installOpened
    // and setMasterLink fill it again.
    std::vector<int> detailIndex;
    // Set when the master had a current row and each master field was found. values and
    // masterTypes then hold its cells and types, one entry per master field.
    bool masterHasRow = false;
    std::vector<Cell> values;
    std::vector<FieldType> masterTypes;
};

namespace {

// One link field's part of a key: numbers by value (as passesLink compares them), everything
// else by its bytes. False where no master value can equal the cell.
bool appendLinkKey(std::string& key, std::string_view v, bool numeric)
{
    // A numeric part is the eight bytes of the double, so "1" and "1.0" give the same key. A text
    // part is a four-byte length followed by the bytes, so ("ab","c") and ("a","bc") produce
    // different keys.
    if (numeric) {
        bool ok = false;
        double x = cell::toDouble(v, &ok);
        if (!ok || std::isnan(x))
            return false;
        if (x == 0)
            x = 0;  // -0 equals 0
        key.append(reinterpret_cast<const char*>(&x), sizeof x);
        return true;
    }
    const quint32 size = quint32(v.size());
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(v);
    return true;
}

}  // namespace

class DataSet::MasterObserver : public DataSetObserver {
public:
    explicit MasterObserver(DataSet* detail) : m_detail(detail) {}
    // Each master event refreshes the detail's view, and Destroyed also unlinks it. The detail's
    // unique_ptr is released before delete this so the observer is not deleted twice. m_detail is
    // copied into a local first, because members cannot be read after delete.
    void dataSetEvent(DataSet& master, DataSetEvent event) override
    {
        if (event == DataSetEvent::Destroyed) {
            m_detail->m_master = nullptr;
            m_detail->m_link.reset();
            m_detail->m_masterObserver.release(); // owned by the detail, deleted below
            DataSet* detail = m_detail;
            delete this;
            detail->masterMoved(); // unlinked: all rows again
            return;
        }
        m_detail->masterMoved();
    }

private:
    DataSet* m_detail;
};

// ---------------------------------------------------------------- DataSet

DataSet::DataSet() = default;

// A detail unhooks from its master first. Observers are told Destroyed from a copy of the list, so
// an observer that changes the list during the call does not disturb the loop.
DataSet::~DataSet()
{
    if (m_master && m_masterObserver)
        m_master->removeObserver(m_masterObserver.get());
    const auto observers = m_observers;
    for (DataSetObserver* o : observers)
        o->dataSetEvent(*this, DataSetEvent::Destroyed);
}

// Leaves no fields, rows, order, view or link index, and no current row. Filter, sort text, link
// and observers stay in place for the next open.
void DataSet::resetState()
{
    m_fields.clear();
    m_defs.clear();
    m_rows.reset();
    m_linkIndex.reset();
    m_order.clear();
    m_view.clear();
    m_current = -1;
    m_eof = m_bof = true;
}

// Hands the rows to the caller. The data set is left with no RowStore, and the cell readers then
// report NULL.
std::unique_ptr<RowStore> DataSet::takeRows()
{
    return std::move(m_rows);
}

// Calling close on a data set that is already closed does nothing. The generation bump means
// bookmarks taken earlier can only be found again by key.
void DataSet::close()
{
    if (!m_active)
        return;
    m_active = false;
    resetState();
    ++m_generation;
    notify(DataSetEvent::Closed);
}

// Same lookup as fieldIndex. Returns nullptr when the field is absent, where fieldByName throws
// instead.
Field* DataSet::findField(const QString& name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

// An exact name wins over a case-insensitive match. With fields "Id" and "ID", asking for "ID"
// finds the second; otherwise the first case-insensitive match is returned.
int DataSet::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].name == name)
            return int(i);
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Field& DataSet::fieldByName(const QString& name) const
{
    Field* f = findField(name);
    if (!f)
        throw DataSetError(dbtexts::rsdbfieldnotfound.text().arg(m_name, name));
    return *f;
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const FieldDef& d : m_defs)
        names.append(d.name);
    return names;
}

std::vector<FieldDef> DataSet::fieldDefs() const
{
    return m_defs;
}

// Returns the configured key name if it is a field, else a field called id in any case, else the
// first field. It is empty only when there are no fields.
QString DataSet::keyField() const
{
    if (!m_keyFieldName.isEmpty() && fieldIndex(m_keyFieldName) >= 0)
        return m_keyFieldName;
    if (const int i = fieldIndex(QStringLiteral("id")); i >= 0)
        return m_defs[size_t(i)].name;
    return m_defs.empty() ? QString() : m_defs.front().name;
}

// Takes a stored row. Row -1, or a data set with no key field, gives an invalid QVariant.
QVariant DataSet::keyValue(int row) const
{
    if (row < 0)
        return {};
    const int f = fieldIndex(keyField());
    return f < 0 ? QVariant() : cellVariant(row, f);
}

// Returns a view index, not a stored row: the first visible row whose key field equals key under
// ValueMatcher's rules, so key 5 finds a cell holding "5". Returns -1 for an invalid key, no rows
// or no match.
int DataSet::findKeyRow(const QVariant& key) const
{
    if (!key.isValid() || !m_rows)
        return -1;
    const int f = fieldIndex(keyField());
    if (f < 0)
        return -1;
    const ValueMatcher m(f, m_defs[size_t(f)].type, key, {});
    for (size_t i = 0; i < m_view.size(); ++i)
        if (m.matches(*m_rows, m_view[i]))
            return int(i);
    return -1;
}

// Builds the Field objects and installs the rows, then checks settings made while closed against
// the new fields. A filter that fails to bind, or a sort that names a missing field, is dropped.
// Its error is rethrown only after the open has finished and observers heard Opened, so the data
// set stays open.
void DataSet::installOpened(std::vector<FieldDef> defs, std::unique_ptr<RowStore> rows)
{
    resetState();
    m_defs = std::move(defs);
    for (size_t i = 0; i < m_defs.size(); ++i)
        m_fields.push_back(std::make_unique<Field>(this, int(i), m_defs[i]));
    m_rows = std::move(rows);
    ++m_generation;
    m_active = true;

    // A filter or sort set while closed is checked now; when it does not fit the fields the
    // data set opens without it and the caller hears why.
    std::exception_ptr problem;
    if (m_filterExpr) {
        try {
            m_filterExpr->bind(m_defs, m_filterOptions);
        } catch (const FilterError&) {
            m_filterExpr.reset();
            m_filterText.clear();
            m_filtered = false;
            problem = std::current_exception();
        }
    }
    // Sort keys are field numbers, so they are resolved again from the text on each open. Link
    // detail indexes below are looked up again for the same reason.
    m_sortKeys.clear();
    if (!m_sortText.isEmpty()) {
        try {
            m_sortKeys = resolveSort(m_sortText);
        } catch (const DataSetError&) {
            m_sortText.clear();
            problem = std::current_exception();
        }
    }
    if (m_link) {
        m_link->detailIndex.clear();
        for (const QString& f : m_link->detailFields)
            m_link->detailIndex.push_back(fieldIndex(f));
    }
    // Sorting comes before the view because rebuildView reads m_order and, for a detail, the link
    // index built over it.
    applySort();
    rebuildView(-1);
    notify(DataSetEvent::Opened);
    fireScrolled();
    if (problem)
        std::rethrow_exception(problem);
}

// Reads the current row's key before the rows are swapped. With unchanged fields the filter, sort
// and link stay, and the position is kept by key. If that key is gone, the old index is clamped:
// old index 7 with 5 rows left lands on 4.
void DataSet::installRefreshed(std::vector<FieldDef> defs, std::unique_ptr<RowStore> rows)
{
    const QVariant key = keyValue(currentStoredRow());
    const int oldIndex = m_current;
    if (!sameFields(m_defs, defs)) {
        installOpened(std::move(defs), std::move(rows));
        return;
    }
    m_defs = std::move(defs);
    m_rows = std::move(rows);
    ++m_generation;
    applySort();
    rebuildView(-1);
    int target = findKeyRow(key);
    if (target < 0 && !m_view.empty())
        target = std::clamp(oldIndex, 0, int(m_view.size()) - 1);
    m_current = m_view.empty() ? -1 : std::max(target, 0);
    m_eof = m_bof = m_view.empty();
    notify(DataSetEvent::Reset);
    fireScrolled();
}

// Full resort and view rebuild after the rows changed. keepStoredRow stays current if it is still
// visible.
void DataSet::rowsChanged(int keepStoredRow)
{
    ++m_generation;
    applySort();
    rebuildView(keepStoredRow);
    notify(DataSetEvent::Reset);
    fireScrolled();
}

// Requires the new row to be the last stored row. With a sort the row may belong anywhere, so
// everything is redone. Without one it is appended to the view and made current only if it passes
// link and filter; otherwise the position stays.
void DataSet::rowAppended()
{
    const int row = m_rows->rowCount() - 1;
    if (!m_sortKeys.empty()) {
        rowsChanged(row);
        return;
    }
    // Without a sort the new row can only go to the end of the view.
    ++m_generation;
    if (passes(row)) {
        m_view.push_back(row);
        m_current = int(m_view.size()) - 1;
    }
    m_eof = m_bof = m_view.empty();
    notify(DataSetEvent::Reset);
    fireScrolled();
}

// Stored rows at or after storedRow move up one number, so each index in the view and the order is
// shifted before the new row is added. The row goes into the view before the current row, or at
// the end when atEnd is set or there is no current row, and becomes current.
void DataSet::rowInserted(int storedRow, bool atEnd)
{
    ++m_generation;
    for (int& r : m_view)
        if (r >= storedRow)
            ++r;
    for (int& r : m_order)
        if (r >= storedRow)
            ++r;
    // When in use, m_order lists every stored row, so the new row must appear in it; it goes last
    // until the next sort.
    if (!m_order.empty())
        m_order.push_back(storedRow);
    const size_t at = atEnd || m_current < 0 ? m_view.size() : size_t(m_current);
    m_view.insert(m_view.begin() + ptrdiff_t(at), storedRow);
    m_current = int(at);
    m_bof = m_eof = false;
    notify(DataSetEvent::Reset);
    fireScrolled();
}

// Drops the stored row from the view and the order and closes the gap in numbering. The current
// index stays, clamped to the last row, so removing the last visible row moves the cursor to the
// new last row.
void DataSet::rowRemoved(int storedRow)
{
    ++m_generation;
    auto drop = [storedRow](std::vector<int>& rows) {
        rows.erase(std::remove(rows.begin(), rows.end(), storedRow), rows.end());
        for (int& r : rows)
            if (r > storedRow)
                --r;
    };
    drop(m_view);
    drop(m_order);
    m_current = m_view.empty() ? -1 : std::min(m_current, int(m_view.size()) - 1);
    m_eof = m_bof = m_view.empty();
    notify(DataSetEvent::Reset);
    fireScrolled();
}

// Without a link every row passes; a link with no master row passes none. Each link field must be
// non-null on both sides. When both the detail and the master type are numeric, cells compare as
// doubles ("2" equals "2.0"); otherwise they compare byte for byte.
bool DataSet::passesLink(int row) const
{
    if (!m_link)
        return true;
    if (!m_link->masterHasRow)
        return false;
    for (size_t i = 0; i < m_link->detailIndex.size(); ++i) {
        const int f = m_link->detailIndex[i];
        const Cell& m = m_link->values[i];
        if (f < 0 || m.null || m_rows->isNull(row, f))
            return false;
        const std::string_view v = m_rows->cell(row, f);
        if (isNumericFieldType(m_defs[size_t(f)].type) && isNumericFieldType(m_link->masterTypes[i])) {
            bool a = false, b = false;
            const double x = cell::toDouble(v, &a);
            const double y = cell::toDouble(std::string_view(m.bytes.constData(), size_t(m.bytes.size())), &b);
            if (!a || !b || x != y)
                return false;
        } else if (v.size() != size_t(m.bytes.size()) || std::memcmp(v.data(), m.bytes.constData(), v.size()) != 0) {
            return false;
        }
    }
    return true;
}

// The link is checked first, and the filter only while filtering is on: then the bound expression
// and the record callback must both accept the row. An expression that is not yet bound is not
// applied.
bool DataSet::passes(int storedRow) const
{
    if (m_link && !passesLink(storedRow))
        return false;
    if (!m_filtered)
        return true;
    if (m_filterExpr && m_filterExpr->isBound() && !m_filterExpr->matches(*m_rows, storedRow))
        return false;
    return !m_filterRecord || m_filterRecord(storedRow);
}

// Candidates come from the link index for a detail, else from m_order when sorted, else in stored
// order, and each must pass passes(). keepStoredRow stays current if it is visible, else the first
// row does. m_bof is set even when rows exist, while m_eof is set only for an empty view.
void DataSet::rebuildView(int keepStoredRow)
{
    m_view.clear();
    if (!m_rows) {
        m_current = -1;
        m_eof = m_bof = true;
        return;
    }
    const int n = m_rows->rowCount();
    const std::optional<std::span<const int>> linked = linkedRows();
    m_view.reserve(linked ? linked->size() : size_t(n));
    auto consider = [&](int row) {
        if (passes(row))
            m_view.push_back(row);
    };
    if (linked) {
        for (int r : *linked)
            consider(r);
    } else if (m_order.empty()) {
        for (int r = 0; r < n; ++r)
            consider(r);
    } else {
        for (int r : m_order)
            consider(r);
    }
    m_current = m_view.empty() ? -1 : 0;
    if (keepStoredRow >= 0) {
        const auto it = std::find(m_view.begin(), m_view.end(), keepStoredRow);
        if (it != m_view.end())
            m_current = int(it - m_view.begin());
    }
    m_eof = m_view.empty();
    m_bof = true;
}

namespace {

// Sorts items by their 64-bit key (equal keys in any order), `scratch` holding as many: a radix
// sort from the highest bit in which the keys differ, 11 bits at a time for many items and 8 for
// fewer, then each bucket on by itself. After the first pass a bucket fits the cache, and few
// buckets keep the scattered writes on few pages.
template <typename Item>
void sortByKey(Item* items, Item* scratch, size_t n)
{
    // Fewer than 64 items are sorted by comparison instead of by buckets.
    if (n < 64) {
        std::sort(items, items + n, [](const Item& a, const Item& b) { return a.key < b.key; });
        return;
    }
    const uint64_t key0 = items[0].key;
    // differ collects each bit in which some key differs from the first. Zero means all keys are
    // equal, and the range is already in order.
    uint64_t differ = 0;
    for (size_t i = 1; i < n; ++i)
        differ |= items[i].key ^ key0;
    if (differ == 0)
        return;
    // Example: 100 items whose keys differ only in bits 0..19 give high = 20, bits = 8 and shift =
    // 12. The pass buckets on bits 12..19 into 256 buckets, and each bucket then recurses on the
    // lower bits.
    const int high = 64 - std::countl_zero(differ); // the keys agree above this bit
    const int bits = std::min(high, n >= 65536 ? 11 : 8);
    const int shift = high - bits;
    const uint64_t mask = (uint64_t(1) << bits) - 1;
    std::vector<size_t> end(size_t(1) << bits, 0); // of each bucket, once the items are placed
    for (size_t i = 0; i < n; ++i)
        ++end[(items[i].key >> shift) & mask];
    // The counts become each bucket's start. The scatter advances them, leaving end[d] at the end
    // of bucket d, which the loop below takes as the next bucket's begin.
    std::exclusive_scan(end.begin(), end.end(), end.begin(), size_t(0));
    for (size_t i = 0; i < n; ++i)
        scratch[end[(items[i].key >> shift) & mask]++] = items[i];
    std::copy(scratch, scratch + n, items);
    for (size_t d = 0, begin = 0; d < end.size(); begin = end[d++])
        if (end[d] - begin > 1)
            sortByKey(items + begin, scratch + begin, end[d] - begin);
}

// How far ahead a scan of a column asks for its cells.
constexpr int prefetchRows = 16;

// Numbers as 64-bit keys in the same order (-0.0 as 0.0).
uint64_t orderedKey(qint64 v)
{
    // Flipping the sign bit turns signed order into unsigned order. -1 becomes 0x7FFF...F and 0
    // becomes 0x8000...0, so -1 still sorts first.
    return quint64(v) ^ (quint64(1) << 63);
}

uint64_t orderedKey(double v)
{
    // Positive doubles get the sign bit set, and negative ones are fully inverted so that larger
    // magnitudes sort lower. 1.0 (0x3FF0...) becomes 0xBFF0..., and -1.0 (0xBFF0...) becomes
    // 0x400F...F.
    const uint64_t bits = std::bit_cast<uint64_t>(v == 0 ? 0.0 : v);
    return bits >> 63 ? ~bits : bits | (quint64(1) << 63);
}

// Dense ranks of a column's numbers (or times) in order: 0 for NULL, then 1, 2, ... (equal values
// share a rank). Returns the number of ranks used.
template <typename T, typename Read>
uint32_t rankNumbers(const RowStore& rows, int field, std::vector<uint32_t>& rank, Read read)
{
    struct Keyed {
        uint64_t key;
        uint32_t row;
    };
    // rank must already hold one zero per row. Rows that are NULL, or whose read gives no value,
    // keep rank 0.
    const int n = rows.rowCount();
    LargeVector<Keyed> keyed;
    keyed.reserve(size_t(n));
    uint64_t low = ~uint64_t(0), high = 0;
    for (int r = 0; r < n; ++r) {
        if (r + prefetchRows < n)
            rows.prefetch(r + prefetchRows, field);
        if (rows.isNull(r, field))
            continue;
        if (const std::optional<T> v = read(rows.cell(r, field))) {
            const uint64_t key = orderedKey(*v);
            low = std::min(low, key);
            high = std::max(high, key);
            keyed.push_back({key, uint32_t(r)});
        }
    }
    // Only NULLs: one rank, 0, is in use.
    if (keyed.empty())
        return 1;
    uint32_t next = 0;
    // For integer types the gap between keys equals the gap between values. When the range is
    // under the count plus 1024, a table over it marks the values present and numbers them in
    // order. Example: values 5, 7, 7, 9 give a table of five slots, ranks 1, 2, 2, 3 and a return
    // of 4.
    if (std::is_integral_v<T> && high - low < uint64_t(keyed.size()) + 1024) {
        // Integers of a narrow range (ids, codes, flags, risk groups): ranks straight from the values.
        LargeVector<uint32_t> rankOf(size_t(high - low) + 1, 0);
        for (const Keyed& k : keyed)
            rankOf[size_t(k.key - low)] = 1;
        for (uint32_t& k : rankOf)
            k = k ? ++next : 0;
        for (const Keyed& k : keyed)
            rank[k.row] = rankOf[size_t(k.key - low)];
        return next + 1;
    }
    // Otherwise the keys are radix sorted, and equal neighbours share a rank.
    LargeVector<Keyed> scratch(keyed.size());
    sortByKey(keyed.data(), scratch.data(), keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || keyed[i - 1].key != keyed[i].key)
            ++next;
        rank[keyed[i].row] = next;
    }
    return next + 1;
}

// Ranks blobs: non-null cells are sorted by raw bytes (string_view order, ties by row) and equal
// bytes share a rank, while NULL stays 0. The return counts rank 0 as used.
uint32_t rankBytes(const RowStore& rows, int field, std::vector<uint32_t>& rank)
{
    const int n = rows.rowCount();
    LargeVector<std::pair<std::string_view, int>> values;
    values.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        if (!rows.isNull(r, field))
            values.emplace_back(rows.cell(r, field), r);
    std::sort(values.begin(), values.end());
    uint32_t next = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i == 0 || values[i - 1].first < values[i].first)
            ++next;
        rank[size_t(values[i].second)] = next;
    }
    return next + 1;
}

// Dense ranks (from 1) of texts in dictionary order (TextCollation): sorted eight bytes of base
// letters at a time, each group of texts that agree so far sorted again by their next eight (every
// text is read once, only as far as it takes), and texts with the same letters by their accents.
// The groups go on together, round by round: while many texts are still in them, their next
// letters are read in the texts' own order, so the reads run through memory rather than jump.
LargeVector<uint32_t> rankInDictionaryOrder(const LargeVector<std::string_view>& texts, uint32_t* used)
{
    struct Item {
        uint64_t key;
        uint32_t text;
    };
    const size_t n = texts.size();
    // The first letters of every text are read at once, while its memory is at hand.
    constexpr size_t early = 6;
    // Six keys of eight bytes per text, so the first 48 bytes of letters come from earlyKeys
    // without going back to the reader.
    LargeVector<uint64_t> earlyKeys(n * early);
    LargeVector<BaseLetterReader> readers;
    readers.reserve(n);
    LargeVector<Item> items(n);
    for (size_t t = 0; t < n; ++t) {
        BaseLetterReader& reader = readers.emplace_back(texts[t]);
        for (size_t k = 0; k < early; ++k)
            earlyKeys[t * early + k] = reader.nextEight();
        items[t] = {earlyKeys[t * early], uint32_t(t)};
    }
    size_t round = 0; // the groups agree on the first 8 * (round + 1) bytes of letters
    auto nextKey = [&](uint32_t t) { return round < early ? earlyKeys[t * early + round] : readers[t].nextEight(); };
    LargeVector<Item> scratch(n); // for sortByKey
    // Marks where an item's rank is one above its predecessor's. The final loop turns these marks
    // into ranks.
    std::vector<bool> startsRank(n, false); // differs from the item before it
    auto text = [&](const Item& i) { return texts[i.text]; };
    // Same letters: the accents decide (texts equal byte for byte need no reading).
    auto byAccents = [&](const Item& a, const Item& b) {
        const std::string_view x = text(a), y = text(b);
        return x != y && TextCollation::compareAccents(x, y) < 0;
    };
    LargeVector<std::pair<size_t, size_t>> groups, nextGroups; // [first, last) that agree so far
    size_t waiting = 0; // items in nextGroups
    // Sorts a group by its current key and starts a new rank at each run of equal keys. A run goes
    // on to the next round only when its key's lowest byte is non-zero. Otherwise its texts are
    // settled here, by accents when they are not all byte-identical.
    auto split = [&](size_t first, size_t last) {
        sortByKey(items.data() + first, scratch.data() + first, last - first); // a group that still agrees stays as it is
        for (size_t i = first; i < last;) {
            size_t j = i + 1;
            while (j < last && items[j].key == items[i].key)
                ++j;
            startsRank[i] = true;
            if (j - i > 1) {
                if (items[i].key & 0xFF) {
                    nextGroups.emplace_back(i, j);
                    waiting += j - i;
                } else if (std::any_of(items.begin() + ptrdiff_t(i) + 1, items.begin() + ptrdiff_t(j),
                                       [&](const Item& k) { return text(k) != text(items[i]); })) {
                    std::sort(items.begin() + ptrdiff_t(i), items.begin() + ptrdiff_t(j), byAccents);
                    // After the accent sort, a new rank starts only where neighbours differ in
                    // accents, so byte-identical texts share one rank.
                    for (size_t k = i + 1; k < j; ++k)
                        startsRank[k] = byAccents(items[k - 1], items[k]);
                }
            }
            i = j;
        }
    };
    if (n > 0)
        split(0, n);
    constexpr uint32_t none = ~uint32_t(0);
    LargeVector<uint32_t> itemOfText; // while many texts go on: where each one's item is
    // Each round gives every waiting item its next eight bytes and splits its group again. The
    // loop ends when no run both shares a key and has a non-zero lowest byte.
    while (!nextGroups.empty()) {
        groups.swap(nextGroups);
        nextGroups.clear();
        ++round;
        // Rounds below six take the stored early keys.
        if (round < early) {
            for (const auto& [first, last] : groups)
                for (size_t i = first; i < last; ++i)
                    items[i].key = nextKey(items[i].text);
        } else if (waiting >= n / 8) {
            if (itemOfText.empty())
                itemOfText.assign(n, none);
            for (const auto& [first, last] : groups)
                for (size_t i = first; i < last; ++i)
                    itemOfText[items[i].text] = uint32_t(i);
            for (size_t t = 0; t < n; ++t) {
                if (itemOfText[t] != none) {
                    items[itemOfText[t]].key = nextKey(uint32_t(t));
                    itemOfText[t] = none;
                }
            }
        } else {
            // Few texts left, all over memory: ask for the next ones' letters ahead.
            constexpr size_t ahead = 16;
            for (const auto& [first, last] : groups) {
                for (size_t i = first; i < last; ++i) {
                    if (i + ahead < last)
                        __builtin_prefetch(readers[items[i + ahead].text].position());
                    items[i].key = nextKey(items[i].text);
                }
            }
        }
        waiting = 0;
        for (const auto& [first, last] : groups)
            split(first, last);
    }
    // Items are now in final order. Each text gets the count of rank starts up to its item, so
    // ranks run from 1 to used.
    LargeVector<uint32_t> rank(n);
    uint32_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        if (startsRank[i])
            ++next;
        rank[items[i].text] = next;
    }
    *used = next;
    return rank;
}

uint32_t rankTexts(const RowStore& rows, int field, std::vector<uint32_t>& rank)
{
    // A column of few distinct texts (names, codes) sorts each text once; when the first rows are
    // mostly distinct, every row's text is sorted as it is.
    constexpr size_t sample = 4096;
    // Gives each row the dictionary-order rank of its text, 0 for NULL.
    const int n = rows.rowCount();
    std::unordered_map<std::string_view, int> ids;
    LargeVector<std::string_view> texts;
    texts.reserve(size_t(n));
    LargeVector<int> textOfRow(size_t(n), -1);
    bool repeats = true;
    for (int r = 0; r < n; ++r) {
        if (r + prefetchRows < n)
            rows.prefetch(r + prefetchRows, field);
        if (rows.isNull(r, field))
            continue;
        const std::string_view cell = rows.cell(r, field);
        if (repeats) {
            const auto [it, added] = ids.try_emplace(cell, int(texts.size()));
            if (added)
                texts.emplace_back(cell);
            textOfRow[size_t(r)] = it->second;
            // Example: if rows 0..2047 all hold different texts, texts reaches 2048 at row 2047
            // (below 4096) and de-duplication stops. Later rows each add their own entry, and
            // byte-equal entries still share a rank in rankInDictionaryOrder.
            if (added && texts.size() == sample / 2 && size_t(r) < sample) {
                repeats = false; // most of them new so far: stop looking for repeats
                ids = {};
            }
            continue;
        }
        textOfRow[size_t(r)] = int(texts.size());
        texts.emplace_back(cell);
    }
    uint32_t used = 0;
    const LargeVector<uint32_t> rankOfText = rankInDictionaryOrder(texts, &used);
    // Rows with no text get rank 0, and the return counts rank 0 as used.
    for (int r = 0; r < n; ++r)
        rank[size_t(r)] = textOfRow[size_t(r)] < 0 ? 0 : rankOfText[size_t(textOfRow[size_t(r)])];
    return used + 1;
}

} // namespace

// ---------------------------------------------------------------- detail rows by link key

// The detail rows by link key, in view order, so that following the master picks a row's
// candidates at once. Kept while the rows, their order and the link's fields and comparison stay
// (a new link on the same fields finds it built); it only picks candidates: passesLink() still
// decides.
struct DataSet::LinkIndex {
    // The RowStore stamp and m_sortStamp the index was built for. A change to either, or to fields
    // or numeric, makes linkIndex rebuild it.
    quint64 rowsStamp = 0;
    quint64 sortStamp = 0;
    std::vector<int> fields;
    // One flag per field: true when both sides of the link are numeric, which selects keys by
    // value rather than by bytes.
    std::vector<bool> numeric;
    // One numeric field of whole numbers in a narrow range (ids): the rows of value low + k are
    // rows[k ? end[k - 1] : 0, end[k]).
    bool dense = false;
    qint64 low = 0;
    LargeVector<uint32_t> end;
    // Otherwise keys ascending, rows[i] of keys[i]: for one numeric field its value's ordered
    // bits, else a hash of the fields' bytes.
    LargeVector<uint64_t> keys;
    LargeVector<int> rows;
};

namespace {

constexpr double exactWholeNumbers = 9007199254740992.0; // 2^53: every whole number up to it is a double

// A numeric link cell's value as passesLink compares it (-0 as 0); NaN where no master value can
// equal it.
double linkNumber(std::string_view v)
{
    bool ok = false;
    const double x = cell::toDouble(v, &ok);
    if (!ok)
        return std::numeric_limits<double>::quiet_NaN();
    return x == 0 ? 0.0 : x;
}

enum class LinkNumber { None, Whole, Other };

// A numeric link cell as a whole number within 2^53 (*whole), another number, or no number.
// Plain digits are read straight.
LinkNumber readLinkNumber(std::string_view v, qint64* whole)
{
    const char* p = v.data();
    const char* end = p + v.size();
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    if (p != end && end - p <= 15) {
        qint64 x = 0;
        const char* q = p;
        for (; q != end && unsigned(*q - '0') < 10; ++q)
            x = x * 10 + (*q - '0');
        if (q == end) {
            *whole = negative ? -x : x;
            return LinkNumber::Whole;
        }
    }
    const double x = linkNumber(v);
    if (std::isnan(x))
        return LinkNumber::None;
    if (std::trunc(x) != x || std::abs(x) > exactWholeNumbers)
        return LinkNumber::Other;
    *whole = qint64(x);
    return LinkNumber::Whole;
}

uint64_t linkHash(const std::string& key)
{
    return std::hash<std::string_view>{}(std::string_view(key));
}

} // namespace

// Returns the cached index when rows, sort, fields and numeric flags are unchanged, and otherwise
// rebuilds it in place. Rows are visited in view order (m_order when sorted), so each key's rows
// come out in view order.
const DataSet::LinkIndex& DataSet::linkIndex(const std::vector<int>& fields, const std::vector<bool>& numeric)
{
    if (m_linkIndex && m_linkIndex->rowsStamp == m_rows->stamp() && m_linkIndex->sortStamp == m_sortStamp
        && m_linkIndex->fields == fields && m_linkIndex->numeric == numeric)
        return *m_linkIndex;
    if (!m_linkIndex)
        m_linkIndex = std::make_unique<LinkIndex>();
    LinkIndex& index = *m_linkIndex;
    index.rowsStamp = 0; // stale until built
    index.fields = fields;
    index.numeric = numeric;
    index.dense = false;
    index.end.clear();
    index.keys.clear();
    index.rows.clear();
    const RowStore& rows = *m_rows;
    const int n = rows.rowCount();
    const bool ordered = !m_order.empty();
    auto rowAt = [&](int i) { return ordered ? m_order[size_t(i)] : i; };

    struct Keyed {
        uint64_t key;
        uint32_t position; // in view order
    };
    LargeVector<Keyed> keyed;
    // A single numeric field is scanned for whole numbers first. The scan stops at the first
    // fractional value, since that rules out the dense layout.
    if (fields.size() == 1 && numeric[0]) {
        const int f = fields[0];
        constexpr qint64 noKey = std::numeric_limits<qint64>::min();
        LargeVector<qint64> values(static_cast<size_t>(n));
        qint64 low = std::numeric_limits<qint64>::max(), high = noKey;
        size_t count = 0;
        bool fractions = false;
        for (int i = 0; i < n && !fractions; ++i) {
            const int r = rowAt(i);
            qint64 v = noKey;
            if (!rows.isNull(r, f)) {
                const LinkNumber kind = readLinkNumber(rows.cell(r, f), &v);
                fractions = kind == LinkNumber::Other;
                if (kind != LinkNumber::Whole)
                    v = noKey;
            }
            values[size_t(i)] = v;
            if (v == noKey)
                continue;
            ++count;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // The index is dense when the value range is under four times the count plus 1024; ids
        // 1..1000 give 999 < 5024. A counting sort then lists each value's rows.
        if (!fractions && count > 0 && double(high) - double(low) < 4 * double(count) + 1024) {
            // A counting sort by value keeps the view order within each value.
            index.dense = true;
            index.low = low;
            index.end.assign(size_t(high - low) + 1, 0);
            for (const qint64 v : values)
                if (v != noKey)
                    ++index.end[size_t(v - low)];
            // Here end[k] becomes the position where value low + k starts. The scatter below
            // advances it to where that value ends, which gives the layout LinkIndex describes.
            std::exclusive_scan(index.end.begin(), index.end.end(), index.end.begin(), uint32_t(0));
            index.rows.resize(count);
            for (int i = 0; i < n; ++i)
                if (const qint64 v = values[size_t(i)]; v != noKey)
                    index.rows[index.end[size_t(v - low)]++] = rowAt(i);
            index.rowsStamp = rows.stamp();
            index.sortStamp = m_sortStamp;
            return index;
        }
        // Sparse numbers are keyed on their ordered double bits, so equal values share a key
        // exactly.
        keyed.reserve(count);
        for (int i = 0; i < n; ++i) {
            const int r = rowAt(i);
            const double x = rows.isNull(r, f) ? std::numeric_limits<double>::quiet_NaN() : linkNumber(rows.cell(r, f));
            if (!std::isnan(x))
                keyed.push_back({orderedKey(x), uint32_t(i)});
        }
    } else {
        // Several fields, or non-numeric ones, are keyed on a hash of their appended parts. Rows
        // with a NULL or unusable part are left out, and a hash collision only adds candidates
        // that passesLink then rejects.
        std::string key;
        for (int i = 0; i < n; ++i) {
            const int r = rowAt(i);
            key.clear();
            bool ok = true;
            for (size_t k = 0; k < fields.size() && ok; ++k)
                ok = !rows.isNull(r, fields[k]) && appendLinkKey(key, rows.cell(r, fields[k]), numeric[k]);
            if (ok)
                keyed.push_back({linkHash(key), uint32_t(i)});
        }
    }
    LargeVector<Keyed> scratch(keyed.size());
    sortByKey(keyed.data(), scratch.data(), keyed.size());
    // Equal keys back in view order.
    for (size_t i = 0; i < keyed.size();) {
        size_t j = i + 1;
        while (j < keyed.size() && keyed[j].key == keyed[i].key)
            ++j;
        if (j - i > 1)
            std::sort(keyed.begin() + ptrdiff_t(i), keyed.begin() + ptrdiff_t(j),
                      [](const Keyed& a, const Keyed& b) { return a.position < b.position; });
        i = j;
    }
    index.keys.resize(keyed.size());
    index.rows.resize(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        index.keys[i] = keyed[i].key;
        index.rows[i] = rowAt(int(keyed[i].position));
    }
    index.rowsStamp = rows.stamp();
    index.sortStamp = m_sortStamp;
    return index;
}

// nullopt means there is no link, so all rows are scanned. An empty span means no detail row can
// match: no master row, a NULL master value or a missing detail field. Otherwise the result holds
// the candidates for the master's current values.
std::optional<std::span<const int>> DataSet::linkedRows()
{
    if (!m_link || !m_rows)
        return std::nullopt;
    const std::span<const int> none;
    MasterLink& link = *m_link;
    if (!link.masterHasRow)
        return none;
    std::vector<bool> numeric;
    for (size_t i = 0; i < link.detailIndex.size(); ++i) {
        const int f = link.detailIndex[i];
        if (f < 0 || link.values[i].null)
            return none;
        numeric.push_back(isNumericFieldType(m_defs[size_t(f)].type) && isNumericFieldType(link.masterTypes[i]));
    }
    const LinkIndex& index = linkIndex(link.detailIndex, numeric);
    auto bytes = [](const Cell& c) { return std::string_view(c.bytes.constData(), size_t(c.bytes.size())); };
    uint64_t key = 0;
    if (numeric.size() == 1 && numeric[0]) {
        bool ok = false;
        double x = cell::toDouble(bytes(link.values[0]), &ok);
        if (!ok || std::isnan(x))
            return none;
        x = x == 0 ? 0.0 : x;
        // Example: low 40 and five slots cover 40..44, so master value 42 gives k = 2 and the rows
        // from end[1] to end[2]. A value outside the range, or with a fraction, has no rows.
        if (index.dense) {
            const double last = double(index.low) + double(index.end.size() - 1);
            if (!(x >= double(index.low) && x <= last) || std::trunc(x) != x)
                return none;
            const size_t k = size_t(qint64(x) - index.low);
            const uint32_t begin = k ? index.end[k - 1] : 0;
            return std::span<const int>(index.rows.data() + begin, index.end[k] - begin);
        }
        // Sparse numeric keys and hashed keys are found by binary search in the sorted keys.
        key = orderedKey(x);
    } else {
        std::string text;
        for (size_t i = 0; i < link.values.size(); ++i)
            if (!appendLinkKey(text, bytes(link.values[i]), numeric[i]))
                return none;
        key = linkHash(text);
    }
    const auto [first, last] = std::equal_range(index.keys.begin(), index.keys.end(), key);
    const size_t begin = size_t(first - index.keys.begin());
    return std::span<const int>(index.rows.data() + begin, size_t(last - first));
}

// Ranks of one column, cached per field until the RowStore stamp or the row count changes. Rank 0
// is NULL or unreadable, and count is the number of ranks in use including 0, which applySort
// needs to size its buckets.
const DataSet::ColumnRanks& DataSet::columnRanks(int field)
{
    if (m_ranksOfColumn.size() < m_defs.size())
        m_ranksOfColumn.resize(m_defs.size());
    ColumnRanks& cached = m_ranksOfColumn[size_t(field)];
    const RowStore& rows = *m_rows;
    if (cached.rowsStamp == rows.stamp() && cached.rank.size() == size_t(rows.rowCount()))
        return cached;
    cached.rowsStamp = 0; // stale until the new ranks are in (they reuse the old ones' memory)
    std::vector<uint32_t>& rank = cached.rank;
    rank.assign(size_t(rows.rowCount()), 0);
    const FieldType type = m_defs[size_t(field)].type;
    uint32_t count = 0;
    if (type == FieldType::Float) {
        count = rankNumbers<double>(rows, field, rank, [](std::string_view v) { return std::optional<double>(cell::toDouble(v)); });
    } else if (type == FieldType::Integer || type == FieldType::LargeInt) {
        count = rankNumbers<qint64>(rows, field, rank, [](std::string_view v) { return std::optional<qint64>(cell::toInt64(v)); });
    } else if (isTemporalType(type)) {
        count = rankNumbers<qint64>(rows, field, rank, [type](std::string_view v) { return cell::temporalKey(v, type); });
    } else {
        // Blobs are ranked by raw bytes; every other type, text included, by dictionary order.
        count = type == FieldType::Blob ? rankBytes(rows, field, rank) : rankTexts(rows, field, rank);
    }
    cached.count = count;
    cached.rowsStamp = rows.stamp();
    return cached;
}

// Fills m_order with every stored row in sort order, or leaves it empty when there is no sort, in
// which case views follow stored order.
void DataSet::applySort()
{
    // m_sortStamp changes on every call, so a link index built over the old order is rebuilt.
    ++m_sortStamp;
    m_order.clear();
    if (m_sortKeys.empty() || !m_rows)
        return;
    const int n = m_rows->rowCount();
    m_order.resize(size_t(n));
    // Ranks are dense: a stable counting sort per key, the last key first, orders the rows in
    // linear time (equal rows keep the order they came in).
    std::iota(m_order.begin(), m_order.end(), 0);
    LargeVector<int> sorted(m_order.size());
    int* from = m_order.data();
    int* to = sorted.data();
    // Example with keys A then B: the pass by B runs first, then the stable pass by A, so rows
    // equal in A stay in B order.
    for (size_t k = m_sortKeys.size(); k-- > 0;) {
        const ColumnRanks& ranks = columnRanks(m_sortKeys[k].field);
        const uint32_t* rank = ranks.rank.data();
        // Descending maps rank r to count-1-r: with count 3, ranks 0, 1, 2 become 2, 1, 0, so
        // NULLs (rank 0) go last. With count 1, flip is 0 and every key stays 0.
        const uint32_t flip = m_sortKeys[k].ascending ? 0 : ranks.count - 1; // descending: count - 1 - rank
        auto keyOf = [&](int row) { return flip ? flip - rank[size_t(row)] : rank[size_t(row)]; };
        // start[key+1] counts each key, and the prefix sum turns that into each key's first slot.
        // The scatter fills the slots in input order, which keeps the pass stable.
        LargeVector<uint32_t> start(size_t(ranks.count) + 1, 0);
        for (int i = 0; i < n; ++i)
            ++start[keyOf(from[i]) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (int i = 0; i < n; ++i)
            to[start[keyOf(from[i])]++] = from[i];
        std::swap(from, to);
    }
    // from and to swap after each pass. After an odd number of passes the result sits in the
    // scratch buffer and is copied back.
    if (from != m_order.data())
        std::copy(from, from + n, m_order.data());
}

// Clamps to the view, so -3 goes to 0 and an index past the end goes to the last row. Both flags
// are cleared unless the view is empty. With fire false the cursor moves without notifying.
void DataSet::setCurrentVisible(int index, bool fire)
{
    m_current = m_view.empty() ? -1 : std::clamp(index, 0, int(m_view.size()) - 1);
    m_bof = m_eof = m_view.empty();
    if (fire)
        fireScrolled();
}

// Goes to position 0 with m_bof set; m_eof is set only for an empty view.
void DataSet::first()
{
    if (!m_active)
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(m_name));
    m_current = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    fireScrolled();
}

// Goes to the last row with m_eof set. With an empty view m_current becomes -1 and both flags are
// set.
void DataSet::last()
{
    if (!m_active)
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(m_name));
    m_current = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    fireScrolled();
}

// Moving past the last row only sets m_eof and fires nothing, so a loop that stops on eof visits
// each row once.
void DataSet::next()
{
    if (!m_active)
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(m_name));
    if (m_current + 1 < int(m_view.size())) {
        ++m_current;
        m_bof = m_eof = false;
        fireScrolled();
    } else {
        m_eof = true;
    }
}

// Moving before the first row only sets m_bof and fires nothing.
void DataSet::prior()
{
    if (!m_active)
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(m_name));
    if (m_current > 0) {
        --m_current;
        m_bof = m_eof = false;
        fireScrolled();
    } else {
        m_bof = true;
    }
}

// recNo counts from 1 and is clamped: in 10 rows, 0 goes to the first row and 100 to the last. An
// empty view is left as it is, and nothing fires when the cursor is already there with both flags
// clear.
void DataSet::moveTo(int recNo)
{
    if (!m_active)
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(m_name));
    if (m_view.empty())
        return;
    const int index = std::clamp(recNo - 1, 0, int(m_view.size()) - 1);
    if (index == m_current && !m_eof && !m_bof)
        return;
    m_current = index;
    m_bof = m_eof = false;
    fireScrolled();
}

// One field name takes a plain value or a one-element list. Several names need a list of as many
// values, else the bad-locate error is thrown. The first visible row where every matcher agrees
// becomes current; when none agrees the position stays and false is returned.
bool DataSet::locate(const QString& fieldNames, const QVariant& values, LocateOptions options)
{
    if (!m_active)
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(m_name));
    const QStringList names = splitFieldList(fieldNames);
    QVariantList list;
    if (names.size() == 1)
        list = (values.typeId() == QMetaType::QVariantList && values.toList().size() == 1) ? values.toList() : QVariantList{values};
    else
        list = values.toList();
    if (names.isEmpty() || list.size() != names.size())
        throw DataSetError(dbtexts::rsdbbadlocate.text().arg(m_name));
    std::vector<ValueMatcher> matchers;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int f = fieldIndex(names[i]);
        if (f < 0)
            throw DataSetError(dbtexts::rsdbfieldnotfound.text().arg(m_name, names[i]));
        matchers.emplace_back(f, m_defs[size_t(f)].type, list[i], options);
    }
    for (size_t i = 0; i < m_view.size(); ++i) {
        const int row = m_view[i];
        if (std::all_of(matchers.begin(), matchers.end(), [&](const ValueMatcher& m) { return m.matches(*m_rows, row); })) {
            m_current = int(i);
            m_bof = m_eof = false;
            fireScrolled();
            return true;
        }
    }
    return false;
}

// Holds the stored row, its key and the generation. The row alone is relied on only while the
// generation is unchanged.
Bookmark DataSet::bookmark() const
{
    Bookmark b;
    b.row = currentStoredRow();
    b.key = keyValue(b.row);
    b.generation = m_generation;
    return b;
}

// With the same generation the stored row must still be visible. After a generation change the key
// must be found in the view.
bool DataSet::bookmarkValid(const Bookmark& b) const
{
    if (!m_active || !b.isValid())
        return false;
    if (b.generation == m_generation)
        return std::find(m_view.begin(), m_view.end(), b.row) != m_view.end();
    return findKeyRow(b.key) >= 0;
}

// Moves by the same rules as bookmarkValid, firing Scrolled on success. On failure the cursor does
// not move.
bool DataSet::gotoBookmark(const Bookmark& b)
{
    if (!m_active || !b.isValid())
        return false;
    int index = -1;
    if (b.generation == m_generation) {
        const auto it = std::find(m_view.begin(), m_view.end(), b.row);
        index = it == m_view.end() ? -1 : int(it - m_view.begin());
    } else {
        index = findKeyRow(b.key);
    }
    if (index < 0)
        return false;
    m_current = index;
    m_bof = m_eof = false;
    fireScrolled();
    return true;
}

// Parses the text, letting parse errors propagate, and binds it to the fields only when open. A
// closed data set binds it in installOpened.
void DataSet::compileFilter(const QString& text, FilterOptions options, std::unique_ptr<FilterExpression>* out) const
{
    auto expr = FilterExpression::parse(text);
    if (m_active)
        expr->bind(m_defs, options);
    *out = std::move(expr);
}

// A blank text clears the expression, while m_filterText keeps the text as given. The view is
// rebuilt only while filtering is on.
void DataSet::setFilter(const QString& filter)
{
    std::unique_ptr<FilterExpression> expr;
    if (!filter.trimmed().isEmpty())
        compileFilter(filter, m_filterOptions, &expr); // throws; the old filter stays
    m_filterText = filter;
    m_filterExpr = std::move(expr);
    if (m_active && m_filtered) {
        rebuildView(-1);
        notify(DataSetEvent::Reset);
        fireScrolled();
    }
}

// Only a change does anything. While closed, the flag is just stored for the next open.
void DataSet::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (!m_active)
        return;
    rebuildView(-1);
    notify(DataSetEvent::Reset);
    fireScrolled();
}

// The callback runs for each candidate row in passes(), after the expression, and only while
// filtering is on.
void DataSet::setFilterRecord(RecordFilter filter)
{
    m_filterRecord = std::move(filter);
    if (m_active && m_filtered) {
        rebuildView(-1);
        notify(DataSetEvent::Reset);
        fireScrolled();
    }
}

// The expression is rebound before the options are stored, so a throwing bind leaves
// m_filterOptions as it was.
void DataSet::setFilterOptions(FilterOptions options)
{
    if (options == m_filterOptions)
        return;
    if (m_filterExpr && m_active)
        m_filterExpr->bind(m_defs, options);
    m_filterOptions = options;
    if (m_active && m_filtered) {
        rebuildView(-1);
        notify(DataSetEvent::Reset);
        fireScrolled();
    }
}

// Each comma- or semicolon-separated part is a field name, optionally followed by ASC or DESC in
// any case. "Last Name desc, Age" gives Last Name descending, then Age ascending. A single word is
// always taken as a name.
std::vector<DataSet::SortKey> DataSet::resolveSort(const QString& spec) const
{
    std::vector<SortKey> keys;
    for (const QString& part : splitFieldList(spec)) {
        QStringList words = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ascending = true;
        if (words.size() > 1) {
            const QString dir = words.last();
            const bool desc = dir.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
            if (desc || dir.compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0) {
                ascending = !desc;
                words.removeLast();
            }
        }
        const QString name = words.join(QLatin1Char(' '));
        const int f = fieldIndex(name);
        if (f < 0)
            throw DataSetError(dbtexts::rsdbfieldnotfound.text().arg(m_name, name));
        keys.push_back(SortKey{f, ascending});
    }
    return keys;
}

// While closed, only the text is stored and the keys stay empty until installOpened resolves them.
// When open, the current row is kept if it is still visible.
void DataSet::setSortedFields(const QString& spec)
{
    std::vector<SortKey> keys;
    if (m_active)
        keys = resolveSort(spec); // throws; the old order stays
    m_sortText = spec.trimmed();
    m_sortKeys = std::move(keys);
    if (!m_active || !m_rows)
        return;
    const int keep = currentStoredRow();
    applySort();
    rebuildView(keep);
    m_eof = m_bof = m_view.empty();
    notify(DataSetEvent::Reset);
    notify(DataSetEvent::Scrolled);
}

// Replaces the whole sort with one field: sort("Name", false) sets "Name DESC".
void DataSet::sort(const QString& field, bool ascending)
{
    setSortedFields(field + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
}

// Unhooks the old observer first, then builds the new link and registers a fresh observer with
// master. A null master removes the link and its index.
void DataSet::setMasterLink(DataSet* master, const QString& masterFields, const QString& detailFields)
{
    if (m_master && m_masterObserver)
        m_master->removeObserver(m_masterObserver.get());
    m_masterObserver.reset();
    m_master = master;
    m_link.reset();
    if (master) {
        m_link = std::make_unique<MasterLink>();
        m_link->masterFields = splitFieldList(masterFields);
        m_link->detailFields = splitFieldList(detailFields);
        for (const QString& f : m_link->detailFields)
            m_link->detailIndex.push_back(fieldIndex(f));
        m_masterObserver = std::make_unique<MasterObserver>(this);
        master->addObserver(m_masterObserver.get());
    } else {
        m_linkIndex.reset();
    }
    masterMoved(); // takes the master's current values also while closed, for the coming open
}

// Copies the master's current cells for the link fields, so the detail compares against this
// snapshot until the next master event. masterHasRow stays false when the field counts differ, the
// master has no current row or a master field is missing, and the view is then empty. With no
// link, the view is simply rebuilt over all rows.
void DataSet::masterMoved()
{
    if (m_link) {
        m_link->values.clear();
        m_link->masterTypes.clear();
        const int row = m_master ? m_master->currentStoredRow() : -1;
        m_link->masterHasRow = row >= 0 && m_link->masterFields.size() == m_link->detailFields.size();
        for (const QString& name : m_link->masterFields) {
            const int f = m_master ? m_master->fieldIndex(name) : -1;
            if (f < 0 || row < 0) {
                m_link->masterHasRow = false;
                m_link->values.emplace_back();
                m_link->masterTypes.push_back(FieldType::Unknown);
                continue;
            }
            m_link->values.push_back(m_master->cellIsNull(row, f) ? Cell{} : Cell{false, m_master->cellBytes(row, f)});
            m_link->masterTypes.push_back(m_master->m_defs[size_t(f)].type);
        }
    }
    if (!m_active)
        return;
    rebuildView(-1);
    notify(DataSetEvent::Reset);
    fireScrolled();
}

// Nested calls only count up. The outermost call records the current row and the generation, to be
// compared at enableControls.
void DataSet::disableControls()
{
    if (m_disableCount++ == 0) {
        m_rowAtDisable = currentStoredRow();
        m_generationAtDisable = m_generation;
        m_pendingReset = false;
    }
}

// Extra enables are ignored. At the outermost enable, a held-back Reset is sent once, then
// Scrolled if there was a reset or the row or generation changed. The after-scroll callback runs
// only when the cursor moved.
void DataSet::enableControls()
{
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    const bool reset = m_pendingReset;
    m_pendingReset = false;
    const bool moved = currentStoredRow() != m_rowAtDisable || m_generation != m_generationAtDisable;
    if (reset)
        notify(DataSetEvent::Reset);
    if (reset || moved)
        notify(DataSetEvent::Scrolled);
    if (moved && m_afterScroll)
        m_afterScroll(*this);
}

// Adding an observer twice has no effect.
void DataSet::addObserver(DataSetObserver* observer)
{
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void DataSet::removeObserver(DataSetObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

// While controls are disabled, every event except Destroyed is held back. Anything other than
// Scrolled marks a pending Reset, which enableControls sends instead.
void DataSet::notify(DataSetEvent event)
{
    if (m_disableCount > 0 && event != DataSetEvent::Destroyed) {
        if (event != DataSetEvent::Scrolled)
            m_pendingReset = true;
        return;
    }
    const auto observers = m_observers;
    for (DataSetObserver* o : observers) {
        // An observer may remove others while being told.
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
            o->dataSetEvent(*this, event);
    }
}

// While controls are disabled, neither observers nor the after-scroll callback hear of the move;
// enableControls reports it later.
void DataSet::fireScrolled()
{
    if (m_disableCount > 0)
        return;
    notify(DataSetEvent::Scrolled);
    if (m_afterScroll)
        m_afterScroll(*this);
}

// ---------------------------------------------------------------- cells

bool DataSet::cellIsNull(int row, int field) const
{
    // Row -1 (no current row) and a data set without rows read as NULL, so each reader below
    // returns its empty value for them.
    return row < 0 || !m_rows || m_rows->isNull(row, field);
}

// Copies the cell's raw bytes out of the RowStore.
QByteArray DataSet::cellBytes(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    const std::string_view v = m_rows->cell(row, field);
    return QByteArray(v.data(), qsizetype(v.size()));
}

// Returns the cell's text form for its field type.
QString DataSet::cellString(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    return cell::toText(m_rows->cell(row, field), m_defs[size_t(field)].type);
}

// NULL reads as 0, the same as a zero cell, so cellIsNull is needed to tell them apart.
qint64 DataSet::cellInt64(int row, int field) const
{
    if (cellIsNull(row, field))
        return 0;
    return cell::toInt64(m_rows->cell(row, field));
}

double DataSet::cellDouble(int row, int field) const
{
    if (cellIsNull(row, field))
        return 0;
    return cell::toDouble(m_rows->cell(row, field));
}

// A Time field has no date, so its time is paired with 1899-12-30. An unreadable time gives an
// invalid QDateTime.
QDateTime DataSet::cellDateTime(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    const std::string_view v = m_rows->cell(row, field);
    if (m_defs[size_t(field)].type == FieldType::Time) {
        const QTime t = cell::toTime(v);
        return t.isValid() ? QDateTime(QDate(1899, 12, 30), t) : QDateTime();
    }
    return cell::toDateTime(v);
}

QDate DataSet::cellDate(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    return cell::toDate(m_rows->cell(row, field));
}

// Reads a Time field directly, and any other field through the time part of its date-time.
QTime DataSet::cellTime(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    const std::string_view v = m_rows->cell(row, field);
    if (m_defs[size_t(field)].type == FieldType::Time)
        return cell::toTime(v);
    const QDateTime dt = cell::toDateTime(v);
    return dt.isValid() ? dt.time() : QTime();
}

QVariant DataSet::cellVariant(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    return cell::toVariant(m_rows->cell(row, field), m_defs[size_t(field)].type);
}

QString DataSet::cellDisplayText(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    return cell::toDisplayText(m_rows->cell(row, field), m_defs[size_t(field)].type);
}

// DataSet keeps no writes: each call throws the read-only error with the data set's name.
void DataSet::setCellValue(int, int, const QVariant&)
{
    throw DataSetError(dbtexts::rsdbreadonly.text().arg(m_name));
}

// visibleRow is a view index and must lie within the view; it is not range-checked.
bool DataSet::isNullAt(int visibleRow, int field) const
{
    return cellIsNull(m_view[size_t(visibleRow)], field);
}

QString DataSet::displayTextAt(int visibleRow, int field) const
{
    return cellDisplayText(m_view[size_t(visibleRow)], field);
}

QVariant DataSet::valueAt(int visibleRow, int field) const
{
    return cellVariant(m_view[size_t(visibleRow)], field);
}

} // namespace platform
