/*
 * Lists the inspections page's text resources once, as identifier and default text pairs, and
 * turns each pair into a constexpr platform::ResourceString in namespace umaintabkontrollen. The
 * list macro takes a second macro as its parameter, so the same entries can be expanded again for
 * other uses. Here it is expanded once, with a declaring macro that is undefined right after. Each
 * resource carries the module name, its own identifier as key, and its default text.
 */
#pragma once

#include "core/ResourceStringList.h"

// Each entry has the form X(identifier, default text). rsreallydeleteaudit holds a %1 that the
// delete command fills with the inspection id.
#define UMAINTABKONTROLLEN_STRINGS(X) \
    X(rsinternaudit, "interne Kontrolle") \
    X(rsexternaudit, "externe Kontrolle") \
    X(rsnotenoughdata, "nicht genügend Daten") \
    X(rsauditwait, "inaktiv - pausiert") \
    X(rsauditinwork, "aktiv - in Arbeit") \
    X(rsclosed, "abgeschlossen") \
    X(rsobservationentryinaudits, "Beobachtungs Aufträge in Kontrolle übernehmen") \
    X(rsnotobservationentryinaudits, "keine Beobachtungs Aufträge in Kontrolle übernehmen") \
    X(rsaudit, "Kontrolle") \
    X(rsschulung, "Schulung") \
    X(rsschulungen, "Schulungen") \
    X(rsaudits, "Kontrollen") \
    X(rsnicety, "Details") \
    X(rsinternally, "Intern") \
    X(rsexternally, "Extern") \
    X(rsremarks, "Anmerkungen") \
    X(rskontrollid, "Kontroll-ID") \
    X(rsfilter, "Daten filtern") \
    X(rsallrecords, "alle Datensätze") \
    X(rsinternaudits, "interne Kontrollen") \
    X(rsexternaudits, "externe Kontrollen") \
    X(rskwofyear, "KW") \
    X(rsweekday, "Wochentag") \
    X(rsopening, "Start") \
    X(rsdays, "Tage") \
    X(rsanlage, "Anlage") \
    X(rsbadge, "Plakete") \
    X(rslast, "Letzte") \
    X(rsdatum, "Datum") \
    X(rsmitarbeiter, "Mitarbeiter") \
    X(rsexpert, "Experte") \
    X(rsaddaudit, "Kontrolle erstellen") \
    X(rsdelaudit, "Kontrolle löschen") \
    X(rsreallydeleteaudit, "Kontrolle %1 löschen? Ihre Anlagen und Kontrolleure werden mit entfernt; das lässt sich nicht rückgängig machen.") \
    X(rseditaudit, "Kontrolle bearbeiten") \
    X(rsdoneaudit, "Kontrolle abschließen") \
    X(rsviewpdf, "Dokument anzeigen") \
    X(rsprintaudits, "Drucken ...") \
    X(rsrefresh, "aktualisieren") \
    X(rsviewdetails, "Details einblenden") \
    X(rsviewdetailsoff, "Details ausblenden") \
    X(rsaddanlage, "Anlage hinzufügen") \
    X(rsdelanlage, "Anlage entfernen") \
    X(rsadduser, "Kontrolleur hinzufügen") \
    X(rsdeluser, "Kontrolleur entfernen") \
    X(rsuservalidity, "Kontrolleur prüfen/bestätigen") \
    X(rscompanysave, "Firmendaten speichern") \
    X(rscompanyclear, "Firmendaten löschen") \
    X(rsofficeremarks, "Anmerkung mit Office öffnen") \
    X(rsanmerkungen, "Anmerkungen") \
    X(rsextcompany, "Firma") \
    X(rsextemployees, "Mitarbeiter") \
    X(rsrisiko, "Risiko") \
    X(rscreate, "erstellt") \
    X(rseintrag, "Eintrag") \
    X(rsrow, "Reihe") \
    X(rslevel, "Level") \
    X(rsposition, "Position") \
    X(rsemptying, "Beräumung") \
    X(rsgroup, "Gruppe") \
    X(rspart, "Bauteil") \
    X(rsticket, "Ticket") \

// In a namespace of the module's name, as other modules use some of the same names.
namespace umaintabkontrollen {
// #name turns the identifier into its key, so rsaudit gets the key "rsaudit" and the default text
// Kontrolle.
#define UMAINTABKONTROLLEN_DECLARE(name, text) constexpr platform::ResourceString name{"umaintabkontrollen", #name, text};
// Expands to one constant per entry, all inside the namespace opened above.
UMAINTABKONTROLLEN_STRINGS(UMAINTABKONTROLLEN_DECLARE)
#undef UMAINTABKONTROLLEN_DECLARE
}  // namespace umaintabkontrollen

// Declared outside the namespace. It returns pointers to the ResourceString objects rather than
// the objects themselves.
std::vector<const platform::ResourceString*> umaintabkontrollen_ResourceStrings();
