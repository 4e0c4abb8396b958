/*
 * Declares the report-list page's texts through one X-macro list, in which each entry pairs an
 * identifier with its German default text. The list is expanded below with a declaring macro,
 * giving one constexpr platform::ResourceString per entry under the fixed group name. Because the
 * declarations come only from the list, a new entry needs just one line here.
 */
#pragma once

#include "core/ResourceStringList.h"

/* Each X(name, text) entry gives the identifier of the constant and its default text. Placeholders
   %1 to %4 are filled by QString::arg from the lowest number up, so adding or dropping a
   placeholder changes how many arg calls each use of that text needs. */
#define KARVEX_UMAINTABREPMELDELIST_STRINGS(X) \
    X(rsdetaildata, "Detail Daten") \
    X(rslistdone, "Liste abschließen") \
    X(rslistentrydelete, "Listeneintrag löschen") \
    X(rslistprint, "Liste drucken") \
    X(rsdetailsshow, "Details einblenden") \
    X(rsdetailshide, "Details ausblenden") \
    X(rsselectdata, "Daten auswählen") \
    X(rsfilterdata, "Daten filtern") \
    X(rsallrecords, "alle Datensätze") \
    X(rsopenlists, "offene Listen") \
    X(rsclosedlists, "abgeschlossene Listen") \
    X(rslist, "Liste") \
    X(rscreated, "erstellt") \
    X(rsupdated, "aktualisiert") \
    X(rsstatus, "Status") \
    X(rslisttype, "Listentyp") \
    X(rseditedby, "bearbeitet") \
    X(rsentries, "Einträge") \
    X(rsentry, "Eintrag") \
    X(rsinstallation, "Anlage") \
    X(rsrow, "Reihe") \
    X(rsorder, "Auftrag") \
    X(rslevel, "Level") \
    X(rsposition, "Position") \
    X(rsbins, "Fächer") \
    X(rsgroup, "Gruppe") \
    X(rspart, "Bauteil") \
    X(rsrisk, "Risiko") \
    X(rsreallydeleterecord, "Auftrag %1 (%2) von Liste %3 nehmen?") \
    X(rsreallydeletelist, "Leere Liste %1 löschen?") \
    X(rsentrystays, "Auftrag %1 bleibt auf Liste %2: nur ein Auftrag im Status „%3“ wird von der Liste genommen, dieser hat den Status „%4“. Die Liste wird jetzt so gezeigt, wie sie ist.") \
    X(rsprintclosedlist, "Meldungs Liste abgeschlossen, das Protkoll drucken?") \
    X(rsupdatestatuslists, "Meldelisten aktualisieren") \
    X(rsupdatepartsstock, "Bauteile Bestand aktualisieren") \
    X(rsnoticegroupstatuslists, "Meldelisten") \
    X(rsnoticereport, "Benachrichtigungs Bericht") \
    X(rsnoticereports, "Benachrichtigungs Berichte") \
    X(rsnotclosed, "nicht abgeschlossen") \
    X(rsclosequestion, "Liste %1 abschließen?") \
    X(rsclosemovesorders, "Aufträge, die auf „wartet auf Beräumung“ gehen: %1") \
    X(rsclosemarksentries, "Einträge, die als erledigt markiert werden: %1") \
    X(rsclosereleasesorders, "Aufträge, die freigegeben werden: %1") \
    X(rsclosebooksparts, "Bauteile, die aus dem Bestand gebucht werden:") \
    X(rsclosebooksnoparts, "Es werden keine Bauteile aus dem Bestand gebucht.") \
    X(rsclosestockline, "%1 x %2 (Bestand %3 → %4)") \
    X(rsclosecannotundo, "Die Liste wird gemeldet und kann nicht wieder geöffnet werden.") \
    X(rslistchangedelsewhere, "Die Meldeliste wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.") \
    X(rslistchangedsinceasked, "Die Meldeliste wurde an einem anderen Arbeitsplatz geändert, während die Frage offen war; es wurde nichts gespeichert. Die Liste wird jetzt so gezeigt, wie sie ist.") \

/* Turns one entry into a constexpr constant whose key is the stringized identifier (#name), so
   renaming an entry also renames the key it is stored and looked up under. */
#define KARVEX_UMAINTABREPMELDELIST_DECLARE(name, text) \
    constexpr platform::ResourceString name{"umaintabrepmeldelist", #name, text};
/* Expanding the list declares every constant at once. The helper macro is undefined right after,
   so it does not reach files that include this header. */
KARVEX_UMAINTABREPMELDELIST_STRINGS(KARVEX_UMAINTABREPMELDELIST_DECLARE)
#undef KARVEX_UMAINTABREPMELDELIST_DECLARE

std::vector<const platform::ResourceString*> umaintabrepmeldelist_ResourceStrings();
