#pragma once

#include "core/ResourceStringList.h"

// The display texts of the report, order and report-list codes.
#define KARVEX_REPAIRRECORDS_STRINGS(X) \
    X(rsgreen, "Grün") \
    X(rsorange, "Orange") \
    X(rsred, "Rot") \
    X(rsemptying, "Beräumung") \
    X(rsdonotempty, "nicht notwendig") \
    X(rsemptyingnecessary, "notwendig") \
    X(rsemptyingsucess, "durchgeführt") \
    X(rsemptyingagain, "erneut durchführen") \
    X(rsmoveback, "zurück gestellt") \
    X(rsstorno, "storniert") \
    X(rsobservation, "Beobachtung") \
    X(rsreparatur, "Reparatur") \
    X(rsemptyinorder, "Auftrag zur Beräumung erstellt") \
    X(rsemptyinwait, "wartet auf Beräumung") \
    X(rsemptysucess, "Beräumung abgeschlossen") \
    X(rsblocked, "gesperrt") \
    X(rsmended, "repariert") \
    X(rsreleased, "freigegeben") \
    X(rsrepdone, "Reparatur durchgeführt") \
    X(rsunhand, "frei gegeben") \
    X(rsaktiv, "offen") \
    X(rsclosed, "gemeldet") \
    X(rsinternalinspection, "Interne Kontrolle") \
    X(rsexternalinspection, "Externe Kontrolle") \
    X(rsstatuslistbusy, "Die offene Meldeliste ist an einem anderen Arbeitsplatz in Bearbeitung, bitte noch einmal versuchen") \

#define KARVEX_REPAIRRECORDS_DECLARE(name, text) \
    constexpr platform::ResourceString name{"repairrecords", #name, text};
KARVEX_REPAIRRECORDS_STRINGS(KARVEX_REPAIRRECORDS_DECLARE)
#undef KARVEX_REPAIRRECORDS_DECLARE

std::vector<const platform::ResourceString*> repairrecords_ResourceStrings();
