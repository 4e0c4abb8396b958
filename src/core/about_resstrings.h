/*
 * An X-macro lists the about box's texts once; expanding it with ABOUT_DECLARE gives one constexpr
 * ResourceString per entry inside namespace AboutTexts, all in group "about".
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the about box.
#define ABOUT_STRINGS(X) \
    X(rsfabout, "Über") \
    X(rsapplication, "Programm") \
    X(rsdatabase, "Datenbank") \
    X(rshistorie, "Historie") \
    X(rsupdates, "Update") \
    X(rsversion, "Version") \
    X(rsupdate, "update") \
    X(rsuser, "Benutzer") \
    X(rssystemid, "System-ID") \
    X(rshomepage, "Hompage") \
    X(rsuilibrary, "Oberfläche: Qt") \
    X(rscompiler, "Übersetzt mit") \

namespace AboutTexts {
// #name turns the identifier into its key, so the key string always equals the variable's name.
#define ABOUT_DECLARE(name, text) constexpr platform::ResourceString name{"about", #name, text};
ABOUT_STRINGS(ABOUT_DECLARE)
#undef ABOUT_DECLARE
}  // namespace AboutTexts

std::vector<const platform::ResourceString*> about_ResourceStrings();
