/*
 * Declares the parts page's texts as constexpr ResourceString objects of the section
 * "umaintabparts". Each object carries its identifier as a string and its German source text, and
 * umaintabparts_ResourceStrings() returns them as a list of pointers.
 */
#pragma once

#include "core/ResourceStringList.h"

// Holds one X(name, text) entry per text, so the same list can be expanded by different macros.
// The %1 of the delete question takes a part name; the %1 of the in-use message takes a use count.
#define KARVEX_UMAINTABPARTS_STRINGS(X) \
    X(rsadd, "Hinzufügen") \
    X(rsedit, "bearbeiten") \
    X(rsdelete, "löschen") \
    X(rssupplierlist, "Lieferanten Liste") \
    X(rspartgroups, "Teile Gruppen") \
    X(rssearch, "suchen") \
    X(rssearchby, "suchen nach") \
    X(rssortby, "sortieren nach") \
    X(rsreversesort, "Sortierung umkehren") \
    X(rsfilterdata, "Daten filtern") \
    X(rsname, "Bezeichnung") \
    X(rsmanufacturerno, "Hersteller-Nr") \
    X(rssupplier, "Lieferant") \
    X(rsstock, "Bestand") \
    X(rsshorttext, "Kurztext") \
    X(rsgroup, "Gruppe") \
    X(rsreserved, "Reserviert") \
    X(rsreplaced, "Ersetzt") \
    X(rsstorage, "Lagerort") \
    X(rsinfo, "Info") \
    X(rsallrecords, "alle Datensätze") \
    X(rspartswithstock, "Teile mit Bestand") \
    X(rspartsreserved, "Teile mit Reservierung") \
    X(rspublicparts, "nur öffentliche Teile") \
    X(rsspecialparts, "Spezialteile") \
    X(rsreallydeleterecord, "Teil „%1“ löschen?") \
    X(rspartinuse, "Das Teil kann nicht gelöscht werden: es wird noch von %1 Aufträgen, Schadensmeldungen oder Buchungen verwendet.") \

// Internal to each file (not inline): other modules use the same names for other texts.
#define KARVEX_UMAINTABPARTS_DECLARE(name, text) \
    constexpr platform::ResourceString name{"umaintabparts", #name, text};
KARVEX_UMAINTABPARTS_STRINGS(KARVEX_UMAINTABPARTS_DECLARE)
#undef KARVEX_UMAINTABPARTS_DECLARE

std::vector<const platform::ResourceString*> umaintabparts_ResourceStrings();
