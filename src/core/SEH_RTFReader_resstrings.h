/*
 * Lists the reader's ten texts once. The X-macro declares each text as a constexpr ResourceString
 * carrying the module name, its own name as key and its German text, and the same list yields the
 * pointers returned by seh_rtfreader_ResourceStrings.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the quick-start help reader.
#define SEH_RTFREADER_STRINGS(X) \
    X(rsfseh, "Schnell Einstieg Hilfe") \
    X(rsclose, "Schließen") \
    X(rsfilelist, "Dateiliste") \
    X(rsopenfile, "geöffnete Datei") \
    X(rsoffice, "Datei in Office öffnen") \
    X(rsbackup, "Hilfe Dateien archivieren") \
    X(rszoom, "Zoom") \
    X(rszoomout, "Zoom aus") \
    X(rszoomin, "Zoom ein") \
    X(rssavedcompressedhelpfiles, "Hilfe Dateien wurden archiviert") \

namespace SEH_RTFReaderTexts {
#define SEH_RTFREADER_DECLARE(name, text) \
    constexpr platform::ResourceString name{"seh_rtfreader", #name, text};
SEH_RTFREADER_STRINGS(SEH_RTFREADER_DECLARE)
#undef SEH_RTFREADER_DECLARE
}  // namespace SEH_RTFReaderTexts

std::vector<const platform::ResourceString*> seh_rtfreader_ResourceStrings();
