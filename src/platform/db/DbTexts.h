/*
 * Lists every message text of the data layer once, in the X-macro KARVEX_PLATFORM_DB_STRINGS, as
 * pairs of identifier and default text. One expansion declares each entry as a ResourceString
 * constant in platform::dbtexts. A second expansion gathers pointers to all of them. The %1, %2
 * markers are filled by QString::arg at the throw sites, for example when FilterExpression builds
 * rsdbfilter.
 */
#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

// The data layer's own messages (those of the server come as the server sends them).
#define KARVEX_PLATFORM_DB_STRINGS(X) \
    X(rsdbnotconnected, "Keine Verbindung zur Datenbank") \
    X(rsdbtransactionlost, "Die Verbindung zur Datenbank wurde während einer Transaktion unterbrochen; nichts davon wurde gespeichert.") \
    X(rsdbreconnectfailed, "Die Verbindung zur Datenbank war unterbrochen und konnte nicht wiederhergestellt werden: %1") \
    X(rsdbtoolarge, "%1: Die Anweisung ist %2 Bytes lang; der Server nimmt bei max_allowed_packet = %3 höchstens %4 Bytes an") \
    X(rsdbnoconnection, "Der Datenmenge %1 ist keine Datenbankverbindung zugeordnet") \
    X(rsdblibnotloaded, "Die Client-Bibliothek %1 kann nicht geladen werden: %2") \
    X(rsdblibfunction, "Der Client-Bibliothek %1 fehlt die Funktion %2") \
    X(rsdbfieldnotfound, "%1: Feld \"%2\" nicht gefunden") \
    X(rsdbparamnotfound, "%1: Parameter \"%2\" nicht gefunden") \
    X(rsdbparamnotset, "%1: Dem Parameter \"%2\" wurde kein Wert zugewiesen") \
    X(rsdbvaluenotfit, "Der Wert %1 passt nicht in das Feld \"%2\"") \
    X(rsdbnotfinite, "Der Wert des Parameters \"%1\" ist keine endliche Zahl: %2") \
    X(rsdbnoresultset, "%1: Die Anweisung liefert keine Datensätze") \
    X(rsdbnotopen, "%1: Die Datenmenge ist nicht geöffnet") \
    X(rsdbreadonly, "%1: Die Datenmenge kann nicht bearbeitet werden") \
    X(rsdbfieldsopen, "%1: Felder können nur bei geschlossener Datenmenge festgelegt werden") \
    X(rsdbnorecord, "%1: Kein aktueller Datensatz") \
    X(rsdbbadparam, "Der Wert des Parameters \"%1\" kann nicht übergeben werden") \
    X(rsdbbadlocate, "%1: Die Anzahl der Suchwerte passt nicht zu den Feldern") \
    X(rsdbfilter, "Ungültiger Filter \"%1\" an Position %2: %3") \
    X(rsdbfilterend, "unerwartetes Ende des Ausdrucks") \
    X(rsdbfiltertoken, "unerwartetes \"%1\"") \
    X(rsdbfilterstring, "nicht abgeschlossene Zeichenkette") \
    X(rsdbfilterbracket, "nicht abgeschlossener Feldname") \
    X(rsdbfilterparen, "\")\" erwartet") \
    X(rsdbfilteroperand, "Feldname oder Wert erwartet") \
    X(rsdbfilteroperator, "Vergleichsoperator erwartet") \
    X(rsdbfilternull, "NULL erwartet") \
    X(rsdbfilterfield, "unbekanntes Feld \"%1\"") \
    X(rsdbfilterdepth, "mehr als %1 Ebenen von Klammern und NOT") \
    X(rsdbfilterliterals, "ein Vergleich braucht ein Feld")

namespace platform::dbtexts {

// Each entry becomes an inline constexpr ResourceString in the group "platform_db", keyed by its
// stringized identifier, so adding a line to the list adds both the constant and its place in
// all().
#define KARVEX_PLATFORM_DB_DECLARE(name, text) inline constexpr ResourceString name{"platform_db", #name, text};
KARVEX_PLATFORM_DB_STRINGS(KARVEX_PLATFORM_DB_DECLARE)
#undef KARVEX_PLATFORM_DB_DECLARE

// Every text above (for the translation check).
inline std::vector<const ResourceString*> all()
{
    // Expands the same list with KARVEX_RESOURCE_STRING_POINTER, so the vector has one element per
    // entry, in list order.
    return {KARVEX_PLATFORM_DB_STRINGS(KARVEX_RESOURCE_STRING_POINTER)};
}

} // namespace platform::dbtexts
