/*
 * Holds the main window's captions as one X-macro list: each X line names a caption and its German
 * text. Expanding the list with KARVEX_MAINRESSTRINGS_DECLARE gives one constexpr ResourceString
 * per line in group "karvex_mainresstrings", keyed by the identifier's own spelling. A caption is
 * added by adding one X line, and its declaration follows from the expansion. A function returning
 * pointers to resource strings is declared beside them.
 */
#pragma once

#include "core/ResourceStringList.h"

// Captions of the main window: menu items, side-bar groups and items, tab pages.
#define KARVEX_MAINRESSTRINGS_STRINGS(X) \
    X(rsmnuapplication, "Programm") \
    X(rsmnulogin, "Login") \
    X(rsmnulogout, "Logout") \
    X(rsmnuaddinbox, "Eintrag hinzufügen") \
    X(rsmnuaccountsetting, "Konto Einstellungen") \
    X(rsmnuusermanager, "Benutzer Verwaltung") \
    X(rsmnuaccountapply, "Konto beantragen") \
    X(rsmnusystemdata, "Systemdaten") \
    X(rsmnuareas, "Abteilungen") \
    X(rsmnulocations, "Standorte") \
    X(rsmnuadmin, "Admistration") \
    X(rsmnuformdesigner, "Formular Manager") \
    X(rsmnumailtemplates, "E-Mail Vorlagen") \
    X(rsmnudatabase, "Datenbankverbindung") \
    X(rsmnuappsetup, "Programm Einstellungen") \
    X(rsmnusuperadmin, "Passwort Super Admin ändern") \
    X(rsmnusqlviewer, "SQL Viewer") \
    X(rsmnuupdates, "Programm Updates laden") \
    X(rsmnuchangelocid, "Standort wechseln") \
    X(rsmnuprgexit, "Programm beenden") \
    X(rsmnuinfo, "Info") \
    X(rsmnuohs, "Online Hilfe System") \
    X(rsmnuhelp, "Hilfe") \
    X(rsmnuseh, "Schnell Einstieg") \
    X(rsmnuservice, "Entwickler Homepage") \
    X(rsmnuabout, "Über") \
    X(rsmainmenu, "Hasuptmenü") \
    X(rsverify, "Verifizieren") \
    X(rsrepair, "Reparieren") \
    X(rsmodule, "Module") \
    X(rsaudits, "Kontrollen") \
    X(rsreparaturen, "Reparaturen") \
    X(rsbasedata, "Stammdaten") \
    X(rsteile, "Teile") \
    X(rsanlagen, "Anlagen") \
    X(rsfunktionen, "Funktionen") \
    X(rsmaillog, "E-Mail Historie") \
    X(rsstatistik, "Statistik") \
    X(rsnotyetavailable, "Funktion noch nicht verfügbar") \
    X(rstabclose, "Tab schließen") \
    X(rsinfo, "Info-Board") \
    X(rsaward, "Auszeichnung") \
    X(rslogin, "Login") \
    X(rslogout, "Logout") \

// Unlike the about texts these land at global scope, so a name that another header included in the
// same unit also declares there is a redefinition error.
#define KARVEX_MAINRESSTRINGS_DECLARE(name, text) \
    constexpr platform::ResourceString name{"karvex_mainresstrings", #name, text};
// Equal texts under different names, such as rsmnulogin and rslogin, stay separate entries with
// separate keys.
KARVEX_MAINRESSTRINGS_STRINGS(KARVEX_MAINRESSTRINGS_DECLARE)
#undef KARVEX_MAINRESSTRINGS_DECLARE

std::vector<const platform::ResourceString*> karvex_mainresstrings_ResourceStrings();
