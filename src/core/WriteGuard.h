#pragma once

#include "core/UserRights.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <stdexcept>

namespace platform {
class Connection;
}

// What every command that writes checks in code, whatever its button showed.

bool HasRight(UserRight right);
// At a command's entry: true when the user holds the right, otherwise the no-right message
// naming the right and where it is granted (NoRightMessage), and false.
bool RequireRight(UserRight right);
// The same for a command that any of several rights allows.
bool RequireAnyRight(std::initializer_list<UserRight> rights);
// The same for a right that a qualified expert holds anyway.
bool RequireRightOrExpert(UserRight right);
// The same for a command of the super administrator (the password given in this session).
bool RequireSuperAdmin();

// Thrown inside RunWrite when the record, read again under its lock, no longer allows the
// command; the message is shown and nothing is written.
class StaleRecord : public std::runtime_error {
public:
    // Empty message: "Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es
    // wurde nichts gespeichert."
    explicit StaleRecord(const QString& message = {});
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Runs a write in one transaction on `connection`. `work` re-reads under `select ... for update`
// exactly the state its rule depends on and throws StaleRecord when that state no longer allows
// it. A deadlock or cluster conflict re-runs `work` once from its start; a second one ends in
// "Die Änderung ist mit einem anderen Arbeitsplatz zusammengetroffen ..." Every refusal or error is
// shown (a data-layer error with its text), the transaction is rolled back, and false returned;
// true when committed.
bool RunWrite(platform::Connection& connection, const std::function<void()>& work);
// The same on the program's connection.
bool RunWrite(const std::function<void()>& work);

namespace platform {
class Query;
}

// Inside RunWrite: runs an insert or rename that a unique key guards. The key's refusal (another
// workstation stored the same name or link at this moment) becomes StaleRecord with `message`,
// the rule's own text, so the window answers as its check does and nothing is written.
void ExecUnique(platform::Query& statement, const QString& message);

// Inside RunWrite, before a check for rows that may not exist yet: the site's row under its lock,
// so two such writes of one site queue instead of both locking the empty range and deadlocking
// at their inserts.
void LockSiteRow(platform::Connection& connection, int locid);
