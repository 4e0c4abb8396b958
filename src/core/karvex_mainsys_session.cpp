#include "core/karvex_mainsys_session.h"

#include "core/AccountApply.h"
#include "core/Hooks.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_resstrings.h"
#include "core/karvex_mainsys_usersets.h"

#include "core/karvex_mainresstrings.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int CollapsedSideBarWidth = 22;
const QString lineBreak = QStringLiteral("\n\r");

platform::Query& tmp()
{
    platform::Query& q = DataModul->ZQuery_tmp;
    q.close();
    q.sql().clear();
    return q;
}

platform::Query& work()
{
    platform::Query& q = DataModul->ZQuery;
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

// The columns of the qualified-expert rule over "users u left join experts ex".
const QString expertColumns = QStringLiteral("ex.id as exid, ex.user_id as expert, ex.ex_active,");
const QString trainingCounts = QStringLiteral(
    "(select count(confirm) from schulungen s where ex.user_id = s.expert_id and ex.ex_active = 1 and confirm = 1) "
    "as schulungen, "
    "(select count(confirm) from schulungen s where ex.user_id = s.expert_id and ex.ex_active = 1 and confirm = -1) "
    "as SchulungConfirm");

bool qualifiedExpert(const platform::DataSet& row)
{
    return !row.fieldByName(QStringLiteral("exid")).isNull()
           && row.fieldByName(QStringLiteral("ex_active")).asInteger() == 1
           && row.fieldByName(QStringLiteral("account")).asInteger() == 1
           && row.fieldByName(QStringLiteral("disact")).asInteger() != 1
           && row.fieldByName(QStringLiteral("schulungen")).asInteger() >= 1;
}

// The fifteen rights in the order of the users table.
struct RightColumn {
    const char* name;
    int TUser::*member;
};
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

bool sideBarGroupShown(TKarvex_MainForm* form)
{
    for (const auto* group : {form->JvXPBar1, form->JvXPBar2, form->JvXPBar3, form->JvXPBar4})
        if (!group->isHidden())
            return true;
    return false;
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
    } else {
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
    DataModul->Open_UserSets();
    if (Karvex_MainForm) {
        ShowSessionStatus();
        ApplySessionMenus();
    }
    hooks().automaticLogin.run();
}

void LoginUser(int userId)
{
    platform::Query& stamp = work();
    stamp.sql().add(QStringLiteral("update users set lastlogin = :LogTime where id = :userid"));
    stamp.paramByName(QStringLiteral("LogTime")).setAsDateTime(QDateTime::currentDateTime());
    stamp.paramByName(QStringLiteral("userid")).setAsInteger(userId);
    stamp.execSql();

    platform::Query& q = work();
    q.sql().add(QStringLiteral("select u.id, u.account, u.disact, u.ulanguage,"));
    q.sql().add(QStringLiteral("case when coalesce(u.vorname,'') = '' and coalesce(u.nachname,'') = '' then u.login"));
    q.sql().add(QStringLiteral("else concat(coalesce(u.vorname,''),' ',coalesce(u.nachname,'')) end as Mitarbeiter,"));
    q.sql().add(QStringLiteral("a.name as area,"));
    q.sql().add(QStringLiteral("u.radmin, u.ruserm, u.rstamm, u.rfrmdsgn,"));
    q.sql().add(QStringLiteral("u.rconstrv, u.rconstre, u.rauditv, u.raudite, u.rinbox,"));
    q.sql().add(QStringLiteral("u.rrepv, u.rrepe, u.rpartsv, u.rpartse,"));
    q.sql().add(QStringLiteral("u.remptyd, u.rmailtempl,"));
    q.sql().add(expertColumns);
    q.sql().add(trainingCounts);
    q.sql().add(QStringLiteral("from users u"));
    q.sql().add(QStringLiteral("left join experts ex on (ex.user_id = u.id)"));
    q.sql().add(QStringLiteral("left join areas a on (a.id = u.area_id)"));
    q.sql().add(QStringLiteral("where u.id = :id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(userId);
    q.open();
    if (q.isEmpty())
        return;

    CurrentUser.Id = q.fieldByName(QStringLiteral("id")).asInteger();
    CurrentUser.Account = q.fieldByName(QStringLiteral("account")).asInteger();
    CurrentUser.Name = q.fieldByName(QStringLiteral("Mitarbeiter")).asString();
    CurrentUser.Area = q.fieldByName(QStringLiteral("area")).asString();
    for (const RightColumn& right : RightColumns)
        CurrentUser.*right.member = q.fieldByName(QLatin1String(right.name)).asInteger();
    // A user without an experts row is no expert either; nothing of the previous user carries over.
    CurrentUser.IsExpert = qualifiedExpert(q);
    const int trainings = q.fieldByName(QStringLiteral("schulungen")).asInteger();
    const int toConfirm = q.fieldByName(QStringLiteral("SchulungConfirm")).asInteger();
    const bool hasLanguage = !q.fieldByName(QStringLiteral("ulanguage")).isNull();
    const QString language = q.fieldByName(QStringLiteral("ulanguage")).asString();
    q.close();

    DataModul->Open_UserSets();
    if (hasLanguage) {
        AppConfig.Language = language;
        SetupLanguage();
        SetMainFormCaptions();
    }

    TKarvex_MainForm* form = Karvex_MainForm;
    if (CurrentUser.IsExpert) {
        CurrentUser.TrainingCount = trainings;
        if (form) {
            form->Image_UserExpert->setPixmap(form->style()->standardIcon(QStyle::SP_DialogYesButton).pixmap(32, 32));
            form->Image_UserExpert->setToolTip(QString::number(trainings) + u' '
                                               + (trainings == 1 ? rstraining.text() : rstrainings.text()));
        }
    } else if (form) {
        form->Image_UserExpert->clear();
        form->Image_UserExpert->setToolTip(QString());
    }

    hooks().loginLoaded.run();
    CurrentUser.LoggedIn = true;
    if (!form)
        return;
    form->Login_BitBtn->setText(rslogout);
    ShowSessionStatus();
    ApplySessionMenus();
    ApplyRightMenus();
    ApplySideBarRights();
    if (sideBarGroupShown(form))
        ToggleSideBar();
    hooks().loginShown.run();
    form->Login_BitBtn->setIcon(form->style()->standardIcon(QStyle::SP_DialogCancelButton));
    form->MnuLogin->setVisible(false);
    form->MnuLogout->setVisible(true);

    if (toConfirm > 0)
        platform::interaction().confirm(rsconfirmnewtraining.text() + u' ' + rsgotoaccountsettings.text());
    if (CurrentUser.ruserm == 1) {
        AskForPendingAccountApplications();
        if (HasAccountApplicationNotice()) {
            // The side bar and the notice panel just changed: the grid takes its width before the fit.
            form->centralWidget()->layout()->activate();
            form->TabSheet_Info->layout()->activate();
            AutoSizeGridColumns(form->DBGrid_AdminInfo, false);
        }
    }
    hooks().loginFinished.run();
    ApplyServiceMenus();
}

bool ConfirmLogout()
{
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

    TKarvex_MainForm* form = Karvex_MainForm;
    if (form) {
        form->HideAllPages();
        form->Panel68->hide();
        if (!form->JvXPBar1->isHidden()) {
            form->JvXPBar1->hide();
            form->JvXPBar1->setExpanded(true);
        }
    }
    AutoLoginWindowsUser();
    if (form)
        form->Login_BitBtn->setText(rslogin);
    if (AppConfig.Language != AppConfig.ProgramLanguage) {
        AppConfig.Language = AppConfig.ProgramLanguage;
        SetupLanguage();
        SetMainFormCaptions();
        if (form)
            ShowSessionStatus();
    }
    CurrentUser.TrainingCount = -1;
    CurrentUser.ActiveInspectionId = -1;
    DataModul->MemDataset.emptyTable();
    hooks().loggedOut.run();
    if (!form)
        return;
    form->Login_BitBtn->setIcon(form->style()->standardIcon(QStyle::SP_DialogApplyButton));
    form->MnuLogin->setVisible(true);
    form->MnuLogout->setVisible(false);
    form->Image_UserExpert->clear();
    form->Image_UserExpert->setToolTip(QString());
    form->SetStatusPanel(3, QString());
    form->Panel31->hide();
    form->ShowPage(form->TabSheet_Info);
    ApplyServiceMenus();
}

bool LogoutUser()
{
    if (!ConfirmLogout())
        return false;
    CompleteLogout();
    return true;
}

bool CheckUserRight(int userId, const QString& right)
{
    platform::Query& q = work();
    q.sql().add(QStringLiteral("select u.id as uid, u.radmin, u.ruserm, u.rstamm, u.rfrmdsgn, u.rconstrv, u.rconstre,"));
    q.sql().add(QStringLiteral("u.rauditv, u.raudite, u.rinbox, u.rrepv, u.rrepe, u.remptyd, u.rpartsv, u.rpartse, "
                               "u.rmailtempl, u.account, u.disact,"));
    q.sql().add(expertColumns);
    q.sql().add(trainingCounts);
    q.sql().add(QStringLiteral("from users u"));
    q.sql().add(QStringLiteral("left join experts ex on (ex.user_id = u.id)"));
    q.sql().add(QStringLiteral("where u.id = :uid"));
    q.paramByName(QStringLiteral("uid")).setAsInteger(userId);
    q.open();
    bool granted = false;
    if (!q.isEmpty()) {
        granted = qualifiedExpert(q);
        for (const RightColumn& column : RightColumns)
            if (right == QLatin1String(column.name) && q.fieldByName(right).asInteger() == 1)
                granted = true;
    }
    q.close();
    return granted;
}
