#include "documents/Module.h"

#include "documents/DruckenDialog.h"

#include "core/Karvex_MainPrg.h"

namespace documents {

void registerModule(TKarvex_MainForm& mainForm)
{
    new TDruckenDialogForm(&mainForm);
}

}  // namespace documents
