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

bool runTransaction(Connection& connection, const std::function<bool()>& work)
{
    for (int attempt = 0;; ++attempt) {
        Transaction transaction(connection);
        try {
            if (!work())
                return false;
            transaction.commit();
            return true;
        } catch (const DbError& error) {
            transaction.rollback();
            if (attempt > 0 || !isTransactionConflict(error))
                throw;
        }
    }
}

} // namespace platform
