#include "documents/Module.h"

namespace documents {

void registerModule(TKarvex_MainForm&)
{
}

}  // namespace documents
