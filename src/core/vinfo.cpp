/*
 * Fills the version array from the build's compile-time version macros.
 */
#include "core/vinfo.h"

void TVersionInfo::LoadVersionResource()
{
    m_version = {KARVEX_VERSION_MAJOR, KARVEX_VERSION_MINOR, KARVEX_VERSION_PATCH, KARVEX_VERSION_BUILD};
}
