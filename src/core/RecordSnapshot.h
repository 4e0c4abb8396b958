#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace platform {
class Connection;
class DataSet;
}

// The columns of one stored row that a window's save writes, kept as the window read them. The
// save checks them again under the row's lock: a column another workstation changed meanwhile
// refuses the save, so nothing is written back from a stale row. Columns the save does not write
// are not kept and never block it, unless the save's rule depends on them (a cancel mark, a state,
// a confirmation, the file a command replaces): those are kept too.
//
//   RecordSnapshot m_read{"lieferanten", {"name", "partner", "telefon"}};
//   fill:  m_read.read(id);                          (or take() from the query the window read)
//   save:  ok = RunWrite([&] { m_read.lockUnchanged(rsgone); update ...; m_read.keepWritten(); });
//          if (m_read.refused()) refill the window from the row as it is now
//          if (ok) m_read.adoptWritten();            (a window that stays open)
class RecordSnapshot {
public:
    RecordSnapshot(QString table, QStringList columns, QString keyColumn = QStringLiteral("id"));

    // Reads the columns of the row with the key on the program's connection (or `connection`);
    // false, and nothing kept, when there is no such row.
    bool read(const QVariant& key);
    bool read(platform::Connection& connection, const QVariant& key);
    // Keeps the columns from the current row of a data set the window read; its fields carry the
    // columns' names.
    void take(const platform::DataSet& row, const QVariant& key);
    // Nothing kept: a new record, whose save is an insert.
    void clear();
    bool isEmpty() const { return !m_key.isValid(); }
    const QVariant& key() const { return m_key; }
    const QStringList& columns() const { return m_columns; }
    // The kept value of one of the columns as text; a null text for NULL. A window draws a row it
    // wrote from these, after adoptWritten, so that it shows what its next save compares with.
    QString value(const QString& column) const;

    // Inside RunWrite, before the save writes: reads the row again under `select ... for update`.
    // StaleRecord with `goneMessage` when the row is gone, with `changedMessage` when a kept
    // column differs from what was read (empty messages: the general ones). On success the row
    // stays locked to the commit.
    void lockUnchanged(const QString& goneMessage = {}, const QString& changedMessage = {});
    void lockUnchanged(platform::Connection& connection, const QString& goneMessage = {},
                       const QString& changedMessage = {});
    // Inside RunWrite, after the save wrote and while its lock still holds: the columns as this
    // transaction stored them, kept aside until the commit. No other workstation can change the
    // row in between, so a window that stays open keeps exactly what it wrote.
    void keepWritten();
    void keepWritten(platform::Connection& connection);
    // After the transaction committed: what keepWritten took becomes the read values, so a second
    // save from the same window is not refused by its own first one. Without a keepWritten in
    // that transaction the read values stay as they were (the next save is then checked against
    // them). Never reads.
    void adoptWritten();

    // Whether the last lockUnchanged refused because the row changed or is gone: the window then
    // shows the record as it is now. Reset by every read, take, clear and lockUnchanged.
    bool refused() const { return m_refusal != Refusal::None; }
    bool gone() const { return m_refusal == Refusal::Gone; }

private:
    enum class Refusal { None, Changed, Gone };
    using Value = std::optional<QByteArray>;  // nullopt: NULL

    QString selectText(bool forUpdate) const;
    std::vector<Value> valuesOf(const platform::DataSet& row) const;
    // The kept columns of the row read under `select ... for update`; nullopt when it is gone.
    std::optional<std::vector<Value>> lockedValues(platform::Connection& connection) const;

    QString m_table;
    QStringList m_columns;
    QString m_keyColumn;
    QVariant m_key;
    std::vector<Value> m_values;
    std::optional<std::vector<Value>> m_written;  // taken by keepWritten, adopted after the commit
    Refusal m_refusal = Refusal::None;
};
