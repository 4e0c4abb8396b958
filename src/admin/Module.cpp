#include "admin/Module.h"

namespace admin {

void registerModule(TKarvex_MainForm&)
{
}

}  // namespace admin
