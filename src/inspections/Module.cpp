/*
 * Wires the installations and inspections pages into the main window's page hooks and runs the
 * active-inspection lookup after each login. Page objects are created here and held by QPointer in
 * the hook lambdas, so a hook fired after its object is gone does nothing. The experts and
 * installations list tabs are built on the inspections page object last.
 */
#include "inspections/Module.h"

#include "inspections/Anlagen.h"
#include "inspections/AnlagenList.h"
#include "inspections/ExpertsList.h"
#include "inspections/KontrollClosed.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Kontrolle.h"
#include "inspections/umaintabanlagen.h"
#include "inspections/umaintabkontrollen.h"

#include "core/Hooks.h"
#include "core/Karvex_MainPrg.h"

#include <QPointer>

namespace inspections {

void registerModule(TKarvex_MainForm& mainForm)
{
    QPointer<MainTabAnlagen> anlagen = new MainTabAnlagen(mainForm);
    PageHooks& page = hooks().page(MainPage::Anlagen);
    page.show.add([anlagen] {
        if (anlagen)
            anlagen->TabSheet_AnlagenShow();
    });
    page.leave.add([anlagen] {
        if (anlagen)
            anlagen->TabSheet_AnlagenExit();
    });
    // Reads the site's in-work inspection for the logged-in user into CurrentUser.
    hooks().loginLoaded.add([] { FindActiveKontrolle(); });

    QPointer<MainTabKontrollen> kontrollen = new MainTabKontrollen(mainForm);
    PageHooks& inspectionsPage = hooks().page(MainPage::Kontrollen);
    inspectionsPage.show.add([kontrollen] {
        if (kontrollen)
            kontrollen->TabSheet_KontrollenShow();
    });
    inspectionsPage.leave.add([kontrollen] {
        if (kontrollen)
            kontrollen->BeforeKontrollenExitTab();
    });
    inspectionsPage.refresh.add([kontrollen] {
        if (kontrollen)
            kontrollen->ToolButton_KontrollenRefreshClick();
    });
    new ExpertsListTab(*kontrollen);
    new AnlagenListTab(*kontrollen);
}

}  // namespace inspections
