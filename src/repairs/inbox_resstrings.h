/*
 * Holds every text of the damage report dialog once, as an X-macro list of an identifier and its
 * German default text, and turns each entry into a constant resource string of the "inbox"
 * section. inbox_ResourceStrings is declared to hand those constants out as pointers.
 */
#pragma once

#include "core/ResourceStringList.h"

/* Each entry is X(name, text). Texts with %1 and %2 are filled by arg() where they are used;
   rsreallystorno, for example, gets the report's id and its place as shown through askedOfReport.
   The backslash after the last entry carries the macro onto the blank line below, which ends it,
   so an entry can be appended without touching the line before. */
#define KARVEX_INBOX_STRINGS(X) \
    X(rsinbox, "Meldung") \
    X(rscaptionenter, "Meldung eingeben") \
    X(rscaptionedit, "Meldung bearbeiten") \
    X(rscaptionenterverify, "Meldung eingeben und verifizieren") \
    X(rscaptioneditverify, "Meldung bearbeiten und verifizieren") \
    X(rsanlage, "Anlage") \
    X(rsrow, "Reihe") \
    X(rsbay, "Feld") \
    X(rslevel, "Level") \
    X(rsbin, "Fach") \
    X(rstakeover, "Auswahl übernehmen") \
    X(rsremoveselection, "Auswahl entfernen") \
    X(rsreset, "zurück setzen") \
    X(rsposition, "Position") \
    X(rsadditionalbins, "zuätzliche Fächer") \
    X(rsbins, "Fächer") \
    X(rspart, "Bauteil") \
    X(rsselectpart, "Bauteil auswählen") \
    X(rspartgroup, "Gruppe") \
    X(rspartname, "Bezeichnung") \
    X(rspartshorttext, "Kurztext") \
    X(rsdescription, "Beschreibung") \
    X(rsopenoffice, "Beschreibung mit Office öffnen") \
    X(rsloadpicture, "Bild laden") \
    X(rsdblclickremove, "Doppelklick zum entfernen") \
    X(rsstornorecord, "Datensatz stornieren") \
    X(rsticket, "Ticket") \
    X(rsverifygroup, "Verifizieren") \
    X(rsprocedure, "Vorgehen") \
    X(rsriskgroup, "Risikogruppe") \
    X(rstorepair, "zur Reparatur") \
    X(rstoobservation, "zur Beobachtung") \
    X(rsmarklater, "für später markieren") \
    X(rsdeleterecord, "Datensatz löschen") \
    X(rsabort, "Abbruch") \
    X(rscreated, "erstellt") \
    X(rsupdated, "aktualisiert") \
    X(rspaused, "pausiert") \
    X(rscancelled, "Storniert") \
    X(rsinternal, "Interne Kontrolle") \
    X(rsexternal, "Externe Kontrolle") \
    X(rspageinfo, "Info") \
    X(rspagepicture, "Bild") \
    X(rspicturefiles, "Bild Dateien") \
    X(rsnobins, "noch keine Fächer ausgewählt") \
    X(rsnobinsnextstep, "Wählen Sie Fächer in der Liste und klicken Sie auf „%1“.") \
    X(rsselectgroup, "Bitte wählen Sie eine Gruppe") \
    X(rsselectgroupnextstep, "Wählen Sie sie im Feld „%1“.") \
    X(rsreallystorno, "Meldung %1 (%2): Datensatz wirklich stornieren, sicher?") \
    X(rsundostorno, "Meldung %1 (%2): Stornierung wird aufgehoben, sicher?") \
    X(rschooseoption, "Bitte wählen Sie die passende Option aus") \
    X(rschoosepart, "Bitte ein Bauteil auswählen") \
    X(rschooserisk, "Bitte wählen Sie die Risikogruppe") \
    X(rschooseempty, "Bitte die Option zur Beräumung auswählen") \
    X(rsorderexists, "Auftrag bereits vorhanden") \
    X(rsreallydelete, "Meldung %1 (%2) löschen?") \
    X(rsnopicture, "Die Datei ist kein lesbares JPEG-Bild, es wurde kein Bild übernommen") \
    X(rspicturetoolarge, "Das Bild ist größer als 20 MB, es wurde kein Bild übernommen") \
    X(rsreportgone, "Die Meldung wurde inzwischen an einem anderen Arbeitsplatz entfernt, es wurde nichts gespeichert") \
    X(rspositiontoolong, "Die Position ist zu lang, bitte die Fächer auf mehrere Gruppen verteilen") \
    X(rsparttexttoolong, "Der Bauteiltext darf höchstens %1 Zeichen lang sein.") \
    X(rstickettoolong, "Das Ticket darf höchstens %1 Zeichen lang sein.") \
    X(rsreportsaved, "Meldung %1 gespeichert") \
    X(rsreportmadeorder, "Meldung %1 verifiziert: Auftrag %2 angelegt") \
    X(rsnewreportmadeorder, "Meldung verifiziert: Auftrag %1 angelegt") \
    X(rsreportmarked, "Meldung %1 für später markiert") \
    X(rsreportdeleted, "Meldung %1 gelöscht") \
    X(rscounternotreset, "Der Zähler der Meldungen konnte nicht zurückgesetzt werden") \

/* Builds one entry's constexpr ResourceString from the section "inbox", the identifier spelled as
   text by #name, and the default text. The first entry becomes rsinbox{"inbox", "rsinbox",
   "Meldung"}. */
#define KARVEX_INBOX_DECLARE(name, text) \
    constexpr platform::ResourceString name{"inbox", #name, text};
/* Expands the list with the declaring macro, giving one constant per entry; the #undef that
   follows frees the name for other lists. */
KARVEX_INBOX_STRINGS(KARVEX_INBOX_DECLARE)
#undef KARVEX_INBOX_DECLARE

std::vector<const platform::ResourceString*> inbox_ResourceStrings();
