/*
 * Declares the texts the file layer shows as ResourceString constants from one X-macro list. The
 * list expands once into the constants and once into the list the translation check walks, so an
 * entry added to the list appears in both. The placeholders %1 to %3 are filled in by the caller
 * with arg.
 */
#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

// Texts the file layer shows (English in lang/platform.en.po).
#define KARVEX_PLATFORM_FILES_STRINGS(X)                                                                   \
    X(rsfoldernotcreated, "Der Ordner %1 konnte nicht angelegt werden")                                   \
    X(rszipnotopened, "Das Archiv %1 konnte nicht geöffnet werden: %2")                                   \
    X(rszipnotwritten, "Das Archiv %1 konnte nicht geschrieben werden: %2")                               \
    X(rszipfilenotadded, "Die Datei %1 konnte nicht in das Archiv aufgenommen werden: %2")                \
    X(rszipentrymissing, "Das Archiv %1 enthält keinen Eintrag \"%2\"")                                   \
    X(rszipentrynotread, "Der Eintrag \"%2\" des Archivs %1 konnte nicht gelesen werden: %3")             \
    X(rszipentryunsafe,                                                                                    \
      "Das Archiv %1 wird nicht entpackt: der Eintrag \"%2\" würde außerhalb des Zielordners geschrieben") \
    X(rszipentrylink, "Das Archiv %1 wird nicht entpackt: der Eintrag \"%2\" ist eine Verknüpfung oder ein Gerät") \
    X(rszipfilenotextracted, "Die Datei %1 konnte nicht entpackt werden: %2")                             \
    X(rsprocessnotstarted, "Das Programm %1 konnte nicht gestartet werden: %2")

namespace platform {

// Each entry becomes a constant in the domain "platform_files", keyed by its name made into a
// string by #name.
#define KARVEX_PLATFORM_FILES_DECLARE(name, text) inline constexpr ResourceString name{"platform_files", #name, text};
KARVEX_PLATFORM_FILES_STRINGS(KARVEX_PLATFORM_FILES_DECLARE)
#undef KARVEX_PLATFORM_FILES_DECLARE

// Every text above, for the check that each has its English translation.
inline std::vector<const ResourceString*> filesResourceStrings()
{
    // Expands the same list with KARVEX_RESOURCE_STRING_POINTER, giving one element per entry in
    // the list's order.
    return {KARVEX_PLATFORM_FILES_STRINGS(KARVEX_RESOURCE_STRING_POINTER)};
}

} // namespace platform
