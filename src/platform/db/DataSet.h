#pragma once

#include "platform/db/DbError.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform {

class DataSet;
class FilterExpression;
class RowStore;

enum class FieldType {
    Unknown,
    Integer,  // up to 32 bits
    LargeInt, // 64 bits (BIGINT, COUNT(*), unsigned INT)
    Float,    // FLOAT, DOUBLE, DECIMAL
    String,   // CHAR, VARCHAR and computed texts
    Memo,     // TEXT columns
    Blob,     // binary columns (BLOB, BINARY, VARBINARY)
    Date,
    Time,
    DateTime, // DATETIME, TIMESTAMP
};

bool isNumericFieldType(FieldType type);

// The description of a column of a data set.
struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;         // characters for texts (0: unlimited), bytes for blobs
    int displayWidth = 0; // characters a list needs for the value
    QString tableName;    // table the column comes from (empty for computed columns)
};

// One column of an open data set, read at the data set's current record.
// Reads of a data set without a current record give NULL. Field objects live from
// open() until close() (refresh() keeps them).
class Field {
public:
    Field(DataSet* dataSet, int index, FieldDef def);

    const QString& fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    int size() const { return m_def.size; }
    int displayWidth() const { return m_def.displayWidth; }
    const QString& tableName() const { return m_def.tableName; }
    int index() const { return m_index; }
    bool isNumeric() const { return isNumericFieldType(m_def.type); }
    const FieldDef& def() const { return m_def; }

    bool isNull() const;
    // Texts as stored; numbers as the server writes them ("12", "3.50"); dates as
    // "dd.MM.yyyy", times "hh:mm:ss", date-times "dd.MM.yyyy hh:mm:ss"; blobs as UTF-8.
    QString asString() const;
    int asInteger() const;     // 0 for NULL or non-numbers
    qint64 asInt64() const;    // beyond its range the nearest end (an unsigned BIGINT above it: the largest)
    double asDouble() const;
    bool asBoolean() const;    // numbers: not 0; texts: "1", "true", "T", "Y"
    QDateTime asDateTime() const; // invalid for NULL and zero dates; dates at 00:00
    QDate asDate() const;
    QTime asTime() const;
    QByteArray asBytes() const;   // the stored bytes exactly (texts as UTF-8)
    QVariant asVariant() const;   // typed (int, qlonglong, double, QString, QByteArray, QDate,
                                  // QTime, QDateTime; qulonglong for an unsigned BIGINT above
                                  // the signed range); QVariant() for NULL
    QString displayText() const;  // as a list shows it: dates "dd.MM.yyyy", date-times
                                  // "dd.MM.yyyy hh:mm", blobs "(BLOB)", NULL ""

    // Writing works on in-memory tables (MemDataset); a query's fields are read-only
    // and throw DataSetError.
    void setValue(const QVariant& value);
    void setAsString(const QString& value) { setValue(value); }
    void setAsInteger(qint64 value) { setValue(value); }
    void setAsDateTime(const QDateTime& value) { setValue(value); }
    void clear() { setValue(QVariant()); }

private:
    DataSet* m_dataSet;
    int m_index;
    FieldDef m_def;
};

// Told about changes of a data set (grids, models, data-aware widgets, detail links).
enum class DataSetEvent {
    Opened,      // the data set was opened: fields and rows are new
    Closed,
    Reset,       // rows, their order or their number changed (filter, sort, refresh, edits)
    Scrolled,    // the current record changed
    RowChanged,  // values of the current record changed (in-memory tables)
    Destroyed,   // the data set is being destroyed: drop every pointer to it
};

class DataSetObserver {
public:
    virtual ~DataSetObserver() = default;
    virtual void dataSetEvent(DataSet& dataSet, DataSetEvent event) = 0;
};

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

enum class FilterOption { CaseInsensitive = 1 };
Q_DECLARE_FLAGS(FilterOptions, FilterOption)

// A remembered record: found again by its key value after a refresh, else by its row.
struct Bookmark {
    QVariant key;
    int row = -1;            // stored row
    quint64 generation = 0;  // of the rows it was taken on
    bool isValid() const { return row >= 0; }
};

// The data set: rows held in memory, a cursor over them, a client-side filter and sort,
// master-detail links, and change notifications. Query (rows from the server) and
// MemDataset (rows appended in code) are its two kinds.
//
// Cursor rules (those of the classic data sets): after open() the first record is
// current; next() on the last record sets eof() and stays there; prior() on the first
// sets bof(); recNo() counts from 1 within the filtered, sorted rows (0 when empty).
//
// Filter (setFilter, see FilterExpression.h): applied while filtered() is true, to the
// rows already held; a new filter or a switch of filtered() moves to the first record.
// Comparisons of texts with = and <> are case-sensitive unless FilterOption::CaseInsensitive
// is set; LIKE is always case-insensitive. A bad filter throws FilterError and the
// previous filter stays in force. A filter (or sort) set while closed is checked at open():
// when it does not fit the fields, the data set opens without it and open() throws.
//
// Sort (setSortedFields): stable; numbers numerically, dates by time, texts in dictionary order
// ignoring case (TextCollation.h), blobs by bytes; NULL first ascending, last descending.
// The current record stays current.
//
// After-scroll: called after open(), refresh(), first(), last(), a move of next(), prior() or
// moveTo(), a hit of locate() or gotoBookmark(), a change of filter, filtered() or detail
// link, and edits of an in-memory table's rows; a new sort keeps the record and does not call it.
// A detail link follows its master before the master's after-scroll runs.
//
// Notifications: observers learn of every change; while controls are disabled
// (disableControls() counts), observers and the after-scroll callback are not called;
// enableControls() that brings the count to 0 sends Reset when anything but the
// position changed, then Scrolled and the after-scroll callback when the current
// record is not the one current at disableControls().
class DataSet {
public:
    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    void setName(const QString& name) { m_name = name; } // for error texts, e.g. "ZQuery_Inbox"
    const QString& name() const { return m_name; }

    virtual void open() = 0;
    virtual void close();
    bool active() const { return m_active; }
    void setActive(bool on) { on ? open() : close(); }

    // Fields
    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int index) const { return *m_fields.at(size_t(index)); }
    Field* findField(const QString& name) const;      // without regard to case; nullptr when none
    Field& fieldByName(const QString& name) const;    // throws DataSetError when none
    int fieldIndex(const QString& name) const;        // -1 when none
    QStringList fieldNames() const;
    std::vector<FieldDef> fieldDefs() const;

    // Cursor
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_view.empty(); }
    int recordCount() const { return int(m_view.size()); }
    int recNo() const { return m_current + 1; }
    void moveTo(int recNo); // clamped to 1..recordCount()
    void setRecNo(int recNo) { moveTo(recNo); }

    // Searches the filtered rows from the first for a record whose fields (names separated
    // by ";" or ",") equal the values (one value, or a QVariantList per field). On a hit it
    // becomes current and true is returned; otherwise the cursor stays.
    bool locate(const QString& fieldNames, const QVariant& values, LocateOptions options = {});

    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark& bookmark) const;
    bool gotoBookmark(const Bookmark& bookmark); // false (cursor stays) when not valid

    // Filter
    void setFilter(const QString& filter);
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    void setFilterOptions(FilterOptions options);
    FilterOptions filterOptions() const { return m_filterOptions; }
    // A filter decided in code per stored row, beside the expression filter: while filtered() is
    // true a row shows only when both let it pass. An empty function removes it.
    using RecordFilter = std::function<bool(int storedRow)>;
    void setFilterRecord(RecordFilter filter);

    // Sort: "name", "name DESC", "risiko DESC, id" (also ";" between fields, ASC/DESC in any case).
    // Empty restores the order the rows came in. Unknown fields throw DataSetError.
    void setSortedFields(const QString& spec);
    const QString& sortedFields() const { return m_sortText; }
    void sort(const QString& field, bool ascending = true);

    // Detail link: only rows whose detailFields equal the master's current masterFields
    // (names separated by ";") are shown; follows the master's cursor. nullptr removes it.
    void setMasterLink(DataSet* master, const QString& masterFields, const QString& detailFields);
    DataSet* master() const { return m_master; }

    // Key for refresh() and bookmarks: the field of the given name, else "id", else the first field.
    void setKeyField(const QString& name) { m_keyFieldName = name; }
    QString keyField() const;

    // Re-reads the rows and makes the record with the current key current again (when it is
    // gone: the same record number, clamped). Filter, sort and links stay.
    virtual void refresh() = 0;

    // Events
    using AfterScroll = std::function<void(DataSet&)>;
    void setAfterScroll(AfterScroll handler) { m_afterScroll = std::move(handler); }
    const AfterScroll& afterScroll() const { return m_afterScroll; }

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    void addObserver(DataSetObserver* observer);
    void removeObserver(DataSetObserver* observer);

    // Direct access for models, by visible row (0-based, recNo - 1; below recordCount()).
    int storedRow(int visibleRow) const { return m_view[size_t(visibleRow)]; }
    bool isNullAt(int visibleRow, int field) const;
    QString displayTextAt(int visibleRow, int field) const;
    QVariant valueAt(int visibleRow, int field) const;
    int currentStoredRow() const { return m_current >= 0 ? m_view[size_t(m_current)] : -1; }

    // Typed reads of a stored row (the Field reads go through these).
    bool cellIsNull(int row, int field) const;
    QByteArray cellBytes(int row, int field) const;
    QString cellString(int row, int field) const;
    qint64 cellInt64(int row, int field) const;
    double cellDouble(int row, int field) const;
    QDateTime cellDateTime(int row, int field) const;
    QDate cellDate(int row, int field) const;
    QTime cellTime(int row, int field) const;
    QVariant cellVariant(int row, int field) const;
    QString cellDisplayText(int row, int field) const;
    virtual void setCellValue(int row, int field, const QVariant& value);

protected:
    // For the kinds: install new rows and fields (open), or new rows with the same fields (refresh).
    void installOpened(std::vector<FieldDef> defs, std::unique_ptr<RowStore> rows);
    void installRefreshed(std::vector<FieldDef> defs, std::unique_ptr<RowStore> rows);
    RowStore* rows() const { return m_rows.get(); }
    std::unique_ptr<RowStore> takeRows();
    // After rows were added, removed or edited in place: rebuild sort and filter, keep the
    // record of storedRow current (or the nearest record when it is gone).
    void rowsChanged(int keepStoredRow);
    // The last stored row is new and complete: it joins the view (when it passes) and is current.
    void rowAppended();
    // A row was inserted into the store at storedRow (later rows moved up by one): it is shown
    // and current, at the end (atEnd) or at the cursor, until the next rowsChanged().
    void rowInserted(int storedRow, bool atEnd);
    // The stored row was removed; the record after it becomes current.
    void rowRemoved(int storedRow);
    void notify(DataSetEvent event);
    void fireScrolled();
    void setCurrentVisible(int index, bool fire = true);

private:
    friend class Field;
    struct MasterLink;
    class MasterObserver;

    struct SortKey {
        int field;
        bool ascending;
    };
    std::vector<SortKey> resolveSort(const QString& spec) const;
    void rebuildView(int keepStoredRow);
    bool passes(int storedRow) const;  // link, expression filter and record filter
    void applySort();
    void compileFilter(const QString& text, FilterOptions options, std::unique_ptr<FilterExpression>* out) const;
    bool passesLink(int row) const;
    std::optional<std::span<const int>> linkedRows();  // nullopt: not linked
    struct LinkIndex;
    const LinkIndex& linkIndex(const std::vector<int>& fields, const std::vector<bool>& numeric);
    void masterMoved();
    int findKeyRow(const QVariant& key) const;
    QVariant keyValue(int row) const;
    void resetState();

    QString m_name;
    bool m_active = false;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<FieldDef> m_defs;
    std::unique_ptr<RowStore> m_rows;
    quint64 m_generation = 0;
    quint64 m_sortStamp = 0;

    std::vector<int> m_order; // stored rows in sort order (empty: stored order)
    std::vector<int> m_view;  // stored rows after link and filter, in order
    int m_current = -1;       // index into m_view
    bool m_eof = true;
    bool m_bof = true;

    QString m_filterText;
    bool m_filtered = false;
    FilterOptions m_filterOptions;
    std::unique_ptr<FilterExpression> m_filterExpr;
    RecordFilter m_filterRecord;

    QString m_sortText;
    std::vector<SortKey> m_sortKeys;
    // Ascending dense ranks of a column's values, kept until the rows change, so sorting by a
    // column again (or by several) costs a counting sort only.
    struct ColumnRanks {
        quint64 rowsStamp = 0;
        std::vector<uint32_t> rank;
        uint32_t count = 0;
    };
    std::vector<ColumnRanks> m_ranksOfColumn;
    const ColumnRanks& columnRanks(int field);

    DataSet* m_master = nullptr;
    std::unique_ptr<MasterLink> m_link;
    std::unique_ptr<MasterObserver> m_masterObserver;
    std::unique_ptr<LinkIndex> m_linkIndex;

    QString m_keyFieldName;

    AfterScroll m_afterScroll;
    int m_disableCount = 0;
    bool m_pendingReset = false;
    int m_rowAtDisable = -1;
    quint64 m_generationAtDisable = 0;
    std::vector<DataSetObserver*> m_observers;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(FilterOptions)

} // namespace platform
