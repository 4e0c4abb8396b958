/*
 * Keeps a workstation tied to a system id and a site in the `standorte` table. At start-up a
 * pending system id is adopted when sites already use it, and an id that is not twelve characters
 * long is replaced by a freshly drawn unused one, written to the settings file. The site named in
 * the configuration is looked up and, when missing, created in one transaction with its first
 * admin user. The program version is then recorded when it is newer than any stored.
 * ChangeLocation and SwitchToLocation move the session to another site of the same system id,
 * behind a logout confirmation.
 */
#include "core/karvex_mainsys_location.h"

#include "core/Hooks.h"
#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys_session.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_resstrings.h"
#include "core/Session.h"

#include "platform/db/Transaction.h"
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
    // BINARY makes the system-id comparison exact in case and bytes. The parameter name is chosen
    // by the caller, and the id is taken from the first row returned.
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
    // Adds to the caller's query, so it must be given a fresh one.
    sites.sql().add(QStringLiteral("select id, systemid, standort, std from standorte"));
    sites.sql().add(QStringLiteral("where binary systemid = :systemid"));
    sites.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
    sites.open();
}

// False when the settings file could not take it (the writer said why): start-up ends then,
// before a site is made under an id that no settings file holds.
bool storeSystemId(const QString& systemId)
{
    // Without a settings file only AppConfig takes the id. A failed write asks the program to end
    // and leaves AppConfig unchanged.
    if (QFile::exists(ConfigFilePath()) && !WriteConfigKeys({{ConfigKeys::System, systemId}})) {
        interaction().requestEnd();
        return false;
    }
    AppConfig.SystemID = systemId;
    return true;
}

// The first and last name of the first user of a new site, asked before anything is written;
// false when either was cancelled.
bool askFirstUserNames(QString& firstName, QString& lastName)
{
    // Each name is limited to UserNameLimit. Cancelling either box returns false with both
    // out-values untouched.
    interaction().information(rsnousersyet);
    const platform::InputResult first =
        InputSingleLine(rsenterfirstname, rsyourfirstname.text() + u':', rsfieldfirstname, UserNameLimit);
    if (!first.accepted)
        return false;
    const platform::InputResult last =
        InputSingleLine(rsenterlastname, rsyourlastname.text() + u':', rsfieldlastname, UserNameLimit);
    if (!last.accepted)
        return false;
    firstName = first.text;
    lastName = last.text;
    return true;
}

void insertFirstUser(platform::Connection& connection, int siteId, const FirstSiteUser& user)
{
    // The first user of a site gets admin rights, account 1 and user-management rights, and is not
    // deactivated.
    platform::Query insertFirstUser(&connection);
    insertFirstUser.sql().add(QStringLiteral("insert into users (locid, vorname, nachname, login, radmin, account, disact, ruserm)"));
    insertFirstUser.sql().add(QStringLiteral("VALUES (:locid, :vorname, :nachname, :login, :radmin, :account, :disact, :ruserm)"));
    insertFirstUser.paramByName(QStringLiteral("locid")).setAsInteger(siteId);
    insertFirstUser.paramByName(QStringLiteral("vorname")).setAsString(user.firstName);
    insertFirstUser.paramByName(QStringLiteral("nachname")).setAsString(user.lastName);
    insertFirstUser.paramByName(QStringLiteral("login")).setAsString(user.login);
    insertFirstUser.paramByName(QStringLiteral("radmin")).setAsInteger(1);
    insertFirstUser.paramByName(QStringLiteral("account")).setAsInteger(1);
    insertFirstUser.paramByName(QStringLiteral("disact")).setAsInteger(0);
    insertFirstUser.paramByName(QStringLiteral("ruserm")).setAsInteger(1);
    insertFirstUser.execSql();
}

// The configured site of the system id, 0 when there is none.
int configuredSiteId()
{
    platform::Query configuredSite(&DataModul->ZConnection);
    configuredSite.sql().add(QStringLiteral("select id as sid, systemid, standort, std from standorte"));
    // The system id is compared exactly (BINARY); the site name is compared without BINARY.
    configuredSite.sql().add(QStringLiteral("where BINARY systemid = :systemid and Standort = :Standort"));
    configuredSite.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
    configuredSite.paramByName(QStringLiteral("Standort")).setAsString(AppConfig.Standort);
    configuredSite.open();
    return configuredSite.isEmpty() ? 0 : configuredSite.fieldByName(QStringLiteral("sid")).asInteger();
}

// The new site and its first user are written in one transaction: a site never stays without the
// user because the second insert failed. A site whose names were cancelled stays without users.
void createSite()
{
    // A name edited into the settings file by hand is checked like a typed one.
    if (const QString problem = SingleLineProblem(AppConfig.Standort, rsfieldsite, SiteNameLimit); !problem.isEmpty()) {
        // An invalid name shows the problem and returns before any write, so the session keeps
        // site 0 as set by the caller.
        interaction().error(problem);
        return;
    }
    FirstSiteUser user;
    // With cancelled names the login stays empty, so CreateConfiguredSite makes the site without a
    // user.
    if (askFirstUserNames(user.firstName, user.lastName))
        user.login = GetWindowsUserName();
    DataModul->ZConnection.exec(QStringLiteral("start transaction"));
    int siteId = 0;
    try {
        siteId = CreateConfiguredSite(DataModul->ZConnection, AppConfig.SystemID, AppConfig.Standort, user);
        DataModul->ZConnection.exec(QStringLiteral("commit"));
    } catch (...) {
        DataModul->ZConnection.exec(QStringLiteral("rollback"));
        session().setSite(0);
        throw;
    }
    // Another workstation started for the first time at the same moment: its site is this one.
    session().setSite(siteId != 0 ? siteId : configuredSiteId());
}

}  // namespace

// Returns the new site's id, or 0 when the insert hits a duplicate key; then no further statement
// runs. Other database errors propagate. The caller owns the transaction.
int CreateConfiguredSite(platform::Connection& connection, const QString& systemId, const QString& name,
                         const FirstSiteUser& user)
{
    platform::Query insertSite(&connection);
    insertSite.sql().add(QStringLiteral("insert into standorte"));
    insertSite.sql().add(QStringLiteral("(systemid, standort, std, lastupdate)"));
    insertSite.sql().add(QStringLiteral("values"));
    insertSite.sql().add(QStringLiteral("(:systemid, :standort, :std, :lastupdate)"));
    insertSite.paramByName(QStringLiteral("systemid")).setAsString(systemId);
    insertSite.paramByName(QStringLiteral("standort")).setAsString(name);
    insertSite.paramByName(QStringLiteral("std")).setAsInteger(1);
    insertSite.paramByName(QStringLiteral("lastupdate")).setAsDateTime(QDateTime::currentDateTime());
    try {
        insertSite.execSql();
    } catch (const platform::DbError& error) {
        if (platform::isDuplicateKey(error))
            return 0;
        throw;
    }
    const int siteId = int(insertSite.lastInsertId());

    // The new site becomes the only default site of its system id.
    const struct {
        const char* update;
        const char* where;
    } defaultFlag[] = {{"update standorte set std = 0", "where BINARY systemid = :systemid and id <> :StandortID"},
                       {"update standorte set std = 1", "where BINARY systemid = :systemid and id = :StandortID"}};
    // First every other site of the system id is cleared, then this one is set, so exactly one
    // site of the system is the default afterwards.
    for (const auto& statement : defaultFlag) {
        platform::Query setDefault(&connection);
        setDefault.sql().add(QLatin1String(statement.update));
        setDefault.sql().add(QLatin1String(statement.where));
        setDefault.paramByName(QStringLiteral("systemid")).setAsString(systemId);
        setDefault.paramByName(QStringLiteral("StandortID")).setAsInteger(siteId);
        setDefault.execSql();
    }
    // The first user is inserted only when a login was given.
    if (!user.login.isEmpty())
        insertFirstUser(connection, siteId, user);
    return siteId;
}

// Runs the caller's statement and keeps the first-column value that isNewerVersion ranks above the
// best so far. An empty result gives an empty string.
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
    // Only stored program versions containing a dot are considered. The database version is
    // refreshed on every call, whether or not a row is added.
    const QString stored = GreatestVersionOf(QStringLiteral("select appv.appversion from appversion appv where appv.appversion LIKE '%.%'"));
    AppConfig.DBVersion = GreatestVersionOf(QStringLiteral("select dbv.version from dbversion dbv"));
    // A program version that is the same as or older than the stored ones records nothing.
    if (!platform::isNewerVersion(AppConfig.AppVersion, stored))
        return;
    platform::Query recordVersion(&DataModul->ZConnection);
    recordVersion.sql().add(QStringLiteral("insert into appversion (appversion,dbversion,LastUpdate,DBUpdate) values (:appversion,:dbversion,:lastupdate,:dbupdate)"));
    recordVersion.paramByName(QStringLiteral("appversion")).setAsString(AppConfig.AppVersion);
    recordVersion.paramByName(QStringLiteral("dbversion")).setAsString(AppConfig.DBVersion);
    recordVersion.paramByName(QStringLiteral("lastupdate")).setAsDateTime(QDateTime::currentDateTime());
    // The note is the resource text followed by today's date as dd.MM.yyyy.
    recordVersion.paramByName(QStringLiteral("dbupdate"))
        .setAsString(rssystementryfrom.text() + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    recordVersion.execSql();
}

}  // namespace

void SetupLocation()
{
    if (!DataModul->connected())
        return;
    // A pending id is adopted only when some site already carries it. Otherwise it stays pending
    // and the configured id is kept.
    if (!AppConfig.PendingSystemID.isEmpty()) {
        if (const int sid = firstSiteOfSystemId(AppConfig.PendingSystemID, "tmp_SysID")) {
            if (!storeSystemId(AppConfig.PendingSystemID))
                return;
            session().setSite(sid);
            AppConfig.PendingSystemID.clear();
        }
    }
    if (AppConfig.SystemID.size() != 12) {
        // Shows the wait cursor for the whole draw loop; the destructor restores it even when a
        // query throws.
        struct BusyPointer {
            BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~BusyPointer() { QApplication::restoreOverrideCursor(); }
        } busy;
        QString drawn;
        // Draws again until no site uses the id, so a new id never joins an existing system.
        do
            drawn = MakeRandomId(12);
        while (firstSiteOfSystemId(drawn, "uSysID") != 0);
        if (!storeSystemId(drawn))
            return;
    }

    // This replaces any site set from the pending id above with the site that matches the
    // configured name.
    const int siteId = configuredSiteId();
    session().setSite(siteId);
    if (siteId == 0)
        createSite();
    // Skipped when creating the site throws.
    recordProgramVersion();
}

void ChangeLocation()
{
    if (!DataModul->connected())
        return;
    platform::Query sites(&DataModul->ZConnection);
    openSitesOfSystem(sites);
    // With fewer than two sites there is nothing to choose.
    if (sites.recordCount() < 2)
        return;
    sites.close();
    int chosen = -1;
    // The hook writes the chosen site id; anything not positive, including the untouched -1, means
    // no change.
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
    // A site id outside this system's sites returns false without switching.
    if (!sites.locate(QStringLiteral("id"), siteId))
        return false;
    const QString name = sites.fieldByName(QStringLiteral("standort")).asString();
    // The name goes along only when it differs from the configured one; otherwise an empty text is
    // passed.
    session().setSite(siteId, name != AppConfig.Standort ? name : QString());
    AutoLoginWindowsUser();
    CompleteLogout();
    hooks().siteChanged.run(siteId);
    return true;
}
