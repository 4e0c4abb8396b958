#include "repairs/Module.h"

#include "repairs/InboxList.h"
#include "repairs/LieferantEdit.h"
#include "repairs/LieferantenList.h"
#include "repairs/PartGroupList.h"
#include "repairs/TeileEdit.h"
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
    new TInBoxForm(&mainForm);
    new TTeileListForm(&mainForm);
    new TReparaturClosedForm(&mainForm);
    new TTeileBestandForm(&mainForm);
    new TTeileEditForm(&mainForm);
    new TLieferantenListForm(&mainForm);
    new TLieferantEditForm(&mainForm);
    new TPartGroupListForm(&mainForm);
    auto* list = new TInboxList(mainForm);
    auto* orders = new uMainTabReparatur(mainForm);
    auto* parts = new uMainTabParts(mainForm);
    auto* callList = new uMainTabRepMeldeList(mainForm);

    // The ways of adding a report: the side bar's button, the menu item (also F7) and the repairs
    // page's button.
    auto add = [list] { RunGuarded([list] { list->ToolButton_Add_InboxClick(); }); };
    QObject::connect(mainForm.ToolButton_Add_Inbox, &QToolButton::clicked, list, add);
    QObject::connect(mainForm.Mnu_AddEntry, &QAction::triggered, list, add);
    if (auto* repAdd = mainForm.PageControl<QToolButton>("ToolButton_RepAdd"))
        QObject::connect(repAdd, &QToolButton::clicked, list, add);

    CoreHooks& h = hooks();
    h.started.add(showInboxList);
    h.loginShown.add(showInboxList);
    h.loggedOut.add(showInboxList);
    h.siteChanged.add([](int) { showInboxList(); });
    h.loginFinished.add([] {
        if (DataModul && DataModul->connected())
            RefreshStatusListNotice();
    });
    h.logoutQuestions.add(confirmLogoutWithOpenLists);
    h.closePendingTasks.add(HasStatusListNotice);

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
