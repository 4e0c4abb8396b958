/*
 * Declares the main program's translatable texts as one X-macro list of name and German default
 * text. The list is expanded once here into constexpr ResourceString constants under the group
 * "karvex_mainprg", and karvex_mainprg_ResourceStrings is declared to hand out pointers to them.
 */
#pragma once

#include "core/ResourceStringList.h"

/* Every entry ends with a backslash so that the next one stays inside the macro. A new text is one
   added line, and each expansion of the list picks it up. */
#define KARVEX_MAINPRG_STRINGS(X) \
    X(rsuc_exitapplication, "Möchten Sie das Programm beenden?") \
    X(rsuc_therearestilltaskstobedone, "Es sind noch Aufgaben zu erledigen") \
    X(rsuc_younothaveauthorizatioforthisfunction, "Sie haben keine Berechtigung für diese Funktion") \
    X(rsrecordchangedelsewhere, "Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.") \
    X(rswriteconflict, "Die Änderung ist mit der eines anderen Arbeitsplatzes zusammengetroffen und wurde nicht gespeichert; bitte noch einmal versuchen.") \
    X(rsuc_changedsettingsloggedout, "Änderungen an den Einstellungen vorgenommen, Sie wurden abgemeldet") \
    X(rsuc_nodatabaseconnected, "keine Verbindung zur Datenbank") \
    X(rsuc_setupconnection, "Die Verbindung richten Sie unter %1 ein.") \
    X(rsdesigncaption, "Karvex-Control") \
    X(rsordersheet, "Aufträge") \
    X(rscalllistsheet, "Listen") \
    X(rsdetailslists, "Listen") \
    X(rsdetailsparts, "Teile") \
    X(rsstatususerid, "Benutzer-ID") \
    X(rsstatussystemuser, "Systembenutzer") \
    X(rsstatuslanguage, "Sprache") \
    X(rsstatusmailsystem, "E-Mail System") \
    X(rsnoticegroup, "Gruppe") \
    X(rsnoticemessage, "Meldung") \

/* #name turns the identifier into the lookup key, so a constant's name and its key cannot drift
   apart. */
#define KARVEX_MAINPRG_DECLARE(name, text) \
    constexpr platform::ResourceString name{"karvex_mainprg", #name, text};
KARVEX_MAINPRG_STRINGS(KARVEX_MAINPRG_DECLARE)
#undef KARVEX_MAINPRG_DECLARE

std::vector<const platform::ResourceString*> karvex_mainprg_ResourceStrings();
