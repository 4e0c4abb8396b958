/*
 * Declares the print dialog's texts as an X-macro list. Each entry pairs an identifier with its
 * German default text. The declare macro turns each entry into a constexpr ResourceString in the
 * "druckendialog" group, and the function declared at the end returns pointers to them.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the print dialog.
#define DRUCKENDIALOG_STRINGS(X) \
    X(rsfdruckendlg, "Daten drucken") \
    X(rscancel, "Abbrechen") \
    X(rspdfprint, "PDF Druck") \
    X(rsprintdata, "Druckdaten") \
    X(rsformdesigner, "Formular Designer") \
    X(rsselectprinter, "Drucker auswählen") \
    X(rsformpreview, "Formular Vorschau") \
    X(rsprinter, "Drucker") \
    X(rstemplatefilenotexist, "Reportvorlage Datei nicht vorhanden") \
    X(rsbindtemplate, "Vorlage einbinden (Recht „Formular Designer“):") \
    X(rstemplatenotpublished, "Eine Vorlage ist eingebunden, aber nicht veröffentlicht.") \
    X(rspublishtemplate, "Veröffentlichen muss sie ein Benutzer mit dem Recht %1:") \
    X(rsselectedrecord, "ausgewählter Datensatz") \
    X(rsselectedlist, "ausgewählte Datenliste") \
    X(rsrecord, "Datensatz") \
    X(rsrecords, "Datensätze") \
    X(rslist, "Liste") \
    X(rsinboxreport, "Eingang Report") \
    X(rsinboxlist, "Eingang Liste") \
    X(rsauditreport, "Kontrolle Report") \
    X(rsauditlist, "Kontroll Liste") \
    X(rsrepairorder, "Reparatur Auftrag") \
    X(rsorderlist, "Auftrags Liste") \
    X(rsstatusreport, "Status Report") \
    X(rsstatusmessages, "Status Meldungen") \
    X(rsemptyingorder, "Beräumungs Auftrag") \
    X(rsemptyinglist, "Beräumungs Liste") \
    X(rspdffilter, "PDF (Portable Data Format) - [PDF]|*.pdf") \

// #name spells the identifier itself, so each string's key always matches its variable name. A
// constexpr variable at namespace scope has internal linkage, so every file that includes this
// header gets its own copies.
#define DRUCKENDIALOG_DECLARE(name, text) constexpr platform::ResourceString name{"druckendialog", #name, text};
// Expands the list once, declaring every text of the list above.
DRUCKENDIALOG_STRINGS(DRUCKENDIALOG_DECLARE)
#undef DRUCKENDIALOG_DECLARE

std::vector<const platform::ResourceString*> druckendialog_ResourceStrings();
