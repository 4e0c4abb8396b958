#include "inspections/Module.h"

#include "inspections/Anlagen.h"
#include "inspections/umaintabanlagen.h"

#include "core/Hooks.h"
#include "core/Karvex_MainPrg.h"

#include <QPointer>

namespace inspections {

void registerModule(TKarvex_MainForm& mainForm)
{
    new TAnlagenForm(&mainForm);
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
}

}  // namespace inspections
