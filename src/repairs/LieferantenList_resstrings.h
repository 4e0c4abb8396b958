/*
 * Lists the supplier list's texts in an X-macro table and declares each as a constexpr
 * ResourceString in the "lieferantenlist" group; lieferantenlist_ResourceStrings returns pointers
 * to them. Two entries hold a %1 placeholder: the delete question takes the supplier's name, the
 * in-use refusal a number of parts.
 */
#pragma once

#include "core/ResourceStringList.h"

#define KARVEX_LIEFERANTENLIST_STRINGS(X) \
    X(rssupplierlist, "Lieferanten Liste") \
    X(rspicksupplier, "Lieferant auswäählen") \
    X(rssearch, "suchen") \
    X(rsaddsupplier, "Lieferant hinzufügen") \
    X(rsdelsupplier, "Lieferant löschen") \
    X(rseditsupplier, "Lieferant bearbeiten") \
    X(rsname, "Name") \
    X(rspartner, "Partner") \
    X(rsphone, "Telefon") \
    X(rsmail, "Mail") \
    X(rsclose, "schließen") \
    X(rsabort, "Abbruch") \
    X(rsreallydelete, "Lieferant „%1“ löschen?") \
    X(rssupplierinuse, "Der Lieferant kann nicht gelöscht werden: %1 Teile verwenden ihn.") \

// Internal to each file (not inline): other modules use the same names for other texts.
#define KARVEX_LIEFERANTENLIST_DECLARE(name, text) \
    constexpr platform::ResourceString name{"lieferantenlist", #name, text};
KARVEX_LIEFERANTENLIST_STRINGS(KARVEX_LIEFERANTENLIST_DECLARE)
#undef KARVEX_LIEFERANTENLIST_DECLARE

std::vector<const platform::ResourceString*> lieferantenlist_ResourceStrings();
