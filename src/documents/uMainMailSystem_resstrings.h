/*
 * German texts of the mail system, listed once as an X-macro and expanded into constexpr resource
 * strings in MailTexts under the group "umainmailsystem". umainmailsystem_ResourceStrings returns
 * pointers to them.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the mail system: the function names, the contexts, the status-bar state and the
// refusals.
#define UMAINMAILSYSTEM_STRINGS(X) \
    X(rseingang, "Eingang") \
    X(rskontrolle, "Kontrolle") \
    X(rsstatusreport, "Status Bericht") \
    X(rsnew, "neu") \
    X(rsupdate, "update") \
    X(rsstorniert, "storniert") \
    X(rscancelstorno, "Stornierung aufgehoben") \
    X(rspausiert, "pausiert") \
    X(rsintern, "intern") \
    X(rsextern, "extern") \
    X(rsreport, "Report") \
    X(rsmailsystem, "Mail-System") \
    X(rsaktiv, "aktiv") \
    X(rsdeactivated, "deaktiviert") \
    X(rsunsaferecipient, "Die E-Mail wird nicht gesendet, die Empfängeradresse ist ungültig: ") \
    X(rsunsafemailfolder, "Die E-Mail wird nicht gesendet, der Pfad des E-Mail Ordners ist nicht verwendbar: ") \
    X(rssendernotstarted, "Die E-Mail wird nicht gesendet, das Sendeprogramm konnte nicht gestartet werden: ") \

namespace MailTexts {
// #name turns the identifier into a string, so each text is keyed by its own constant's name. For
// example, rsaktiv gets the key "rsaktiv" and the text "aktiv".
#define UMAINMAILSYSTEM_DECLARE(name, text) inline constexpr platform::ResourceString name{"umainmailsystem", #name, text};
UMAINMAILSYSTEM_STRINGS(UMAINMAILSYSTEM_DECLARE)
#undef UMAINMAILSYSTEM_DECLARE
}  // namespace MailTexts

// Returns the address of every text in the list above.
std::vector<const platform::ResourceString*> umainmailsystem_ResourceStrings();
