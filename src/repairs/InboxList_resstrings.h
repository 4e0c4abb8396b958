/*
 * Declares the inbox list's texts once in an X-macro table, turning each entry into a constexpr
 * ResourceString in the "inboxlist" group named after the entry; inboxlist_ResourceStrings returns
 * pointers to them.
 */
#pragma once

#include "core/ResourceStringList.h"

#define KARVEX_INBOXLIST_STRINGS(X) \
    X(rsownrecords, "nur eigene Datensätze") \
    X(rsopenactiveaudit, "offene, aktive Kontrolle") \
    X(rsallauditentries, "alle Kontrolleinträge") \
    X(rsinternalaudit, "interne Kontrolle") \
    X(rsexternalaudit, "externe Kontrolle") \
    X(rsfilter, "Filter") \
    X(rseditreport, "Meldung bearbeiten") \
    X(rsprint, "Drucken") \

#define KARVEX_INBOXLIST_DECLARE(name, text) \
    constexpr platform::ResourceString name{"inboxlist", #name, text};
KARVEX_INBOXLIST_STRINGS(KARVEX_INBOXLIST_DECLARE)
#undef KARVEX_INBOXLIST_DECLARE

std::vector<const platform::ResourceString*> inboxlist_ResourceStrings();
