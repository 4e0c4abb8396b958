/*
 * Lists the part picker's texts in one X-macro and expands it into constexpr ResourceStrings filed
 * under "teilelist"; teilelist_ResourceStrings expands the same list into pointers.
 */
#pragma once

#include "core/ResourceStringList.h"

#define KARVEX_TEILELIST_STRINGS(X) \
    X(rsselectparts, "Teile auswählen") \
    X(rsabort, "Abbruch") \
    X(rssearch, "suchen") \
    X(rsstorage, "Lagerort") \
    X(rsordernumber, "Bestell.Nr") \
    X(rsstock, "Bestand") \
    X(rsparts, "Teile") \
    X(rsrecord, "Datensatz") \
    X(rsrecords, "Datensätze") \

#define KARVEX_TEILELIST_DECLARE(name, text) \
    constexpr platform::ResourceString name{"teilelist", #name, text};
KARVEX_TEILELIST_STRINGS(KARVEX_TEILELIST_DECLARE)
#undef KARVEX_TEILELIST_DECLARE

std::vector<const platform::ResourceString*> teilelist_ResourceStrings();
