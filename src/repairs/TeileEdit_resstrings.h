/*
 * Declares the part dialog's texts once as an X-macro list and expands it into one constexpr
 * ResourceString per entry, each filed under the group "teileedit" with its own identifier as its
 * name.
 */
#pragma once

#include "core/ResourceStringList.h"

// Each entry is X(identifier, default text), so that every expansion of the list sees the same
// entries in the same order and a new text needs only one new line here.
#define KARVEX_TEILEEDIT_STRINGS(X) \
    X(rsaddpart, "Teile hinzufügen") \
    X(rseditpart, "Teile bearbeiten") \
    X(rsabort, "Abbruch") \
    X(rsname, "Bezeichnung") \
    X(rsshorttext, "Kurztext") \
    X(rsinfo, "Info") \
    X(rsgroup, "Gruppe") \
    X(rsstorage, "Lagerort") \
    X(rsstock, "Bestand") \
    X(rspublic, "Öffentlich") \
    X(rsspecial, "Spezial") \
    X(rssupplier, "Lieferant") \
    X(rspicture, "Bild") \
    X(rsmanufacturerno, "Hersteller Nr") \
    X(rspicksupplier, "Lieferant auswählen") \
    X(rsremovesupplier, "Lieferant entfernen") \
    X(rsloadpicture, "Bild laden") \
    X(rsdeletepicture, "Bild löschen") \
    X(rsstockcorrection, "Bestand Korrektur") \
    X(rspicturefiles, "Bilddateien") \
    X(rsenterpartname, "Sie müssen eine Teilebezeichnung eingeben") \
    X(rschoosegroup, "Bitte wählen Sie eine Baueil Gruppe") \
    X(rsrecordexists, "Datensatz bereits vorhanden") \
    X(rsnopicture, "Die Datei ist kein lesbares Bild.") \
    X(rspartgone, "Das Teil wurde inzwischen an einem anderen Arbeitsplatz gelöscht; die Änderungen wurden nicht gespeichert.") \
    X(rsgroupgone, "Die Gruppe wurde inzwischen an einem anderen Arbeitsplatz gelöscht; die Änderungen wurden nicht gespeichert.") \
    X(rssuppliergone, "Der Lieferant wurde inzwischen an einem anderen Arbeitsplatz gelöscht; die Änderungen wurden nicht gespeichert.") \

// Internal to each file (not inline): other modules use the same names for other texts.
#define KARVEX_TEILEEDIT_DECLARE(name, text) \
    constexpr platform::ResourceString name{"teileedit", #name, text};
// #name turns the identifier into a string, so for example rsaddpart is filed as "rsaddpart" in
// the "teileedit" group with "Teile hinzufügen" as its default text.
KARVEX_TEILEEDIT_STRINGS(KARVEX_TEILEEDIT_DECLARE)
#undef KARVEX_TEILEEDIT_DECLARE

std::vector<const platform::ResourceString*> teileedit_ResourceStrings();
