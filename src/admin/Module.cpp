#include "admin/Module.h"

#include "admin/AccountSetting.h"
#include "admin/AppOptionen.h"
#include "admin/LocationEdit.h"
#include "admin/Locations.h"
#include "admin/SQLViewer.h"
#include "admin/UserManager.h"
#include "admin/prg_updates.h"

#include "documents/EditMailAdressen.h"
#include "documents/uMainMailSystem.h"

#include "core/Hooks.h"
#include "core/Karvex_MainPrg.h"
#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_routines.h"

#include <QAction>

namespace admin {

void registerModule(TKarvex_MainForm& mainForm)
{
    RegisterUserManager(mainForm);
    // The main window's handler of the command makes its check first (it is connected first);
    // the viewer opens after it.
    QObject::connect(mainForm.MnuSQLViewer, &QAction::triggered, &mainForm, [] { RunGuarded([] { ShowSQLViewer(); }); });
    hooks().loggingOut.add([] { CloseSQLViewer(); });
    RegisterUpdatesCommand(mainForm);

    OpenSiteMailAddresses = ShowEditMailAdressen;
    QObject::connect(mainForm.MnuLocations, &QAction::triggered, &mainForm, [&mainForm] {
        if (DataModul->connected() && CurrentUser.rstamm == 1)
            RunGuarded([&mainForm] {
                ShowLocationsForm(TLocationsForm::Manage);
                // The site count of the status bar and the site change command follow the sites.
                mainForm.ShowSessionStatus();
            });
    });
    hooks().chooseSite.add([](int& chosen) { chosen = ChooseLocation(); });

    QObject::connect(mainForm.MnuAccountSetting, &QAction::triggered, &mainForm,
                     [] { RunGuarded([] { ShowAccountSettingForm(); }); });

    // The main window's handler asks for the super-admin password first.
    QObject::connect(mainForm.mnu_PrgSetup, &QAction::triggered, &mainForm, [&mainForm] {
        if (!CurrentUser.SuperAdmin)
            return;
        RunGuarded([&mainForm] {
            if (ShowAppOptionenForm() == TAppOptionenForm::ResultSaved && mainForm.LogoutForChangedSettings())
                ShowMailSystemState();
        });
    });
}

}  // namespace admin
