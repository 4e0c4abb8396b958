// The session display: status-bar panels, menu items and side-bar groups after every change of
// the session (start-up, automatic and explicit login, logout, change of site).

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_resstrings.h"
#include "core/karvex_mainsys_session.h"

#include "platform/ui/SideBar.h"

#include <QAction>
#include <QFrame>
#include <QStyle>
#include <QToolButton>

namespace {

// The panel's fixed width is the only record of whether the side bar is open: ToggleSideBar
// compares it exactly to these two values, so a panel of any other width never toggles.
constexpr int CollapsedWidth = 22;
constexpr int ExpandedWidth = 170;

// Changes visibility only; the item keeps whatever enabled state it had.
void show(QAction* item, bool shown) { item->setVisible(shown); }
// Visibility and enabled state always move together here, so an item hidden through this is also
// disabled and stays disabled if something later only shows it.
void showEnabled(QAction* item, bool on)
{
    item->setVisible(on);
    item->setEnabled(on);
}

}  // namespace

// Each row of the grouped query is one system id with its count of sites. The row of
// AppConfig.SystemID gives `sites`, and the row count gives `systems`. Example: rows A(2), B(1)
// and C(1) with A configured give sites 2 and systems 3, so panel 7 shows "2" and the sites text,
// and panel 8 shows "3" and the systems text. Without a form or a connection the panels keep their
// old text.
void ShowSessionStatus()
{
    TKarvex_MainForm* form = Karvex_MainForm;
    if (!form || !DataModul->connected())
        return;
    // The shared temporary query may still be open from another caller, so it is closed and its
    // SQL cleared before reuse, and closed again at the end.
    platform::Query& q = DataModul->ZQuery_tmp;
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("select s.id, s.systemid,"));
    q.sql().add(QStringLiteral("count(s.systemid) as standorte,"));
    q.sql().add(QStringLiteral("(select count(sg.standort) from standorte sg) as Gesamt_Standorte"));
    q.sql().add(QStringLiteral("from standorte s"));
    q.sql().add(QStringLiteral("group by systemid"));
    q.open();
    int sites = 0;
    // When no row carries the configured system id, `sites` stays 0.
    for (q.first(); !q.eof(); q.next())
        if (q.fieldByName(QStringLiteral("systemid")).asString() == AppConfig.SystemID)
            sites = q.fieldByName(QStringLiteral("standorte")).asInteger();
    const int systems = q.recordCount();
    q.close();

    // With one site there is nothing to change to, so both change-site items are hidden and panel
    // 7 is emptied.
    const bool several = sites >= 2;
    show(form->Mnu_ChangeLocid, several);
    show(form->MenuItem1, several);
    form->SetStatusPanel(7, several ? QString::number(sites) + u' ' + rssites.text() : QString());
    form->SetStatusPanel(8, systems >= 2 ? QString::number(systems) + u' ' + rssystems.text() : QString());

    // An account of -1 or an empty name counts as nobody logged in: panel 0 is emptied and panel 1
    // shows the operating-system user instead.
    if (!CurrentUser.Name.isEmpty() && CurrentUser.Account >= 0) {
        form->SetStatusPanel(0, QString::number(CurrentUser.Id));
        form->SetStatusPanel(1, CurrentUser.Name);
    } else {
        form->SetStatusPanel(0, QString());
        form->SetStatusPanel(1, GetWindowsUserName());
    }
}

// This puts the menus into the state that holds regardless of rights: it swaps login and logout,
// hides every admin item and every side-bar group. ApplyRightMenus, ApplyServiceMenus and
// ToggleSideBar only show items again, so they have an effect only when run after this.
void ApplySessionMenus()
{
    TKarvex_MainForm* form = Karvex_MainForm;
    if (!form)
        return;
    if (CurrentUser.LoggedIn) {
        show(form->MnuLogout, true);
        show(form->MnuLogin, false);
        showEnabled(form->Mnu_AddEntry, true);
        form->ToolButton_Add_Inbox->setEnabled(true);
    } else {
        show(form->MnuLogout, false);
        show(form->MnuLogin, true);
        // Logged out, InBoxEntry 0 shows and enables adding an entry and 1 hides and disables it.
        // Any other value leaves the item and the tool button as they were.
        const bool open = AppConfig.InBoxEntry != 1;
        if (AppConfig.InBoxEntry == 0 || AppConfig.InBoxEntry == 1) {
            showEnabled(form->Mnu_AddEntry, open);
            form->ToolButton_Add_Inbox->setEnabled(open);
        }
    }
    for (QAction* item : {form->MnuAccountSetting, form->Mnu_admin, form->Mnu_FormDesigner, form->Mnu_MailTemplates,
                          form->Mnu_Database, form->mnu_PrgSetup, form->Mnu_SuperAdmin, form->Mnu_Updates,
                          form->Mnu_UserManager, form->Mnu_SystemData, form->MnuAreas, form->MnuLocations,
                          form->MnuSQLViewer, form->MenuItem8, form->MenuItem2, form->MenuItem4, form->MenuItem5})
        show(item, false);
    // Account -1 shows the apply item enabled; 0 shows it disabled; 1 hides it together with
    // MenuItem7. Other values change nothing.
    switch (CurrentUser.Account) {
    case -1:
        showEnabled(form->MnuAccountApply, true);
        show(form->MenuItem7, true);
        break;
    case 0:
        show(form->MnuAccountApply, true);
        form->MnuAccountApply->setEnabled(false);
        break;
    case 1:
        show(form->MnuAccountApply, false);
        show(form->MenuItem7, false);
        break;
    default:
        break;
    }
    for (auto* group : {form->JvXPBar1, form->JvXPBar2, form->JvXPBar3, form->JvXPBar4})
        group->hide();
}

// Does nothing unless logged in. The ruserm and rstamm rights act only when 0 or 1, and any other
// value leaves their items untouched.
void ApplyRightMenus()
{
    TKarvex_MainForm* form = Karvex_MainForm;
    if (!form || !CurrentUser.LoggedIn)
        return;
    const TUser& u = CurrentUser;
    if (u.ruserm == 0 || u.ruserm == 1)
        showEnabled(form->Mnu_UserManager, u.ruserm == 1);
    if (u.rstamm == 0 || u.rstamm == 1) {
        showEnabled(form->Mnu_SystemData, u.rstamm == 1);
        showEnabled(form->MnuLocations, u.rstamm == 1);
    }
    // -1 hides and disables the account settings, 0 shows them disabled, and 1 shows them enabled.
    switch (u.Account) {
    case -1:
        showEnabled(form->MnuAccountSetting, false);
        break;
    case 0:
        show(form->MnuAccountSetting, true);
        form->MnuAccountSetting->setEnabled(false);
        break;
    case 1:
        showEnabled(form->MnuAccountSetting, true);
        break;
    default:
        break;
    }
    // An admin sees the whole list, and the rights then decide what is enabled. Example: ruserm 0
    // and rstamm 0 show the user manager disabled, the apply item enabled, and the system data and
    // sites disabled.
    if (u.radmin == 1) {
        for (QAction* item : {form->Mnu_admin, form->Mnu_FormDesigner, form->Mnu_MailTemplates, form->MenuItem4,
                              form->Mnu_Database, form->mnu_PrgSetup, form->Mnu_SuperAdmin, form->MenuItem5,
                              form->Mnu_Updates, form->MenuItem2, form->MnuSQLViewer, form->Mnu_UserManager,
                              form->Mnu_SystemData, form->MnuLocations, form->MenuItem8})
            show(item, true);
        if (u.ruserm == 0) {
            form->Mnu_UserManager->setEnabled(false);
            showEnabled(form->MnuAccountApply, true);
        } else if (u.ruserm == 1) {
            form->Mnu_UserManager->setEnabled(true);
            showEnabled(form->MnuAccountApply, false);
            form->Mnu_SystemData->setEnabled(true);
        }
        if (u.rstamm == 0) {
            // Keeps the system data enabled when user management alone granted it just above.
            form->Mnu_SystemData->setEnabled(u.ruserm == 1);
            form->MnuLocations->setEnabled(false);
        } else if (u.rstamm == 1) {
            form->Mnu_SystemData->setEnabled(true);
            form->MnuLocations->setEnabled(true);
        }
        form->Mnu_FormDesigner->setEnabled(u.rfrmdsgn == 1);
        form->Mnu_MailTemplates->setEnabled(u.rmailtempl == 1);
    } else {
        // Without admin rights the admin menu is hidden here, but either of the two checks below
        // shows it again with just its own item.
        show(form->Mnu_admin, false);
    }
    if (u.rfrmdsgn == 1) {
        show(form->Mnu_admin, true);
        showEnabled(form->Mnu_FormDesigner, true);
    }
    if (u.rmailtempl == 1) {
        show(form->Mnu_admin, true);
        showEnabled(form->Mnu_MailTemplates, true);
    }
}

// Groups 1 and 4 start collapsed, group 3 expanded, and group 2 is always hidden. Groups 3 and 4
// appear for any of their two view rights or for an expert. Group 1 is for admins only.
void ApplySideBarRights()
{
    TKarvex_MainForm* form = Karvex_MainForm;
    if (!form)
        return;
    const TUser& u = CurrentUser;
    form->JvXPBar1->setCollapsed(true);
    form->JvXPBar3->setExpanded(true);
    form->JvXPBar4->setCollapsed(true);
    form->JvXPBar2->hide();
    form->JvXPBar3->setVisible(u.rauditv == 1 || u.rrepv == 1 || u.IsExpert);
    form->JvXPBar4->setVisible(u.rconstrv == 1 || u.rpartsv == 1 || u.IsExpert);

    platform::SideBarItem* mailLog = form->JvXPBar1->item(0);
    platform::SideBarItem* statistics = form->JvXPBar1->item(1);
    const bool admin = u.radmin == 1;
    form->JvXPBar1->setVisible(admin);
    mailLog->setVisible(admin);
    mailLog->setEnabled(admin);
    statistics->setVisible(admin);
    // The statistics item is disabled in every case, developer mode included.
    statistics->setEnabled(false);
    // Developer mode shows group 1 and enables the mail log even for a user without admin rights.
    if (AppConfig.DeveloperMode) {
        form->JvXPBar1->show();
        mailLog->show();
        mailLog->setEnabled(true);
        statistics->show();
        statistics->setEnabled(false);
    }
    // Only a right of 0 or 1 changes an item; other values leave its enabled state as it was.
    auto enable = [](platform::SideBarItem* item, int right) {
        if (right == 0 || right == 1)
            item->setEnabled(right == 1);
    };
    enable(form->JvXPBar3->item(0), u.rauditv);
    enable(form->JvXPBar3->item(1), u.rrepv);
    enable(form->JvXPBar4->item(0), u.rpartsv);
    enable(form->JvXPBar4->item(1), u.rconstrv);
    // Expert status runs last, so it enables all four items even where a right of 0 disabled them.
    if (u.IsExpert)
        for (auto* item : {form->JvXPBar3->item(0), form->JvXPBar3->item(1), form->JvXPBar4->item(0),
                           form->JvXPBar4->item(1)})
            item->setEnabled(true);
}

// With a module file the database, SQL viewer and update items are hidden and disabled. Developer
// mode, applied after, shows them again: the database item stays disabled while a module file is
// in use, but the other two are enabled.
void ApplyServiceMenus()
{
    TKarvex_MainForm* form = Karvex_MainForm;
    if (!form)
        return;
    if (AppConfig.DbModFile) {
        showEnabled(form->Mnu_Database, false);
        showEnabled(form->MnuSQLViewer, false);
        showEnabled(form->Mnu_Updates, false);
        show(form->MenuItem2, false);
        show(form->MenuItem5, false);
    }
    if (AppConfig.DeveloperMode) {
        show(form->Mnu_Database, true);
        form->Mnu_Database->setEnabled(!AppConfig.DbModFile);
        show(form->MenuItem2, true);
        show(form->MenuItem5, true);
        showEnabled(form->MnuSQLViewer, true);
        showEnabled(form->Mnu_Updates, true);
    }
}

// Collapsing hides the groups and sets width 22. Expanding shows all groups and sets width 170.
// ApplySideBarRights then runs again to hide group 2 and any group the user lacks rights for,
// which showing them all would otherwise reveal.
void ToggleSideBar()
{
    TKarvex_MainForm* form = Karvex_MainForm;
    if (!form)
        return;
    const int width = form->Panel_XPMove->width();
    const auto groups = {form->JvXPBar1, form->JvXPBar2, form->JvXPBar3, form->JvXPBar4};
    if (width == CollapsedWidth) {
        for (auto* group : groups)
            group->show();
        form->SpeedButton_MoveXPMenu->setToolTip(rshidesidebar);
        form->SpeedButton_MoveXPMenu->setIcon(form->style()->standardIcon(QStyle::SP_ArrowLeft));
        form->Panel_XPMove->setFixedWidth(ExpandedWidth);
        ApplySideBarRights();
    } else if (width == ExpandedWidth) {
        for (auto* group : groups)
            group->hide();
        form->SpeedButton_MoveXPMenu->setToolTip(rsshowsidebar);
        form->SpeedButton_MoveXPMenu->setIcon(form->style()->standardIcon(QStyle::SP_ArrowRight));
        form->Panel_XPMove->setFixedWidth(CollapsedWidth);
    }
}
