/*
 * Declares the order-code display texts as constexpr ResourceString constants under the group
 * "ordercodes". The numeric codes are assigned to these names in OrderCodes.cpp, not here.
 */
#pragma once

#include "core/ResourceStringList.h"

// The display texts of the codes an order (mandate) carries: list, risk, state and clearing.
#define KARVEX_ORDERCODES_STRINGS(X) \
    X(rsobservation, "Beobachtung") \
    X(rsreparatur, "Reparatur") \
    X(rsgreen, "Grün") \
    X(rsorange, "Orange") \
    X(rsred, "Rot") \
    X(rsemptyinorder, "Auftrag zur Beräumung erstellt") \
    X(rsemptyinwait, "wartet auf Beräumung") \
    X(rsemptysucess, "Beräumung abgeschlossen") \
    X(rsblocked, "gesperrt") \
    X(rsmended, "repariert") \
    X(rsreleased, "freigegeben") \
    X(rsdonotempty, "nicht notwendig") \
    X(rsemptyingnecessary, "notwendig") \
    X(rsemptyingsucess, "durchgeführt") \

// Only names and texts live here, so reordering entries changes no code mapping. #name keeps each
// key equal to its identifier.
#define KARVEX_ORDERCODES_DECLARE(name, text) constexpr platform::ResourceString name{"ordercodes", #name, text};
KARVEX_ORDERCODES_STRINGS(KARVEX_ORDERCODES_DECLARE)
#undef KARVEX_ORDERCODES_DECLARE

std::vector<const platform::ResourceString*> ordercodes_ResourceStrings();
