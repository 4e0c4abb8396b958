/*
 * Defines the texts of this module once, as an X-macro list of name and text pairs, and expands
 * that list twice. Below, it becomes one constexpr ResourceString per entry, under the domain
 * "karvex_mainsys" with the entry's name as its key. In the source file it becomes the list that
 * karvex_mainsys_ResourceStrings returns, so an entry added to the list appears in both places
 * with no further edits. Some texts carry %1 and %2 placeholders that callers fill. Others are
 * fragments that callers join with blanks and other texts, so their wording must stay usable in
 * the middle of a sentence.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the start-up, configuration, site and shared routines.
#define KARVEX_MAINSYS_STRINGS(X) \
    X(rssetupdatabasefirst, "zuerst muss die Datenbankkonfiguration eingerichtet werden") \
    X(rsentersuperadminpassword, "Bitte geben Sie das Super Admin Passwort ein") \
    X(rsinputpassword, "Eingabe Passwort") \
    X(rssuperadminpasswordfrom, "Eine neue Installation übernimmt das Passwort aus dem Eintrag „%1“ im Abschnitt [%2] der Datei") \
    X(rssuperadminpasswordchange, "Geändert wird es unter %1.") \
    X(rspasswordmismatch, "Das Passwort stimmt nicht überein") \
    X(rsaccessdeniedprogramends, "Zugriff verweigert. Programm wird beendet.") \
    X(rssuperadminpasswordremoved, "Das Super Admin Passwort in der Konfiguration ist entfernt worden") \
    X(rsaccessdeniedforsecurity, "Aus Sicherheitsgründen wird der Zugriff verweigert und das Programm wird beendet.") \
    X(rsdeleteunusableconfig, "Soll die unbrauchbare Konfiguration gelöscht werden?") \
    X(rsconfigdeleted, "Konfiguration wurde erfolgreich gelöscht") \
    X(rsdevmode, "dev") \
    X(rsmaincaption, "Karvex-Control - v") \
    X(rsloginlogouthint, "Login/Logout") \
    X(rsshowsidebar, "Einblenden") \
    X(rssystemidtitle, "System ID - falls vorhanden") \
    X(rsyoursystemid, "Ihre System ID") \
    X(rssystemidnewsite, "Ein neuer Standort lässt das Feld leer.") \
    X(rssystemidjoin, "Die System ID einer bestehenden Installation schließt ihn an deren Standorte an.") \
    X(rsnoconfigyet, "Noch keine Konfiguration vorhanden.") \
    X(rsenteryourlocation, "Bitte geben Sie Ihren Standort ein") \
    X(rsnoconfigwithoutlocation, "Erstellen der Konfiguration ohne Standort ist nicht möglich") \
    X(rswrongpasswordaccessdenied, "Das Passwort ist falsch, Zugriff verweigert") \
    X(rsenternewsuperadminpassword, "Bitte geben Sie das neue Super Admin Passwort ein") \
    X(rsrepeatpasswordforsafety, "Bitte wiederholen Sie das Passwort zur Sicherheit") \
    X(rsrepetition, "Wiederholung") \
    X(rssuperadminpasswordsaved, "Super Admin Passwort wurde gespeichert") \
    X(rsemptysuperadminpassword, "Ein leeres Super Admin Passwort ist nicht möglich, das bisherige Passwort bleibt gültig") \
    X(rsconfignotwritten, "Die Konfiguration konnte nicht geschrieben werden") \
    X(rsinstallationnotreadable, "Die Installationseinstellungen konnten nicht gelesen werden") \
    X(rsinstallationnotwritten, "Die Installationseinstellungen konnten nicht geschrieben werden") \
    X(rssecretfilesopen, "Diese Einstellungsdateien mit Passwörtern sind für andere Benutzer lesbar und konnten nicht auf den Eigentümer beschränkt werden") \
    X(rsupdateputback, "Eine Aktualisierung wurde unterbrochen, bevor alle Dateien ersetzt waren. Der Programmordner wurde nach ihrem Protokoll %2 auf den Stand davor zurückgesetzt (%1 Dateien).") \
    X(rsupdatenotputback, "Eine unterbrochene Aktualisierung konnte nicht vollständig zurückgenommen werden; der Programmordner kann alte und neue Dateien mischen:") \
    X(rsupdatejournalunreadable, "Das Protokoll einer unterbrochenen Aktualisierung kann nicht gelesen werden, der Programmordner kann alte und neue Dateien mischen: %1 (%2)") \
    X(rsupdatejournalnottrusted, "Dem Protokoll einer unterbrochenen Aktualisierung ist nicht zu trauen, es wurde nichts verändert; der Programmordner kann alte und neue Dateien mischen: %1 (%2)") \
    X(rsupdatejournallocked, "Eine unterbrochene Aktualisierung kann nicht zurückgenommen werden, weil die Sperre der Aktualisierung nicht zu bekommen ist; der Programmordner kann alte und neue Dateien mischen: %1 (%2)") \
    X(rsupdatelockheld, "eine andere Aktualisierung läuft gerade") \
    X(rsupdatejournalkept, "Das Protokoll bleibt für den nächsten Start erhalten: %1") \
    X(rsupdatestagingkept, "Diese Ordner, die eine unterbrochene Aktualisierung neben oder im Programmordner hinterlassen hat, konnten nicht entfernt werden:") \
    X(rsupdatestagingnottrusted, "Diese Einträge neben oder im Programmordner tragen den Namen eines Ordners, den eine Aktualisierung anlegt, sind aber nicht vertrauenswürdig; sie bleiben unverändert:") \
    X(rsupdatejournalstays, "Das Protokoll %1 konnte nicht entfernt werden und bleibt (%2). Es nennt nichts mehr, was zurückzusetzen wäre; solange es da ist, wird kein Update installiert. Bitte entfernen Sie es (dazu muss sein Ordner beschreibbar sein).") \
    X(rsandmore, "und %1 weitere (alle im Log des Programms)") \
    X(rsinstallationkeymissing, "In den Installationseinstellungen fehlt ein Eintrag, ohne den die gespeicherten Passwörter nicht lesbar sind") \
    X(rsmoduleconfigentrymissing, "In der Datei dbdmod.src fehlt der Eintrag") \
    X(rsmoduleconfigbadport, "In der Datei dbdmod.src ist der Port keine ganze Zahl") \
    X(rsnousersyet, "Es sind noch keine Benutzer vorhanden") \
    X(rsenterfirstname, "Bitte geben Sie Ihren Vornamen ein") \
    X(rsyourfirstname, "Ihr Vorname") \
    X(rsenterlastname, "Bitte geben Sie Ihren Nachname ein") \
    X(rsyourlastname, "Ihr Nachname") \
    X(rsfieldnolinebreak, "darf keinen Zeilenumbruch enthalten") \
    X(rsfieldtoolong, "darf höchstens so viele Zeichen lang sein:") \
    X(rsfieldsite, "Standort") \
    X(rsfieldsystemid, "System ID") \
    X(rsfieldfirstname, "Vorname") \
    X(rsfieldlastname, "Nachname") \
    X(rssystementryfrom, "System Eintrag vom ") \
    X(rstheaccount, "das Konto") \
    X(rswasdeactivated, "wurde deaktiviert") \
    X(rsprogramwillend, "Programm wird beendet") \
    X(rshidesidebar, "Ausblenden") \
    X(rsreallylogout, "Wollen sie sich wirklich abmelden") \
    X(rsclearingsnotreported, "Es wurden Beräumungen durchgeführt und noch nicht gemeldet") \
    X(rsclosereportsnow, "Meldungen jetzt abschließen?") \
    X(rstraining, "Schulung") \
    X(rstrainings, "Schulungen") \
    X(rsconfirmnewtraining, "Sie müssen eine neue Schulung bestätigen") \
    X(rsgotoaccountsettings, "Möchten Sie direkt zu den Einstellungen wechseln?") \
    X(rssites, "Standorte") \
    X(rssystems, "Systeme") \
    X(rsgridlayoutnotsaved, "Die Spalteneinstellungen der Liste konnten nicht gespeichert werden") \

// The blank line above ends KARVEX_MAINSYS_STRINGS, because its last entry still ends in a
// backslash. Removing that line, or writing directly below the last entry, would pull the next
// line into the list. Each expansion yields, for example, constexpr platform::ResourceString
// rsdevmode{"karvex_mainsys", "rsdevmode", "dev"}. The key is the stringified identifier, so
// renaming an entry changes its key as well as its C++ name. Identifiers must stay unique, since
// each becomes a namespace-scope variable and a duplicate is a redefinition.
#define KARVEX_MAINSYS_DECLARE(name, text) \
    constexpr platform::ResourceString name{"karvex_mainsys", #name, text};
// Declares every entry in each translation unit that includes this header. A namespace-scope
// constexpr variable is implicitly const and so has internal linkage, which means every such unit
// holds its own copy. The pointers returned by karvex_mainsys_ResourceStrings therefore refer to
// the copies in the source file that builds them, not to the ones another unit uses. The helper
// macro is undefined right after, so includers see only the list itself and the pointer function.
KARVEX_MAINSYS_STRINGS(KARVEX_MAINSYS_DECLARE)
#undef KARVEX_MAINSYS_DECLARE

std::vector<const platform::ResourceString*> karvex_mainsys_ResourceStrings();
