#include "platform/db/Transaction.h"

namespace platform {

bool isTransactionConflict(const DbError& error)
{
    return error.errorNumber() == 1213 || error.sqlState() == QLatin1String("40001");
}

bool isDuplicateKey(const DbError& error)
{
    return error.errorNumber() == 1062 || error.errorNumber() == 1586;
}

namespace {

// Before a re-run on a node of a Galera cluster: waits until the node has applied what the other
// nodes committed (the change that won the conflict), so that the re-run decides on it and does not
// conflict with it again. Nothing on a server without a cluster.
void catchUpWithCluster(Connection& connection)
{
    try {
        if (connection.scalar(QStringLiteral("select @@wsrep_on")).toInt() != 1)
            return;
        const QVariant previous = connection.scalar(QStringLiteral("select @@session.wsrep_sync_wait"));
        connection.exec(QStringLiteral("set session wsrep_sync_wait = 1"));
        connection.exec(QStringLiteral("select 1"));
        connection.exec(QStringLiteral("set session wsrep_sync_wait = %1").arg(previous.toInt()));
    } catch (const DbError&) {
        // No cluster variables (another server), or the session is gone: the re-run finds out.
    }
}

} // namespace

bool runTransaction(Connection& connection, const std::function<bool()>& work)
{
    const bool outermost = !connection.inTransaction();
    for (int attempt = 0;; ++attempt) {
        Transaction transaction(connection);
        try {
            if (!work())
                return false;
            transaction.commit();
            return true;
        } catch (const DbError& error) {
            transaction.rollback();
            if (!outermost || attempt > 0 || !isTransactionConflict(error))
                throw;
        }
        catchUpWithCluster(connection);
    }
}

} // namespace platform
