#include "core/karvex_mainsys_session.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_resstrings.h"

#include "platform/ui/Interaction.h"

#include <QDateTime>
#include <QFrame>
#include <QToolButton>

namespace {

constexpr int CollapsedSideBarWidth = 22;

platform::Query& tmp()
{
    platform::Query& q = DataModul->ZQuery_tmp;
    q.close();
    q.sql().clear();
    return q;
}

void makeDeveloperAdministrator(int userId)
{
    platform::Query& q = tmp();
    q.sql().add(QStringLiteral("update users set"));
    q.sql().add(QStringLiteral("account = 1, disact = 0, radmin = 1, ruserm = 1"));
    q.sql().add(QStringLiteral("where id = :UserID"));
    q.paramByName(QStringLiteral("UserID")).setAsInteger(userId);
    q.execSql();
}

}  // namespace

void AutoLoginWindowsUser()
{
    if (!DataModul->connected())
        return;
    if (Karvex_MainForm) {
        Karvex_MainForm->ToolButton_Add_Inbox->setEnabled(true);
        Karvex_MainForm->Panel_XPMove->setFixedWidth(CollapsedSideBarWidth);
    }
    const QString winUser = GetWindowsUserName();
    platform::Query& q = tmp();
    q.sql().add(QStringLiteral("select u.id, u.vorname as Vorname, u.nachname as Nachname,"));
    q.sql().add(QStringLiteral("concat(u.vorname,' ',u.nachname) as Mitarbeiter,"));
    q.sql().add(QStringLiteral("u.login, u.Passwrd, u.Lastlogin,"));
    q.sql().add(QStringLiteral("u.radmin, u.account, u.disact, u.ruserm"));
    q.sql().add(QStringLiteral("from users u"));
    q.sql().add(QStringLiteral("where locid = :locid and login = :WinLogin"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.paramByName(QStringLiteral("WinLogin")).setAsString(winUser);
    q.open();

    if (!q.isEmpty()) {
        if (q.fieldByName(QStringLiteral("disact")).asInteger() == 1 && !AppConfig.DeveloperMode) {
            platform::interaction().error(rstheaccount.text() + u' ' + winUser + u' ' + rswasdeactivated.text()
                                          + QStringLiteral(", ") + QStringLiteral("\n\r") + rsprogramwillend.text());
            platform::interaction().requestEnd();
            return;
        }
        CurrentUser.LoggedIn = false;
        CurrentUser.Id = q.fieldByName(QStringLiteral("id")).asInteger();
        CurrentUser.Account = q.fieldByName(QStringLiteral("account")).asInteger();
        q.close();
        platform::Query& u = tmp();
        u.sql().add(QStringLiteral("update users set lastlogin = :LogTime")
                    + (AppConfig.DeveloperMode ? QStringLiteral(", account = 1, disact = 0, radmin = 1, ruserm = 1")
                                               : QString()));
        u.sql().add(QStringLiteral("where id = :uid"));
        u.paramByName(QStringLiteral("LogTime")).setAsDateTime(QDateTime::currentDateTime());
        u.paramByName(QStringLiteral("uid")).setAsInteger(CurrentUser.Id);
        u.execSql();
        if (AppConfig.DeveloperMode)
            CurrentUser.Account = 1;
        return;
    }
    q.close();
    platform::Query& insert = tmp();
    insert.sql().add(QStringLiteral("insert into users (locid, login, lastlogin)"));
    insert.sql().add(QStringLiteral("VALUES (:locid, :login, :LogDate)"));
    insert.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    insert.paramByName(QStringLiteral("login")).setAsString(winUser);
    insert.paramByName(QStringLiteral("LogDate")).setAsDateTime(QDateTime::currentDateTime());
    insert.execSql();
    platform::Query& id = tmp();
    id.sql().add(QStringLiteral("SELECT LAST_INSERT_ID()"));
    id.open();
    CurrentUser.Id = id.field(0).asInteger();
    id.close();
    CurrentUser.LoggedIn = false;
    CurrentUser.Account = -1;
    if (AppConfig.DeveloperMode)
        makeDeveloperAdministrator(CurrentUser.Id);
}
