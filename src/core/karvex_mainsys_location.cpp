#include "core/karvex_mainsys_location.h"

#include "core/Hooks.h"
#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys_session.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_resstrings.h"
#include "core/Session.h"

#include "platform/text/VersionCompare.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>

using platform::interaction;

namespace {

// The id of the first site of the system id, 0 when it has none.
int firstSiteOfSystemId(const QString& systemId, const char* param)
{
    platform::Query sites(&DataModul->ZConnection);
    sites.sql().add(QStringLiteral("select id as sid, systemid, standort, std from standorte"));
    sites.sql().add(QStringLiteral("where BINARY systemid = :") + QLatin1String(param));
    sites.paramByName(QLatin1String(param)).setAsString(systemId);
    sites.open();
    return sites.isEmpty() ? 0 : sites.fieldByName(QStringLiteral("sid")).asInteger();
}

// The sites of the configured system id.
void openSitesOfSystem(platform::Query& sites)
{
    sites.sql().add(QStringLiteral("select id, systemid, standort, std from standorte"));
    sites.sql().add(QStringLiteral("where binary systemid = :systemid"));
    sites.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
    sites.open();
}

void storeSystemId(const QString& systemId)
{
    if (QFile::exists(ConfigFilePath()))
        WriteConfigKeys({{ConfigKeys::System, systemId}});
    AppConfig.SystemID = systemId;
}

void createFirstUser()
{
    platform::Query siteUsers(&DataModul->ZConnection);
    siteUsers.sql().add(QStringLiteral("select u.id, u.vorname as Vorname, u.nachname as Nachname,"));
    siteUsers.sql().add(QStringLiteral("u.login,u.Passwrd,u.Lastlogin,"));
    siteUsers.sql().add(QStringLiteral("u.radmin, u.account, u.disact"));
    siteUsers.sql().add(QStringLiteral("from users u where locid = :locid"));
    siteUsers.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    siteUsers.open();
    if (!siteUsers.isEmpty())
        return;
    siteUsers.close();
    interaction().information(rsnousersyet);
    const platform::InputResult first = interaction().inputText(rsenterfirstname, rsyourfirstname.text() + u':');
    if (!first.accepted)
        return;
    const platform::InputResult last = interaction().inputText(rsenterlastname, rsyourlastname.text() + u':');
    if (!last.accepted)
        return;
    platform::Query insertFirstUser(&DataModul->ZConnection);
    insertFirstUser.sql().add(QStringLiteral("insert into users (locid, vorname, nachname, login, radmin, account, disact, ruserm)"));
    insertFirstUser.sql().add(QStringLiteral("VALUES (:locid, :vorname, :nachname, :login, :radmin, :account, :disact, :ruserm)"));
    insertFirstUser.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    insertFirstUser.paramByName(QStringLiteral("vorname")).setAsString(first.text);
    insertFirstUser.paramByName(QStringLiteral("nachname")).setAsString(last.text);
    insertFirstUser.paramByName(QStringLiteral("login")).setAsString(GetWindowsUserName());
    insertFirstUser.paramByName(QStringLiteral("radmin")).setAsInteger(1);
    insertFirstUser.paramByName(QStringLiteral("account")).setAsInteger(1);
    insertFirstUser.paramByName(QStringLiteral("disact")).setAsInteger(0);
    insertFirstUser.paramByName(QStringLiteral("ruserm")).setAsInteger(1);
    insertFirstUser.execSql();
}

void createSite()
{
    platform::Query insertSite(&DataModul->ZConnection);
    insertSite.sql().add(QStringLiteral("insert into standorte"));
    insertSite.sql().add(QStringLiteral("(systemid, standort, std, lastupdate)"));
    insertSite.sql().add(QStringLiteral("values"));
    insertSite.sql().add(QStringLiteral("(:systemid, :standort, :std, :lastupdate)"));
    insertSite.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
    insertSite.paramByName(QStringLiteral("standort")).setAsString(AppConfig.Standort);
    insertSite.paramByName(QStringLiteral("std")).setAsInteger(1);
    insertSite.paramByName(QStringLiteral("lastupdate")).setAsDateTime(QDateTime::currentDateTime());
    insertSite.execSql();
    session().setSite(int(insertSite.lastInsertId()));

    // The new site becomes the only default site of its system id.
    const struct {
        const char* update;
        const char* where;
    } defaultFlag[] = {{"update standorte set std = 0", "where BINARY systemid = :systemid and id <> :StandortID"},
                       {"update standorte set std = 1", "where BINARY systemid = :systemid and id = :StandortID"}};
    for (const auto& statement : defaultFlag) {
        platform::Query setDefault(&DataModul->ZConnection);
        setDefault.sql().add(QLatin1String(statement.update));
        setDefault.sql().add(QLatin1String(statement.where));
        setDefault.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
        setDefault.paramByName(QStringLiteral("StandortID")).setAsInteger(AppConfig.LocationId);
        setDefault.execSql();
    }
    createFirstUser();
}

}  // namespace

QString GreatestVersionOf(const QString& select)
{
    platform::Query versions(&DataModul->ZConnection);
    versions.sql().add(select);
    versions.open();
    QString best;
    for (versions.first(); !versions.eof(); versions.next()) {
        const QString v = versions.field(0).asString();
        if (platform::isNewerVersion(v, best))
            best = v;
    }
    versions.close();
    return best;
}

namespace {

void recordProgramVersion()
{
    const QString stored = GreatestVersionOf(QStringLiteral("select appv.appversion from appversion appv where appv.appversion LIKE '%.%'"));
    AppConfig.DBVersion = GreatestVersionOf(QStringLiteral("select dbv.version from dbversion dbv"));
    if (!platform::isNewerVersion(AppConfig.AppVersion, stored))
        return;
    platform::Query recordVersion(&DataModul->ZConnection);
    recordVersion.sql().add(QStringLiteral("insert into appversion (appversion,dbversion,LastUpdate,DBUpdate) values (:appversion,:dbversion,:lastupdate,:dbupdate)"));
    recordVersion.paramByName(QStringLiteral("appversion")).setAsString(AppConfig.AppVersion);
    recordVersion.paramByName(QStringLiteral("dbversion")).setAsString(AppConfig.DBVersion);
    recordVersion.paramByName(QStringLiteral("lastupdate")).setAsDateTime(QDateTime::currentDateTime());
    recordVersion.paramByName(QStringLiteral("dbupdate"))
        .setAsString(rssystementryfrom.text() + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    recordVersion.execSql();
}

}  // namespace

void SetupLocation()
{
    if (!DataModul->connected())
        return;
    if (!AppConfig.PendingSystemID.isEmpty()) {
        if (const int sid = firstSiteOfSystemId(AppConfig.PendingSystemID, "tmp_SysID")) {
            storeSystemId(AppConfig.PendingSystemID);
            session().setSite(sid);
            AppConfig.PendingSystemID.clear();
        }
    }
    if (AppConfig.SystemID.size() != 12) {
        struct BusyPointer {
            BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~BusyPointer() { QApplication::restoreOverrideCursor(); }
        } busy;
        QString drawn;
        do
            drawn = MakeRandomId(12);
        while (firstSiteOfSystemId(drawn, "uSysID") != 0);
        storeSystemId(drawn);
    }

    platform::Query configuredSite(&DataModul->ZConnection);
    configuredSite.sql().add(QStringLiteral("select id as sid, systemid, standort, std from standorte"));
    configuredSite.sql().add(QStringLiteral("where BINARY systemid = :systemid and Standort = :Standort"));
    configuredSite.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
    configuredSite.paramByName(QStringLiteral("Standort")).setAsString(AppConfig.Standort);
    configuredSite.open();
    const bool found = !configuredSite.isEmpty();
    const int siteId = found ? configuredSite.fieldByName(QStringLiteral("sid")).asInteger() : 0;
    configuredSite.close();
    session().setSite(siteId);
    if (!found)
        createSite();
    recordProgramVersion();
}

void ChangeLocation()
{
    if (!DataModul->connected())
        return;
    platform::Query sites(&DataModul->ZConnection);
    openSitesOfSystem(sites);
    if (sites.recordCount() < 2)
        return;
    sites.close();
    int chosen = -1;
    hooks().chooseSite.run(chosen);
    if (chosen > 0)
        SwitchToLocation(chosen);
}

bool SwitchToLocation(int siteId)
{
    // The logout questions come before anything changes: a kept login keeps the site too.
    if (!ConfirmLogout())
        return false;
    platform::Query sites(&DataModul->ZConnection);
    openSitesOfSystem(sites);
    if (!sites.locate(QStringLiteral("id"), siteId))
        return false;
    const QString name = sites.fieldByName(QStringLiteral("standort")).asString();
    session().setSite(siteId, name != AppConfig.Standort ? name : QString());
    AutoLoginWindowsUser();
    CompleteLogout();
    hooks().siteChanged.run(siteId);
    return true;
}
