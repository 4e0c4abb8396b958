/*
 * Guards the commands that write. The Require functions test fields of CurrentUser, show the
 * matching refusal and return false when it is missing. RunWrite runs the work in one transaction
 * and turns StaleRecord and data-layer errors into a shown message and false. ExecUnique and
 * LockSiteRow are called inside that work: the first turns a duplicate key into StaleRecord, the
 * second locks a site row.
 */
#include "core/WriteGuard.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Interaction.h"

bool HasRight(UserRight right)
{
    // Only the value 1 grants a right; 0, 2 or any other value does not.
    return CurrentUser.*right == 1;
}

bool RequireRight(UserRight right)
{
    return RequireAnyRight({right});
}

bool RequireAnyRight(std::initializer_list<UserRight> rights)
{
    // The first right held ends the check; the message lists all rights only when none is held.
    for (UserRight right : rights)
        if (HasRight(right))
            return true;
    ShowNoRightMessage(rights);
    return false;
}

bool RequireSuperAdmin()
{
    if (CurrentUser.SuperAdmin)
        return true;
    ShowNoSuperAdminMessage();
    return false;
}

bool RequireRightOrExpert(UserRight right)
{
    if (CurrentUser.IsExpert || HasRight(right))
        return true;
    ShowNoRightMessage({right}, true);
    return false;
}

StaleRecord::StaleRecord(const QString& message)
    : std::runtime_error("stale record"), m_message(message.isEmpty() ? QString(rsrecordchangedelsewhere) : message)
{
}

bool RunWrite(platform::Connection& connection, const std::function<void()>& work)
{
    try {
        return platform::runTransaction(connection, [&] {
            work();
            return true;
        });
    } catch (const StaleRecord& refusal) {
        platform::interaction().warning(refusal.message());
    } catch (const platform::DbError& error) {
        // A transaction conflict gets the fixed conflict text instead of the driver's own message;
        // any other data-layer error shows its message.
        platform::interaction().error(platform::isTransactionConflict(error) ? QString(rswriteconflict) : error.message());
    }
    return false;
}

bool RunWrite(const std::function<void()>& work)
{
    return RunWrite(DataModul->ZConnection, work);
}

void ExecUnique(platform::Query& statement, const QString& message)
{
    try {
        statement.execSql();
    } catch (const platform::DbError& error) {
        // Only a duplicate-key error is turned into StaleRecord; every other error is rethrown
        // unchanged, for RunWrite to report.
        if (!platform::isDuplicateKey(error))
            throw;
        throw StaleRecord(message);
    }
}

void LockSiteRow(platform::Connection& connection, int locid)
{
    platform::Query site(&connection);
    site.sql() << QStringLiteral("select id from standorte where id = :locid for update");
    site.setParam(QStringLiteral("locid"), locid);
    // The select is run so that its row lock is taken; the result is not read.
    site.open();
}
