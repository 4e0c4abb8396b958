/*
 * Declares the update installer's texts once, as an X-macro list of names with their German
 * default texts. Each entry becomes a constexpr platform::ResourceString in namespace
 * UUpdatesTexts, filed under the group "u_updates", and u_updates_ResourceStrings hands out
 * pointers to them. Entries with %1 and %2 are filled by the caller in argument order.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the update installer.
#define U_UPDATES_STRINGS(X) \
    X(rsupdatesuccessful, "Update erfolgreich fertig gestellt") \
    X(rsupdatekeymissing, "Der Schlüssel zur Prüfung der Updates fehlt oder ist ungültig (UpdateKey in " \
                          "installation.cfg). Es wird nichts installiert.") \
    X(rsupdaterefused, "Das Update wird nicht installiert: %1") \
    X(rsdescriptionrefused, "die Update-Beschreibung wird nicht verwendet: %1") \
    X(rsfilerefused, "%1: %2") \
    X(rsupdaterunning, "Es läuft bereits ein Update.") \
    X(rsupdatelockrefused, "Die Sperre der Aktualisierung ist nicht zu bekommen, es wird nichts installiert: %1") \
    X(rsjournalsfirst, "Erst muss das Protokoll einer unterbrochenen Aktualisierung entfernt sein. Prüfen und entfernen Sie es, dann starten Sie das Update erneut.") \
    X(rslognotwritten, "Das Update-Protokoll %1 konnte nicht geschrieben werden: %2") \
    X(rspackagerefused, "Das Paket %1 wird nicht entpackt: %2") \
    X(rsfilenotplaced, "Die Datei %1 konnte nicht in den Programmordner gebracht werden: %2") \
    X(rsstatementfailed, "Anweisung %1 im Abschnitt [%2] fehlgeschlagen: %3") \

namespace UUpdatesTexts {
// Each X(name, text) expands to one constant whose key is the stringized name, so renaming an
// entry also changes the key it is stored under.
#define U_UPDATES_DECLARE(name, text) constexpr platform::ResourceString name{"u_updates", #name, text};
U_UPDATES_STRINGS(U_UPDATES_DECLARE)
#undef U_UPDATES_DECLARE
}  // namespace UUpdatesTexts

std::vector<const platform::ResourceString*> u_updates_ResourceStrings();
