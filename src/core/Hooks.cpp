/*
 * Keeps the single CoreHooks instance and empties it by reassignment.
 */
#include "core/Hooks.h"

void CoreHooks::clear()
{
    *this = CoreHooks();
}

CoreHooks& hooks()
{
    static CoreHooks instance;
    return instance;
}
