#pragma once

#include "platform/db/MemDataset.h"

#include <QString>

#include <functional>
#include <vector>

namespace platform {

enum class BufFileStatus {
    Ok,
    NotFound,     // no such file, or it cannot be opened
    Foreign,      // not a table file of ours
    NewerVersion, // written by a newer version of the format
    Broken,       // truncated or damaged
    FieldsDiffer, // a table file, but with other fields than the table defines
    WriteFailed,
};

// One stored record as a record filter sees it.
class BufRecord {
public:
    BufRecord(const DataSet& dataSet, int storedRow) : m_dataSet(dataSet), m_row(storedRow) {}
    bool isNull(const QString& field) const;
    QString asString(const QString& field) const; // "" for NULL or an unknown field
    qint64 asInteger(const QString& field) const;
    QDateTime asDateTime(const QString& field) const;
    QVariant value(const QString& field) const;

private:
    const DataSet& m_dataSet;
    int m_row;
};

// An in-memory table that saves itself to a file and loads itself from one (the quick-start
// reader's file list). Fields, cursor, sort, expression filter and edits are those of MemDataset;
// in addition a record filter decides per record whether it shows.
//
// File: the magic "KVXBUFTB", a format version, the field definitions and every stored record
// (unfiltered), closed by a SHA-256 of the content; written through a temporary file, so a
// failed save keeps the old file. Loading replaces the rows; a table without fields takes the
// file's, a table with fields accepts only a file with the same names and types. A missing,
// foreign, truncated or damaged file leaves the table open and empty and says why.
class BufTable : public MemDataset {
public:
    using RecordFilter = std::function<bool(const BufRecord&)>;

    BufTable();
    ~BufTable() override;

    void addField(const QString& name, FieldType type, int size = 0);
    void clearFields();
    const std::vector<FieldDef>& definedFields() const { return m_defs; }

    // Opens a closed table first (its rows are kept while closed).
    BufFileStatus saveToFile(const QString& path);
    BufFileStatus loadFromFile(const QString& path);

    // The record filter: set it, then applyRecordFilter() asks it for every record, switches the
    // table to filtered and moves to the first record (call it again when what the filter
    // compares with changes). Records appended or posted afterwards are asked as they come. An
    // empty filter shows every record again.
    void setRecordFilter(RecordFilter filter) { m_recordFilter = std::move(filter); }
    const RecordFilter& recordFilter() const { return m_recordFilter; }
    void applyRecordFilter();

    // Rows held, whatever the filter.
    int storedRecordCount() const;

private:
    void rebuildFields();

    std::vector<FieldDef> m_defs;
    RecordFilter m_recordFilter;
};

}
