/*
 * Expands the shared list once more, this time into pointers, in list order.
 */
#include "core/karvex_mainsys_resstrings.h"

std::vector<const platform::ResourceString*> karvex_mainsys_ResourceStrings()
{
    return {KARVEX_MAINSYS_STRINGS(KARVEX_RS_POINTER)};
}
