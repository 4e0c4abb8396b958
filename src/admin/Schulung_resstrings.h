/*
 * Lists the training dialog's texts once, as an X-macro of name and default German text. Each
 * entry below becomes a constexpr ResourceString in the group "schulung".
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the training dialog.
#define SCHULUNG_STRINGS(X) \
    X(rsfschulung, "Schulung bearbeiten") \
    X(rsabort, "Abbrechen") \
    X(rsdate, "Datum") \
    X(rsexpired, "gültig bis") \
    X(rsor, "oder") \
    X(rsbezeichnung, "Bezeichnung") \
    X(rsyear, "Jahr") \
    X(rsyears, "Jahre") \
    X(rsneverexpires, "verfällt nie") \
    X(rsatleastoneinternalauditintheperiod, "mindestens eine interne Prüfung im Zeitraum") \
    X(rsatleastoneexternalreviewintheperiod, "mindestens eine externe Prüfung im Zeitraum") \
    X(rspleaseinsertdescription, "Bitte geben Sie eine Bezeichnung ein") \

namespace SchulungTexts {
// #name spells each entry's identifier as its key string, placed beside the group and the default
// text.
#define SCHULUNG_DECLARE(name, text) constexpr platform::ResourceString name{"schulung", #name, text};
SCHULUNG_STRINGS(SCHULUNG_DECLARE)
#undef SCHULUNG_DECLARE
}  // namespace SchulungTexts

std::vector<const platform::ResourceString*> schulung_ResourceStrings();
