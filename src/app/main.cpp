#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"

#include "admin/Module.h"
#include "documents/Module.h"
#include "inspections/Module.h"
#include "repairs/Module.h"

#include "platform/ui/Interaction.h"
#include "platform/ui/Mnemonics.h"
#include "platform/ui/ProgramStyle.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>

// Creates the main window, runs the start-up steps and then the loop. An end requested during
// start-up (a refused password, no site, a deactivated account) lets the step in progress finish
// but runs no later step and no loop.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);  // Qt keeps all text as UTF-8 / UTF-16 in memory
    QApplication::setStyle(new platform::ProgramStyle);
    const platform::ScreenFitting screenFitting;  // every window and dialog opens within the screen
    const platform::MnemonicKeys mnemonicKeys;    // every menu and button is reached with Alt and a letter
    StartParameters = QCoreApplication::arguments();

    TDataModul dataModul;      // the client library of the configuration folder
    TKarvex_MainForm mainForm;  // the frame: layout, grid ids, menus; nothing connects yet

    // Each subsystem adds its steps to the core's hooks, lower libraries first. No dialog is made
    // here: each is made on its first use and lives as long as the main window.
    documents::registerModule(mainForm);
    inspections::registerModule(mainForm);
    repairs::registerModule(mainForm);
    admin::registerModule(mainForm);

    // The start-up steps, in their order.
    platform::Interaction& seam = platform::interaction();
    RunGuarded(LoadConfigAndConnect);  // language, settings, the connection (or its dialog)
    SetMainFormCaptions();
    if (seam.endRequested())
        return seam.endCode();
    mainForm.show();
    mainForm.FormShow();  // site, housekeeping, automatic login, the subsystems' start steps
    if (seam.endRequested())
        return seam.endCode();
    const int code = app.exec();
    return seam.endRequested() ? seam.endCode() : code;
}
