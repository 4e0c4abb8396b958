/*
 * Declares the texts grouped as "teilebestand" as constexpr platform::ResourceString constants,
 * with one list macro giving each name and German default text.
 */
#pragma once

#include "core/ResourceStringList.h"

// rsreallyclearstock takes the part's name as %1 and the stock as shown as %2, as
// CheckBestandInput fills them.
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
    X(rsreallyclearstock, "Teil „%1“, Bestand %2 → 0: Der aktuelle Bestand wird gelöscht, sicher?") \
    X(rsstockchangedsinceasked, "Der Bestand wurde an einem anderen Arbeitsplatz geändert und ist nicht mehr der, den die Frage nannte; es wurde nichts gespeichert. Der Bestand wird jetzt so gezeigt, wie er ist.") \
    X(rsstockpartgone, "Das Teil wurde inzwischen gelöscht, der Bestand wurde nicht geändert.") \

// Internal to each file (not inline): other modules use the same names for other texts.
#define KARVEX_TEILEBESTAND_DECLARE(name, text) \
    constexpr platform::ResourceString name{"teilebestand", #name, text};
// Declares one constant per entry, named as in the list; for example, rsbookin carries the
// identifier "rsbookin".
KARVEX_TEILEBESTAND_STRINGS(KARVEX_TEILEBESTAND_DECLARE)
#undef KARVEX_TEILEBESTAND_DECLARE

std::vector<const platform::ResourceString*> teilebestand_ResourceStrings();
