#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

// The data layer's own messages (those of the server come as the server sends them).
namespace platform::dbtexts {

inline constexpr ResourceString rsdbnotconnected{"platform_db", "rsdbnotconnected", "Keine Verbindung zur Datenbank"};
inline constexpr ResourceString rsdbnoconnection{"platform_db", "rsdbnoconnection", "Der Datenmenge %1 ist keine Datenbankverbindung zugeordnet"};
inline constexpr ResourceString rsdblibnotloaded{"platform_db", "rsdblibnotloaded", "Die Client-Bibliothek %1 kann nicht geladen werden: %2"};
inline constexpr ResourceString rsdblibfunction{"platform_db", "rsdblibfunction", "Der Client-Bibliothek %1 fehlt die Funktion %2"};
inline constexpr ResourceString rsdbfieldnotfound{"platform_db", "rsdbfieldnotfound", "%1: Feld \"%2\" nicht gefunden"};
inline constexpr ResourceString rsdbparamnotfound{"platform_db", "rsdbparamnotfound", "%1: Parameter \"%2\" nicht gefunden"};
inline constexpr ResourceString rsdbnoresultset{"platform_db", "rsdbnoresultset", "%1: Die Anweisung liefert keine Datensätze"};
inline constexpr ResourceString rsdbnotopen{"platform_db", "rsdbnotopen", "%1: Die Datenmenge ist nicht geöffnet"};
inline constexpr ResourceString rsdbreadonly{"platform_db", "rsdbreadonly", "%1: Die Datenmenge kann nicht bearbeitet werden"};
inline constexpr ResourceString rsdbfieldsopen{"platform_db", "rsdbfieldsopen", "%1: Felder können nur bei geschlossener Datenmenge festgelegt werden"};
inline constexpr ResourceString rsdbnorecord{"platform_db", "rsdbnorecord", "%1: Kein aktueller Datensatz"};
inline constexpr ResourceString rsdbbadparam{"platform_db", "rsdbbadparam", "Der Wert des Parameters \"%1\" kann nicht übergeben werden"};
inline constexpr ResourceString rsdbbadlocate{"platform_db", "rsdbbadlocate", "%1: Die Anzahl der Suchwerte passt nicht zu den Feldern"};

inline constexpr ResourceString rsdbfilter{"platform_db", "rsdbfilter", "Ungültiger Filter \"%1\" an Position %2: %3"};
inline constexpr ResourceString rsdbfilterend{"platform_db", "rsdbfilterend", "unerwartetes Ende des Ausdrucks"};
inline constexpr ResourceString rsdbfiltertoken{"platform_db", "rsdbfiltertoken", "unerwartetes \"%1\""};
inline constexpr ResourceString rsdbfilterstring{"platform_db", "rsdbfilterstring", "nicht abgeschlossene Zeichenkette"};
inline constexpr ResourceString rsdbfilterbracket{"platform_db", "rsdbfilterbracket", "nicht abgeschlossener Feldname"};
inline constexpr ResourceString rsdbfilterparen{"platform_db", "rsdbfilterparen", "\")\" erwartet"};
inline constexpr ResourceString rsdbfilteroperand{"platform_db", "rsdbfilteroperand", "Feldname oder Wert erwartet"};
inline constexpr ResourceString rsdbfilteroperator{"platform_db", "rsdbfilteroperator", "Vergleichsoperator erwartet"};
inline constexpr ResourceString rsdbfilternull{"platform_db", "rsdbfilternull", "NULL erwartet"};
inline constexpr ResourceString rsdbfilterfield{"platform_db", "rsdbfilterfield", "unbekanntes Feld \"%1\""};
inline constexpr ResourceString rsdbfilterliterals{"platform_db", "rsdbfilterliterals", "ein Vergleich braucht ein Feld"};

// Every text above (for the translation check).
inline std::vector<const ResourceString*> all()
{
    return {&rsdbnotconnected, &rsdbnoconnection, &rsdblibnotloaded, &rsdblibfunction, &rsdbfieldnotfound,
            &rsdbparamnotfound, &rsdbnoresultset, &rsdbnotopen, &rsdbreadonly, &rsdbfieldsopen,
            &rsdbnorecord, &rsdbbadparam, &rsdbbadlocate, &rsdbfilter, &rsdbfilterend, &rsdbfiltertoken,
            &rsdbfilterstring, &rsdbfilterbracket, &rsdbfilterparen, &rsdbfilteroperand, &rsdbfilteroperator,
            &rsdbfilternull, &rsdbfilterfield, &rsdbfilterliterals};
}

} // namespace platform::dbtexts
