#pragma once

#include "platform/db/DataSet.h"

#include <QVariantList>

namespace platform {

// An in-memory table with fields defined in code (the data module's notice table).
// Same cursor, filter, sort and field API as a Query; rows are added and edited here.
//
//   MemDataset notices;
//   notices.addField("Group", FieldType::String, 40);
//   notices.addField("Message", FieldType::String, 255);
//   notices.open();
//   notices.append(); notices.fieldByName("Group").setValue("Meldelisten"); notices.post();
//
// Texts longer than a String field's size are cut to it. Rows stay when the table is
// closed and opened again; emptyTable() removes them.
class MemDataset : public DataSet {
public:
    MemDataset();
    ~MemDataset() override;

    // Field definitions; only while closed (throws DataSetError when open).
    void addField(const QString& name, FieldType type, int size = 0);
    void clearFields();

    void open() override;
    void close() override;
    void refresh() override; // re-applies filter and sort

    // A new empty row at the end (append) or before the current record (insert) becomes
    // current. Values are written through the fields at once; post() re-applies filter and
    // sort (a row that no longer passes the filter leaves the view).
    void append();
    void insert();
    void appendRecord(const QVariantList& values); // append, values in field order, post
    void post();
    void deleteRecord(); // the current record; the next one becomes current
    void emptyTable();

    void setCellValue(int row, int field, const QVariant& value) override;

private:
    void requireActive() const;
    std::vector<FieldDef> m_defs;
    std::unique_ptr<RowStore> m_kept; // rows kept while closed
};

} // namespace platform
