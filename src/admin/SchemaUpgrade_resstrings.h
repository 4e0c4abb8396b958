/*
 * Declares the German texts of the database update as resource strings. The list macro names each
 * text once, and expanding it with a declaring macro turns every entry into a constexpr
 * platform::ResourceString in SchemaUpgradeTexts, all in the group "schemaupgrade".
 * SchemaUpgrade_ResourceStrings is declared to hand out pointers to such strings.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the database update of the updates window.
#define SCHEMA_UPGRADE_STRINGS(X) \
    X(rsupgradedatabase, "Datenbank aktualisieren") \
    X(rsupgradequestion, "Die Tabellen der Datenbank werden auf die Definitionen dieser Programmversion gebracht. " \
                         "Andere Arbeitsplätze sollten währenddessen nicht arbeiten. Fortfahren?") \
    X(rsdatabasecurrent, "Die Datenbank ist bereits auf dem aktuellen Stand.") \
    X(rsdatabaseupgraded, "Datenbank aktualisiert") \
    X(rsdatabaseupgradedlog, "Datenbank aktualisiert: ") \
    X(rsduplicatesblock, "Der eindeutige Schlüssel %1 der Tabelle %2 kann nicht angelegt werden, solange diese Einträge " \
                         "mehrfach vorkommen (%3): %4. Bitte benennen Sie sie um und starten Sie die Aktualisierung " \
                         "erneut; es wurde nichts gelöscht.") \
    X(rslinksmerged, "Tabelle %1: %2 doppelte Einträge (%3) zusammengeführt") \
    X(rsupgradestopped, "Die Aktualisierung der Datenbank wurde angehalten: ") \

namespace SchemaUpgradeTexts {
// The entry's name serves both as the constant's identifier and, through #name, as a string
// argument, so renaming an entry changes both.
#define SCHEMA_UPGRADE_DECLARE(name, text) constexpr platform::ResourceString name{"schemaupgrade", #name, text};
SCHEMA_UPGRADE_STRINGS(SCHEMA_UPGRADE_DECLARE)
#undef SCHEMA_UPGRADE_DECLARE
}  // namespace SchemaUpgradeTexts

std::vector<const platform::ResourceString*> SchemaUpgrade_ResourceStrings();
