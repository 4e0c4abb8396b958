#include "core/karvex_mainsys_location.h"

#include "core/Hooks.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys_session.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_resstrings.h"

#include "platform/text/VersionCompare.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>

using platform::interaction;

namespace {

platform::Query& tmp()
{
    platform::Query& q = DataModul->ZQuery_tmp;
    q.close();
    q.sql().clear();
    return q;
}

bool systemIdExists(const QString& systemId, const char* param)
{
    platform::Query& q = tmp();
    q.sql().add(QStringLiteral("select id as sid, systemid, standort, std from standorte"));
    q.sql().add(QStringLiteral("where BINARY systemid = :") + QLatin1String(param));
    q.paramByName(QLatin1String(param)).setAsString(systemId);
    q.open();
    return !q.isEmpty();
}

void storeSystemId(const QString& systemId)
{
    if (QFile::exists(ConfigFilePath()))
        WriteConfigKeys({{ConfigKeys::System, systemId}});
    AppConfig.SystemID = systemId;
}

int lastInsertId()
{
    platform::Query& q = tmp();
    q.sql().add(QStringLiteral("SELECT LAST_INSERT_ID()"));
    q.open();
    const int id = q.field(0).asInteger();
    q.close();
    return id;
}

void createFirstUser()
{
    platform::Query& q = tmp();
    q.sql().add(QStringLiteral("select u.id, u.vorname as Vorname, u.nachname as Nachname,"));
    q.sql().add(QStringLiteral("u.login,u.Passwrd,u.Lastlogin,"));
    q.sql().add(QStringLiteral("u.radmin, u.account, u.disact"));
    q.sql().add(QStringLiteral("from users u where locid = :locid"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.open();
    if (!q.isEmpty())
        return;
    q.close();
    interaction().information(rsnousersyet);
    const platform::InputResult first = interaction().inputText(rsenterfirstname, rsyourfirstname.text() + u':');
    if (!first.accepted)
        return;
    const platform::InputResult last = interaction().inputText(rsenterlastname, rsyourlastname.text() + u':');
    if (!last.accepted)
        return;
    platform::Query& insert = tmp();
    insert.sql().add(QStringLiteral("insert into users (locid, vorname, nachname, login, radmin, account, disact, ruserm)"));
    insert.sql().add(QStringLiteral("VALUES (:locid, :vorname, :nachname, :login, :radmin, :account, :disact, :ruserm)"));
    insert.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    insert.paramByName(QStringLiteral("vorname")).setAsString(first.text);
    insert.paramByName(QStringLiteral("nachname")).setAsString(last.text);
    insert.paramByName(QStringLiteral("login")).setAsString(GetWindowsUserName());
    insert.paramByName(QStringLiteral("radmin")).setAsInteger(1);
    insert.paramByName(QStringLiteral("account")).setAsInteger(1);
    insert.paramByName(QStringLiteral("disact")).setAsInteger(0);
    insert.paramByName(QStringLiteral("ruserm")).setAsInteger(1);
    insert.execSql();
}

void createSite()
{
    platform::Query& q = tmp();
    q.sql().add(QStringLiteral("insert into standorte"));
    q.sql().add(QStringLiteral("(systemid, standort, std, lastupdate)"));
    q.sql().add(QStringLiteral("values"));
    q.sql().add(QStringLiteral("(:systemid, :standort, :std, :lastupdate)"));
    q.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
    q.paramByName(QStringLiteral("standort")).setAsString(AppConfig.Standort);
    q.paramByName(QStringLiteral("std")).setAsInteger(1);
    q.paramByName(QStringLiteral("lastupdate")).setAsDateTime(QDateTime::currentDateTime());
    q.execSql();
    AppConfig.LocationId = lastInsertId();

    // The new site becomes the only default site of its system id.
    const struct {
        const char* update;
        const char* where;
    } defaultFlag[] = {{"update standorte set std = 0", "where BINARY systemid = :systemid and id <> :StandortID"},
                       {"update standorte set std = 1", "where BINARY systemid = :systemid and id = :StandortID"}};
    for (const auto& statement : defaultFlag) {
        platform::Query& u = tmp();
        u.sql().add(QLatin1String(statement.update));
        u.sql().add(QLatin1String(statement.where));
        u.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
        u.paramByName(QStringLiteral("StandortID")).setAsInteger(AppConfig.LocationId);
        u.execSql();
    }
    createFirstUser();
}

}  // namespace

QString GreatestVersionOf(const QString& select)
{
    platform::Query& q = tmp();
    q.sql().add(select);
    q.open();
    QString best;
    for (q.first(); !q.eof(); q.next()) {
        const QString v = q.field(0).asString();
        if (platform::isNewerVersion(v, best))
            best = v;
    }
    q.close();
    return best;
}

namespace {

void recordProgramVersion()
{
    const QString stored = GreatestVersionOf(QStringLiteral("select appv.appversion from appversion appv where appv.appversion LIKE '%.%'"));
    AppConfig.DBVersion = GreatestVersionOf(QStringLiteral("select dbv.version from dbversion dbv"));
    if (!platform::isNewerVersion(AppConfig.AppVersion, stored))
        return;
    platform::Query& q = tmp();
    q.sql().add(QStringLiteral("insert into appversion (appversion,dbversion,LastUpdate,DBUpdate) values (:appversion,:dbversion,:lastupdate,:dbupdate)"));
    q.paramByName(QStringLiteral("appversion")).setAsString(AppConfig.AppVersion);
    q.paramByName(QStringLiteral("dbversion")).setAsString(AppConfig.DBVersion);
    q.paramByName(QStringLiteral("lastupdate")).setAsDateTime(QDateTime::currentDateTime());
    q.paramByName(QStringLiteral("dbupdate"))
        .setAsString(rssystementryfrom.text() + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    q.execSql();
}

}  // namespace

void SetupLocation()
{
    if (!DataModul->connected())
        return;
    if (!AppConfig.PendingSystemID.isEmpty() && systemIdExists(AppConfig.PendingSystemID, "tmp_SysID")) {
        const int sid = DataModul->ZQuery_tmp.fieldByName(QStringLiteral("sid")).asInteger();
        storeSystemId(AppConfig.PendingSystemID);
        AppConfig.LocationId = sid;
        AppConfig.PendingSystemID.clear();
    }
    if (AppConfig.SystemID.size() != 12) {
        struct BusyPointer {
            BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~BusyPointer() { QApplication::restoreOverrideCursor(); }
        } busy;
        QString drawn;
        do
            drawn = MakeRandomId(12);
        while (systemIdExists(drawn, "uSysID"));
        storeSystemId(drawn);
    }

    platform::Query& q = tmp();
    q.sql().add(QStringLiteral("select id as sid, systemid, standort, std from standorte"));
    q.sql().add(QStringLiteral("where BINARY systemid = :systemid and Standort = :Standort"));
    q.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
    q.paramByName(QStringLiteral("Standort")).setAsString(AppConfig.Standort);
    q.open();
    const bool found = !q.isEmpty();
    AppConfig.LocationId = found ? q.fieldByName(QStringLiteral("sid")).asInteger() : 0;
    q.close();
    if (!found)
        createSite();
    recordProgramVersion();
}

void ChangeLocation()
{
    if (!DataModul->connected())
        return;
    platform::Query& q = DataModul->ZQuery_tmp;
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("select id, systemid, standort, std from standorte"));
    q.sql().add(QStringLiteral("where binary systemid = :systemid"));
    q.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
    q.open();
    const int sites = q.recordCount();
    q.close();
    if (sites < 2)
        return;
    // The choice of the site is the sites dialog's (administration); it hands its choice to
    // SwitchToLocation.
}

bool SwitchToLocation(int siteId)
{
    // The logout questions come before anything changes: a kept login keeps the site too.
    if (!ConfirmLogout())
        return false;
    platform::Query& q = DataModul->ZQuery_tmp;
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("select id, systemid, standort, std from standorte"));
    q.sql().add(QStringLiteral("where binary systemid = :systemid"));
    q.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
    q.open();
    if (!q.locate(QStringLiteral("id"), siteId)) {
        q.close();
        return false;
    }
    const QString name = q.fieldByName(QStringLiteral("standort")).asString();
    q.close();
    if (Karvex_MainForm)
        Karvex_MainForm->SetStatusPanel(2, name != AppConfig.Standort ? name : QString());
    AppConfig.LocationId = siteId;
    AutoLoginWindowsUser();
    CompleteLogout();
    hooks().siteChanged.run(siteId);
    return true;
}
