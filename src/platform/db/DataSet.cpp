#include "platform/db/DataSet.h"

#include "platform/db/CellValue.h"
#include "platform/db/DbTexts.h"
#include "platform/db/FilterExpression.h"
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

bool isNumericFieldType(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::LargeInt || type == FieldType::Float;
}

namespace {

bool isTemporalType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Time;
}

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
    ValueMatcher(int field, FieldType type, const QVariant& value, LocateOptions options)
        : field_(field), type_(type), options_(options)
    {
        null_ = !value.isValid() || value.isNull();
        if (null_)
            return;
        const int id = value.typeId();
        if (isNumericFieldType(type)) {
            bool ok = false;
            if (id == QMetaType::QString) {
                const QString t = value.toString().trimmed();
                integer_ = t.toLongLong(&isInt_);
                number_ = t.toDouble(&ok);
            } else {
                number_ = value.toDouble(&ok);
                integer_ = value.toLongLong(&isInt_);
                isInt_ = isInt_ && (id != QMetaType::Double && id != QMetaType::Float);
            }
            if (ok && !options.testFlag(LocateOption::PartialKey)) {
                mode_ = isInt_ ? Int : Double;
                return;
            }
        } else if (isTemporalType(type)) {
            std::optional<qint64> key;
            QString text;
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
                key_ = *key;
                mode_ = Temporal;
                return;
            }
        }
        const QString text = id == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
        bytes_ = id == QMetaType::QByteArray ? value.toByteArray() : text.toUtf8();
        folded_ = text.toCaseFolded();
        mode_ = options.testFlag(LocateOption::CaseInsensitive) ? TextCi : Text;
    }

    bool matches(const RowStore& rows, int row) const
    {
        const bool isNull = rows.isNull(row, field_);
        if (null_ || isNull)
            return null_ && isNull;
        const std::string_view v = rows.cell(row, field_);
        const bool partial = options_.testFlag(LocateOption::PartialKey);
        switch (mode_) {
        case Int: {
            bool ok = false;
            return cell::toInt64(v, &ok) == integer_ && ok;
        }
        case Double: {
            bool ok = false;
            return cell::toDouble(v, &ok) == number_ && ok;
        }
        case Temporal: {
            const auto k = cell::temporalKey(v, type_);
            return k && *k == key_;
        }
        case Text:
            if (partial)
                return v.size() >= size_t(bytes_.size()) && std::memcmp(v.data(), bytes_.constData(), size_t(bytes_.size())) == 0;
            return v.size() == size_t(bytes_.size()) && std::memcmp(v.data(), bytes_.constData(), v.size()) == 0;
        case TextCi: {
            const QString f = cell::utf8(v).toCaseFolded();
            return partial ? f.startsWith(folded_) : f == folded_;
        }
        }
        return false;
    }

private:
    enum Mode { Int, Double, Temporal, Text, TextCi };
    int field_;
    FieldType type_;
    LocateOptions options_;
    bool null_ = false;
    Mode mode_ = Text;
    bool isInt_ = false;
    qint64 integer_ = 0;
    double number_ = 0;
    qint64 key_ = 0;
    QByteArray bytes_;
    QString folded_;
};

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

Field::Field(DataSet* dataSet, int index, FieldDef def) : dataSet_(dataSet), index_(index), def_(std::move(def))
{
}

bool Field::isNull() const { return dataSet_->cellIsNull(dataSet_->currentStoredRow(), index_); }
QString Field::asString() const { return dataSet_->cellString(dataSet_->currentStoredRow(), index_); }
int Field::asInteger() const { return int(dataSet_->cellInt64(dataSet_->currentStoredRow(), index_)); }
qint64 Field::asInt64() const { return dataSet_->cellInt64(dataSet_->currentStoredRow(), index_); }
double Field::asDouble() const { return dataSet_->cellDouble(dataSet_->currentStoredRow(), index_); }
QDateTime Field::asDateTime() const { return dataSet_->cellDateTime(dataSet_->currentStoredRow(), index_); }
QDate Field::asDate() const { return dataSet_->cellDate(dataSet_->currentStoredRow(), index_); }
QTime Field::asTime() const { return dataSet_->cellTime(dataSet_->currentStoredRow(), index_); }
QByteArray Field::asBytes() const { return dataSet_->cellBytes(dataSet_->currentStoredRow(), index_); }
QVariant Field::asVariant() const { return dataSet_->cellVariant(dataSet_->currentStoredRow(), index_); }
QString Field::displayText() const { return dataSet_->cellDisplayText(dataSet_->currentStoredRow(), index_); }

bool Field::asBoolean() const
{
    const int row = dataSet_->currentStoredRow();
    if (dataSet_->cellIsNull(row, index_))
        return false;
    if (isNumeric())
        return dataSet_->cellDouble(row, index_) != 0.0;
    const QString t = dataSet_->cellString(row, index_).trimmed();
    for (const char* yes : {"1", "true", "t", "y", "yes", "j", "ja"})
        if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Field::setValue(const QVariant& value)
{
    const int row = dataSet_->currentStoredRow();
    if (row < 0)
        throw DataSetError(dbtexts::rsdbnorecord.text().arg(dataSet_->name()));
    dataSet_->setCellValue(row, index_, value);
}

// ---------------------------------------------------------------- master link

struct DataSet::MasterLink {
    QStringList masterFields;
    QStringList detailFields;
    std::vector<int> detailIndex;
    bool masterHasRow = false;
    std::vector<Cell> values;
    std::vector<FieldType> masterTypes;
    // Detail rows by link key, in view order; rebuilt when the rows, their order or the way
    // the key compares change. It only picks candidates: passesLink() still decides.
    struct Index {
        quint64 rowsStamp = 0;
        quint64 sortStamp = 0;
        std::vector<bool> numeric;
        std::unordered_map<std::string, std::vector<int>> rows;
    };
    std::optional<Index> index;
};

namespace {

// One link field's part of an index key: numbers by value (as passesLink compares them),
// everything else by its bytes. False where no master value can equal the cell.
bool appendLinkKey(std::string& key, std::string_view v, bool numeric)
{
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
    explicit MasterObserver(DataSet* detail) : detail_(detail) {}
    void dataSetEvent(DataSet& master, DataSetEvent event) override
    {
        if (event == DataSetEvent::Destroyed) {
            detail_->master_ = nullptr;
            detail_->link_.reset();
            detail_->masterObserver_.release(); // owned by the detail, deleted below
            DataSet* detail = detail_;
            delete this;
            detail->masterMoved(); // unlinked: all rows again
            return;
        }
        detail_->masterMoved();
    }

private:
    DataSet* detail_;
};

// ---------------------------------------------------------------- DataSet

DataSet::DataSet() = default;

DataSet::~DataSet()
{
    if (master_ && masterObserver_)
        master_->removeObserver(masterObserver_.get());
    const auto observers = observers_;
    for (DataSetObserver* o : observers)
        o->dataSetEvent(*this, DataSetEvent::Destroyed);
}

void DataSet::resetState()
{
    fields_.clear();
    defs_.clear();
    rows_.reset();
    order_.clear();
    view_.clear();
    current_ = -1;
    eof_ = bof_ = true;
}

std::unique_ptr<RowStore> DataSet::takeRows()
{
    return std::move(rows_);
}

void DataSet::close()
{
    if (!active_)
        return;
    active_ = false;
    resetState();
    ++generation_;
    notify(DataSetEvent::Closed);
}

Field* DataSet::findField(const QString& name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : fields_[size_t(i)].get();
}

int DataSet::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < defs_.size(); ++i)
        if (defs_[i].name == name)
            return int(i);
    for (size_t i = 0; i < defs_.size(); ++i)
        if (defs_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Field& DataSet::fieldByName(const QString& name) const
{
    Field* f = findField(name);
    if (!f)
        throw DataSetError(dbtexts::rsdbfieldnotfound.text().arg(name_, name));
    return *f;
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const FieldDef& d : defs_)
        names.append(d.name);
    return names;
}

std::vector<FieldDef> DataSet::fieldDefs() const
{
    return defs_;
}

QString DataSet::keyField() const
{
    if (!keyFieldName_.isEmpty() && fieldIndex(keyFieldName_) >= 0)
        return keyFieldName_;
    if (const int i = fieldIndex(QStringLiteral("id")); i >= 0)
        return defs_[size_t(i)].name;
    return defs_.empty() ? QString() : defs_.front().name;
}

QVariant DataSet::keyValue(int row) const
{
    if (row < 0)
        return {};
    const int f = fieldIndex(keyField());
    return f < 0 ? QVariant() : cellVariant(row, f);
}

int DataSet::findKeyRow(const QVariant& key) const
{
    if (!key.isValid() || !rows_)
        return -1;
    const int f = fieldIndex(keyField());
    if (f < 0)
        return -1;
    const ValueMatcher m(f, defs_[size_t(f)].type, key, {});
    for (size_t i = 0; i < view_.size(); ++i)
        if (m.matches(*rows_, view_[i]))
            return int(i);
    return -1;
}

void DataSet::installOpened(std::vector<FieldDef> defs, std::unique_ptr<RowStore> rows)
{
    resetState();
    defs_ = std::move(defs);
    for (size_t i = 0; i < defs_.size(); ++i)
        fields_.push_back(std::make_unique<Field>(this, int(i), defs_[i]));
    rows_ = std::move(rows);
    ++generation_;
    active_ = true;

    // A filter or sort set while closed is checked now; when it does not fit the fields the
    // data set opens without it and the caller hears why.
    std::exception_ptr problem;
    if (filterExpr_) {
        try {
            filterExpr_->bind(defs_, filterOptions_);
        } catch (const FilterError&) {
            filterExpr_.reset();
            filterText_.clear();
            filtered_ = false;
            problem = std::current_exception();
        }
    }
    sortKeys_.clear();
    if (!sortText_.isEmpty()) {
        try {
            sortKeys_ = resolveSort(sortText_);
        } catch (const DataSetError&) {
            sortText_.clear();
            problem = std::current_exception();
        }
    }
    if (link_) {
        link_->detailIndex.clear();
        for (const QString& f : link_->detailFields)
            link_->detailIndex.push_back(fieldIndex(f));
    }
    applySort();
    rebuildView(-1);
    notify(DataSetEvent::Opened);
    fireScrolled();
    if (problem)
        std::rethrow_exception(problem);
}

void DataSet::installRefreshed(std::vector<FieldDef> defs, std::unique_ptr<RowStore> rows)
{
    const QVariant key = keyValue(currentStoredRow());
    const int oldIndex = current_;
    if (!sameFields(defs_, defs)) {
        installOpened(std::move(defs), std::move(rows));
        return;
    }
    defs_ = std::move(defs);
    rows_ = std::move(rows);
    ++generation_;
    applySort();
    rebuildView(-1);
    int target = findKeyRow(key);
    if (target < 0 && !view_.empty())
        target = std::clamp(oldIndex, 0, int(view_.size()) - 1);
    current_ = view_.empty() ? -1 : std::max(target, 0);
    eof_ = bof_ = view_.empty();
    notify(DataSetEvent::Reset);
    fireScrolled();
}

void DataSet::rowsChanged(int keepStoredRow)
{
    ++generation_;
    applySort();
    rebuildView(keepStoredRow);
    notify(DataSetEvent::Reset);
    fireScrolled();
}

void DataSet::rowAppended()
{
    const int row = rows_->rowCount() - 1;
    if (!sortKeys_.empty()) {
        rowsChanged(row);
        return;
    }
    // Without a sort the new row can only go to the end of the view.
    ++generation_;
    if (passes(row)) {
        view_.push_back(row);
        current_ = int(view_.size()) - 1;
    }
    eof_ = bof_ = view_.empty();
    notify(DataSetEvent::Reset);
    fireScrolled();
}

void DataSet::rowInserted(int storedRow, bool atEnd)
{
    ++generation_;
    for (int& r : view_)
        if (r >= storedRow)
            ++r;
    for (int& r : order_)
        if (r >= storedRow)
            ++r;
    if (!order_.empty())
        order_.push_back(storedRow);
    const size_t at = atEnd || current_ < 0 ? view_.size() : size_t(current_);
    view_.insert(view_.begin() + ptrdiff_t(at), storedRow);
    current_ = int(at);
    bof_ = eof_ = false;
    notify(DataSetEvent::Reset);
    fireScrolled();
}

void DataSet::rowRemoved(int storedRow)
{
    ++generation_;
    auto drop = [storedRow](std::vector<int>& rows) {
        rows.erase(std::remove(rows.begin(), rows.end(), storedRow), rows.end());
        for (int& r : rows)
            if (r > storedRow)
                --r;
    };
    drop(view_);
    drop(order_);
    current_ = view_.empty() ? -1 : std::min(current_, int(view_.size()) - 1);
    eof_ = bof_ = view_.empty();
    notify(DataSetEvent::Reset);
    fireScrolled();
}

bool DataSet::passesLink(int row) const
{
    if (!link_)
        return true;
    if (!link_->masterHasRow)
        return false;
    for (size_t i = 0; i < link_->detailIndex.size(); ++i) {
        const int f = link_->detailIndex[i];
        const Cell& m = link_->values[i];
        if (f < 0 || m.null || rows_->isNull(row, f))
            return false;
        const std::string_view v = rows_->cell(row, f);
        if (isNumericFieldType(defs_[size_t(f)].type) && isNumericFieldType(link_->masterTypes[i])) {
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

bool DataSet::passes(int storedRow) const
{
    if (link_ && !passesLink(storedRow))
        return false;
    if (!filtered_)
        return true;
    if (filterExpr_ && filterExpr_->isBound() && !filterExpr_->matches(*rows_, storedRow))
        return false;
    return !filterRecord_ || filterRecord_(storedRow);
}

const std::vector<int>* DataSet::linkedRows()
{
    static const std::vector<int> none;
    if (!link_ || !rows_)
        return nullptr;
    MasterLink& link = *link_;
    if (!link.masterHasRow)
        return &none;
    std::vector<bool> numeric;
    for (size_t i = 0; i < link.detailIndex.size(); ++i) {
        const int f = link.detailIndex[i];
        if (f < 0 || link.values[i].null)
            return &none;
        numeric.push_back(isNumericFieldType(defs_[size_t(f)].type) && isNumericFieldType(link.masterTypes[i]));
    }
    if (!link.index || link.index->rowsStamp != rows_->stamp() || link.index->sortStamp != sortStamp_
        || link.index->numeric != numeric) {
        MasterLink::Index index;
        index.rowsStamp = rows_->stamp();
        index.sortStamp = sortStamp_;
        index.numeric = numeric;
        std::string key;
        auto add = [&](int row) {
            key.clear();
            for (size_t i = 0; i < link.detailIndex.size(); ++i) {
                const int f = link.detailIndex[i];
                if (rows_->isNull(row, f) || !appendLinkKey(key, rows_->cell(row, f), numeric[i]))
                    return;
            }
            index.rows[key].push_back(row);
        };
        if (order_.empty()) {
            for (int r = 0, n = rows_->rowCount(); r < n; ++r)
                add(r);
        } else {
            for (int r : order_)
                add(r);
        }
        link.index = std::move(index);
    }
    std::string key;
    for (size_t i = 0; i < link.values.size(); ++i) {
        const Cell& m = link.values[i];
        if (!appendLinkKey(key, std::string_view(m.bytes.constData(), size_t(m.bytes.size())), numeric[i]))
            return &none;
    }
    const auto it = link.index->rows.find(key);
    return it == link.index->rows.end() ? &none : &it->second;
}

void DataSet::rebuildView(int keepStoredRow)
{
    view_.clear();
    if (!rows_) {
        current_ = -1;
        eof_ = bof_ = true;
        return;
    }
    const int n = rows_->rowCount();
    const std::vector<int>* linked = linkedRows();
    view_.reserve(linked ? linked->size() : size_t(n));
    auto consider = [&](int row) {
        if (passes(row))
            view_.push_back(row);
    };
    if (linked) {
        for (int r : *linked)
            consider(r);
    } else if (order_.empty()) {
        for (int r = 0; r < n; ++r)
            consider(r);
    } else {
        for (int r : order_)
            consider(r);
    }
    current_ = view_.empty() ? -1 : 0;
    if (keepStoredRow >= 0) {
        const auto it = std::find(view_.begin(), view_.end(), keepStoredRow);
        if (it != view_.end())
            current_ = int(it - view_.begin());
    }
    eof_ = view_.empty();
    bof_ = true;
}

namespace {

// Sorts items by their 64-bit key (equal keys in any order). Many items: a radix sort over the
// bits in which the keys differ, 11 or (for very many) 16 at a time: a few passes over memory
// rather than n log n compares.
template <typename Item>
void sortByKey(Item* items, size_t n, std::vector<Item>& scratch)
{
    if (n < 2048) {
        std::sort(items, items + n, [](const Item& a, const Item& b) { return a.key < b.key; });
        return;
    }
    uint64_t differ = 0;
    for (size_t i = 1; i < n; ++i)
        differ |= items[i].key ^ items[0].key;
    if (differ == 0)
        return;
    const int digitBits = n >= 65536 ? 16 : 11;
    const size_t digits = size_t(1) << digitBits;
    scratch.resize(std::max(scratch.size(), n));
    Item* from = items;
    Item* to = scratch.data();
    std::vector<size_t> start(digits + 1);
    for (int shift = std::countr_zero(differ); shift < 64 - std::countl_zero(differ); shift += digitBits) {
        std::fill(start.begin(), start.end(), 0);
        for (size_t i = 0; i < n; ++i)
            ++start[((from[i].key >> shift) & (digits - 1)) + 1];
        if (std::find(start.begin(), start.end(), n) != start.end())
            continue; // one digit for all
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (size_t i = 0; i < n; ++i)
            to[start[(from[i].key >> shift) & (digits - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + n, items);
}

// Numbers as 64-bit keys in the same order (-0.0 as 0.0).
uint64_t orderedKey(qint64 v)
{
    return quint64(v) ^ (quint64(1) << 63);
}

uint64_t orderedKey(double v)
{
    const uint64_t bits = std::bit_cast<uint64_t>(v == 0 ? 0.0 : v);
    return bits >> 63 ? ~bits : bits | (quint64(1) << 63);
}

// Dense ranks of a column's values in sort order: 0 for NULL, then 1, 2, ... (equal values share
// a rank). Returns the number of ranks used.
template <typename T, typename Read>
uint32_t rankBy(const RowStore& rows, int field, std::vector<uint32_t>& rank, Read read)
{
    const int n = rows.rowCount();
    std::vector<std::pair<T, int>> values;
    values.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        if (rows.isNull(r, field))
            continue;
        std::optional<T> v = read(rows.cell(r, field));
        if (v)
            values.emplace_back(*v, r);
    }
    if constexpr (std::is_integral_v<T>) {
        // Integers of a narrow range (codes, flags, risk groups): ranks straight from the values.
        if (!values.empty()) {
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            const quint64 span = quint64(high->first) - quint64(low->first);
            if (span < quint64(values.size()) + 1024) {
                std::vector<uint32_t> rankOf(size_t(span) + 1, 0);
                for (const auto& [v, r] : values)
                    rankOf[size_t(quint64(v) - quint64(low->first))] = 1;
                uint32_t next = 0;
                for (uint32_t& k : rankOf)
                    k = k ? ++next : 0;
                for (const auto& [v, r] : values)
                    rank[size_t(r)] = rankOf[size_t(quint64(v) - quint64(low->first))];
                return next + 1;
            }
        }
    }
    if constexpr (std::is_arithmetic_v<T>) {
        struct Keyed {
            uint64_t key;
            int row;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(values.size());
        for (const auto& [v, r] : values)
            keyed.push_back({orderedKey(v), r});
        std::vector<Keyed> scratch;
        sortByKey(keyed.data(), keyed.size(), scratch);
        uint32_t next = 0;
        for (size_t i = 0; i < keyed.size(); ++i) {
            if (i == 0 || keyed[i - 1].key != keyed[i].key)
                ++next;
            rank[size_t(keyed[i].row)] = next;
        }
        return next + 1;
    } else {
        std::sort(values.begin(), values.end());
        uint32_t next = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            if (i == 0 || values[i - 1].first < values[i].first)
                ++next;
            rank[size_t(values[i].second)] = next;
        }
        return next + 1;
    }
}

uint32_t rankBytes(const RowStore& rows, int field, std::vector<uint32_t>& rank)
{
    return rankBy<std::string_view>(rows, field, rank, [](std::string_view v) { return std::optional<std::string_view>(v); });
}

// Dense ranks (from 1) of texts in dictionary order (TextCollation): sorted eight bytes of base
// letters at a time, each group of texts that agree so far sorted again by their next eight (every
// text is read once, only as far as it takes), and texts with the same letters by their accents.
std::vector<uint32_t> rankInDictionaryOrder(const std::vector<std::string_view>& texts, uint32_t* used)
{
    // The reader travels with its item: a pass reads only the texts' own memory.
    struct Item {
        uint64_t key;
        BaseLetterReader reader;
        int text;
    };
    std::vector<Item> items;
    items.reserve(texts.size());
    for (size_t t = 0; t < texts.size(); ++t) {
        BaseLetterReader reader(texts[t]);
        const uint64_t key = reader.nextEight();
        items.push_back({key, reader, int(t)});
    }
    std::vector<bool> startsRank(items.size(), false); // differs from the item before it
    auto text = [&](const Item& i) { return texts[size_t(i.text)]; };
    std::vector<Item> scratch; // for sortByKey
    // Same letters: the accents decide (texts equal byte for byte need no reading).
    auto byAccents = [&](const Item& a, const Item& b) {
        const std::string_view x = text(a), y = text(b);
        return x != y && TextCollation::compareAccents(x, y) < 0;
    };
    std::vector<std::pair<size_t, size_t>> pending; // groups [first, last) that agree so far
    auto split = [&](size_t first, size_t last) {
        sortByKey(items.data() + first, last - first, scratch); // a group that still agrees stays as it is
        for (size_t i = first; i < last;) {
            size_t j = i + 1;
            while (j < last && items[j].key == items[i].key)
                ++j;
            startsRank[i] = true;
            if (j - i > 1) {
                if (items[i].key & 0xFF) {
                    pending.emplace_back(i, j);
                } else if (std::any_of(items.begin() + ptrdiff_t(i) + 1, items.begin() + ptrdiff_t(j),
                                       [&](const Item& k) { return text(k) != text(items[i]); })) {
                    std::sort(items.begin() + ptrdiff_t(i), items.begin() + ptrdiff_t(j), byAccents);
                    for (size_t k = i + 1; k < j; ++k)
                        startsRank[k] = byAccents(items[k - 1], items[k]);
                }
            }
            i = j;
        }
    };
    if (!items.empty())
        split(0, items.size());
    while (!pending.empty()) {
        const auto [first, last] = pending.back();
        pending.pop_back();
        // The texts of a group lie all over memory: ask for the next ones' letters ahead.
        constexpr size_t ahead = 16;
        for (size_t i = first; i < last; ++i) {
            if (i + ahead < last)
                __builtin_prefetch(items[i + ahead].reader.position());
            items[i].key = items[i].reader.nextEight();
        }
        split(first, last);
    }
    std::vector<uint32_t> rank(texts.size());
    uint32_t next = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (startsRank[i])
            ++next;
        rank[size_t(items[i].text)] = next;
    }
    *used = next;
    return rank;
}

uint32_t rankTexts(const RowStore& rows, int field, std::vector<uint32_t>& rank)
{
    // A column of few distinct texts (names, codes) sorts each text once; when the first rows are
    // mostly distinct, every row's text is sorted as it is.
    constexpr size_t sample = 4096;
    const int n = rows.rowCount();
    std::unordered_map<std::string_view, int> ids;
    std::vector<std::string_view> texts;
    texts.reserve(size_t(n));
    std::vector<int> textOfRow(size_t(n), -1);
    bool repeats = true;
    for (int r = 0; r < n; ++r) {
        if (rows.isNull(r, field))
            continue;
        const std::string_view cell = rows.cell(r, field);
        if (repeats) {
            const auto [it, added] = ids.try_emplace(cell, int(texts.size()));
            if (added)
                texts.emplace_back(cell);
            textOfRow[size_t(r)] = it->second;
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
    const std::vector<uint32_t> rankOfText = rankInDictionaryOrder(texts, &used);
    for (int r = 0; r < n; ++r)
        rank[size_t(r)] = textOfRow[size_t(r)] < 0 ? 0 : rankOfText[size_t(textOfRow[size_t(r)])];
    return used + 1;
}

} // namespace

const DataSet::ColumnRanks& DataSet::columnRanks(int field)
{
    if (ranksOfColumn_.size() < defs_.size())
        ranksOfColumn_.resize(defs_.size());
    ColumnRanks& cached = ranksOfColumn_[size_t(field)];
    const RowStore& rows = *rows_;
    if (cached.rowsStamp == rows.stamp() && cached.rank.size() == size_t(rows.rowCount()))
        return cached;
    std::vector<uint32_t> rank(size_t(rows.rowCount()), 0);
    const FieldType type = defs_[size_t(field)].type;
    uint32_t count = 0;
    if (type == FieldType::Float) {
        count = rankBy<double>(rows, field, rank, [](std::string_view v) { return std::optional<double>(cell::toDouble(v)); });
    } else if (type == FieldType::Integer || type == FieldType::LargeInt) {
        count = rankBy<qint64>(rows, field, rank, [](std::string_view v) { return std::optional<qint64>(cell::toInt64(v)); });
    } else if (isTemporalType(type)) {
        count = rankBy<qint64>(rows, field, rank, [type](std::string_view v) { return cell::temporalKey(v, type); });
    } else {
        count = type == FieldType::Blob ? rankBytes(rows, field, rank) : rankTexts(rows, field, rank);
    }
    cached.rank = std::move(rank);
    cached.count = count;
    cached.rowsStamp = rows.stamp();
    return cached;
}

void DataSet::applySort()
{
    ++sortStamp_;
    order_.clear();
    if (sortKeys_.empty() || !rows_)
        return;
    const int n = rows_->rowCount();
    order_.resize(size_t(n));
    // Ranks are dense: a stable counting sort per key, the last key first, orders the rows in
    // linear time (equal rows keep the order they came in).
    std::iota(order_.begin(), order_.end(), 0);
    std::vector<int> sorted(order_.size());
    for (size_t k = sortKeys_.size(); k-- > 0;) {
        const ColumnRanks& ranks = columnRanks(sortKeys_[k].field);
        const uint32_t* rank = ranks.rank.data();
        const uint32_t flip = sortKeys_[k].ascending ? 0 : ranks.count - 1; // descending: count - 1 - rank
        auto keyOf = [&](int row) { return flip ? flip - rank[size_t(row)] : rank[size_t(row)]; };
        std::vector<uint32_t> start(size_t(ranks.count) + 1, 0);
        for (const int row : order_)
            ++start[keyOf(row) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const int row : order_)
            sorted[start[keyOf(row)]++] = row;
        order_.swap(sorted);
    }
}

void DataSet::setCurrentVisible(int index, bool fire)
{
    current_ = view_.empty() ? -1 : std::clamp(index, 0, int(view_.size()) - 1);
    bof_ = eof_ = view_.empty();
    if (fire)
        fireScrolled();
}

void DataSet::first()
{
    if (!active_)
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(name_));
    current_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    fireScrolled();
}

void DataSet::last()
{
    if (!active_)
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(name_));
    current_ = int(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
    fireScrolled();
}

void DataSet::next()
{
    if (!active_)
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(name_));
    if (current_ + 1 < int(view_.size())) {
        ++current_;
        bof_ = eof_ = false;
        fireScrolled();
    } else {
        eof_ = true;
    }
}

void DataSet::prior()
{
    if (!active_)
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(name_));
    if (current_ > 0) {
        --current_;
        bof_ = eof_ = false;
        fireScrolled();
    } else {
        bof_ = true;
    }
}

void DataSet::moveTo(int recNo)
{
    if (!active_)
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(name_));
    if (view_.empty())
        return;
    const int index = std::clamp(recNo - 1, 0, int(view_.size()) - 1);
    if (index == current_ && !eof_ && !bof_)
        return;
    current_ = index;
    bof_ = eof_ = false;
    fireScrolled();
}

bool DataSet::locate(const QString& fieldNames, const QVariant& values, LocateOptions options)
{
    if (!active_)
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(name_));
    const QStringList names = splitFieldList(fieldNames);
    QVariantList list;
    if (names.size() == 1)
        list = (values.typeId() == QMetaType::QVariantList && values.toList().size() == 1) ? values.toList() : QVariantList{values};
    else
        list = values.toList();
    if (names.isEmpty() || list.size() != names.size())
        throw DataSetError(dbtexts::rsdbbadlocate.text().arg(name_));
    std::vector<ValueMatcher> matchers;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int f = fieldIndex(names[i]);
        if (f < 0)
            throw DataSetError(dbtexts::rsdbfieldnotfound.text().arg(name_, names[i]));
        matchers.emplace_back(f, defs_[size_t(f)].type, list[i], options);
    }
    for (size_t i = 0; i < view_.size(); ++i) {
        const int row = view_[i];
        if (std::all_of(matchers.begin(), matchers.end(), [&](const ValueMatcher& m) { return m.matches(*rows_, row); })) {
            current_ = int(i);
            bof_ = eof_ = false;
            fireScrolled();
            return true;
        }
    }
    return false;
}

Bookmark DataSet::bookmark() const
{
    Bookmark b;
    b.row = currentStoredRow();
    b.key = keyValue(b.row);
    b.generation = generation_;
    return b;
}

bool DataSet::bookmarkValid(const Bookmark& b) const
{
    if (!active_ || !b.isValid())
        return false;
    if (b.generation == generation_)
        return std::find(view_.begin(), view_.end(), b.row) != view_.end();
    return findKeyRow(b.key) >= 0;
}

bool DataSet::gotoBookmark(const Bookmark& b)
{
    if (!active_ || !b.isValid())
        return false;
    int index = -1;
    if (b.generation == generation_) {
        const auto it = std::find(view_.begin(), view_.end(), b.row);
        index = it == view_.end() ? -1 : int(it - view_.begin());
    } else {
        index = findKeyRow(b.key);
    }
    if (index < 0)
        return false;
    current_ = index;
    bof_ = eof_ = false;
    fireScrolled();
    return true;
}

void DataSet::compileFilter(const QString& text, FilterOptions options, std::unique_ptr<FilterExpression>* out) const
{
    auto expr = FilterExpression::parse(text);
    if (active_)
        expr->bind(defs_, options);
    *out = std::move(expr);
}

void DataSet::setFilter(const QString& filter)
{
    std::unique_ptr<FilterExpression> expr;
    if (!filter.trimmed().isEmpty())
        compileFilter(filter, filterOptions_, &expr); // throws; the old filter stays
    filterText_ = filter;
    filterExpr_ = std::move(expr);
    if (active_ && filtered_) {
        rebuildView(-1);
        notify(DataSetEvent::Reset);
        fireScrolled();
    }
}

void DataSet::setFiltered(bool on)
{
    if (on == filtered_)
        return;
    filtered_ = on;
    if (!active_)
        return;
    rebuildView(-1);
    notify(DataSetEvent::Reset);
    fireScrolled();
}

void DataSet::setFilterRecord(RecordFilter filter)
{
    filterRecord_ = std::move(filter);
    if (active_ && filtered_) {
        rebuildView(-1);
        notify(DataSetEvent::Reset);
        fireScrolled();
    }
}

void DataSet::setFilterOptions(FilterOptions options)
{
    if (options == filterOptions_)
        return;
    if (filterExpr_ && active_)
        filterExpr_->bind(defs_, options);
    filterOptions_ = options;
    if (active_ && filtered_) {
        rebuildView(-1);
        notify(DataSetEvent::Reset);
        fireScrolled();
    }
}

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
            throw DataSetError(dbtexts::rsdbfieldnotfound.text().arg(name_, name));
        keys.push_back(SortKey{f, ascending});
    }
    return keys;
}

void DataSet::setSortedFields(const QString& spec)
{
    std::vector<SortKey> keys;
    if (active_)
        keys = resolveSort(spec); // throws; the old order stays
    sortText_ = spec.trimmed();
    sortKeys_ = std::move(keys);
    if (!active_ || !rows_)
        return;
    const int keep = currentStoredRow();
    applySort();
    rebuildView(keep);
    eof_ = bof_ = view_.empty();
    notify(DataSetEvent::Reset);
    notify(DataSetEvent::Scrolled);
}

void DataSet::sort(const QString& field, bool ascending)
{
    setSortedFields(field + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
}

void DataSet::setMasterLink(DataSet* master, const QString& masterFields, const QString& detailFields)
{
    if (master_ && masterObserver_)
        master_->removeObserver(masterObserver_.get());
    masterObserver_.reset();
    master_ = master;
    link_.reset();
    if (master) {
        link_ = std::make_unique<MasterLink>();
        link_->masterFields = splitFieldList(masterFields);
        link_->detailFields = splitFieldList(detailFields);
        for (const QString& f : link_->detailFields)
            link_->detailIndex.push_back(fieldIndex(f));
        masterObserver_ = std::make_unique<MasterObserver>(this);
        master->addObserver(masterObserver_.get());
    }
    if (active_)
        masterMoved();
}

void DataSet::masterMoved()
{
    if (link_) {
        link_->values.clear();
        link_->masterTypes.clear();
        const int row = master_ ? master_->currentStoredRow() : -1;
        link_->masterHasRow = row >= 0 && link_->masterFields.size() == link_->detailFields.size();
        for (const QString& name : link_->masterFields) {
            const int f = master_ ? master_->fieldIndex(name) : -1;
            if (f < 0 || row < 0) {
                link_->masterHasRow = false;
                link_->values.emplace_back();
                link_->masterTypes.push_back(FieldType::Unknown);
                continue;
            }
            link_->values.push_back(master_->cellIsNull(row, f) ? Cell{} : Cell{false, master_->cellBytes(row, f)});
            link_->masterTypes.push_back(master_->defs_[size_t(f)].type);
        }
    }
    if (!active_)
        return;
    rebuildView(-1);
    notify(DataSetEvent::Reset);
    fireScrolled();
}

void DataSet::disableControls()
{
    if (disableCount_++ == 0) {
        rowAtDisable_ = currentStoredRow();
        generationAtDisable_ = generation_;
        pendingReset_ = false;
    }
}

void DataSet::enableControls()
{
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    const bool reset = pendingReset_;
    pendingReset_ = false;
    const bool moved = currentStoredRow() != rowAtDisable_ || generation_ != generationAtDisable_;
    if (reset)
        notify(DataSetEvent::Reset);
    if (reset || moved)
        notify(DataSetEvent::Scrolled);
    if (moved && afterScroll_)
        afterScroll_(*this);
}

void DataSet::addObserver(DataSetObserver* observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void DataSet::removeObserver(DataSetObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void DataSet::notify(DataSetEvent event)
{
    if (disableCount_ > 0 && event != DataSetEvent::Destroyed) {
        if (event != DataSetEvent::Scrolled)
            pendingReset_ = true;
        return;
    }
    const auto observers = observers_;
    for (DataSetObserver* o : observers) {
        // An observer may remove others while being told.
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            o->dataSetEvent(*this, event);
    }
}

void DataSet::fireScrolled()
{
    if (disableCount_ > 0)
        return;
    notify(DataSetEvent::Scrolled);
    if (afterScroll_)
        afterScroll_(*this);
}

// ---------------------------------------------------------------- cells

bool DataSet::cellIsNull(int row, int field) const
{
    return row < 0 || !rows_ || rows_->isNull(row, field);
}

QByteArray DataSet::cellBytes(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    const std::string_view v = rows_->cell(row, field);
    return QByteArray(v.data(), qsizetype(v.size()));
}

QString DataSet::cellString(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    return cell::toText(rows_->cell(row, field), defs_[size_t(field)].type);
}

qint64 DataSet::cellInt64(int row, int field) const
{
    if (cellIsNull(row, field))
        return 0;
    return cell::toInt64(rows_->cell(row, field));
}

double DataSet::cellDouble(int row, int field) const
{
    if (cellIsNull(row, field))
        return 0;
    return cell::toDouble(rows_->cell(row, field));
}

QDateTime DataSet::cellDateTime(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    const std::string_view v = rows_->cell(row, field);
    if (defs_[size_t(field)].type == FieldType::Time) {
        const QTime t = cell::toTime(v);
        return t.isValid() ? QDateTime(QDate(1899, 12, 30), t) : QDateTime();
    }
    return cell::toDateTime(v);
}

QDate DataSet::cellDate(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    return cell::toDate(rows_->cell(row, field));
}

QTime DataSet::cellTime(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    const std::string_view v = rows_->cell(row, field);
    if (defs_[size_t(field)].type == FieldType::Time)
        return cell::toTime(v);
    const QDateTime dt = cell::toDateTime(v);
    return dt.isValid() ? dt.time() : QTime();
}

QVariant DataSet::cellVariant(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    return cell::toVariant(rows_->cell(row, field), defs_[size_t(field)].type);
}

QString DataSet::cellDisplayText(int row, int field) const
{
    if (cellIsNull(row, field))
        return {};
    return cell::toDisplayText(rows_->cell(row, field), defs_[size_t(field)].type);
}

void DataSet::setCellValue(int, int, const QVariant&)
{
    throw DataSetError(dbtexts::rsdbreadonly.text().arg(name_));
}

bool DataSet::isNullAt(int visibleRow, int field) const
{
    return cellIsNull(view_[size_t(visibleRow)], field);
}

QString DataSet::displayTextAt(int visibleRow, int field) const
{
    return cellDisplayText(view_[size_t(visibleRow)], field);
}

QVariant DataSet::valueAt(int visibleRow, int field) const
{
    return cellVariant(view_[size_t(visibleRow)], field);
}

} // namespace platform
