/*
 * Builds the SQL case expressions and single-code texts that show report, order and list codes,
 * and manages a site's open report list. GetOpenStatusList first finds the open list without a
 * lock and then locks its row. It creates a list when none is open or when the one it saw was
 * reported meanwhile. Every path that returns an existing list ends by stamping it with the user.
 * AddStatusListEntry and PutOnOpenStatusList build on it; PutOnOpenStatusList wraps the lookup,
 * the caller's extra writes and the entry in one runTransaction. DeleteMandate removes an order
 * and its parts with two deletes.
 */
#include "repairs/RepairRecords.h"

#include "repairs/RepairRecords_resstrings.h"
#include "repairs/uMainTabRepMeldeList.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

#include <initializer_list>
#include <utility>

std::vector<const platform::ResourceString*> repairrecords_ResourceStrings()
{
    return {KARVEX_REPAIRRECORDS_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// Used for the three clearing call types; for example, code 1 gives the clearing prefix, a blank
// and the success text.
QString emptyingWith(const platform::ResourceString& option)
{
    return rsemptying.text() + u' ' + option.text();
}

}  // namespace

QString Kontroll_Typ(const QString& column)
{
    // Only codes 0 and 1 have a text here.
    return CodeTextCase(column, {{0, rsinternalinspection}, {1, rsexternalinspection}}, "Kontroll_Typ");
}

QString Storno_SetText(const QString& column)
{
    return CodeTextCase(column, {{1, rsstorno}}, "Storno_SetText");
}

QString CallTyp_SetText(const QString& column)
{
    // Codes 0 to 2 carry the clearing prefix, while 3 to 5 show their text alone.
    return CodeTextCase(column,
                  {{0, emptyingWith(rsemptyingnecessary)},
                   {1, emptyingWith(rsemptyingsucess)},
                   {2, emptyingWith(rsemptyingagain)},
                   {3, rsblocked},
                   {4, rsrepdone},
                   {5, rsunhand}},
                  "CallTyp_SetText");
}

QString Status_SetText(StatusCodes codes, const QString& column)
{
    switch (codes) {
    case StatusCodes::Report:
        return CodeTextCase(column, {{0, rsmoveback}}, "Status_SetText");
    case StatusCodes::Order:
        return OrderStatus_SetText(column);
    case StatusCodes::StatusList:
        return CodeTextCase(column, {{0, rsaktiv}, {1, rsclosed}}, "Status_SetText");
    }
    return {};
}

QString UserDisplayNameSql(const QString& a)
{
    // Every %1 becomes the alias. A null first or last name counts as empty, so a first name with
    // a null last name yields the first name followed by a blank.
    return QStringLiteral("case when coalesce(%1.vorname,'') = '' and coalesce(%1.nachname,'') = '' then %1.login "
                          "else concat(coalesce(%1.vorname,''),' ',coalesce(%1.nachname,'')) end")
        .arg(a);
}

QString RiskText(int risiko)
{
    switch (risiko) {
    case 1: return rsgreen;
    case 2: return rsorange;
    case 3: return rsred;
    default: return {};
    }
}

QString EmptyingText(int emptying)
{
    switch (emptying) {
    case RepairCodes::EmptyingNotNeeded: return rsdonotempty;
    case RepairCodes::EmptyingNecessary: return rsemptyingnecessary;
    case RepairCodes::EmptyingDone: return rsemptyingsucess;
    default: return {};
    }
}

QString EmptyingChoiceText(int emptying)
{
    const QString text = EmptyingText(emptying);
    // The prefix is added only when the code has a text. EmptyingNone or an unknown code therefore
    // yields an empty string rather than the prefix alone.
    return text.isEmpty() ? text : rsemptying.text() + u' ' + text;
}

namespace {

// The list's last change: now, by the user.
void touchStatusList(platform::Connection& connection, int statusListId, int userId)
{
    platform::Query touch(&connection);
    touch.sql() << QStringLiteral("update statuslisten set update_date = :now, update_user = :userid where id = :slid");
    touch.setParam(QStringLiteral("now"), QDateTime::currentDateTime());
    touch.setParam(QStringLiteral("userid"), userId);
    touch.setParam(QStringLiteral("slid"), statusListId);
    touch.execSql();
}

// The site's open list of the type as this transaction sees it, or 0; no lock.
int seenOpenStatusList(platform::Connection& connection, int locationId, int aTyp)
{
    // status 0 marks an open list. Ordering by id and taking one row returns the lowest id if
    // several match.
    platform::Query seen(&connection);
    seen.sql() << QStringLiteral("select sl.id as slid from statuslisten sl")
               << QStringLiteral("where sl.locid = :locid and sl.typ = :typ and sl.status = 0")
               << QStringLiteral("order by sl.id limit 1");
    seen.setParam(QStringLiteral("locid"), locationId);
    seen.setParam(QStringLiteral("typ"), aTyp);
    seen.open();
    return seen.isEmpty() ? 0 : seen.fieldByName(QStringLiteral("slid")).asInteger();
}

// Locks the list's row (waiting for a workstation that is reporting it) and tells whether it is
// still open.
bool lockIfOpen(platform::Connection& connection, int statusListId)
{
    platform::Query row(&connection);
    // for update waits until a transaction that is reporting the list commits, so the status read
    // afterwards is the committed one. A deleted row reads as not open.
    row.sql() << QStringLiteral("select sl.status from statuslisten sl where sl.id = :slid for update");
    row.setParam(QStringLiteral("slid"), statusListId);
    row.open();
    return !row.isEmpty() && row.fieldByName(QStringLiteral("status")).asInteger() == 0;
}

// The open list under its lock, read by the key of open lists; 0 when there is none.
int lockedOpenStatusList(platform::Connection& connection, int locationId, int aTyp)
{
    platform::Query open(&connection);
    // Reading through open_flag, which only open lists set, finds the row the winning workstation
    // inserted, and for update waits for its commit.
    open.sql() << QStringLiteral("select sl.id as slid from statuslisten sl")
               << QStringLiteral("where sl.locid = :locid and sl.typ = :typ and sl.open_flag = 1")
               << QStringLiteral("for update");
    open.setParam(QStringLiteral("locid"), locationId);
    open.setParam(QStringLiteral("typ"), aTyp);
    open.open();
    return open.isEmpty() ? 0 : open.fieldByName(QStringLiteral("slid")).asInteger();
}

int createStatusList(platform::Connection& connection, int locationId, int userId, int aTyp)
{
    const QDateTime now = QDateTime::currentDateTime();
    platform::Query create(&connection);
    create.sql() << QStringLiteral("insert into statuslisten (locid, typ, status, erstellt_date, update_date, update_user)")
                 << QStringLiteral("values (:locid, :typ, 0, :now, :now, :userid)");
    create.setParam(QStringLiteral("locid"), locationId);
    create.setParam(QStringLiteral("typ"), aTyp);
    create.setParam(QStringLiteral("now"), now);
    create.setParam(QStringLiteral("userid"), userId);
    create.execSql();
    // LAST_INSERT_ID is per connection, so it returns this insert's id.
    return connection.scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toInt();
}

}  // namespace

int GetOpenStatusList(platform::Connection& connection, int locationId, int userId, int aTyp)
{
    // A workstation reporting a list locks its row first and then changes the key of open lists,
    // so the list is locked by its row, never first through that key (which would deadlock).
    int id = seenOpenStatusList(connection, locationId, aTyp);
    // Example: list 12 is seen open, but another workstation reports it before the lock is
    // granted. lockIfOpen then reads a non-zero status, and a new list is created.
    if (id > 0 && !lockIfOpen(connection, id))
        id = 0;  // reported meanwhile
    if (id == 0) {
        try {
            return createStatusList(connection, locationId, userId, aTyp);
        } catch (const platform::DbError& error) {
            // Only a duplicate key means another workstation created the list at the same time.
            // Any other database error leaves this function.
            if (!platform::isDuplicateKey(error))
                throw;
        }
        // Another workstation created it first: its list, once that one committed.
        id = lockedOpenStatusList(connection, locationId, aTyp);
        // The winner's list may itself be reported before this lock is granted, leaving no open
        // list, so one more create is tried.
        if (id == 0)
            return createStatusList(connection, locationId, userId, aTyp);
    }
    // Also puts the list into this transaction's changes, so that on a cluster a report of the list
    // on another node conflicts with it.
    touchStatusList(connection, id, userId);
    return id;
}

int GetOpenStatusList(int aTyp)
{
    return GetOpenStatusList(DataModul->ZConnection, AppConfig.LocationId, CurrentUser.Id, aTyp);
}

void AddStatusListEntry(int StatusListID, int MandatID)
{
    platform::Query entry(&DataModul->ZConnection);
    entry.sql() << QStringLiteral("insert into statuslistentry (statuslist_id, mandat_id) values (:slid, :mid)");
    entry.setParam(QStringLiteral("slid"), StatusListID);
    entry.setParam(QStringLiteral("mid"), MandatID);
    entry.execSql();
    touchStatusList(DataModul->ZConnection, StatusListID, CurrentUser.Id);
    // The entry and the stamp use the application connection and join whatever transaction is open
    // on it; this function opens no transaction of its own.
    RefreshStatusListNotice();
}

int PutOnOpenStatusList(int aTyp, int MandatID, const std::function<void()>& alsoDo)
{
    int list = 0;
    platform::runTransaction(DataModul->ZConnection, [&] {
        list = GetOpenStatusList(aTyp);
        // Returning false ends the transaction without running alsoDo or adding the entry.
        if (list <= 0)
            return false;
        if (alsoDo)
            alsoDo();
        AddStatusListEntry(list, MandatID);
        return true;
    });
    // A non-positive id is reported as 0.
    return list > 0 ? list : 0;
}

void DeleteMandate(int MandatID)
{
    platform::Query withParts(&DataModul->ZConnection);
    // The inner join matches only orders with at least one booked part; for example, order 8 with
    // two parts loses its row and both part rows here. An order without parts is left to the
    // second delete.
    withParts.sql() << QStringLiteral("delete m, mp from mandate m")
                    << QStringLiteral("join mandatparts mp on mp.mandat_id = m.id")
                    << QStringLiteral("where m.id = :mid");
    withParts.setParam(QStringLiteral("mid"), MandatID);
    withParts.execSql();
    platform::Query order(&DataModul->ZConnection);
    order.sql() << QStringLiteral("delete from mandate where id = :mid");
    order.setParam(QStringLiteral("mid"), MandatID);
    order.execSql();
}
