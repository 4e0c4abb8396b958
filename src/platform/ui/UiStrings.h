/*
 * Declares the ui layer's texts once in an X-macro list that expands to one constexpr
 * ResourceString per entry under the domain "platform_ui" and, elsewhere, to the list of their
 * addresses.
 */
#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

// Texts the ui layer shows (English in lang/platform.en.po).
#define PLATFORM_UI_STRINGS(X) \
    X(rsinvalidcolortext, "\"%1\" ist kein gültiger Farbwert") \
    X(rsnavfirst, "Erster Datensatz") \
    X(rsnavprior, "Vorheriger Datensatz") \
    X(rsnavnext, "Nächster Datensatz") \
    X(rsnavlast, "Letzter Datensatz") \
    X(rsnoprogramtoopen, "Es ist kein Programm eingerichtet, das \"%1\" öffnen kann.") \
    X(rsfilesaved, "Die Datei wurde gespeichert: %1") \
    X(rsnoprogramforfile, "Es ist kein Programm eingerichtet, das sie öffnen kann.") \
    X(rsdiscardchanges, "Änderungen verwerfen?") \
    X(rskeyctrl, "Strg") \
    X(rskeyshift, "Umschalt") \
    X(rskeyinsert, "Einfg") \
    X(rskeydelete, "Entf") \
    X(rskeyreturn, "Eingabe") \

namespace platform {

// #name makes the key the variable's own name, so rsnavfirst gets the key "rsnavfirst"; one new
// list entry adds both the variable and its pointer.
#define PLATFORM_UI_DECLARE(name, text) inline constexpr ResourceString name{"platform_ui", #name, text};
PLATFORM_UI_STRINGS(PLATFORM_UI_DECLARE)
#undef PLATFORM_UI_DECLARE

std::vector<const ResourceString*> ui_ResourceStrings();

}  // namespace platform
