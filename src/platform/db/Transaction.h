#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <functional>

namespace platform {

// An explicit transaction on a connection: rolled back unless commit() ran.
// Errors of start, commit and rollback surface as DbError (rollback's are swallowed in the
// destructor). Opened while the connection is already inside a transaction, it joins that one:
// its commit and rollback send nothing, and the outer transaction decides.
class Transaction {
public:
    explicit Transaction(Connection& connection) : m_connection(connection), m_joined(connection.inTransaction())
    {
        if (!m_joined)
            m_connection.exec(QStringLiteral("start transaction"));
    }
    ~Transaction() { rollback(); }
    void commit()
    {
        if (!m_joined)
            m_connection.exec(QStringLiteral("commit"));
        m_open = false;
    }
    // Also ends a transaction that was lost with its session or aborted by a conflict, without
    // an error.
    void rollback()
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_joined)
            return;
        try {
            m_connection.exec(QStringLiteral("rollback"));
        } catch (const DbError&) {
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& m_connection;
    bool m_joined = false;
    bool m_open = true;
};

// A deadlock or a cluster's certification conflict (1213 or SQLSTATE 40001): the server rolled
// the transaction back, and it may be run again.
bool isTransactionConflict(const DbError& error);
// A unique key refused the row (1062, 1586): another workstation stored the same value.
bool isDuplicateKey(const DbError& error);

// Runs `work` inside one transaction and commits it. A conflict (isTransactionConflict) at any
// statement or at the commit rolls back and runs `work` once more from its start, so it must
// re-read what it decides on; a second conflict, and every other error, rolls back and is
// thrown. Returns what `work` returned; `work` returning false rolls back (nothing written).
// Called inside a transaction it joins it and runs `work` once: the outermost one re-runs.
bool runTransaction(Connection& connection, const std::function<bool()>& work);

} // namespace platform
