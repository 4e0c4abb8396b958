#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

// Texts the text layer shows (English in lang/platform.en.po).
#define KARVEX_PLATFORM_TEXT_STRINGS(X)                                                              \
    X(rsinifilenotwritten, "Die Datei %1 konnte nicht geschrieben werden: %2")                     \
    X(rsinifilenotreadable, "Die Datei %1 kann nicht gelesen werden und wird deshalb nicht überschrieben") \
    X(rsinivaluerefused, "Der Eintrag \"%2\" im Abschnitt \"%1\" enthält Zeichen, die in der Datei nicht erlaubt sind")

namespace platform {

#define KARVEX_PLATFORM_TEXT_DECLARE(name, text) inline constexpr ResourceString name{"platform_text", #name, text};
KARVEX_PLATFORM_TEXT_STRINGS(KARVEX_PLATFORM_TEXT_DECLARE)
#undef KARVEX_PLATFORM_TEXT_DECLARE

// Every text above, for the check that each has its English translation.
inline std::vector<const ResourceString*> textResourceStrings()
{
    return {KARVEX_PLATFORM_TEXT_STRINGS(KARVEX_RESOURCE_STRING_POINTER)};
}

} // namespace platform
