/*
 * An X-macro list of the template manager's texts, each entry pairing an identifier with its
 * German default text. The list is expanded once below into constants of the "formularmanager"
 * section, and a function is declared that hands out pointers to them. Entries with %1 take one
 * argument, filled in with QString::arg by the code that uses them.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the template manager.
#define FORMULARMANAGER_STRINGS(X) \
    X(rsffrmmanager, "Formular Manager") \
    X(rsclose, "schließen") \
    X(rsboundtemplates, "eingebundene Formulare") \
    X(rsunusedtemplates, "nicht verwendete Formulare") \
    X(rsalleformulare, "Alle Formulare") \
    X(rsinbox, "Eingang") \
    X(rskontrollen, "Kontrollen") \
    X(rsreparaturen, "Reparaturen") \
    X(rsmeldungen, "Meldungen") \
    X(rsemptying, "Beräumung") \
    X(rsreports, "Reports") \
    X(rslisten, "Listen") \
    X(rsexpand, "Aufklappen") \
    X(rscollapse, "Einklappen") \
    X(rsaddtemplate, "Formular einbinden") \
    X(rsrenametemplate, "Formular umbenennen") \
    X(rsdeltemplate, "Formular löschen") \
    X(rssetstandard, "als Standard verwenden") \
    X(rssetpublic, "öffentlich freigeben") \
    X(rssetnotpublic, "nicht veröffentlichen") \
    X(rspublication, "Veröffentlichung") \
    X(rsarchiveunused, "nicht verwendete Formulare archivieren") \
    X(rstemplatefiles, "Formular Dateien") \
    X(rstemplateinuse, "Formular wird bereits benutzt") \
    X(rsenternewfilename, "Bitte geben Sie den neuen Dateinamen ein.") \
    X(rsyourinput, "Ihre Eingabe") \
    X(rsfileexists, "Datei exitiert bereits") \
    X(rsrenamefailed, "Fehler beim umbenennen der Datei") \
    X(rsinvalidtemplatename, "Kein gültiger Dateiname (nicht leer, ohne \"/\", \"\\\", \":\" und Steuerzeichen, nicht \".\" oder \"..\")") \
    X(rsfilenotcopied, "Die Datei %1 konnte nicht in den Formular Ordner kopiert werden") \
    X(rsfilesnotdeleted, "Archiviert, aber nicht gelöscht: %1") \
    X(rsreallydeletetemplate, "Einbindung von „%1“ in %2 lösen?") \
    X(rsdeletetemplatedefault, "Es ist dort der Standard; danach gibt es dort keinen.") \
    X(rsdeletetemplatepublic, "Es ist öffentlich freigegeben.") \
    X(rsdeletetemplatefilestays, "Die Datei „%1“ bleibt im Formular Ordner.") \
    X(rsdeletetemplatefilemissing, "Die Datei „%1“ fehlt im Formular Ordner.") \
    X(rsdeletetemplatenootherbinding, "Sie ist sonst nirgends eingebunden und steht danach bei den nicht verwendeten Formularen.") \
    X(rsdeletetemplateotherbindings, "Ihre weiteren Einbindungen bleiben (%1): %2") \
    X(rssitenumber, "Standort %1") \

// Each X(name, text) entry becomes a constexpr platform::ResourceString that carries the section,
// the identifier as a string through #name, and the default text. For example, X(rsclose,
// "schließen") becomes rsclose{"formularmanager", "rsclose", "schließen"}.
#define FORMULARMANAGER_DECLARE(name, text) constexpr platform::ResourceString name{"formularmanager", #name, text};
// Expanding the list here declares every constant exactly once. The helper macro is undefined
// right after, so files that include this header do not get it.
FORMULARMANAGER_STRINGS(FORMULARMANAGER_DECLARE)
#undef FORMULARMANAGER_DECLARE

std::vector<const platform::ResourceString*> formularmanager_ResourceStrings();
