/*
 * Declares the inspection module's display strings once, in an X-macro list. Each entry becomes a
 * constexpr ResourceString in namespace kontrolle, with the module key "kontrolle", the entry's
 * name as its key and the German text as its default.
 */
#pragma once

#include "core/ResourceStringList.h"

#define KONTROLLE_STRINGS(X) \
    X(rsfkontrollen, "Kontrollen") \
    X(rsstart, "Start") \
    X(rsgeplant, "geplant") \
    X(rsdauer, "Dauer") \
    X(rsday, "Tag") \
    X(rsdays, "Tage") \
    X(rstyp, "Typ") \
    X(rsstatus, "Status") \
    X(rsinternaudit, "interne Kontrolle") \
    X(rsexternaudit, "externe Kontrolle") \
    X(rsauditwait, "inaktiv - pausiert") \
    X(rsauditinwork, "aktiv - in Arbeit") \
    X(rsauditclosed, "abgeschlossen") \
    X(rsfirma, "Firma") \
    X(rsbadgegranted, "Plakette erteilt bis:") \
    X(rsobservationentryinaudits, "Beobachtungs Aufträge in Kontrolle übernehmen") \
    X(rsnotobservationentryinaudits, "keine Beobachtungs Aufträge in Kontrolle übernehmen") \
    X(rsok, "OK") \
    X(rsabort, "Abbruch")

// In a namespace of the module's name, as other modules use some of the same names.
namespace kontrolle {
// Each entry X(name, text) becomes one constant whose key is the stringized name.
#define KONTROLLE_DECLARE(name, text) constexpr platform::ResourceString name{"kontrolle", #name, text};
KONTROLLE_STRINGS(KONTROLLE_DECLARE)
#undef KONTROLLE_DECLARE
}  // namespace kontrolle

std::vector<const platform::ResourceString*> kontrolle_ResourceStrings();
