#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

// A module lists its texts once, as X(name, "German text") entries of a list macro; the list both
// declares them and hands them to the translation checks:
//     std::vector<const platform::ResourceString*> list{KARVEX_MODULE_STRINGS(KARVEX_RS_POINTER)};
// The texts are declared constexpr, not inline: each file keeps its own, so two modules may use
// one name for different texts.
#define KARVEX_RS_POINTER(name, text) &name,
