#include "documents/Module.h"

#include "documents/DruckenDialog.h"
#include "documents/FormularManager.h"
#include "documents/uMainMailSystem.h"

#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys_routines.h"

#include <QAction>

namespace documents {

void registerModule(TKarvex_MainForm& mainForm)
{
    new TFormularManagerForm(&mainForm);
    new TDruckenDialogForm(&mainForm);
    // The main window's handler of the menu command refuses a user without the designer right
    // (it is connected first); the manager opens after it.
    QObject::connect(mainForm.Mnu_FormDesigner, &QAction::triggered, &mainForm,
                     [] { RunGuarded([] { ShowFormularManager(); }); });
    registerMailSystem();
}

}  // namespace documents
