/*
 * Declares the platform layer's user-visible messages as compile-time ResourceString constants,
 * each naming its module, its key name and its German source text with numbered placeholders.
 * platformResourceStrings gathers pointers to every constant, so the translation check can walk
 * them. Nothing is translated here: a constant's text is looked up only when it is used, so the
 * current language applies when a message is built. The INI texts belong to module "platform_text"
 * and all the others to "platform_files", which key() turns into references such as
 * "platform_text.rsinifilenotwritten".
 */
#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

// Texts the platform's file and text layers show (English in lang/platform.en.po).
namespace platform {

// %1 is the file and %2 the reason the write failed.
inline constexpr ResourceString rsinifilenotwritten{"platform_text", "rsinifilenotwritten",
                                                    "Die Datei %1 konnte nicht geschrieben werden: %2"};
inline constexpr ResourceString rsinifilenotreadable{
    "platform_text", "rsinifilenotreadable",
    "Die Datei %1 kann nicht gelesen werden und wird deshalb nicht überschrieben"};
// The sentence names the entry first, but the section still fills %1 and the key fills %2.
inline constexpr ResourceString rsinivaluerefused{
    "platform_text", "rsinivaluerefused",
    "Der Eintrag \"%2\" im Abschnitt \"%1\" enthält Zeichen, die in der Datei nicht erlaubt sind"};
inline constexpr ResourceString rsfoldernotcreated{"platform_files", "rsfoldernotcreated",
                                                   "Der Ordner %1 konnte nicht angelegt werden"};
// In both archive texts, %1 names the archive and %2 the reason.
inline constexpr ResourceString rszipnotopened{"platform_files", "rszipnotopened",
                                               "Das Archiv %1 konnte nicht geöffnet werden: %2"};
inline constexpr ResourceString rszipnotwritten{"platform_files", "rszipnotwritten",
                                                "Das Archiv %1 konnte nicht geschrieben werden: %2"};
inline constexpr ResourceString rszipfilenotadded{"platform_files", "rszipfilenotadded",
                                                  "Die Datei %1 konnte nicht in das Archiv aufgenommen werden: %2"};
inline constexpr ResourceString rszipentrymissing{"platform_files", "rszipentrymissing",
                                                  "Das Archiv %1 enthält keinen Eintrag \"%2\""};
// Three placeholders: the archive (%1), the entry (%2) and the reason (%3).
inline constexpr ResourceString rszipentrynotread{"platform_files", "rszipentrynotread",
                                                  "Der Eintrag \"%2\" des Archivs %1 konnte nicht gelesen werden: %3"};
// Both of these texts refuse the whole archive and name the offending entry as %2.
inline constexpr ResourceString rszipentryunsafe{
    "platform_files", "rszipentryunsafe",
    "Das Archiv %1 wird nicht entpackt: der Eintrag \"%2\" würde außerhalb des Zielordners geschrieben"};
inline constexpr ResourceString rszipentrylink{
    "platform_files", "rszipentrylink",
    "Das Archiv %1 wird nicht entpackt: der Eintrag \"%2\" ist eine Verknüpfung oder ein Gerät"};
inline constexpr ResourceString rszipfilenotextracted{"platform_files", "rszipfilenotextracted",
                                                      "Die Datei %1 konnte nicht entpackt werden: %2"};
inline constexpr ResourceString rsprocessnotstarted{"platform_files", "rsprocessnotstarted",
                                                    "Das Programm %1 konnte nicht gestartet werden: %2"};

// Every text above, for the check that each has its English translation.
inline std::vector<const ResourceString*> platformResourceStrings()
{
    // A constant left out of this list escapes the English-translation check, so each new text
    // must be added here too.
    return {&rsinifilenotwritten, &rsinifilenotreadable, &rsinivaluerefused, &rsfoldernotcreated,
            &rszipnotopened,      &rszipnotwritten,      &rszipfilenotadded, &rszipentrymissing,
            &rszipentrynotread,   &rszipentryunsafe,     &rszipentrylink,    &rszipfilenotextracted,
            &rsprocessnotstarted};
}

} // namespace platform
