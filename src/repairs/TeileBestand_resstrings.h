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

#define KARVEX_TEILEBESTAND_DECLARE(name, text) \
    inline constexpr platform::ResourceString name{"teilebestand", #name, text};
KARVEX_TEILEBESTAND_STRINGS(KARVEX_TEILEBESTAND_DECLARE)
#undef KARVEX_TEILEBESTAND_DECLARE

std::vector<const platform::ResourceString*> teilebestand_ResourceStrings();
