/*
 * Declares the module's translatable texts once, as an X-macro list, so the list can be expanded
 * more than once. Here each entry becomes a constexpr platform::ResourceString in namespace
 * umaintabanlagen, tagged with the module name and its own identifier.
 * umaintabanlagen_ResourceStrings is declared to hand the set out as a vector of pointers.
 */
#pragma once

#include "core/ResourceStringList.h"

// Each X(name, text) pairs an identifier with its default text, so adding a string takes one line.
// The trailing backslash on the last entry joins the empty line below, which ends the macro.
#define UMAINTABANLAGEN_STRINGS(X) \
    X(rsanlageadd, "Anlage erstellen") \
    X(rsanlagedel, "Anlage löschen") \
    X(rsanlageedit, "Anlage bearbeiten") \
    X(rsdesksave, "Beschreibung speichern") \
    X(rsdeskoffice, "Beschreibung mit Office öffnen") \
    X(rsrowsave, "Reihe speichern") \
    X(rsrowdel, "Reihe löschen") \
    X(rsdetails, "Details") \
    X(rsbeschreibung, "Beschreibung") \
    X(rsmatrix, "Matrix") \
    X(rsreihen, "Reihen") \
    X(rsanlagen, "Anlagen") \
    X(rsbezeichnung, "Bezeichnung") \
    X(rssystem, "System") \
    X(rspruefung, "Prüfung") \
    X(rsinternaudits, "interne Kontrollen") \
    X(rsexternaudits, "externe Kontrollen") \
    X(rskonfiguration, "Konfiguration") \
    X(rsfrom, "von") \
    X(rsto, "bis") \
    X(rssteps, "Schritte") \
    X(rsfelder, "Felder") \
    X(rsincbay, "Erhöhen") \
    X(rsfaecher, "Fächer") \
    X(rslevel, "Level") \
    X(rssearch, "suchen") \
    X(rsstart, "Start") \
    X(rsende, "Ende") \
    X(rsduehu, "fällige HU") \
    X(rslasthu, "letzte HU") \
    X(rsreihe, "Reihe") \
    X(rsrowinput, "Bitte prüfen Sie Ihre Eingabe von Start und Ende") \
    X(rsrowincbay, "Die Anlage braucht für Erhöhen einen Wert von mindestens 1") \

// In a namespace of the module's name, as other modules use some of the same names.
namespace umaintabanlagen {
// #name turns the identifier into the key, so a string's key always equals its constant's name.
#define UMAINTABANLAGEN_DECLARE(name, text) constexpr platform::ResourceString name{"umaintabanlagen", #name, text};
UMAINTABANLAGEN_STRINGS(UMAINTABANLAGEN_DECLARE)
#undef UMAINTABANLAGEN_DECLARE
}  // namespace umaintabanlagen

std::vector<const platform::ResourceString*> umaintabanlagen_ResourceStrings();
