/*
 * Gives the main window as owner for dialogs made on first use.
 */
#include "core/DialogOnDemand.h"

#include "core/Karvex_MainPrg.h"

QWidget* DialogOwner()
{
    return Karvex_MainForm;
}
