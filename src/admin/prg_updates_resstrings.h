/*
 * Lists the updates window's texts once in an X-macro and declares each as a constexpr
 * ResourceString in PrgUpdatesTexts, in domain "prg_updates". It also declares the function that
 * hands back pointers to all of them.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the updates window.
#define PRG_UPDATES_STRINGS(X) \
    X(rsprogramupdates, "Programm Updates") \
    X(rsclose, "Schließen") \
    X(rscheckupdates, "auf Updates prüfen") \
    X(rsnodownloadsavailable, "keine Downloads vorhanden") \
    X(rscheckforprogramupdates, "prüfe auf Updates für Programm") \
    X(rsand, "und") \
    X(rsdatabaseversion, "Datenbankversion") \
    X(rsthecurrentversioncouldnotbedetermined, "Die aktuelle Version konnte nicht ermittelt werden") \
    X(rsworksinwartungsmodus, "Sie arbeiten derzeit im \"Wartungs-Modus\"") \
    X(rswillstopeddownloadmanger, "Möchten Sie beim DownloadManager anhalten?") \

namespace PrgUpdatesTexts {
// The entry's name is stringized as its key, so renaming an entry renames its key.
#define PRG_UPDATES_DECLARE(name, text) constexpr platform::ResourceString name{"prg_updates", #name, text};
PRG_UPDATES_STRINGS(PRG_UPDATES_DECLARE)
#undef PRG_UPDATES_DECLARE
}  // namespace PrgUpdatesTexts

std::vector<const platform::ResourceString*> prg_updates_ResourceStrings();
