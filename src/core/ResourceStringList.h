#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

// A module lists its texts once, as X(name, "German text") entries of a list macro; the list both
// declares them and hands them to the translation checks:
//     std::vector<const platform::ResourceString*> list{KARVEX_MODULE_STRINGS(KARVEX_RS_POINTER)};
#define KARVEX_RS_POINTER(name, text) &name,
