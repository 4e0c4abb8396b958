/*
 * Lists every user-manager text once, as a name and its German text, in one X-macro; each entry
 * becomes a constant in UserManagerTexts. A new text needs only one more X line; no second list
 * has to be kept in step. The last entry also ends in a backslash, which only continues the macro
 * onto the blank line that follows it.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the user manager.
#define USERMANAGER_STRINGS(X) \
    X(rsfusermanager, "Benutzerverwaltung") \
    X(rsclose, "Schließen") \
    X(rstabuser, "Benutzer") \
    X(rstabexperts, "Experten") \
    X(rstabgroups, "Gruppen") \
    X(rstabareas, "Abteilungen") \
    X(rsdetails, "Details") \
    X(rsdataentry, "Dateneingabe") \
    X(rstrainings, "Schulungen") \
    X(rsfunctions, "Funktionen") \
    X(rslogin, "Login") \
    X(rsfirstname, "Vorname") \
    X(rslastname, "Nachname") \
    X(rsemail, "EMail") \
    X(rsarea, "Abteilung") \
    X(rsgroup, "Gruppe") \
    X(rslatest, "letzte") \
    X(rssearch, "suchen") \
    X(rssearchby, "suchen nach") \
    X(rssortby, "sortieren nach") \
    X(rsreversesort, "Sortierung umkehren") \
    X(rsfilterdata, "Daten filtern") \
    X(rsshowindexcolumn, "Indexspalte einblenden") \
    X(rsadd, "Hinzufügen") \
    X(rssave, "Speichern") \
    X(rsrefresh, "Aktualisieren") \
    X(rsedit, "Bearbeiten") \
    X(rsdelete, "löschen") \
    X(rsactivateaccount, "Konto aktivieren") \
    X(rsactivateexpert, "Experte aktivieren") \
    X(rsswitchexpert, "Experte aktivieren/deaktivieren") \
    X(rsaddfile, "Datei einfügen") \
    X(rsshowfile, "Datei anzeigen") \
    X(rsdeletefile, "Datei löschen") \
    X(rsdeletesettings, "Einstellungen löschen") \
    X(rsresetpassword, "Passwort zurücksetzen") \
    X(rscolid, "ID") \
    X(rscollastlogin, "Letzter Login") \
    X(rscoldate, "Datum") \
    X(rscolintern, "Intern") \
    X(rscolextern, "Extern") \
    X(rscoldescription, "Bezeichnung") \
    X(rsallrecords, "alle Datensätze") \
    X(rsmarkedforaccount, "zur Konto Anmeldung vorgemerkt") \
    X(rsdeactivatedusers, "dekativierte Benutzer") \
    X(rsdeactivatedexperts, "dekativierte Experten") \
    X(rsnodata, "keine Daten") \
    X(rsrecord, "Datensatz") \
    X(rsrecords, "Datensätze") \
    X(rsuc_pleaseinsertvalidmailadress, "Bitte geben Sie eine gültige email Adresse ein") \
    X(rsuc_deletepasswort, "Möchten Sie das Passwort zurücksetzen?") \
    X(rsuc_deletefiles, "Möchten Sie die Einstellungen löschen?") \
    X(rsuc_askedofuser, "Benutzer „%1“: %2") \
    X(rsuserdeaktivate, "Benutzer deaktivieren") \
    X(rsuseraktivate, "Benutzer aktivieren") \
    X(rsuc_loginexists, "Dieser Login wird bereits von einem anderen Benutzer des Standorts verwendet.") \
    X(rsuc_cannotdeactivateself, "Sie können Ihr eigenes Benutzerkonto nicht deaktivieren.") \
    X(rsuc_lastusermanager, "Der letzte aktive Benutzer mit dem Recht Benutzerverwaltung kann nicht deaktiviert werden.") \
    X(rsuc_nousermanagerleft, "Danach hätte der Standort keinen aktiven Benutzer mit dem Recht Benutzerverwaltung mehr; es wurde nichts gespeichert.") \
    X(rsuc_passwordresetdeactivated, "Das Passwort eines deaktivierten Benutzers kann nicht zurückgesetzt werden.") \
    X(rsuc_usersaved, "Benutzer „%1“ gespeichert") \
    X(rsuc_reallydeletegroup, "Gruppe „%1“ löschen?") \
    X(rsuc_reallydeletearea, "Abteilung „%1“ löschen?") \
    X(rsuc_usergone, "Der Benutzer ist nicht mehr vorhanden; die Liste wurde aktualisiert.") \
    X(rsuc_traininggone, "Die Schulung ist nicht mehr vorhanden; die Liste wurde aktualisiert.") \
    X(rsexpertinactiveactivate, "Experte inaktiv - aktivieren") \
    X(rsexpertactivedeactivate, "Experte aktiv - dekativieren") \
    X(rsexpertswitchneedstraining, "Braucht eine Schulung mit Datei oder eine bestätigte Schulung") \
    X(rsexpertswitchneedsuser, "Braucht einen Benutzer, der nicht deaktiviert ist") \
    X(rsreallydeleteexpert, "Möchten Sie den Experten „%1“ und alle seine Schulungen löschen?") \
    X(rsneverexpires, "verfällt nie") \
    X(rsvaliduntil, "gültig bis") \
    X(rsexpiredsince, "abgelaufen seit") \
    X(rsor, "oder") \
    X(rsatleastoneinternalaudit, "mindestens eine interne Prüfung im Zeitraum") \
    X(rsatleastoneexternalaudit, "mindestens eine externe Prüfung im Zeitraum") \
    X(rspdffilter, "PDF (Portable Data Format) - [PDF]|*.pdf") \
    X(rsemptycertificate, "Die Datei ist leer; es wurde nichts gespeichert.") \
    X(rscertificatetoolarge, "Die Datei ist zu groß für die Datenbank; es wurde nichts gespeichert.") \
    X(rsnewgroup, "Neue Gruppe anlegen") \
    X(rsgroupname, "Name der Gruppe") \
    X(rseditgroup, "Gruppe bearbeiten") \
    X(rsnewarea, "Neue Abteilung anlegen") \
    X(rsareaname, "Name der Abteilung") \
    X(rseditarea, "Abteilung bearbeiten") \
    X(rsuc_noinputabort, "keine Eingabe, Abbruch") \
    X(rsuc_recordalreadyexists, "Datensatz bereits vorhanden") \

namespace UserManagerTexts {
// Each entry becomes a constexpr ResourceString under the group "usermanager". `#name` turns the
// constant's own identifier into its key string, so renaming a constant also changes its key.
#define USERMANAGER_DECLARE(name, text) \
    constexpr platform::ResourceString name{"usermanager", #name, text};
// Expands the list once with the declaring helper. The following #undef keeps that helper's name
// from reaching any file that includes this header.
USERMANAGER_STRINGS(USERMANAGER_DECLARE)
#undef USERMANAGER_DECLARE
}  // namespace UserManagerTexts

// Declared here and defined elsewhere; its signature hands back a vector of pointers to
// ResourceString values.
std::vector<const platform::ResourceString*> usermanager_ResourceStrings();
