/*
 * Lists the dialog's texts once, as pairs of name and default text. That list is expanded twice:
 * into constexpr resource strings in the domain partgrouplist, and into the pointer vector that
 * partgrouplist_ResourceStrings returns.
 */
#pragma once

#include "core/ResourceStringList.h"

// The %1 entries are filled with QString::arg: the group name for the delete question, and the use
// count for the in-use refusal.
#define KARVEX_PARTGROUPLIST_STRINGS(X) \
    X(rsfpartgrouplist, "Teile Gruppen") \
    X(rsclose, "schließen") \
    X(rssearch, "suchen") \
    X(rsaddgroup, "Gruppe hinzufügen") \
    X(rsdelgroup, "Gruppe löschen") \
    X(rseditgroup, "Gruppe bearbeiten") \
    X(rspartgroupname, "Bezeichnung der Gruppe") \
    X(rsnewpartgroup, "Neue Gruppe anlegen") \
    X(rsgroups, "Gruppen") \
    X(rsteile, "Teile") \
    X(rsuc_noinputabort, "keine Eingabe, Abbruch") \
    X(rsuc_recordalreadyexists, "Datensatz bereits vorhanden") \
    X(rsuc_deletethisrecord, "Gruppe „%1“ löschen?") \
    X(rsgroupnametoolong, "Die Bezeichnung darf höchstens 255 Zeichen lang sein.") \
    X(rsgroupinuse, "Die Gruppe kann nicht gelöscht werden: sie wird noch von %1 Datensätzen verwendet (Teile, Schadensmeldungen, Aufträge).") \

// Internal to each file (not inline): other modules use the same names for other texts.
#define KARVEX_PARTGROUPLIST_DECLARE(name, text) \
    constexpr platform::ResourceString name{"partgrouplist", #name, text};
KARVEX_PARTGROUPLIST_STRINGS(KARVEX_PARTGROUPLIST_DECLARE)
#undef KARVEX_PARTGROUPLIST_DECLARE

std::vector<const platform::ResourceString*> partgrouplist_ResourceStrings();
