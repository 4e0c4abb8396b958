/*
 * Keeps CurrentUser in step with the users table across a session. AutoLoginWindowsUser binds the
 * workstation's Windows login to a row of the configured site, creating the row on first sight,
 * and leaves every right at zero. LoginUser loads an explicit user's name, area, rights and expert
 * state, then announces the login through hooks and session signals in a fixed order. Logging out
 * is split into ConfirmLogout, which may refuse, and CompleteLogout, which clears the user and
 * falls back to the automatic login. RightColumns ties each rights column to its TUser member, so
 * loading, clearing and checking rights share one table.
 */
#include "core/karvex_mainsys_session.h"

#include "core/AccountApply.h"
#include "core/AccountRules.h"
#include "core/Hooks.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_resstrings.h"
#include "core/Session.h"

#include "platform/db/Transaction.h"
#include "platform/ui/Interaction.h"

#include <QDateTime>

namespace {

// Line feed before carriage return, the same separator the deactivation message writes out.
const QString lineBreak = QStringLiteral("\n\r");

// Gives a newly created row full account and administrator rights in developer mode; for an
// existing row the lastlogin update sets the same columns.
void makeDeveloperAdministrator(int userId)
{
    platform::Query makeAdmin(&DataModul->ZConnection);
    makeAdmin.sql().add(QStringLiteral("update users set"));
    makeAdmin.sql().add(QStringLiteral("account = 1, disact = 0, radmin = 1, ruserm = 1"));
    makeAdmin.sql().add(QStringLiteral("where id = :UserID"));
    makeAdmin.paramByName(QStringLiteral("UserID")).setAsInteger(userId);
    makeAdmin.execSql();
}

// The fifteen rights in the order of the users table.
struct RightColumn {
    const char* name;
    // A pointer to the TUser field that receives the column's value, so a single loop serves
    // clearing and loading.
    int TUser::*member;
};
// A new right needs an entry here, a TUser member, and its column in the selects of LoginUser and
// CheckUserRight, because values are read by this name.
constexpr RightColumn RightColumns[] = {
    {"radmin", &TUser::radmin},     {"ruserm", &TUser::ruserm},         {"rstamm", &TUser::rstamm},
    {"rfrmdsgn", &TUser::rfrmdsgn}, {"rconstrv", &TUser::rconstrv},     {"rconstre", &TUser::rconstre},
    {"rauditv", &TUser::rauditv},   {"raudite", &TUser::raudite},       {"rinbox", &TUser::rinbox},
    {"rrepv", &TUser::rrepv},       {"rrepe", &TUser::rrepe},           {"remptyd", &TUser::remptyd},
    {"rpartsv", &TUser::rpartsv},   {"rpartse", &TUser::rpartse},       {"rmailtempl", &TUser::rmailtempl},
};

void clearRights()
{
    for (const RightColumn& right : RightColumns)
        CurrentUser.*right.member = 0;
}

// The row of a login seen for the first time; 0 when the same login was stored at this moment by
// another workstation (the site's key refused the second row).
int insertWindowsUser(const QString& winUser)
{
    // Only site, login and time are given; the name and rights columns take the table's defaults.
    platform::Query insert(&DataModul->ZConnection);
    insert.sql().add(QStringLiteral("insert into users (locid, login, lastlogin)"));
    insert.sql().add(QStringLiteral("VALUES (:locid, :login, :LogDate)"));
    insert.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    insert.paramByName(QStringLiteral("login")).setAsString(winUser);
    insert.paramByName(QStringLiteral("LogDate")).setAsDateTime(QDateTime::currentDateTime());
    try {
        insert.execSql();
    } catch (const platform::DbError& error) {
        // Any other data-layer error propagates to the caller.
        if (!platform::isDuplicateKey(error))
            throw;
        return 0;
    }
    return int(insert.lastInsertId());
}

}  // namespace

void AutoLoginWindowsUser()
{
    // Nothing of an explicit login survives, whoever called (logout, account application, site switch).
    clearRights();
    CurrentUser.LoggedIn = false;
    CurrentUser.IsExpert = false;
    CurrentUser.Name.clear();
    CurrentUser.Area.clear();
    // Without a connection the user stays cleared and nothing is announced.
    if (!DataModul->connected())
        return;
    const QString winUser = GetWindowsUserName();
    platform::Query windowsUser(&DataModul->ZConnection);
    windowsUser.sql().add(QStringLiteral("select u.id, u.vorname as Vorname, u.nachname as Nachname,"));
    windowsUser.sql().add(QStringLiteral("concat(u.vorname,' ',u.nachname) as Mitarbeiter,"));
    windowsUser.sql().add(QStringLiteral("u.login, u.Passwrd, u.Lastlogin,"));
    windowsUser.sql().add(QStringLiteral("u.radmin, u.account, u.disact, u.ruserm"));
    windowsUser.sql().add(QStringLiteral("from users u"));
    windowsUser.sql().add(QStringLiteral("where locid = :locid and login = :WinLogin"));
    windowsUser.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    windowsUser.paramByName(QStringLiteral("WinLogin")).setAsString(winUser);
    windowsUser.open();
    int newId = 0;
    if (windowsUser.isEmpty()) {
        windowsUser.close();
        newId = insertWindowsUser(winUser);
        // After the reopen, newId is still 0, so the existing-user branch below reads that row,
        // including its deactivation flag.
        if (newId == 0)
            windowsUser.open();  // stored by another workstation at this moment: its row is the one
    }

    if (newId == 0) {
        // A deactivated account ends the program, except in developer mode. The return skips the
        // user sets, the automatic-login signal and the hooks.
        if (windowsUser.fieldByName(QStringLiteral("disact")).asInteger() == 1 && !AppConfig.DeveloperMode) {
            platform::interaction().error(rstheaccount.text() + u' ' + winUser + u' ' + rswasdeactivated.text()
                                          + QStringLiteral(", ") + QStringLiteral("\n\r") + rsprogramwillend.text());
            platform::interaction().requestEnd();
            return;
        }
        CurrentUser.LoggedIn = false;
        CurrentUser.Id = windowsUser.fieldByName(QStringLiteral("id")).asInteger();
        // Account is read before the update below. In developer mode that update sets the column
        // to 1, hence the assignment after it.
        CurrentUser.Account = windowsUser.fieldByName(QStringLiteral("account")).asInteger();
        windowsUser.close();
        platform::Query stamp(&DataModul->ZConnection);
        // One statement stamps the login time and, in developer mode, also reactivates and
        // promotes the account.
        stamp.sql().add(QStringLiteral("update users set lastlogin = :LogTime")
                    + (AppConfig.DeveloperMode ? QStringLiteral(", account = 1, disact = 0, radmin = 1, ruserm = 1")
                                               : QString()));
        stamp.sql().add(QStringLiteral("where id = :uid"));
        stamp.paramByName(QStringLiteral("LogTime")).setAsDateTime(QDateTime::currentDateTime());
        stamp.paramByName(QStringLiteral("uid")).setAsInteger(CurrentUser.Id);
        stamp.execSql();
        if (AppConfig.DeveloperMode)
            CurrentUser.Account = 1;
    } else {
        windowsUser.close();
        CurrentUser.Id = newId;
        CurrentUser.LoggedIn = false;
        // A row just created has no account state yet, shown as -1.
        CurrentUser.Account = -1;
        if (AppConfig.DeveloperMode)
            makeDeveloperAdministrator(CurrentUser.Id);
    }
    // Rights were cleared above and nothing here loads them, so the automatic user works with
    // every right at zero until LoginUser runs.
    DataModul->Open_UserSets();
    Q_EMIT session().automaticLoginDone();
    hooks().automaticLogin.run();
}

void LoginUser(int userId)
{
    // The login time is stamped before the user is read. An id without a row leaves CurrentUser as
    // it was and announces nothing.
    platform::Query stamp(&DataModul->ZConnection);
    stamp.sql().add(QStringLiteral("update users set lastlogin = :LogTime where id = :userid"));
    stamp.paramByName(QStringLiteral("LogTime")).setAsDateTime(QDateTime::currentDateTime());
    stamp.paramByName(QStringLiteral("userid")).setAsInteger(userId);
    stamp.execSql();

    platform::Query user(&DataModul->ZConnection);
    user.sql().add(QStringLiteral("select u.id, u.account, u.disact, u.ulanguage,"));
    user.sql().add(QStringLiteral("case when coalesce(u.vorname,'') = '' and coalesce(u.nachname,'') = '' then u.login"));
    user.sql().add(QStringLiteral("else concat(coalesce(u.vorname,''),' ',coalesce(u.nachname,'')) end as Mitarbeiter,"));
    user.sql().add(QStringLiteral("a.name as area,"));
    user.sql().add(QStringLiteral("u.radmin, u.ruserm, u.rstamm, u.rfrmdsgn,"));
    user.sql().add(QStringLiteral("u.rconstrv, u.rconstre, u.rauditv, u.raudite, u.rinbox,"));
    user.sql().add(QStringLiteral("u.rrepv, u.rrepe, u.rpartsv, u.rpartse,"));
    user.sql().add(QStringLiteral("u.remptyd, u.rmailtempl,"));
    user.sql().add(QualifiedExpertColumns());
    user.sql().add(QStringLiteral("from users u"));
    user.sql().add(QStringLiteral("left join experts ex on (ex.user_id = u.id)"));
    user.sql().add(QStringLiteral("left join areas a on (a.id = u.area_id)"));
    user.sql().add(QStringLiteral("where u.id = :id"));
    user.paramByName(QStringLiteral("id")).setAsInteger(userId);
    user.open();
    if (user.isEmpty())
        return;

    CurrentUser.LoggedIn = true;
    CurrentUser.Id = user.fieldByName(QStringLiteral("id")).asInteger();
    CurrentUser.Account = user.fieldByName(QStringLiteral("account")).asInteger();
    CurrentUser.Name = user.fieldByName(QStringLiteral("Mitarbeiter")).asString();
    CurrentUser.Area = user.fieldByName(QStringLiteral("area")).asString();
    // Each right is read under its column name, which must therefore be among the columns selected
    // above.
    for (const RightColumn& right : RightColumns)
        CurrentUser.*right.member = user.fieldByName(QLatin1String(right.name)).asInteger();
    // A user without an experts row is no expert either; nothing of the previous user carries over.
    CurrentUser.IsExpert = IsQualifiedExpert(user);
    const int trainings = user.fieldByName(QStringLiteral("schulungen")).asInteger();
    const int toConfirm = user.fieldByName(QStringLiteral("SchulungConfirm")).asInteger();
    // A NULL language keeps the current one; only a stored value switches it, and only after the
    // user sets are opened.
    const bool hasLanguage = !user.fieldByName(QStringLiteral("ulanguage")).isNull();
    const QString language = user.fieldByName(QStringLiteral("ulanguage")).asString();
    user.close();

    DataModul->Open_UserSets();
    if (hasLanguage)
        ChangeLanguage(language);

    // TrainingCount is set only for an expert; for others it keeps its previous value, which is -1
    // after a logout.
    if (CurrentUser.IsExpert)
        CurrentUser.TrainingCount = trainings;
    Q_EMIT session().expertStateChanged();

    hooks().loginLoaded.run();
    // Set again after the loginLoaded hooks, so loggedIn is emitted with the flag true whatever
    // those hooks did to it.
    CurrentUser.LoggedIn = true;
    Q_EMIT session().loggedIn();
    hooks().loginShown.run();

    // The training question is asked only when trainings wait to be confirmed. Both questions come
    // before loginFinished, but the windows they request are signalled only after loginComplete.
    const bool openAccountSettings =
        toConfirm > 0
        && platform::interaction().confirm(rsconfirmnewtraining.text() + u' ' + rsgotoaccountsettings.text());
    // Pending account applications are asked about only for a user manager.
    const bool openUserManager = CurrentUser.ruserm == 1 && AskForPendingAccountApplications();
    hooks().loginFinished.run();
    Q_EMIT session().loginComplete();
    if (openAccountSettings)
        Q_EMIT session().accountSettingsRequested();
    if (openUserManager)
        Q_EMIT session().userManagerRequested();
}

bool ConfirmLogout()
{
    // A user manager with an account-application notice must confirm first, and declining keeps
    // the user logged in. After that, every logoutQuestions hook must agree.
    if (CurrentUser.ruserm == 1 && HasAccountApplicationNotice()
        && !platform::interaction().confirm(rsuc_therearestilltaskstobedone.text() + lineBreak + rsreallylogout.text()))
        return false;
    return hooks().logoutQuestions.allAgree();
}

void CompleteLogout()
{
    CurrentUser.SuperAdmin = false;
    CurrentUser.LoggedIn = false;
    CurrentUser.IsExpert = false;
    CurrentUser.Name.clear();
    clearRights();
    hooks().loggingOut.run();
    Q_EMIT session().rightsCleared();

    // Falls back to the Windows user, which clears the state once more and may end the program for
    // a deactivated account; the steps below still run.
    AutoLoginWindowsUser();
    if (AppConfig.Language != AppConfig.ProgramLanguage)
        ChangeLanguage(AppConfig.ProgramLanguage);
    // Reset after the automatic login, so the Windows user also starts with no training count and
    // no active inspection.
    CurrentUser.TrainingCount = -1;
    CurrentUser.ActiveInspectionId = -1;
    DataModul->MemDataset.emptyTable();
    Q_EMIT session().noticesChanged(false);
    hooks().loggedOut.run();
    Q_EMIT session().loggedOut();
}

bool LogoutUser()
{
    if (!ConfirmLogout())
        return false;
    CompleteLogout();
    return true;
}

void ChangeLanguage(const QString& language)
{
    // CompleteLogout compares this field with ProgramLanguage to decide whether to switch back.
    AppConfig.Language = language;
    SetupLanguage();
}

// Grants when the user is a qualified expert or when the named column holds 1. An unknown name
// gives only the expert status, and a missing row gives false. Only the names in RightColumns are
// matched.
bool CheckUserRight(int userId, const QString& right)
{
    platform::Query rights(&DataModul->ZConnection);
    rights.sql().add(QStringLiteral("select u.id as uid, u.radmin, u.ruserm, u.rstamm, u.rfrmdsgn, u.rconstrv, u.rconstre,"));
    rights.sql().add(QStringLiteral("u.rauditv, u.raudite, u.rinbox, u.rrepv, u.rrepe, u.remptyd, u.rpartsv, u.rpartse, "
                               "u.rmailtempl, u.account, u.disact,"));
    rights.sql().add(QualifiedExpertColumns());
    rights.sql().add(QStringLiteral("from users u"));
    rights.sql().add(QStringLiteral("left join experts ex on (ex.user_id = u.id)"));
    rights.sql().add(QStringLiteral("where u.id = :uid"));
    rights.paramByName(QStringLiteral("uid")).setAsInteger(userId);
    rights.open();
    bool granted = false;
    if (!rights.isEmpty()) {
        granted = IsQualifiedExpert(rights);
        for (const RightColumn& column : RightColumns)
            if (right == QLatin1String(column.name) && rights.fieldByName(right).asInteger() == 1)
                granted = true;
    }
    rights.close();
    return granted;
}
