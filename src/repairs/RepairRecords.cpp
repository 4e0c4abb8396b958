#include "repairs/RepairRecords.h"

#include "repairs/RepairRecords_resstrings.h"
#include "repairs/uMainTabRepMeldeList.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"

#include <QDateTime>

#include <initializer_list>
#include <utility>

std::vector<const platform::ResourceString*> repairrecords_ResourceStrings()
{
    return {KARVEX_REPAIRRECORDS_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

QString emptyingWith(const platform::ResourceString& option)
{
    return rsemptying.text() + u' ' + option.text();
}

}  // namespace

QString Risiko_SetText(const QString& column)
{
    return CodeTextCase(column, {{1, rsgreen}, {2, rsorange}, {3, rsred}}, "Risiko_SetText");
}

QString Kontroll_Typ(const QString& column)
{
    return CodeTextCase(column, {{0, rsinternalinspection}, {1, rsexternalinspection}}, "Kontroll_Typ");
}

QString Emptying_SetText(const QString& column)
{
    return CodeTextCase(column, {{1, rsdonotempty}, {2, rsemptyingnecessary}, {3, rsemptyingsucess}}, "Emptying_SetText");
}

QString Storno_SetText(const QString& column)
{
    return CodeTextCase(column, {{1, rsstorno}}, "Storno_SetText");
}

QString List_SetText(const QString& column)
{
    return CodeTextCase(column, {{0, rsobservation}, {1, rsreparatur}}, "List_SetText");
}

QString CallTyp_SetText(const QString& column)
{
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
        return CodeTextCase(column,
                      {{0, rsemptyinorder}, {1, rsemptyinwait}, {2, rsemptysucess}, {3, rsblocked}, {4, rsmended},
                       {5, rsreleased}},
                      "Status_SetText");
    case StatusCodes::StatusList:
        return CodeTextCase(column, {{0, rsaktiv}, {1, rsclosed}}, "Status_SetText");
    }
    return {};
}

QString UserDisplayNameSql(const QString& a)
{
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
    return text.isEmpty() ? text : rsemptying.text() + u' ' + text;
}

RiskColors RiskGroupColors(int risiko)
{
    switch (risiko) {
    case 1: return {QColor(0x00, 0x80, 0x00), Qt::white};
    case 2: return {QColor(0xFC, 0xB3, 0x07), Qt::black};
    case 3: return {QColor(0xFF, 0x00, 0x00), Qt::white};
    default: return {QColor(), Qt::black};
    }
}

namespace {
// A server lock per database, site and list type, held while the open list is looked up and
// created; released on every way out.
class StatusListLock {
public:
    StatusListLock(platform::Connection& connection, int locationId, int aTyp) : connection_(connection)
    {
        platform::Query lock(&connection_);
        lock.sql() << QStringLiteral("select get_lock(concat('karvex.statuslist.', database(), '.', :locid, '.', :typ), :wait) as locked");
        lock.setParam(QStringLiteral("locid"), locationId);
        lock.setParam(QStringLiteral("typ"), aTyp);
        lock.setParam(QStringLiteral("wait"), WaitSeconds);
        lock.open();
        if (lock.fieldByName(QStringLiteral("locked")).asInteger() != 1)
            throw platform::DbError(rsstatuslistbusy);
        locid_ = locationId;
        typ_ = aTyp;
    }
    ~StatusListLock()
    {
        try {
            platform::Query release(&connection_);
            release.sql() << QStringLiteral("select release_lock(concat('karvex.statuslist.', database(), '.', :locid, '.', :typ))");
            release.setParam(QStringLiteral("locid"), locid_);
            release.setParam(QStringLiteral("typ"), typ_);
            release.execSql();
        } catch (const platform::DbError&) {
            // A lost session releases its locks on the server by itself.
        }
    }
    StatusListLock(const StatusListLock&) = delete;
    StatusListLock& operator=(const StatusListLock&) = delete;

private:
    static constexpr int WaitSeconds = 10;
    platform::Connection& connection_;
    int locid_ = 0;
    int typ_ = 0;
};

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

}  // namespace

int GetOpenStatusList(platform::Connection& connection, int locationId, int userId, int aTyp)
{
    StatusListLock lock(connection, locationId, aTyp);
    const QDateTime now = QDateTime::currentDateTime();
    platform::Query find(&connection);
    find.sql() << QStringLiteral("select sl.id as slid, sl.typ, sl.status from statuslisten sl")
               << QStringLiteral("where sl.locid = :locid and sl.typ = :typ and sl.status = 0")
               << QStringLiteral("order by sl.id limit 1");
    find.setParam(QStringLiteral("locid"), locationId);
    find.setParam(QStringLiteral("typ"), aTyp);
    find.open();
    if (!find.isEmpty()) {
        const int id = find.fieldByName(QStringLiteral("slid")).asInteger();
        touchStatusList(connection, id, userId);
        return id;
    }
    platform::Query create(&connection);
    create.sql() << QStringLiteral("insert into statuslisten (locid, typ, status, erstellt_date, update_date, update_user)")
                 << QStringLiteral("values (:locid, :typ, 0, :now, :now, :userid)");
    create.setParam(QStringLiteral("locid"), locationId);
    create.setParam(QStringLiteral("typ"), aTyp);
    create.setParam(QStringLiteral("now"), now);
    create.setParam(QStringLiteral("userid"), userId);
    create.execSql();
    return connection.scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toInt();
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
    RefreshStatusListNotice();
}

void DeleteMandate(int MandatID)
{
    platform::Query withParts(&DataModul->ZConnection);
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
