/*
 * Declares each text of the options dialog once, in an X-macro list of names and German default
 * texts. This header expands the list into constexpr resource strings of the appoptionen group.
 * AppOptionen.cpp expands the same list into the list of pointers returned by
 * appoptionen_ResourceStrings.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the program options.
#define APPOPTIONEN_STRINGS(X) \
    X(rsfappoptionen, "Programm Einstellungen") \
    X(rssetup, "Setup") \
    X(rsoptionen, "Optionen") \
    X(rsemail, "E-Mail") \
    X(rsprogramm, "Programm") \
    X(rslanguage, "Sprache") \
    X(rshelpsystem, "Hilfe System") \
    X(rsmaildomain, "Mail-Domäne") \
    X(rsvalidaccount, "Gültigkeit Konto (Monate)") \
    X(rsticketurl, "Ticket Adresse") \
    X(rscolorsettings, "Farbeinstellungen") \
    X(rsrow1, "Zeile 1") \
    X(rsrow2, "Zeile 2") \
    X(rsselection, "Auswahl") \
    X(rscontrolinbox, "Steuerung Inbox") \
    X(rsnewentries, "Neue Einträge") \
    X(rsinboxview, "Inbox Anzeige") \
    X(rsemptying, "Beräumung") \
    X(rskontrollen, "Kontrollen") \
    X(rsobservation, "Beobachtung") \
    X(rsconfiguration, "Konfiguration") \
    X(rsmailsystem, "Mail System") \
    X(rsmaillogarchiv, "Mail Log Archiv") \
    X(rsarchivdays, "Archiv Tage") \
    X(rsbackup, "sichern") \
    X(rssave, "Speichern") \
    X(rsclose, "schließen") \
    X(rseveryusercanenterdata, "Jeder Anwender kann Daten eintragen") \
    X(rsusermustbeloggedon, "Benutzer muss angemeldet sein") \
    X(rsinboxonlyshowsitsownrecords, "Inbox zeigt nur eigene Datensätze") \
    X(rsinboxshowsallrecords, "Inbox zeigt alle Datensätze") \
    X(rsemptyinglistdisplayallusers, "Beräumungsliste allen anzeigen") \
    X(rsdisplaywithauthorization, "Beräumungsliste nur mit Berechtigung anzeigen") \
    X(rsobservationentryinaudits, "Beobachtungs Aufträge in Kontrolle übernehmen") \
    X(rsnotobservationentryinaudits, "keine Beobachtungs Aufträge in Kontrolle übernehmen") \
    X(rsinaktiv, "inaktiv") \
    X(rsaktiv, "aktiv") \
    X(rson, "ein") \
    X(rsoff, "aus") \
    X(rsconfigfilesarchived, "Konfigurations Dateien wurden archiviert") \
    X(rsbackupnotwritten, "Die Sicherung konnte nicht geschrieben werden") \
    X(rsvalidaccountempty, "Bitte geben Sie die Gültigkeit des Kontos in Monaten ein") \
    X(rsarchivdaysempty, "Bitte geben Sie die Anzahl der Archiv Tage ein") \
    X(rsinvalidcolor, "Ungültige Farbe, bitte wählen Sie eine Farbe") \
    X(rsconfigreadonly, "Die Einstellungsdatei kann nicht geschrieben werden") \

namespace AppOptionenTexts {
// Each entry becomes a ResourceString holding the group, its own name as key through
// stringification, and the default text.
#define APPOPTIONEN_DECLARE(name, text) constexpr platform::ResourceString name{"appoptionen", #name, text};
APPOPTIONEN_STRINGS(APPOPTIONEN_DECLARE)
#undef APPOPTIONEN_DECLARE
}  // namespace AppOptionenTexts

// Returns pointers to all of these texts in list order.
std::vector<const platform::ResourceString*> appoptionen_ResourceStrings();
