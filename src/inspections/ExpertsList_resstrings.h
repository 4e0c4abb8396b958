/*
 * The staff picker's and password confirmation's texts as one X-macro list: EXPERTSLIST_STRINGS
 * hands each name and German text pair to the macro it is given. Below, that macro declares one
 * constexpr ResourceString per pair under the module key "expertslist".
 */
#pragma once

#include "core/ResourceStringList.h"

// In rstoomanywrongpasswords, %1 is where the remaining seconds of the wait are put.
#define EXPERTSLIST_STRINGS(X) \
    X(rsfexpertlist, "Mitarbeiter hinzufügen") \
    X(rsabort, "Abbruch") \
    X(rssearch, "suchen") \
    X(rssearchfield, "suchen nach") \
    X(rssortierung, "sortieren nach") \
    X(rsinvert, "Sortierung umkehren") \
    X(rsfilter, "Daten filtern") \
    X(rslogin, "Login") \
    X(rsfirstname, "Vorname") \
    X(rslastname, "Nachname") \
    X(rsallrecords, "Alle Datensätze") \
    X(rsjustexperts, "Experten") \
    X(rsaccountisnotavailable, "Konto ist nicht verfügbar") \
    X(rspleaseconfirmwithyourpassword, "Bitte bestätigen Sie mit Ihrem Passwort") \
    X(rspasswort, "Passwort") \
    X(rstoomanywrongpasswords, "Zu viele falsche Passwörter. Bitte versuchen Sie es in %1 Sekunden erneut.")

// In a namespace of the module's name, as other modules use some of the same names.
namespace expertslist {
// #name turns the identifier into the resource's key, so each key always equals its constant's
// name.
#define EXPERTSLIST_DECLARE(name, text) inline constexpr platform::ResourceString name{"expertslist", #name, text};
EXPERTSLIST_STRINGS(EXPERTSLIST_DECLARE)
#undef EXPERTSLIST_DECLARE
}  // namespace expertslist

std::vector<const platform::ResourceString*> expertslist_ResourceStrings();
