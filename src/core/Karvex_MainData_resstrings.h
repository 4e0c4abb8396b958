/*
 * Declares this unit's translatable strings once through an X-macro list, each as a constexpr
 * ResourceString in the group karvex_maindata, and declares the function that returns all of them.
 */
#pragma once

#include "core/ResourceStringList.h"

#define KARVEX_MAINDATA_STRINGS(X) \
    X(rsnotloaded, "nicht geladen") \
    X(rsconnection, "Verbindung") \
    X(rsdatabase, "Datenbank") \
    X(rsfailed, "fehlgeschlagen") \

#define KARVEX_MAINDATA_DECLARE(name, text) \
    constexpr platform::ResourceString name{"karvex_maindata", #name, text};
KARVEX_MAINDATA_STRINGS(KARVEX_MAINDATA_DECLARE)
#undef KARVEX_MAINDATA_DECLARE

std::vector<const platform::ResourceString*> karvex_maindata_ResourceStrings();
