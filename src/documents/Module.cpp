#include "documents/Module.h"

#include "documents/DruckenDialog.h"
#include "documents/EditMailTemplate.h"
#include "documents/FormularManager.h"
#include "documents/MailTemplates.h"
#include "documents/TemplateFiles.h"
#include "documents/EditMailAdressen.h"
#include "documents/uMainMailSystem.h"
#include "documents/uMainTabMailLog.h"

#include "core/Hooks.h"

#include "core/Karvex_MainPrg.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_routines.h"

#include <QAction>

namespace documents {

void registerModule(TKarvex_MainForm& mainForm)
{
    // The main window's handler of the menu command refuses a user without the designer right
    // (it is connected first); the manager opens after it.
    QObject::connect(mainForm.Mnu_FormDesigner, &QAction::triggered, &mainForm,
                     [] {
                         if (HasRight(&TUser::rfrmdsgn))
                             RunGuarded([] { ShowFormularManager(); });
                     });
    // The main window's handler refuses a user without the mail templates right; the manager
    // opens after it.
    QObject::connect(mainForm.Mnu_MailTemplates, &QAction::triggered, &mainForm,
                     [] {
                         if (HasRight(&TUser::rmailtempl))
                             RunGuarded([] { ShowMailTemplates(); });
                     });
    auto* mailLogTab = new uMainTabMailLog(mainForm);
    PageHooks& mailLogPage = hooks().page(MainPage::MailLog);
    mailLogPage.show.add([mailLogTab] { mailLogTab->ShowMailLogTab(); });
    mailLogPage.leave.add([mailLogTab] { mailLogTab->SaveMailLogSettings(); });
    // A program folder's first start puts the starter templates of its language in place.
    hooks().started.add([] { PlaceStarterTemplates(TemplateFolder(), AppConfig.Language); });
    registerMailSystem();
}

}  // namespace documents
