#pragma once

#include "core/ResourceStringList.h"

#define KARVEX_UMAINTABREPARATUR_STRINGS(X) \
    X(rsopenrepairorders, "offene Reparatur Aufträge") \
    X(rsobservationlist, "Beobachtungs Liste") \
    X(rsclosedrepairs, "abgeschlossene Reparaturen") \
    X(rsentry, "Eintrag") \
    X(rsinstallation, "Anlage") \
    X(rsrow, "Reihe") \
    X(rsposition, "Position") \
    X(rslevel, "Level") \
    X(rsticket, "Ticket") \
    X(rsdescription, "Beschreibung") \
    X(rsrisk, "Risiko") \
    X(rsgroup, "Gruppe") \
    X(rspart, "Bauteil") \
    X(rscreated, "erstellt") \
    X(rsupdated, "aktualisiert") \
    X(rscurrentclearings, "aktuelle Beräumungs Aufträge") \
    X(rsamount, "Menge") \
    X(rslist, "Liste") \
    X(rslisttype, "Listentyp") \
    X(rsstatus, "Status") \
    X(rsreallydeleterecord, "Datensatz wirklich löschen") \

#define KARVEX_UMAINTABREPARATUR_DECLARE(name, text) \
    inline constexpr platform::ResourceString name{"umaintabreparatur", #name, text};
KARVEX_UMAINTABREPARATUR_STRINGS(KARVEX_UMAINTABREPARATUR_DECLARE)
#undef KARVEX_UMAINTABREPARATUR_DECLARE

std::vector<const platform::ResourceString*> umaintabreparatur_ResourceStrings();
