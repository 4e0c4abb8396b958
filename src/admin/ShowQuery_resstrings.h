/*
 * Lists the result window's texts as an X-macro of name and default text. Each entry is declared
 * below as a constexpr ResourceString in the group "showquery". The entries with %1 and %2 are
 * filled by QString::arg in cutNotes: rows and columns take the limit and then the total, and text
 * cuts take the count and then the maximum length. Each singular and plural pair is chosen by
 * whether its count is exactly one.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the query result window and its export.
#define SHOWQUERY_STRINGS(X) \
    X(rsfshowquery, "Ansicht Abfrage") \
    X(rsclose, "Schließen") \
    X(rsexport, "Export") \
    X(rsquerycountdesccript, "Datensätze") \
    X(rsquerycountone, "Datensatz") \
    X(rsnot, "keine") \
    X(rsfound, "gefunden") \
    X(rsalreadyexists, "existiert bereits") \
    X(rsdeletefile, "Datei löschen") \
    X(rsto, "nach") \
    X(rssuccessful, "erfogreich") \
    X(rsxlsfilefilter, "Excel Dateien (*.xls) | *.xls") \
    X(rsfilenotdeleted, "Die Datei konnte nicht gelöscht werden") \
    X(rsfilenotwritten, "Die Datei konnte nicht geschrieben werden") \
    X(rsrowscut, "Nur die ersten %1 von %2 Datensätzen passen in das Format und wurden exportiert.") \
    X(rscolumnscut, "Nur die ersten %1 von %2 Feldern passen in das Format und wurden exportiert.") \
    X(rstextscut, "%1 Texte waren länger als %2 Zeichen und wurden gekürzt.") \
    X(rscharsreplaced, "%1 Zeichen ohne Entsprechung im Zeichensatz wurden als \"?\" geschrieben.") \
    X(rstextcut, "%1 Text war länger als %2 Zeichen und wurde gekürzt.") \
    X(rscharreplaced, "%1 Zeichen ohne Entsprechung im Zeichensatz wurde als \"?\" geschrieben.") \

namespace ShowQueryTexts {
// #name turns each identifier into its key string, beside the group and the default text.
#define SHOWQUERY_DECLARE(name, text) constexpr platform::ResourceString name{"showquery", #name, text};
SHOWQUERY_STRINGS(SHOWQUERY_DECLARE)
#undef SHOWQUERY_DECLARE
}  // namespace ShowQueryTexts

std::vector<const platform::ResourceString*> showquery_ResourceStrings();
