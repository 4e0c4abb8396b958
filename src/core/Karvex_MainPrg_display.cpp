// The main window's reaction to the session: status-bar panels, menu items and side-bar groups
// after every change of the session (start-up, automatic and explicit login, logout, change of
// site). The session routines signal the change; only this window writes its widgets.

#include "core/Karvex_MainPrg.h"

#include "core/AccountApply.h"
#include "core/Karvex_MainData.h"
#include "core/karvex_mainresstrings.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_resstrings.h"
#include "core/karvex_mainsys_routines.h"
#include "core/karvex_mainsys_usersets.h"
#include "core/Session.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/StandardIcons.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

// Turns each session signal into changes of this window's widgets, through the lambdas that
// connectSession registers. ShowSessionStatus queries the site counts into m_siteCount and
// m_systemCount, which showSiteCounts turns into status panels. ApplySessionMenus first hides
// every rights-dependent menu item and all side-bar groups, then ApplyRightMenus,
// ApplySideBarRights and ApplyServiceMenus show again what the user's rights and the configuration
// allow, so they must run in that order. ToggleSideBar and CollapseSideBar switch the side bar
// between its two widths and decide which state it is in by comparing the panel's current width.
void setShown(QAction* item, bool shown) { item->setVisible(shown); }
void showEnabled(QAction* item, bool on)
{
    item->setVisible(on);
    item->setEnabled(on);
}

}  // namespace

// Each lambda uses this window as its connection context, so Qt drops the connection when the
// window is destroyed.
void TKarvex_MainForm::connectSession()
{
    Session& s = session();
    // An automatic login is not an explicit one: the button keeps the login caption and the side
    // bar is collapsed.
    connect(&s, &Session::automaticLoginDone, this, [this] {
        ToolButton_Add_Inbox->setEnabled(true);
        CollapseSideBar();
        Login_BitBtn->setText(rslogin);
        ShowSessionStatus();
        ApplySessionMenus();
    });
    connect(&s, &Session::expertStateChanged, this, [this] {
        if (CurrentUser.IsExpert) {
            Image_UserExpert->setPixmap(platform::standardIcon(QStyle::SP_DialogYesButton).pixmap(32, 32));
            Image_UserExpert->setToolTip(platform::countText(CurrentUser.TrainingCount, rstraining, rstrainings));
        } else {
            Image_UserExpert->clear();
            Image_UserExpert->setToolTip(QString());
        }
    });
    // ApplySessionMenus must run before ApplyRightMenus and ApplySideBarRights because it hides
    // the items they then re-show. If any group is still visible afterwards, ToggleSideBar
    // switches the width: a collapsed bar expands, an expanded one collapses.
    connect(&s, &Session::loggedIn, this, [this] {
        Login_BitBtn->setText(rslogout);
        ShowSessionStatus();
        ApplySessionMenus();
        ApplyRightMenus();
        ApplySideBarRights();
        if (sideBarGroupShown())
            ToggleSideBar();
        Login_BitBtn->setIcon(platform::standardIcon(QStyle::SP_DialogCancelButton));
        MnuLogin->setVisible(false);
        MnuLogout->setVisible(true);
    });
    connect(&s, &Session::loginComplete, this, [this] { ApplyServiceMenus(); });
    // The function group is expanded again while it is hidden; ApplySideBarRights collapses it
    // when the group is next shown.
    connect(&s, &Session::rightsCleared, this, [this] {
        HideAllPages();
        Panel68->hide();
        if (!JvXPBar1->isHidden()) {
            JvXPBar1->hide();
            JvXPBar1->setExpanded(true);
        }
    });
    // After logout the info page becomes the active page, and the service items are set again from
    // the configuration alone.
    connect(&s, &Session::loggedOut, this, [this] {
        Login_BitBtn->setIcon(platform::standardIcon(QStyle::SP_DialogApplyButton));
        MnuLogin->setVisible(true);
        MnuLogout->setVisible(false);
        Image_UserExpert->clear();
        Image_UserExpert->setToolTip(QString());
        SetStatusPanel(StatusPanel::ActiveInspection, QString());
        ShowPage(TabSheet_Info);
        ApplyServiceMenus();
    });
    connect(&s, &Session::languageChanged, this, [this] {
        SetStatusPanel(StatusPanel::Language, AppConfig.Language);
        SetMainFormCaptions();
        showSiteCounts();
    });
    connect(&s, &Session::helpChanged, this, [this] { ApplyHelpMenus(); });
    // Only the shown name is used; the site id passed with the signal is ignored.
    connect(&s, &Session::siteChanged, this,
            [this](int, const QString& shownName) { SetStatusPanel(StatusPanel::ChosenSite, shownName); });
    connect(&s, &Session::developerModeChanged, this,
            [this](bool on) { SetStatusPanel(StatusPanel::DeveloperMode, on ? rsdevmode.text() : QString()); });
    // Through the menu command, so its own check and whatever a subsystem connected to it run.
    connect(&s, &Session::accountSettingsRequested, this, [this] { MnuAccountSetting->trigger(); });
    connect(&s, &Session::userManagerRequested, this, [this] { Mnu_UserManager->trigger(); });
    // When the notices are hidden nothing else happens; the grid is refitted only when the panel
    // appears.
    connect(&s, &Session::noticesChanged, this, [this](bool shown) {
        Panel31->setVisible(shown);
        if (!shown)
            return;
        // The side bar and the notice panel just changed: the grid takes its width before the fit.
        centralWidget()->layout()->activate();
        TabSheet_Info->layout()->activate();
        AutoSizeGridColumns(DBGrid_AdminInfo, false);
    });
}

// isHidden reports the group's own hidden flag, so a group counts as shown even while its parent
// is not visible.
bool TKarvex_MainForm::sideBarGroupShown() const
{
    for (const auto* group : {JvXPBar1, JvXPBar2, JvXPBar3, JvXPBar4})
        if (!group->isHidden())
            return true;
    return false;
}

// Without a connection it returns at once, and the counts and user panels keep their last values.
void TKarvex_MainForm::ShowSessionStatus()
{
    if (!DataModul->connected())
        return;
    // One row per system id with that id's number of sites; s.id and Gesamt_Standorte are not read
    // here.
    platform::Query siteCounts(&DataModul->ZConnection);
    siteCounts.sql().add(QStringLiteral("select s.id, s.systemid,"));
    siteCounts.sql().add(QStringLiteral("count(s.systemid) as standorte,"));
    siteCounts.sql().add(QStringLiteral("(select count(sg.standort) from standorte sg) as Gesamt_Standorte"));
    siteCounts.sql().add(QStringLiteral("from standorte s"));
    siteCounts.sql().add(QStringLiteral("group by systemid"));
    siteCounts.open();
    // Example: system A has 3 sites and system B has 1, with A configured: m_siteCount is 3 and
    // m_systemCount is 2 (the number of grouped rows).
    m_siteCount = 0;
    for (siteCounts.first(); !siteCounts.eof(); siteCounts.next())
        if (siteCounts.fieldByName(QStringLiteral("systemid")).asString() == AppConfig.SystemID)
            m_siteCount = siteCounts.fieldByName(QStringLiteral("standorte")).asInteger();
    m_systemCount = siteCounts.recordCount();
    siteCounts.close();

    // Changing the site is offered only from two sites on; MenuItem1 is the separator that belongs
    // to that item.
    const bool several = m_siteCount >= 2;
    setShown(Mnu_ChangeLocid, several);
    setShown(MenuItem1, several);
    showSiteCounts();

    // A name together with an Account of 0 or more shows the user's id and name; otherwise the id
    // panel is empty and the Windows user name is shown.
    if (!CurrentUser.Name.isEmpty() && CurrentUser.Account >= 0) {
        SetStatusPanel(StatusPanel::UserId, QString::number(CurrentUser.Id));
        SetStatusPanel(StatusPanel::UserName, CurrentUser.Name);
    } else {
        SetStatusPanel(StatusPanel::UserId, QString());
        SetStatusPanel(StatusPanel::UserName, GetWindowsUserName());
    }
}

// Uses the stored counts, so languageChanged can rewrite the words without a new query. A count
// below two leaves its panel empty.
void TKarvex_MainForm::showSiteCounts()
{
    SetStatusPanel(StatusPanel::Sites, m_siteCount >= 2 ? QString::number(m_siteCount) + u' ' + rssites.text() : QString());
    SetStatusPanel(StatusPanel::Systems,
                   m_systemCount >= 2 ? QString::number(m_systemCount) + u' ' + rssystems.text() : QString());
}

void TKarvex_MainForm::ApplySessionMenus()
{
    if (CurrentUser.LoggedIn) {
        setShown(MnuLogout, true);
        setShown(MnuLogin, false);
        showEnabled(Mnu_AddEntry, true);
        ToolButton_Add_Inbox->setEnabled(true);
    } else {
        setShown(MnuLogout, false);
        setShown(MnuLogin, true);
        // InBoxEntry 0 offers adding an entry while logged out, 1 hides and disables it, and any
        // other value leaves both controls as they were.
        const bool open = AppConfig.InBoxEntry != 1;
        if (AppConfig.InBoxEntry == 0 || AppConfig.InBoxEntry == 1) {
            showEnabled(Mnu_AddEntry, open);
            ToolButton_Add_Inbox->setEnabled(open);
        }
    }
    // The baseline: every admin, service and data item and its separator is hidden, and later
    // steps show them again.
    for (QAction* item : {MnuAccountSetting, Mnu_admin, Mnu_FormDesigner, Mnu_MailTemplates,
                          Mnu_Database, mnu_PrgSetup, Mnu_SuperAdmin, Mnu_Updates,
                          Mnu_UserManager, Mnu_SystemData, MnuAreas, MnuLocations,
                          MnuSQLViewer, MenuItem8, MenuItem2, MenuItem4, MenuItem5})
        setShown(item, false);
    // Account -1 offers applying for an account, 0 shows that item disabled, 1 hides it with its
    // separator, and any other value changes nothing.
    switch (CurrentUser.Account) {
    case -1:
        showEnabled(MnuAccountApply, true);
        setShown(MenuItem7, true);
        break;
    case 0:
        setShown(MnuAccountApply, true);
        MnuAccountApply->setEnabled(false);
        break;
    case 1:
        setShown(MnuAccountApply, false);
        setShown(MenuItem7, false);
        break;
    default:
        break;
    }
    for (auto* group : {JvXPBar1, JvXPBar2, JvXPBar3, JvXPBar4})
        group->hide();
}

// Outside an explicit login nothing is done. A right of 0 hides its item, 1 shows and enables it,
// and any other value leaves it unchanged.
void TKarvex_MainForm::ApplyRightMenus()
{
    if (!CurrentUser.LoggedIn)
        return;
    const TUser& u = CurrentUser;
    if (u.ruserm == 0 || u.ruserm == 1)
        showEnabled(Mnu_UserManager, u.ruserm == 1);
    if (u.rstamm == 0 || u.rstamm == 1) {
        showEnabled(Mnu_SystemData, u.rstamm == 1);
        showEnabled(MnuLocations, u.rstamm == 1);
    }
    switch (u.Account) {
    case -1:
        showEnabled(MnuAccountSetting, false);
        break;
    case 0:
        setShown(MnuAccountSetting, true);
        MnuAccountSetting->setEnabled(false);
        break;
    case 1:
        showEnabled(MnuAccountSetting, true);
        break;
    default:
        break;
    }
    // Admins see the whole submenu, and their other rights decide only what is enabled. Example:
    // ruserm 1 with rstamm 0 leaves system data enabled and locations disabled; ruserm 0 with
    // rstamm 1 disables the user manager but enables both data items.
    if (u.radmin == 1) {
        for (QAction* item : {Mnu_admin, Mnu_FormDesigner, Mnu_MailTemplates, MenuItem4,
                              Mnu_Database, mnu_PrgSetup, Mnu_SuperAdmin, MenuItem5,
                              Mnu_Updates, MenuItem2, MnuSQLViewer, Mnu_UserManager,
                              Mnu_SystemData, MnuLocations, MenuItem8})
            setShown(item, true);
        if (u.ruserm == 0) {
            Mnu_UserManager->setEnabled(false);
            showEnabled(MnuAccountApply, true);
        } else if (u.ruserm == 1) {
            Mnu_UserManager->setEnabled(true);
            showEnabled(MnuAccountApply, false);
            Mnu_SystemData->setEnabled(true);
        }
        if (u.rstamm == 0) {
            Mnu_SystemData->setEnabled(u.ruserm == 1);
            MnuLocations->setEnabled(false);
        } else if (u.rstamm == 1) {
            Mnu_SystemData->setEnabled(true);
            MnuLocations->setEnabled(true);
        }
        Mnu_FormDesigner->setEnabled(u.rfrmdsgn == 1);
        Mnu_MailTemplates->setEnabled(u.rmailtempl == 1);
    } else {
        setShown(Mnu_admin, false);
    }
    // The form-designer and mail-template rights open the admin submenu even without radmin, but
    // the other admin items stay hidden.
    if (u.rfrmdsgn == 1) {
        setShown(Mnu_admin, true);
        showEnabled(Mnu_FormDesigner, true);
    }
    if (u.rmailtempl == 1) {
        setShown(Mnu_admin, true);
        showEnabled(Mnu_MailTemplates, true);
    }
}

// Group 2 is always hidden. Groups 3 and 4 appear with one of their view rights or for an expert.
// Group 1 appears only for admins or in developer mode, and its second item is always disabled.
void TKarvex_MainForm::ApplySideBarRights()
{
    const TUser& u = CurrentUser;
    JvXPBar1->setCollapsed(true);
    JvXPBar3->setExpanded(true);
    JvXPBar4->setCollapsed(true);
    JvXPBar2->hide();
    JvXPBar3->setVisible(u.rauditv == 1 || u.rrepv == 1 || u.IsExpert);
    JvXPBar4->setVisible(u.rconstrv == 1 || u.rpartsv == 1 || u.IsExpert);

    platform::SideBarItem* mailLog = JvXPBar1->item(0);
    platform::SideBarItem* statistics = JvXPBar1->item(1);
    const bool admin = u.radmin == 1;
    JvXPBar1->setVisible(admin);
    mailLog->setVisible(admin);
    mailLog->setEnabled(admin);
    statistics->setVisible(admin);
    statistics->setEnabled(false);
    if (AppConfig.DeveloperMode) {
        JvXPBar1->show();
        mailLog->show();
        mailLog->setEnabled(true);
        statistics->show();
        statistics->setEnabled(false);
    }
    // A right of 0 disables the item, 1 enables it, and other values leave it as it was; being an
    // expert then enables all four items.
    auto enable = [](platform::SideBarItem* item, int right) {
        if (right == 0 || right == 1)
            item->setEnabled(right == 1);
    };
    enable(JvXPBar3->item(0), u.rauditv);
    enable(JvXPBar3->item(1), u.rrepv);
    enable(JvXPBar4->item(0), u.rpartsv);
    enable(JvXPBar4->item(1), u.rconstrv);
    if (u.IsExpert)
        for (auto* item : {JvXPBar3->item(0), JvXPBar3->item(1), JvXPBar4->item(0),
                           JvXPBar4->item(1)})
            item->setEnabled(true);
}

// DbModFile hides the database, SQL viewer and update items. Developer mode shows them again, but
// the database item stays disabled under DbModFile. With neither flag set, nothing changes.
void TKarvex_MainForm::ApplyServiceMenus()
{
    if (AppConfig.DbModFile) {
        showEnabled(Mnu_Database, false);
        showEnabled(MnuSQLViewer, false);
        showEnabled(Mnu_Updates, false);
        setShown(MenuItem2, false);
        setShown(MenuItem5, false);
    }
    if (AppConfig.DeveloperMode) {
        setShown(Mnu_Database, true);
        Mnu_Database->setEnabled(!AppConfig.DbModFile);
        setShown(MenuItem2, true);
        setShown(MenuItem5, true);
        showEnabled(MnuSQLViewer, true);
        showEnabled(Mnu_Updates, true);
    }
}

// The current width decides the direction. A width equal to neither the collapsed nor the expanded
// width does nothing. Expanding shows all four groups first, and ApplySideBarRights then hides
// those the user may not see.
void TKarvex_MainForm::ToggleSideBar()
{
    const int width = Panel_XPMove->width();
    if (width == CollapsedSideBarWidth()) {
        for (auto* group : {JvXPBar1, JvXPBar2, JvXPBar3, JvXPBar4})
            group->show();
        SpeedButton_MoveXPMenu->setToolTip(rshidesidebar);
        SpeedButton_MoveXPMenu->setIcon(platform::standardIcon(QStyle::SP_ArrowLeft));
        Panel_XPMove->setFixedWidth(SideBarExpandedWidth);
        ApplySideBarRights();
    } else if (width == SideBarExpandedWidth) {
        CollapseSideBar();
    }
}

// The width set here must equal what ToggleSideBar compares against, so both use
// CollapsedSideBarWidth.
void TKarvex_MainForm::CollapseSideBar()
{
    // The groups would be cut down to a sliver of their icons: only the strip's buttons stay.
    for (auto* group : {JvXPBar1, JvXPBar2, JvXPBar3, JvXPBar4})
        group->hide();
    SpeedButton_MoveXPMenu->setToolTip(rsshowsidebar);
    SpeedButton_MoveXPMenu->setIcon(platform::standardIcon(QStyle::SP_ArrowRight));
    Panel_XPMove->setFixedWidth(CollapsedSideBarWidth());
}

// Example: a frame width of 1 adds 2, so a tool bar hint of 26 and a button hint of 20 give
// max(22, 28, 22) = 28.
int TKarvex_MainForm::CollapsedSideBarWidth() const
{
    const int frame = 2 * Panel_XPMove->frameWidth();
    return std::max({SideBarCollapsedWidth, ToolBar_System->sizeHint().width() + frame,
                     SpeedButton_MoveXPMenu->sizeHint().width() + frame});
}

// Quick start is only shown or hidden and keeps its enabled state. The separator is shown when
// either help item is available.
void TKarvex_MainForm::ApplyHelpMenus()
{
    const bool compiled = HasCompiledHelp();
    const bool quickStart = HasQuickStartDocuments();
    mnu_Help->setVisible(compiled);
    mnu_Help->setEnabled(compiled);
    mnu_RTF_SchnellEinstieg->setVisible(quickStart);
    MenuItem10->setVisible(compiled || quickStart);
}
