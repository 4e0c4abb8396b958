#include "admin/Module.h"

#include "admin/UserManager.h"

namespace admin {

void registerModule(TKarvex_MainForm& mainForm)
{
    RegisterUserManager(mainForm);
}

}  // namespace admin
