/*
 * Defines the texts of the mail templates manager once, as an X-macro list: each entry gives an
 * identifier and its German default text, and the declare macro turns each entry into a constexpr
 * ResourceString under the "mailtemplates" section, keyed by the identifier's own spelling.
 */
#pragma once

#include "core/ResourceStringList.h"

// Adding an entry here creates the constant, and the same list can be expanded elsewhere into
// pointers; "%1" in rsreallydelete is filled with the template's name through arg.
#define KARVEX_MAILTEMPLATES_STRINGS(X) \
    X(rsfmailtemplates, "E-Mail Templates") \
    X(rsalleformulare, "Alle Vorlagen") \
    X(rsinbox, "Eingang") \
    X(rskontrollen, "Kontrollen") \
    X(rsmeldungen, "Meldungen") \
    X(rsaddtemplate, "Formular hinzufügen") \
    X(rsedittemplate, "Formular bearbeiten") \
    X(rsdeltemplate, "Formular löschen") \
    X(rssetstd, "als Standard verwenden") \
    X(rspublication, "Veröffentlichung") \
    X(rssetpublic, "öffentlich freigeben") \
    X(rssetnotpublic, "nicht veröffentlichen") \
    X(rsexpand, "Aufklappen") \
    X(rscollapse, "Einklappen") \
    X(rsclose, "schließen") \
    X(rsvorschau, "Vorschau") \
    X(rsemail, "E-Mail") \
    X(rsan, "an") \
    X(rsaktualisiert, "aktualisiert") \
    X(rsmailsystem, "E-Mail System") \
    X(rsaktiviert, "aktiviert") \
    X(rsdeaktiviert, "deaktiviert") \
    X(rsarchivierung, "Archivierung") \
    X(rstag, "Tag") \
    X(rstage, "Tage") \
    X(rsbis, "bis") \
    X(rsunbegrenzt, "unbegrenzt") \
    X(rsreallydelete, "Vorlage „%1“ löschen?") \

// Internal to each file (not inline): other modules use the same names for other texts.
#define KARVEX_MAILTEMPLATES_DECLARE(name, text) \
    constexpr platform::ResourceString name{"mailtemplates", #name, text};
// A constexpr variable at namespace scope has internal linkage, so each file that includes this
// header gets its own constants and no duplicate symbols arise.
KARVEX_MAILTEMPLATES_STRINGS(KARVEX_MAILTEMPLATES_DECLARE)
#undef KARVEX_MAILTEMPLATES_DECLARE

std::vector<const platform::ResourceString*> mailtemplates_ResourceStrings();
