/*
 * Defines the refusal texts of the update checks once, as an X-macro list of identifier and German
 * source text, and expands it twice: into constexpr ResourceString constants of the
 * "platform_update" domain and into a list of pointers to all of them. Adding a text therefore
 * means adding one X(...) line, which both expansions pick up. Texts with %1 or %2 are filled by
 * callers with QString::arg; VerifiedUpdate.cpp, for example, passes rssizemismatch the size found
 * and then the size listed.
 */
#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

// Why a fetched update, one of its files or a package is refused (English in
// lang/platform_update.en.po); the update tool and the installer show the same words.
#define KARVEX_PLATFORM_UPDATE_STRINGS(X) \
    X(rsnotwritten, "die Datei konnte nicht geschrieben werden: %1") \
    X(rssignatureinvalid, "Signatur fehlt oder ist ungültig") \
    X(rsbadname, "kein zulässiger Dateiname") \
    X(rsnotlisted, "nicht in der Signatur-Liste") \
    X(rssizemismatch, "%1 statt %2 Bytes") \
    X(rshashmismatch, "die Prüfsumme weicht von der Signatur-Liste ab") \
    X(rslinkrefused, "an seiner Stelle liegt eine Verknüpfung") \
    X(rsbackupfailed, "keine Sicherung als %1: %2") \
    X(rsmanifestmissing, "sie enthält keine Signatur-Liste") \
    X(rsmanifestline, "die Zeile \"%1\" im Abschnitt [%2] ist ungültig") \
    X(rsmanifestincomplete, "der Signatur-Liste fehlt die Freigabenummer oder das Ablaufdatum") \
    X(rsduplicatekey, "der Schlüssel %1 steht mehrfach im Abschnitt [%2]") \
    X(rsmanifestexpired, "sie war nur bis %1 gültig") \
    X(rsmanifestolder, "ihre Freigabe %1 ist älter als die zuletzt geladene Freigabe %2") \
    X(rspackageunreadable, "das Paket kann nicht gelesen werden: %1") \
    X(rsentryunsafe, "der Eintrag \"%1\" ist kein zulässiger Pfad im Programmordner") \
    X(rsentrylink, "der Eintrag \"%1\" ist eine Verknüpfung oder ein Gerät") \
    X(rsentrytwice, "der Eintrag \"%1\" steht mehrfach im Paket") \
    X(rsentrytoolarge, "der Eintrag \"%1\" ist größer als %2 Bytes") \
    X(rsentrycompressed, "der Eintrag \"%1\" ist ungewöhnlich stark komprimiert") \
    X(rspackagetoolarge, "das Paket entpackt mehr als %1 Bytes") \
    X(rspackagetoomanyentries, "das Paket enthält mehr als %1 Einträge") \
    X(rspackagecompressed, "das Paket ist ungewöhnlich stark komprimiert (%1 Bytes aus %2 Bytes)") \
    X(rsentrysize, "der Eintrag \"%1\" enthält nicht die angegebenen %2 Bytes") \
    X(rsentryoutside, "der Ordner von \"%1\" führt aus dem Programmordner hinaus") \
    X(rsjournalnotwritten, "das Protokoll der Aktualisierung kann nicht geschrieben werden: %1") \
    X(rsjournalnotvalid, "es ist kein Protokoll einer Aktualisierung dieses Programms") \
    X(rsjournaloutside, "es nennt \"%1\", das nicht im Programmordner liegt") \
    X(rsjournalbackupoutside, "es nennt die Sicherung \"%1\", die nicht im Sicherungsordner liegt") \
    X(rsjournallink, "es nennt \"%1\", das über eine Verknüpfung erreicht wird") \
    X(rsjournalleft, "das Protokoll einer früheren, unterbrochenen Aktualisierung liegt noch vor: %1") \
    X(rsnotaplainfile, "es ist keine gewöhnliche Datei") \
    X(rsnotafolder, "es ist kein Ordner") \
    X(rsownedbyother, "es gehört dem Benutzer %1, nicht %2") \
    X(rswritablebyothers, "andere Benutzer dürfen es ändern (Rechte %1)")

namespace platform {

// The key is the stringized identifier (#name), so the catalogue entry for rsbadname is keyed
// "rsbadname" and renaming a constant renames its key.
#define KARVEX_PLATFORM_UPDATE_DECLARE(name, text) inline constexpr ResourceString name{"platform_update", #name, text};
// One constant per X line, each usable as platform::rsnotwritten and so on.
KARVEX_PLATFORM_UPDATE_STRINGS(KARVEX_PLATFORM_UPDATE_DECLARE)
#undef KARVEX_PLATFORM_UPDATE_DECLARE

// Every text above, for the check that each has its English translation.
inline std::vector<const ResourceString*> updateResourceStrings()
{
    // The same list expanded with the pointer macro, so the vector holds one entry per X line in
    // listed order and a newly added text cannot be left out of the translation check.
    return {KARVEX_PLATFORM_UPDATE_STRINGS(KARVEX_RESOURCE_STRING_POINTER)};
}

} // namespace platform
