#pragma once

#include "core/ResourceStringList.h"

#define KARVEX_EDITMAILADRESSEN_STRINGS(X) \
    X(rsfeditmailadressen, "Mail Adressen bearbeiten") \
    X(rsinboxadresse, "Inbox Adresse") \
    X(rskontrollenadresse, "Kontrollen Adresse") \
    X(rsok, "OK") \
    X(rsabbruch, "Abbruch") \
    X(rsinvalidmail, "Bitte geben Sie eine gültige email Adresse ein") \

// Internal to each file (not inline): other modules use the same names for other texts.
#define KARVEX_EDITMAILADRESSEN_DECLARE(name, text) \
    constexpr platform::ResourceString name{"editmailadressen", #name, text};
KARVEX_EDITMAILADRESSEN_STRINGS(KARVEX_EDITMAILADRESSEN_DECLARE)
#undef KARVEX_EDITMAILADRESSEN_DECLARE

std::vector<const platform::ResourceString*> editmailadressen_ResourceStrings();
