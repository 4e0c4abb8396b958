#include "repairs/Module.h"

namespace repairs {

void registerModule(TKarvex_MainForm&)
{
}

}  // namespace repairs
