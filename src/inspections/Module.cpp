#include "inspections/Module.h"

namespace inspections {

void registerModule(TKarvex_MainForm&)
{
}

}  // namespace inspections
