/*
 * Lists a pointer to each ui string, in the macro list's order.
 */
#include "platform/ui/UiStrings.h"

namespace platform {

std::vector<const ResourceString*> ui_ResourceStrings()
{
#define PLATFORM_UI_POINTER(name, text) &name,
    return {PLATFORM_UI_STRINGS(PLATFORM_UI_POINTER)};
#undef PLATFORM_UI_POINTER
}

}  // namespace platform
