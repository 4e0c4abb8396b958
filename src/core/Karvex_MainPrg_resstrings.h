#pragma once

#include "core/ResourceStringList.h"

#define KARVEX_MAINPRG_STRINGS(X) \
    X(rsuc_exitapplication, "Möchten Sie das Programm beenden?") \
    X(rsdesigncaption, "Karvex-Control") \

#define KARVEX_MAINPRG_DECLARE(name, text) \
    inline constexpr platform::ResourceString name{"karvex_mainprg", #name, text};
KARVEX_MAINPRG_STRINGS(KARVEX_MAINPRG_DECLARE)
#undef KARVEX_MAINPRG_DECLARE

std::vector<const platform::ResourceString*> karvex_mainprg_ResourceStrings();
