/*
 * Declares each text of the update tool once, in X-macro lists grouped by module. Each list is
 * expanded twice: first into a constexpr resource string per entry, holding its module, its own
 * name as key and the German default text, and then into the list of pointers that the translation
 * check walks. Adding an entry to a list therefore both declares the text and brings it under that
 * check.
 */
#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

// The texts of the update tool, one list per module (keys "updrift_sdimain.*", "updrift_about.*"
// and "updrift_download.*", apart from the main program's modules of similar names).

#define UPDRIFT_SDIMAIN_STRINGS(X) \
    X(rsprogramversion, "Programmversion:") \
    X(rsupdate, "Update") \
    X(rssearchupdate, "suche Update") \
    X(rsclose, "schließen") \
    X(rsprogram, "Programm") \
    X(rsinfo, "Info") \
    X(rsdownloaderror, "Fehler beim Download ") \
    X(rsupdatekeymissing, "Der Schlüssel zur Prüfung der Updates fehlt oder ist ungültig (UpdateKey in " \
                          "installation.cfg). Es wird kein Update geladen.") \
    X(rsinvalidboolean, "\"%1\" ist kein gültiger boolescher Wert.") \
    X(rsupdaterunning, "Es läuft bereits ein Update.") \
    X(rslockrefused, "Die Sperre der Aktualisierung ist nicht zu bekommen: %1. Es wird kein Update geladen.") \
    X(rsfolderislink, "Der Ordner %1 ist eine Verknüpfung. Es wird kein Update geladen.") \
    X(rsdescriptionrefused, "Die Update-Beschreibung %1 wird nicht verwendet: %2. Es wird kein Update geladen.") \
    X(rsrefusedline, "%1 abgelehnt: %2") \
    X(rslognotwritten, "Update-Protokoll: %1")

#define UPDRIFT_ABOUT_STRINGS(X) \
    X(rsaboutcaption, "Info über Updrift") \
    X(rsaboutversion, "Version 1.1.2") \
    X(rsaboutdescription, "Datei Downloader")

// Why a download, a description or a file is refused; kept with the file for the window and the log.
#define UPDRIFT_DOWNLOAD_STRINGS(X) \
    X(rsnowebaddress, "keine http- oder https-Adresse") \
    X(rsnetworkerror, "Netzwerkfehler: %1") \
    X(rshttpstatus, "der Server antwortet mit Status %1") \
    X(rstoolarge, "mehr als %1 Bytes") \
    X(rsincomplete, "unvollständig: %1 von %2 Bytes") \
    X(rsredirectrefused, "Weiterleitung nach %1 abgelehnt") \
    X(rsunexpected, "unerwarteter Fehler: %1") \
    X(rsdeadline, "nicht innerhalb von %1 Sekunden übertragen") \
    X(rsstalled, "seit %1 Sekunden kommen keine Daten")

// The # operator turns the identifier into its key, so the rsclose entry of the sdimain list
// becomes a resource string with module "updrift_sdimain" and name "rsclose".
#define UPDRIFT_DECLARE(module, name, text) constexpr platform::ResourceString name{module, #name, text};
#define UPDRIFT_DECLARE_SDIMAIN(name, text) UPDRIFT_DECLARE("updrift_sdimain", name, text)
#define UPDRIFT_DECLARE_ABOUT(name, text) UPDRIFT_DECLARE("updrift_about", name, text)
#define UPDRIFT_DECLARE_DOWNLOAD(name, text) UPDRIFT_DECLARE("updrift_download", name, text)
UPDRIFT_SDIMAIN_STRINGS(UPDRIFT_DECLARE_SDIMAIN)
UPDRIFT_ABOUT_STRINGS(UPDRIFT_DECLARE_ABOUT)
UPDRIFT_DOWNLOAD_STRINGS(UPDRIFT_DECLARE_DOWNLOAD)
#undef UPDRIFT_DECLARE_DOWNLOAD
#undef UPDRIFT_DECLARE_ABOUT
#undef UPDRIFT_DECLARE_SDIMAIN
#undef UPDRIFT_DECLARE

// Every text of the tool, for the translation check.
inline std::vector<const platform::ResourceString*> UpdriftStrings()
{
// This macro drops the text and emits "&name," for each entry; the comma left after the last entry
// is allowed in a braced initializer list.
#define UPDRIFT_POINTER(name, text) &name,
    return {UPDRIFT_SDIMAIN_STRINGS(UPDRIFT_POINTER) UPDRIFT_ABOUT_STRINGS(UPDRIFT_POINTER)
                UPDRIFT_DOWNLOAD_STRINGS(UPDRIFT_POINTER)};
#undef UPDRIFT_POINTER
}
