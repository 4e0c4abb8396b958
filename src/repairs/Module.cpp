#include "repairs/Module.h"

#include "repairs/InboxList.h"
#include "repairs/ReparaturClosed.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileList.h"
#include "repairs/uMainTabReparatur.h"
#include "repairs/inbox.h"

#include "core/Hooks.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"

#include <QAction>
#include <QToolButton>

namespace repairs {

namespace {

// The damage report list as the info board shows it, whenever the session or the site changed.
void showInboxList()
{
    if (InboxList && DataModul && DataModul->connected())
        InboxList->ShowInboxList();
}

}  // namespace

void registerModule(TKarvex_MainForm& mainForm)
{
    new TInBoxForm(&mainForm);
    new TTeileListForm(&mainForm);
    new TReparaturClosedForm(&mainForm);
    new TTeileBestandForm(&mainForm);
    auto* list = new TInboxList(mainForm);
    auto* orders = new uMainTabReparatur(mainForm);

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
    PageHooks& page = h.page(MainPage::Reparaturen);
    page.show.add([orders] { orders->TabSheet_ReparaturenShow(); });
    page.leave.add([orders] { orders->LeaveMandateTab(); });
    page.refresh.add([orders] { orders->RefreshMandates(); });
}

}  // namespace repairs
