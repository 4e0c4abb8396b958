/*
 * Lists the supplier dialog's texts in an X-macro table and declares each as a constexpr
 * ResourceString in the "lieferantedit" group, named after its entry;
 * lieferantedit_ResourceStrings returns pointers to all of them, in table order.
 */
#pragma once

#include "core/ResourceStringList.h"

#define KARVEX_LIEFERANTEDIT_STRINGS(X) \
    X(rsnewsupplier, "Lieferant erstellen") \
    X(rseditsupplier, "Lieferant bearbeiten") \
    X(rsname, "Name") \
    X(rscontact, "Ansprechpartner") \
    X(rsphone, "Telefon") \
    X(rsmail, "E-Mail") \
    X(rsaddress, "Adresse") \
    X(rscancel, "Abbrechen") \
    X(rsentername, "Sie müssen einen Namen eingeben") \
    X(rsentervalidmail, "Bitte geben Sie eine gültige email Adresse ein") \
    X(rsrecordexists, "Datensatz bereits vorhanden") \
    X(rssuppliergone, "Der Lieferant wurde inzwischen gelöscht.") \

// Internal to each file (not inline): other modules use the same names for other texts.
#define KARVEX_LIEFERANTEDIT_DECLARE(name, text) \
    constexpr platform::ResourceString name{"lieferantedit", #name, text};
KARVEX_LIEFERANTEDIT_STRINGS(KARVEX_LIEFERANTEDIT_DECLARE)
#undef KARVEX_LIEFERANTEDIT_DECLARE

std::vector<const platform::ResourceString*> lieferantedit_ResourceStrings();
