/*
 * Lists every text of the mail log page once in an X-macro and expands that list into one
 * constexpr ResourceString per entry, all under the group "umaintabmaillog", keyed by the
 * stringified name. It also declares a function that returns a vector of pointers to
 * ResourceString.
 */
#pragma once

#include "core/ResourceStringList.h"

#define KARVEX_UMAINTABMAILLOG_STRINGS(X) \
    X(rsmaillog, "E-Mail Historie") \
    X(rsmailid, "Mail-ID") \
    X(rsfilter, "Filter") \
    X(rsfileattached, "Datei Anlagen") \
    X(rsdetailson, "Details einblenden") \
    X(rsdetailsoff, "Details ausblenden") \
    X(rsrefresh, "aktualisieren") \
    X(rsinbox, "Eingang") \
    X(rsaudits, "Kontrollen") \
    X(rsstatus, "Meldungen") \
    X(rsdatensatz, "Datensatz") \
    X(rsdatensaetze, "Datensätze") \
    X(rscolmail, "E-Mail") \
    X(rscoldate, "Datum") \
    X(rscoltime, "Zeit") \
    X(rscolrecord, "Datensatz") \
    X(rscolfunction, "Funktion") \
    X(rscoltype, "Typ") \
    X(rscolsender, "Absender") \
    X(rscoldepartment, "Abteilung") \
    X(rscolrecipient, "Empfänger") \

// Internal to each file (not inline): other modules use the same names for other texts.
#define KARVEX_UMAINTABMAILLOG_DECLARE(name, text) \
    constexpr platform::ResourceString name{"umaintabmaillog", #name, text};
// Each X(name, text) entry becomes a constant named by its first argument. Nothing else in this
// header keeps these constants apart from other modules' texts of the same names.
KARVEX_UMAINTABMAILLOG_STRINGS(KARVEX_UMAINTABMAILLOG_DECLARE)
#undef KARVEX_UMAINTABMAILLOG_DECLARE

std::vector<const platform::ResourceString*> umaintabmaillog_ResourceStrings();
