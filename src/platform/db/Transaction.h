#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QString>

namespace platform {

// A transaction on the connection, rolled back unless committed. A session lost in the middle has
// been rolled back by the server already; the rollback then only reconnects, and its failure is
// dropped so the error that ended the work is the one the caller sees.
class Transaction {
public:
    explicit Transaction(Connection& connection) : m_connection(connection)
    {
        m_connection.exec(QStringLiteral("start transaction"));
    }
    ~Transaction() { rollback(); }
    void commit()
    {
        m_connection.exec(QStringLiteral("commit"));
        m_open = false;
    }
    void rollback()
    {
        if (!m_open)
            return;
        m_open = false;
        try {
            m_connection.exec(QStringLiteral("rollback"));
        } catch (const DbError&) {
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& m_connection;
    bool m_open = true;
};

}  // namespace platform
