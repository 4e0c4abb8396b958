/*
 * Declares the texts of the report, order and list codes from one list of names and default texts,
 * as constexpr resource strings in the repairrecords domain. The same list is expanded into the
 * pointer vector of repairrecords_ResourceStrings.
 */
#pragma once

#include "core/OrderCodes_resstrings.h"
#include "core/ResourceStringList.h"

// The display texts of the report, order and report-list codes (the order codes' own texts are
// core's).
#define KARVEX_REPAIRRECORDS_STRINGS(X) \
    X(rsemptying, "Beräumung") \
    X(rsemptyingagain, "erneut durchführen") \
    X(rsmoveback, "zurück gestellt") \
    X(rsstorno, "storniert") \
    X(rsrepdone, "Reparatur durchgeführt") \
    X(rsunhand, "frei gegeben") \
    X(rsaktiv, "offen") \
    X(rsclosed, "gemeldet") \
    X(rsinternalinspection, "Interne Kontrolle") \
    X(rsexternalinspection, "Externe Kontrolle") \
    X(rsstatuslistbusy, "Die offene Meldeliste ist an einem anderen Arbeitsplatz in Bearbeitung, bitte noch einmal versuchen") \

// #name turns each identifier into the key stored beside its text.
#define KARVEX_REPAIRRECORDS_DECLARE(name, text) \
    constexpr platform::ResourceString name{"repairrecords", #name, text};
KARVEX_REPAIRRECORDS_STRINGS(KARVEX_REPAIRRECORDS_DECLARE)
#undef KARVEX_REPAIRRECORDS_DECLARE

std::vector<const platform::ResourceString*> repairrecords_ResourceStrings();
