#include "admin/Module.h"

#include "admin/SQLViewer.h"
#include "admin/UserManager.h"
#include "admin/prg_updates.h"

#include "core/Hooks.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys_routines.h"

#include <QAction>

namespace admin {

void registerModule(TKarvex_MainForm& mainForm)
{
    RegisterUserManager(mainForm);
    new TSQLViewerForm(&mainForm);
    // The main window's handler of the command makes its check first (it is connected first);
    // the viewer opens after it.
    QObject::connect(mainForm.MnuSQLViewer, &QAction::triggered, &mainForm, [] { RunGuarded([] { ShowSQLViewer(); }); });
    hooks().loggingOut.add([] { CloseSQLViewer(); });
    RegisterUpdatesCommand(mainForm);
}

}  // namespace admin
