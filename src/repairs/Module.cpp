#include "repairs/Module.h"

#include "repairs/InboxList.h"
#include "repairs/LieferantEdit.h"
#include "repairs/LieferantenList.h"
#include "repairs/PartGroupList.h"
#include "repairs/TeileEdit.h"
#include "repairs/uMainTabInfo.h"
#include "repairs/uMainTabParts.h"
#include "repairs/ReparaturClosed.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileList.h"
#include "repairs/uMainTabRepMeldeList.h"
#include "repairs/uMainTabReparatur.h"
#include "repairs/inbox.h"

#include "core/Hooks.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_resstrings.h"

#include "platform/ui/Interaction.h"

#include <QAction>
#include <QTabWidget>

#include <memory>
#include <QToolButton>

namespace repairs {

namespace {

// The damage report list as the info board shows it, whenever the session or the site changed.
void showInboxList()
{
    if (InboxList && DataModul && DataModul->connected())
        InboxList->ShowInboxList();
}

// The pending-tasks form of the logout question, while open report lists wait for this user.
bool confirmLogoutWithOpenLists()
{
    return !HasStatusListNotice()
           || platform::interaction().confirm(rsuc_therearestilltaskstobedone.text() + QStringLiteral("\n\r")
                                              + rsreallylogout.text());
}

}  // namespace

void registerModule(TKarvex_MainForm& mainForm)
{
    auto* list = new TInboxList(mainForm);
    auto* orders = new uMainTabReparatur(mainForm);
    auto* parts = new uMainTabParts(mainForm);
    auto* callList = new uMainTabRepMeldeList(mainForm);
    auto* info = new uMainTabInfo(mainForm);

    // The ways of adding a report: the side bar's button, the menu item (also F7) and the repairs
    // page's button.
    auto add = [list] { RunGuarded([list] { list->ToolButton_Add_InboxClick(); }); };
    QObject::connect(mainForm.ToolButton_Add_Inbox, &QToolButton::clicked, list, add);
    QObject::connect(mainForm.Mnu_AddEntry, &QAction::triggered, list, add);
    if (auto* repAdd = mainForm.PageControl<QToolButton>("ToolButton_RepAdd"))
        QObject::connect(repAdd, &QToolButton::clicked, list, add);

    // The info board: rebuilt for every session, its settings stored at the start and at the
    // close, its clearings reported at logout (asked) and at the close (not asked).
    auto showInfo = [info] {
        info->ShowInfoTab();
        info->SetInfoGridColumns();
    };
    CoreHooks& h = hooks();
    h.started.add([info, showInfo] {
        showInfo();
        info->SaveInfoTabSettings();
    });
    h.automaticLogin.add([info] { info->SetInfoGridColumns(); });
    h.loginShown.add(showInfo);
    h.loggedOut.add(showInfo);
    h.siteChanged.add([info](int) {
        showInboxList();
        if (DataModul && DataModul->connected()) {
            info->OpenEmptyingOrders();
            info->RefreshEmptyingOrders();
        }
    });
    h.loginFinished.add([info] {
        if (DataModul && DataModul->connected()) {
            info->ShowInfoTab();
            RefreshStatusListNotice();
        }
    });
    h.logoutQuestions.add(confirmLogoutWithOpenLists);
    h.logoutQuestions.add([info] { return info->ConfirmLogoutWithUnreportedClearings(); });
    h.closePendingTasks.add(HasStatusListNotice);
    h.closeSaveSettings.add([info] { info->SaveInfoTabSettings(); });
    h.closeReportPending.add([info] { info->ReportPendingClearings(); });
    PageHooks& infoPage = h.page(MainPage::Info);
    infoPage.show.add([info] { info->ShowInfoTab(); });
    infoPage.leave.add([info] { info->SaveInfoTabSettings(); });

    // The report lists show while the repairs page is active with its inner page "Listen", and
    // store their settings when either is left.
    struct CallListState {
        bool pageActive = false;
        bool shown = false;
    };
    auto state = std::make_shared<CallListState>();
    auto followCallList = [&mainForm, callList, state] {
        const bool now = state->pageActive && mainForm.PageControl_Reparaturen->currentWidget() == mainForm.TabSheet_CallList;
        if (now == state->shown)
            return;
        state->shown = now;
        if (now)
            callList->TabSheet_CallListShow();
        else
            callList->TabSheet_CallListExit();
    };
    QObject::connect(mainForm.PageControl_Reparaturen, &QTabWidget::currentChanged, callList,
                     [followCallList] { RunGuarded(followCallList); });
    PageHooks& page = h.page(MainPage::Reparaturen);
    page.show.add([orders] { orders->TabSheet_ReparaturenShow(); });
    page.show.add([state, followCallList] {
        state->pageActive = true;
        followCallList();
    });
    page.leave.add([orders] { orders->LeaveMandateTab(); });
    page.leave.add([state, followCallList] {
        state->pageActive = false;
        followCallList();
    });
    page.refresh.add([orders] { orders->RefreshMandates(); });
    PageHooks& partsPage = h.page(MainPage::Teile);
    partsPage.show.add([parts] { parts->ShowPartsTab(); });
    partsPage.leave.add([parts] { parts->TabSheet_TeileExit(); });
    partsPage.refresh.add([parts] { parts->RefreshParts(); });
}

}  // namespace repairs
