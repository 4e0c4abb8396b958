#pragma once

#include "core/ResourceStringList.h"

#define KARVEX_TEILEBESTAND_STRINGS(X) \
    X(rsclearstock, "Bestand löschen") \
    X(rsbookin, "Bestand einbuchen") \
    X(rsbookout, "Bestand ausbuchen") \
    X(rsbookoutpart, "Bauteil ausbuchen") \
    X(rsstockamount, "Menge") \
    X(rscurrentstock, "aktueller Bestand") \
    X(rsenteramount, "Sie müssen eine Anzahl eingeben") \
    X(rsstockabort, "Abbruch") \
    X(rscorrectstock, "Bestand korrigieren") \
    X(rscorrection, "Korrektur") \
    X(rsreallyclearstock, "Der aktuelle Bestand wird gelöscht, sicher?") \
    X(rsstockpartgone, "Das Teil wurde inzwischen gelöscht, der Bestand wurde nicht geändert.") \

// Internal to each file (not inline): other modules use the same names for other texts.
#define KARVEX_TEILEBESTAND_DECLARE(name, text) \
    constexpr platform::ResourceString name{"teilebestand", #name, text};
KARVEX_TEILEBESTAND_STRINGS(KARVEX_TEILEBESTAND_DECLARE)
#undef KARVEX_TEILEBESTAND_DECLARE

std::vector<const platform::ResourceString*> teilebestand_ResourceStrings();
