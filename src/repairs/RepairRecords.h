#pragma once

#include "core/GridLook.h"
#include "core/OrderCodes.h"

#include <QString>

#include <functional>

namespace platform {
class Connection;
}

// The codes of damage reports (inbox), orders (mandate) and report lists (statuslisten,
// statuslistentry), their display texts, the risk colours and the shared list primitives.

namespace RepairCodes {
// inbox.status
inline constexpr int ReportNew = -1;
inline constexpr int ReportMovedBack = 0;
// mandate.vlist
inline constexpr int ListObservation = 0;
inline constexpr int ListRepair = 1;
// inbox.emptying, mandate.emptying
inline constexpr int EmptyingNone = 0;
inline constexpr int EmptyingNotNeeded = 1;
inline constexpr int EmptyingNecessary = 2;
inline constexpr int EmptyingDone = 3;
// mandate.status
inline constexpr int OrderNoClearing = -1;
inline constexpr int OrderClearingOrdered = 0;
inline constexpr int OrderWaitingForClearing = 1;
inline constexpr int OrderClearingDone = 2;
inline constexpr int OrderBlocked = 3;
inline constexpr int OrderRepaired = 4;
inline constexpr int OrderReleased = 5;
// statuslisten.typ
inline constexpr int ListTypeClearingNeeded = 0;
inline constexpr int ListTypeClearingDone = 1;
inline constexpr int ListTypeClearingAgain = 2;
inline constexpr int ListTypeRepaired = 4;
}  // namespace RepairCodes

// The computed text columns of the list queries: a SQL case over the code column (such as
// "ib.risiko") that yields the current language's text, the empty text for a code without one,
// named as the column ("... end as Risiko_SetText"). The texts enter the statement quoted by the
// connection, so no translation can change what it does.
// The order codes' columns (Risiko_SetText, Emptying_SetText, List_SetText) are core's.
QString Storno_SetText(const QString& column);
QString CallTyp_SetText(const QString& column);
// Status_SetText is one name for three code tables.
// The inspection type ("case k.typ ... as Kontroll_Typ").
QString Kontroll_Typ(const QString& column);
enum class StatusCodes { Report, Order, StatusList };
QString Status_SetText(StatusCodes codes, const QString& column);

// A user's display name as a list query computes it from the users row of the alias: the login
// when first and last name are both empty or missing, else first name, a blank and last name.
QString UserDisplayNameSql(const QString& alias);

// Texts of single codes, for pick lists and panels; empty for a code without text.
QString RiskText(int risiko);
QString EmptyingText(int emptying);
// "Beräumung", a blank and the clearing option's text, as the pick lists show it.
QString EmptyingChoiceText(int emptying);

// The id of the site's open report list of the type, with the user recorded as its last changer;
// created when there is none. The schema holds one open list per site and type (a unique key that
// only open lists fill), so of workstations creating it at once one wins and the others read its
// list. The list row is read under `for update`: called inside the transaction that adds the entry
// (RunWrite / platform::runTransaction), the list cannot be reported elsewhere before that commit,
// and a list reported meanwhile is not returned (a new one is created). On a cluster a race of
// two nodes ends in a conflict at the commit, which runTransaction runs again.
int GetOpenStatusList(int aTyp);
int GetOpenStatusList(platform::Connection& connection, int locationId, int userId, int aTyp);

// Puts the order on the list as an open entry, records the user as the list's last changer and
// refreshes the open-list notice.
void AddStatusListEntry(int StatusListID, int MandatID);
// Puts the order on the site's open list of the type in one transaction with what `alsoDo` writes
// (joining the caller's transaction when one is open): the list is read under its lock, so a list
// another workstation reports meanwhile is never used. Returns the list's id; 0 when there is no
// list, and then nothing is written.
int PutOnOpenStatusList(int aTyp, int MandatID, const std::function<void()>& alsoDo = {});

// Deletes the order with its booked parts; its list entries stay.
void DeleteMandate(int MandatID);
