/*
 * Declares the texts grouped as "reparaturclosed" as constexpr platform::ResourceString constants.
 * The list macro gives each string's name and German default text once. The declare macro turns
 * each entry into a constant, and the function declared last hands out pointers to them.
 */
#pragma once

#include "core/ResourceStringList.h"

/* Each X(name, text) entry is expanded once per use of the list: into a constant by the declare
   macro below, and into whatever the passed-in macro makes elsewhere, so all uses keep the same
   order. Texts with %1, %2 and %3 are templates whose placeholders are filled in numeric order.
   For example, rspartbookedline with 3 and a part name gives "3 x" followed by the name. */
#define KARVEX_REPARATURCLOSED_STRINGS(X) \
    X(rsrepaircaption, "Reparatur bearbeiten - abschließen") \
    X(rsabort, "Abbruch") \
    X(rsclose, "Schließen") \
    X(rsoverview, "Übersicht") \
    X(rspicture, "Bild") \
    X(rsdescription, "Beschreibung") \
    X(rspart, "Bauteil") \
    X(rsadditionalbins, "zusätzliche Fächer") \
    X(rsstatus, "Status") \
    X(rsloadpicture, "Bild laden") \
    X(rsdeletepicture, "Bild löschen") \
    X(rsaddpart, "Bauteil einfügen") \
    X(rschangeamount, "Menge ändern") \
    X(rsdeletepart, "Bauteil löschen") \
    X(rsopenoffice, "Beschreibung mit Office öffnen") \
    X(rsdatalist, "Datenliste") \
    X(rsrisk, "Risiko") \
    X(rschangestatus, "Status ändern") \
    X(rsticket, "Ticket") \
    X(rscreated, "erstellt") \
    X(rsupdated, "aktualisiert") \
    X(rsobservationlist, "Beobachtungsliste") \
    X(rsrepairorders, "Reparaturaufträge") \
    X(rsforobservation, "zur Beobachtung") \
    X(rsinrepair, "in Reparatur") \
    X(rstotal, "Gesamt") \
    X(rsbins, "Fächer") \
    X(rsbin, "Fach") \
    X(rsemptyagain, "nochmals Beräumen") \
    X(rsunblock, "Sperre aufheben") \
    X(rsorder, "Auftrag") \
    X(rsunblockorder, "Auftrag Sperre aufheben") \
    X(rsblockorder, "Auftrag sperren") \
    X(rsblockobservation, "Auftrag gesperrt") \
    X(rssetrepaired, "repariert") \
    X(rscreaterepairorder, "Reparaturauftrag erstellen") \
    X(rsnoparts, "keine Teile buchen, richtig") \
    X(rsordercompleted, "Auftrag erfolgreich abgeschlossen") \
    X(rscompletewithoutparts, "Auftrag ohne Teile abschließen?") \
    X(rsspecialrights, "Zum Entsperren werden besondere Rechte angefordert, sicher?") \
    X(rsupdatelists, "Meldelisten aktualisieren") \
    X(rspicturefiles, "Bild Dateien") \
    X(rsamount, "Menge") \
    X(rsgroup, "Gruppe") \
    X(rspartbooked, "Bauteil bereits eingetragen") \
    X(rsamountneeded, "Es muss eine Menge eingetragen sein") \
    X(rsdeletepartquestion, "%1 x „%2“: Soll das Bauteil gelöscht werden?") \
    X(rspartsstaybooked, "Diese Änderungen an den Bauteilen des Auftrags sind schon gespeichert und bleiben es auch nach dem Abbruch:") \
    X(rspartbookedline, "%1 x %2") \
    X(rspartremovedline, "%1 entfernt") \
    X(rspartchangedline, "%1: %2 x → %3 x") \
    X(rsclosewindowquestion, "Fenster trotzdem schließen?") \
    X(rsordergone, "Der Auftrag ist nicht mehr vorhanden") \
    X(rsorderchanged, "Der Auftrag wurde inzwischen an einem anderen Arbeitsplatz geändert") \

/* Each constant carries the group "reparaturclosed", its own identifier as a string through #name
   (for example "rsabort") and the default text. */
#define KARVEX_REPARATURCLOSED_DECLARE(name, text) \
    constexpr platform::ResourceString name{"reparaturclosed", #name, text};
/* Expands the list once, declaring one constant per entry. The helper macro is undefined right
   after so its name is free again. */
KARVEX_REPARATURCLOSED_STRINGS(KARVEX_REPARATURCLOSED_DECLARE)
#undef KARVEX_REPARATURCLOSED_DECLARE

std::vector<const platform::ResourceString*> reparaturclosed_ResourceStrings();
