/*
 * Texts of the sites dialog, kept as one X-macro list; expanding it with LOCATIONS_DECLARE turns
 * each entry into a constexpr ResourceString inside LocationsTexts. The namespace keeps names such
 * as rsclose apart from the texts of the same name in other dialogs.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the sites dialog.
#define LOCATIONS_STRINGS(X) \
    X(rsflocations, "Standorte") \
    X(rsclose, "Schließen") \
    X(rscancel, "Abbrechen") \
    X(rschangeloc, "wechseln") \
    X(rsflocationschange, "Standorte wechseln") \
    X(rssearch, "suchen") \
    X(rsaddstandort, "Standort erstellen") \
    X(reseditstandort, "Standort bearbeiten") \
    X(rssetstandort, "Standard Standort wechseln") \
    X(rschangelocation, "Standort temporär wechseln") \
    X(rsstandorte, "Standorte") \
    X(rsemail, "E-Mail") \
    X(rsderstandort, "Der Standort") \
    X(rswirdalsstandarddefiniertwirklich, "wird als Standard definiert. Wirklich?") \
    X(rsstandardnotchanged, "Die Einstellungsdatei konnte nicht geschrieben werden; der Standard Standort wurde nicht geändert.") \

namespace LocationsTexts {
// "#name" turns the identifier into the text's key, under the group "locations"; for example
// X(rsclose, "Schließen") gives the key "rsclose".
#define LOCATIONS_DECLARE(name, text) constexpr platform::ResourceString name{"locations", #name, text};
LOCATIONS_STRINGS(LOCATIONS_DECLARE)
#undef LOCATIONS_DECLARE
}  // namespace LocationsTexts

std::vector<const platform::ResourceString*> locations_ResourceStrings();
