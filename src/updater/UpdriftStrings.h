#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

// The texts of the update tool's two modules (keys "updrift_sdimain.*" and
// "updrift_about.*", apart from the main program's modules of the same names).

inline constexpr platform::ResourceString rsprogramversion{"updrift_sdimain", "rsprogramversion", "Programmversion:"};
inline constexpr platform::ResourceString rsupdate{"updrift_sdimain", "rsupdate", "Update"};
inline constexpr platform::ResourceString rssearchupdate{"updrift_sdimain", "rssearchupdate", "suche Update"};
inline constexpr platform::ResourceString rsclose{"updrift_sdimain", "rsclose", "schließen"};
inline constexpr platform::ResourceString rsprogram{"updrift_sdimain", "rsprogram", "Programm"};
inline constexpr platform::ResourceString rsinfo{"updrift_sdimain", "rsinfo", "Info"};
inline constexpr platform::ResourceString rsdownloaderror{"updrift_sdimain", "rsdownloaderror", "Fehler beim Download "};
inline constexpr platform::ResourceString rsupdatekeymissing{
    "updrift_sdimain", "rsupdatekeymissing",
    "Der Schlüssel zur Prüfung der Updates fehlt oder ist ungültig (UpdateKey in installation.cfg). "
    "Es wird kein Update geladen."};
inline constexpr platform::ResourceString rsinvalidboolean{"updrift_sdimain", "rsinvalidboolean",
                                                           "\"%1\" ist kein gültiger boolescher Wert."};

inline constexpr platform::ResourceString rsaboutcaption{"updrift_about", "rsaboutcaption", "Info über Updrift"};
inline constexpr platform::ResourceString rsaboutversion{"updrift_about", "rsaboutversion", "Version 1.1.2"};
inline constexpr platform::ResourceString rsaboutdescription{"updrift_about", "rsaboutdescription", "Datei Downloader"};

inline const std::vector<const platform::ResourceString*>& UpdriftStrings()
{
    static const std::vector<const platform::ResourceString*> all = {
        &rsprogramversion, &rsupdate,       &rssearchupdate,   &rsclose,         &rsprogram,
        &rsinfo,           &rsdownloaderror, &rsupdatekeymissing, &rsinvalidboolean, &rsaboutcaption,
        &rsaboutversion,   &rsaboutdescription,
    };
    return all;
}
