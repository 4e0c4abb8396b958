/*
 * Lists the module's resource strings once as an X-macro of name and German text, then expands
 * that list into one constexpr platform::ResourceString per entry, each tagged with the module key
 * "kontrollclosed" and its own name as a string, and declares kontrollclosed_ResourceStrings,
 * which returns a list of pointers to these strings.
 */
#pragma once

#include "core/ResourceStringList.h"

// Each entry is X(name, text). Any macro taking those two arguments can be applied to this list,
// so declarations and other expansions of it stay in the same order.
#define KONTROLLCLOSED_STRINGS(X) \
    X(rsfkontrollclosed, "Kontrolle abschließen") \
    X(rstemplatedesigner, "Formular Designer") \
    X(rsselectprinter, "Drucker auswählen") \
    X(rstemplatepreview, "Formular Vorschau") \
    X(rskontrollen, "Kontrollen") \
    X(rskontrollliste, "Kontroll Liste") \
    X(rskontrolle, "Kontrolle") \
    X(rsanmerkungen, "Anmerkungen") \
    X(rsoffice, "MS-Office Anwendung") \
    X(rssaveremarks, "Anmerkung speichern") \
    X(rsclearremarks, "Anmerkung löschen") \
    X(rsexternaudit, "externe Kontrolle") \
    X(rshugranted, "Plakete erteilt") \
    X(rsdirectprint, "Direkt Druck") \
    X(rsok, "OK") \
    X(rsabort, "Abruch") \
    X(rsprinter, "Drucker") \
    X(rscheckinboxverify, "Im Eingang befinden sich noch ungeprüfte Meldungen") \
    X(rsexternekontrolleohneplakettebeenden, "Externe Kontrolle ohne Plakette abschließen?") \
    X(rsfehlerdatumplakette, "Fehler: Bitte wählen Sie ein Datum der Plakette") \
    X(rsthedetailtablecontainsentriesfromsystemsthathavenotbeenchecked, \
      "Die Detail-Tabelle enthält Einträge von nicht geprüften Anlagen") \
    X(rsreportnotcreated, "Der Bericht der Kontrolle konnte nicht erstellt werden, die Kontrolle bleibt offen") \
    X(rskontrollealreadyclosed, "Die Kontrolle ist bereits abgeschlossen")

// In a namespace of the module's name, as other modules use some of the same names.
namespace kontrollclosed {
// The `#name` step turns the identifier into the string key kept beside the text. For example,
// rsok becomes the key "rsok" with the text "OK".
#define KONTROLLCLOSED_DECLARE(name, text) constexpr platform::ResourceString name{"kontrollclosed", #name, text};
KONTROLLCLOSED_STRINGS(KONTROLLCLOSED_DECLARE)
#undef KONTROLLCLOSED_DECLARE
}  // namespace kontrollclosed

std::vector<const platform::ResourceString*> kontrollclosed_ResourceStrings();
