/*
 * Holds the repairs page's German texts as one X-macro list, which is expanded once to declare a
 * constexpr platform::ResourceString per entry under the group "umaintabreparatur". A function is
 * declared that returns a vector of pointers to such strings.
 */
#pragma once

#include "core/ResourceStringList.h"

/* Each X(name, text) entry pairs an identifier with its default text; a new string needs only one
   more line, keeping the trailing backslash. %1 and %2 in rsreallydeleterecord are placeholders. */
#define KARVEX_UMAINTABREPARATUR_STRINGS(X) \
    X(rsopenrepairorders, "offene Reparatur Aufträge") \
    X(rsobservationlist, "Beobachtungs Liste") \
    X(rsclosedrepairs, "abgeschlossene Reparaturen") \
    X(rsentry, "Eintrag") \
    X(rsinstallation, "Anlage") \
    X(rsrow, "Reihe") \
    X(rsposition, "Position") \
    X(rslevel, "Level") \
    X(rsticket, "Ticket") \
    X(rsdescription, "Beschreibung") \
    X(rsrisk, "Risiko") \
    X(rsgroup, "Gruppe") \
    X(rspart, "Bauteil") \
    X(rscreated, "erstellt") \
    X(rsupdated, "aktualisiert") \
    X(rscurrentclearings, "aktuelle Beräumungs Aufträge") \
    X(rsamount, "Menge") \
    X(rslist, "Liste") \
    X(rslisttype, "Listentyp") \
    X(rsstatus, "Status") \
    X(rsreallydeleterecord, "Auftrag %1 (%2) löschen?") \
    X(rsrepairspage, "Reparaturen") \
    X(rsorderspage, "Aufträge") \
    X(rslistspage, "Listen") \
    X(rscalllistspage, "Listen") \
    X(rsdetailspage, "Details") \
    X(rspartspage, "Teile") \
    X(rsadditionalbins, "zusätzliche Fächer") \
    X(rsfilter, "Filter") \
    X(rssorting, "Sortierung") \
    X(rsbinslabel, "Fächer") \
    X(rshintadd, "Auftrag erstellen") \
    X(rshintdelete, "Auftrag löschen") \
    X(rshintedit, "Auftrag bearbeiten") \
    X(rshintprint, "Drucken...") \
    X(rshintlistchoice, "Auftrags Daten auswählen") \
    X(rshintfilterfield, "Filter auswählen") \
    X(rshintfiltervalue, "Filter Daten auswählen") \
    X(rshintsort, "Sortierung wählen") \
    X(rshintsortdirection, "Sortierung umkehren") \
    X(rshintdetailson, "Details einblenden") \
    X(rshintdetailsoff, "Details ausblenden") \
    X(rshintrefresh, "aktualisieren") \
    X(rsordernotdeletable, "Der Auftrag wurde inzwischen an einem anderen Arbeitsplatz bearbeitet und kann nicht mehr gelöscht werden; es wurde nichts gelöscht.") \

/* #name turns the identifier into its key, so rsticket becomes {"umaintabreparatur", "rsticket",
   "Ticket"}; renaming an entry also changes its key. */
#define KARVEX_UMAINTABREPARATUR_DECLARE(name, text) \
    constexpr platform::ResourceString name{"umaintabreparatur", #name, text};
/* Expanding the list here gives one constant per entry, and the helper macro is removed right
   after. */
KARVEX_UMAINTABREPARATUR_STRINGS(KARVEX_UMAINTABREPARATUR_DECLARE)
#undef KARVEX_UMAINTABREPARATUR_DECLARE

std::vector<const platform::ResourceString*> umaintabreparatur_ResourceStrings();
