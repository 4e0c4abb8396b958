/*
 * Declares the login dialog's texts in the same X-macro form under the group "login". Login.cpp
 * expands the list again in login_ResourceStrings to get the pointer list.
 */
#pragma once

#include "core/ResourceStringList.h"

/* rslogincaption and rsloginlabel share a default text but are separate keys, so a translation may
   word the caption and the label differently. */
#define LOGIN_STRINGS(X) \
    X(rslogincaption, "Login") \
    X(rsloginlabel, "Login") \
    X(rspasswordlabel, "Passwort") \
    X(rsok, "OK") \
    X(rscancel, "Abbruch") \
    X(rsnouserentryfound, "Es wurde kein Benutzereintrag gefunden") \
    X(rsaccountdeactivated, "Benutzerkonto ist deaktiviert") \
    X(rsaccountnotavailable, "Benutzerkonto ist nicht verfügbar") \
    X(rsaccountnotyetactivated, "Benutzerkonto ist noch nicht aktiviert") \
    X(rssetpasswordfirst, "Sie müssen Ihr Passwort erst festlegen") \
    X(rsenterdesiredpassword, "Bitte geben Sie Ihr gewünschtes Passwort ein") \
    X(rsyournewpassword, "Ihr neues Passwort") \
    X(rsrepeatyourinput, "Bitte wiederholen Sie Ihre Eingabe") \
    X(rspasswordsaved, "Ihr Passwort wurde erfolgreich gespeichert") \
    X(rsemptypasswordrefused, "Ein leeres Passwort ist nicht möglich, es wurde nichts gespeichert") \

/* #name makes the key equal to the identifier, and the macro is undefined right after its one use. */
#define LOGIN_DECLARE(name, text) constexpr platform::ResourceString name{"login", #name, text};
LOGIN_STRINGS(LOGIN_DECLARE)
#undef LOGIN_DECLARE

std::vector<const platform::ResourceString*> login_ResourceStrings();
