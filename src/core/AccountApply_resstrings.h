/*
 * Lists the texts of the account application dialog and its notice once, in ACCOUNTAPPLY_STRINGS.
 * The same list declares each text as a ResourceString of domain "accountapply" in
 * AccountApplyTexts. AccountApply.cpp uses it again with KARVEX_RS_POINTER to build the pointer
 * list.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the account application dialog and its notice.
#define ACCOUNTAPPLY_STRINGS(X) \
    X(rsfaccountapply, "Konto beantragen") \
    X(rscancel, "Abbrechen") \
    X(rslogin, "Login") \
    X(rsfirstname, "Vorname") \
    X(rslastname, "Nachname") \
    X(rsarea, "Abteilung") \
    X(rsemail, "EMail") \
    X(rsenterlogin, "Bitte Login eingeben") \
    X(rsenterfirstname, "Bitte Vorname eingeben") \
    X(rsenterlastname, "Bitte Nachname eingeben") \
    X(rsentervalidemail, "Bitte geben Sie eine gültige email Adresse ein") \
    X(rsselectarea, "Bitte wählen Sie Ihre Abteilung") \
    X(rsaccountregistered, "Benutzer Account wurde registriert.") \
    X(rsaccountdeactivated, "Account ist deaktiviert.") \
    X(rsaccountapplied, "Benutzer Account wurde beantragt.") \
    X(rsaccountalreadyapplied, "Account wurde bereits beantragt.") \
    X(rsaccountexists, "Account existiert bereits.") \
    X(rsnoticegroupusermanagement, "Benutzerverwaltung") \
    X(rsnewaccountapplications, "Neue Kontoanträge vorhanden") \
    X(rsnewaccountapplication, "Neuer Kontoantrag vorhanden") \
    X(rsgotousermanager, "Direkt zur Benutzerverwaltung wechseln") \

namespace AccountApplyTexts {
// The entry's name becomes both the constant's name and, stringized, its key, next to its source
// text.
#define ACCOUNTAPPLY_DECLARE(name, text) \
    constexpr platform::ResourceString name{"accountapply", #name, text};
ACCOUNTAPPLY_STRINGS(ACCOUNTAPPLY_DECLARE)
#undef ACCOUNTAPPLY_DECLARE
}  // namespace AccountApplyTexts

// Pointers to every text of the list, built from the same macro.
std::vector<const platform::ResourceString*> accountapply_ResourceStrings();
