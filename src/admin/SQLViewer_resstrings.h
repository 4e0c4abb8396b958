/*
 * Texts of the SQL viewer, kept as one X-macro list; SQLVIEWER_DECLARE turns each entry into a
 * constexpr ResourceString in SQLViewerTexts under the group "sqlviewer". rssqlfilefilter holds
 * two filters, and SqlFilterIndex and TextFilterIndex in the viewer refer to them by position.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the SQL viewer.
#define SQLVIEWER_STRINGS(X) \
    X(rsfsqlviewer, "SQL Viewer") \
    X(rsopenquery, "ausführen") \
    X(rsclose, "Schließen") \
    X(rssave, "speichern") \
    X(rsopen, "öffnen") \
    X(rsserver, "Server") \
    X(rsdatabasen, "Datenbanken") \
    X(rstables, "Tabellen") \
    X(rssqlcommandexecute, "nicht visuelle Abfrage") \
    X(rssqlquery, "SQL Statement") \
    X(rssqlfilefilter, "SQL-Dumps (*.sql) | *.sql|Text Dateien (*.txt) |*.txt") \
    X(rssqlfilenotread, "Die Datei konnte nicht gelesen werden") \
    X(rssqlfilenotwritten, "Die Datei konnte nicht geschrieben werden") \

namespace SQLViewerTexts {
// "#name" makes the identifier the text's key, for example "rsopen". The group name keeps the key
// apart from a text of the same name in another dialog.
#define SQLVIEWER_DECLARE(name, text) constexpr platform::ResourceString name{"sqlviewer", #name, text};
SQLVIEWER_STRINGS(SQLVIEWER_DECLARE)
#undef SQLVIEWER_DECLARE
}  // namespace SQLViewerTexts

std::vector<const platform::ResourceString*> sqlviewer_ResourceStrings();
