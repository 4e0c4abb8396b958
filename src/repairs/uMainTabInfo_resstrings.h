/*
 * Declares the info board's texts once in an X-macro list. That list yields a constexpr
 * ResourceString for each entry here and, in the board's source, the list of pointers to them.
 */
#pragma once

#include "core/ResourceStringList.h"

/* Each entry is a name and its text. Adding an entry here both declares it and adds it to
   umaintabinfo_ResourceStrings. */
#define KARVEX_UMAINTABINFO_STRINGS(X) \
    X(rsinforeports, "Meldungen") \
    X(rsemptyingorders, "Beräumungs Aufträge") \
    X(rsconfirmemptying, "Beräumung bestätigen") \
    X(rscloseemptyinglist, "Beräumungsliste abschließen") \
    X(rsprintemptying, "Drucken") \
    X(rsregisteredbinsccmpletelycleared, "gemeldete Fächer komplett beräumt") \
    X(rsregisteredbincompletelycleared, "gemeldete Fächer komplett beräumt") \
    X(rsemptyingchangedelsewhere, "Die Beräumung wurde inzwischen an einem anderen Arbeitsplatz bearbeitet") \
    X(rsemptyingchangedsinceasked, "Der Auftrag der Beräumung wurde an einem anderen Arbeitsplatz geändert und ist nicht mehr so, wie die Frage ihn nannte; es wurde nichts gespeichert. Die Beräumungs Aufträge werden jetzt so gezeigt, wie sie sind.") \
    X(rsinfocolrisk, "Risiko") \
    X(rsinfocolentry, "Eintrag") \
    X(rsinfocolupdated, "aktualisiert") \
    X(rsinfocolcreated, "erstellt") \
    X(rsinfocolinstallation, "Anlage") \
    X(rsinfocolrow, "Reihe") \
    X(rsinfocollevel, "Level") \
    X(rsinfocolposition, "Position") \
    X(rsinfocolbins, "Fächer") \
    X(rsinfocolemptying, "Beräumung") \
    X(rsinfocolgroup, "Gruppe") \
    X(rsinfocolpart, "Bauteil") \
    X(rsinfocolticket, "Ticket") \

/* Each entry becomes a constexpr ResourceString with the group "umaintabinfo", the stringized name
   as its key and the given text. */
#define KARVEX_UMAINTABINFO_DECLARE(name, text) \
    constexpr platform::ResourceString name{"umaintabinfo", #name, text};
KARVEX_UMAINTABINFO_STRINGS(KARVEX_UMAINTABINFO_DECLARE)
#undef KARVEX_UMAINTABINFO_DECLARE

std::vector<const platform::ResourceString*> umaintabinfo_ResourceStrings();
