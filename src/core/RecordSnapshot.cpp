/*
 * Implements the check behind RecordSnapshot. read or take stores the kept columns of one keyed
 * row as raw bytes, with NULL kept apart from the empty value. lockUnchanged rereads them with
 * "select ... for update" and compares, keepWritten rereads them after the write, and adoptWritten
 * moves those values into place. Table and column names are pasted into the SQL text, so they are
 * checked in the constructor; only the key travels as a parameter.
 */
#include "core/RecordSnapshot.h"

#include "core/Karvex_MainData.h"
#include "core/WriteGuard.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace {

// Table and column names come from the code; anything else is a programming error.
void requireIdentifier(const QString& name)
{
    // The pattern is compiled once. "order_2" passes, while "order-2", "x y" or an empty name
    // throws.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw platform::DataSetError(QStringLiteral("not a column name: ") + name);
}

}  // namespace

RecordSnapshot::RecordSnapshot(QString table, QStringList columns, QString keyColumn)
    : m_table(std::move(table)), m_columns(std::move(columns)), m_keyColumn(std::move(keyColumn))
{
    // Checked at construction, so every statement built later already uses checked names. A bad
    // name throws out of the constructor.
    requireIdentifier(m_table);
    requireIdentifier(m_keyColumn);
    for (const QString& column : m_columns)
        requireIdentifier(column);
}

QString RecordSnapshot::selectText(bool forUpdate) const
{
    // Quoted, so that a table named by a reserved word (`groups`) can be kept too.
    const auto quoted = [](const QString& name) { return u'`' + name + u'`'; };
    QStringList columns;
    for (const QString& column : m_columns)
        columns << quoted(column);
    // Example: table lieferanten with columns name and partner gives select `name`, `partner` from
    // `lieferanten` where `id` = :snapshotkey.
    QString text = QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") + quoted(m_table)
                   + QStringLiteral(" where ") + quoted(m_keyColumn) + QStringLiteral(" = :snapshotkey");
    if (forUpdate)
        text += QStringLiteral(" for update");
    return text;
}

std::vector<RecordSnapshot::Value> RecordSnapshot::valuesOf(const platform::DataSet& row) const
{
    std::vector<Value> values;
    values.reserve(size_t(m_columns.size()));
    for (const QString& column : m_columns) {
        const platform::Field& field = row.fieldByName(column);
        // Values are compared as bytes. NULL becomes nullopt, so a NULL and an empty value count
        // as different.
        values.push_back(field.isNull() ? Value() : Value(field.asBytes()));
    }
    return values;
}

bool RecordSnapshot::read(const QVariant& key)
{
    return read(DataModul->ZConnection, key);
}

bool RecordSnapshot::read(platform::Connection& connection, const QVariant& key)
{
    // Cleared first, so a missing row leaves the snapshot empty and isEmpty is true.
    clear();
    platform::Query q(&connection);
    q.sql() << selectText(false);
    q.setParam(QStringLiteral("snapshotkey"), key);
    q.open();
    if (q.isEmpty())
        return false;
    take(q, key);
    return true;
}

void RecordSnapshot::take(const platform::DataSet& row, const QVariant& key)
{
    m_values = valuesOf(row);
    // A fresh take drops any pending written values and the last refusal, since both belong to the
    // row as it was before.
    m_written.reset();
    m_key = key;
    m_refusal = Refusal::None;
}

void RecordSnapshot::clear()
{
    m_key = QVariant();
    m_values.clear();
    m_written.reset();
    m_refusal = Refusal::None;
}

void RecordSnapshot::lockUnchanged(const QString& goneMessage, const QString& changedMessage)
{
    lockUnchanged(DataModul->ZConnection, goneMessage, changedMessage);
}

void RecordSnapshot::lockUnchanged(platform::Connection& connection, const QString& goneMessage,
                                   const QString& changedMessage)
{
    // Reset first, so refused() and gone() describe only this call.
    m_refusal = Refusal::None;
    m_written.reset();
    const std::optional<std::vector<Value>> stored = lockedValues(connection);
    if (!stored) {
        m_refusal = Refusal::Gone;
        throw StaleRecord(goneMessage);
    }
    // The comparison is element by element. Kept {"Meier", NULL} against stored {"Meier", ""}
    // differs, so the save is refused as changed.
    if (*stored != m_values) {
        m_refusal = Refusal::Changed;
        throw StaleRecord(changedMessage);
    }
}

void RecordSnapshot::keepWritten()
{
    keepWritten(DataModul->ZConnection);
}

void RecordSnapshot::keepWritten(platform::Connection& connection)
{
    m_written = lockedValues(connection);
    if (!m_written)
        throw StaleRecord();  // this transaction's own row is gone: nothing may be committed
}

std::optional<std::vector<RecordSnapshot::Value>> RecordSnapshot::lockedValues(platform::Connection& connection) const
{
    // An empty snapshot, never read or cleared for an insert, has no key to lock, so this throws
    // instead of running a query.
    if (isEmpty())
        throw platform::DataSetError(QStringLiteral("nothing read of ") + m_table);
    platform::Query q(&connection);
    q.sql() << selectText(true);
    q.setParam(QStringLiteral("snapshotkey"), m_key);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return valuesOf(q);
}

QString RecordSnapshot::value(const QString& column) const
{
    const qsizetype index = m_columns.indexOf(column);
    // Throws both for a column that is not kept and when nothing has been read, since m_values is
    // then empty.
    if (index < 0 || size_t(index) >= m_values.size())
        throw platform::DataSetError(QStringLiteral("not kept: ") + column);
    const Value& kept = m_values[size_t(index)];
    return kept ? QString::fromUtf8(*kept) : QString();
}

void RecordSnapshot::adoptWritten()
{
    // Without a keepWritten, the read values stay as they are. The reset makes a repeated call do
    // nothing.
    if (m_written)
        m_values = std::move(*m_written);
    m_written.reset();
}
