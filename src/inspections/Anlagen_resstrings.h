/*
 * Holds the installation dialog's German texts as one X-macro list. Each entry becomes a constexpr
 * ResourceString in namespace anlagen, carrying the module name "anlagen", its own identifier as
 * key, and the text. Entries with %1 are meant to be filled by QString::arg, for example a length
 * limit in rsnametoolong or the row numbers in rsrowsfoundelsewhere.
 */
#pragma once

#include "core/ResourceStringList.h"

// Each X(name, text) line is one string. Expanding the same list with a different macro produces
// either the declarations below or other per-entry code.
#define ANLAGEN_STRINGS(X) \
    X(rsfanlagen, "Anlage") \
    X(rsfmodusadd, "erstellen") \
    X(rsfmodusedit, "bearbeiten") \
    X(rsabort, "Abbruch") \
    X(rsok, "OK") \
    X(rsgroupdescription, "System Beschreibung") \
    X(rsgroupmatrix, "System Matrix") \
    X(rsbezeichnung, "Bezeichnung") \
    X(rssystem, "System") \
    X(rsdue, "Prüfung fällig") \
    X(rsmonth, "Monat") \
    X(rsyear, "Jahr") \
    X(rsrow, "Reihe") \
    X(rsbays, "Felder") \
    X(rsfrom, "von") \
    X(rsto, "bis") \
    X(rsgap, "Abstand") \
    X(rsincbay, "Erhöhen") \
    X(rsincbayhint, "Die Feldnummer steigt je Feld um diesen Wert (3: 10, 13, 16 …)") \
    X(rsgapbayhint, "Die Fachnummer steigt im Feld von Fach zu Fach um diesen Wert (1: im Feld 13 die Fächer 13, 14, 15)") \
    X(rsbins, "Fächer") \
    X(rslevel, "Level") \
    X(rsnameempty, "Feld Bezeichnung darf nicht leer sein") \
    X(rsnametoolong, "Feld Bezeichnung darf höchstens %1 Zeichen lang sein") \
    X(rssystemtoolong, "Feld System darf höchstens %1 Zeichen lang sein") \
    X(rscheckrows, "Bitte prüfen Sie Ihre Eingabe der Reihen") \
    X(rsrowstep, "Der Abstand der Reihen muss mindestens 1 sein") \
    X(rstoomanyrows, "Eine Anlage kann höchstens %1 Reihen haben") \
    X(rscheckbays, "Bitte prüfen Sie Ihre Eingabe der Felder") \
    X(rsincbayempty, "Feld Erhöhen darf nicht leer sein") \
    X(rsbaystep, "Der Wert für Erhöhen muss mindestens 1 sein") \
    X(rslevelempty, "Feld Level darf nicht leer sein") \
    X(rslevelinput, "Feld Level: bitte eine Zahl von 0 bis %1 eingeben") \
    X(rsbinsempty, "Feld Fächer darf nicht leer sein") \
    X(rsbinsinput, "Feld Fächer: bitte eine ganze Zahl eingeben") \
    X(rstoomanybins, "Zu viele Fächer in einer Reihe: bitte prüfen Sie Felder, Fächer und Level") \
    X(rsrecordexists, "Datensatz bereits vorhanden") \
    X(rsrowfoundelsewhere, "Die Anlage ist gespeichert. Die Reihe %1 war inzwischen schon vorhanden (an einem anderen Arbeitsplatz angelegt) und blieb unverändert.") \
    X(rsrowsfoundelsewhere, "Die Anlage ist gespeichert. Die Reihen %1 waren inzwischen schon vorhanden (an einem anderen Arbeitsplatz angelegt) und blieben unverändert.") \

// In a namespace of the module's name, as other modules use some of the same names.
namespace anlagen {
// #name turns the identifier into the key: X(rsok, "OK") becomes constexpr
// platform::ResourceString rsok{"anlagen", "rsok", "OK"}.
#define ANLAGEN_DECLARE(name, text) constexpr platform::ResourceString name{"anlagen", #name, text};
ANLAGEN_STRINGS(ANLAGEN_DECLARE)
#undef ANLAGEN_DECLARE
}  // namespace anlagen

std::vector<const platform::ResourceString*> anlagen_ResourceStrings();
