/*
 * Lists each text of the account dialog once as a pair of identifier and German default text. The
 * list is expanded twice: here into constexpr ResourceString objects in AccountSettingTexts under
 * the group "accountsetting", and in AccountSetting.cpp into the pointer list returned by
 * accountsetting_ResourceStrings.
 */
#pragma once

#include "core/ResourceStringList.h"

// Texts of the own account settings.
#define ACCOUNTSETTING_STRINGS(X) \
    X(rsfaccountsetting, "Konto Einstellungen") \
    X(rsaccount, "Konto") \
    X(rsschulungen, "Schulungen") \
    X(rsuserlanguage, "Sprache") \
    X(rsprogramlanguage, "Sprache des Programms") \
    X(rsuserpasswort, "Passwort") \
    X(rsexpertstatus, "Experten Status") \
    X(rsvalid, "gültig") \
    X(rskontrollen, "Kontrollen") \
    X(rsintern, "intern") \
    X(rsextern, "extern") \
    X(rsletzte, "letzte") \
    X(rsclose, "schließen") \
    X(rsdelete, "löschen") \
    X(rslistsettings, "Gespeicherte Listeneinstellungen") \
    X(rsdeletelistsettingshint, "Löscht Ihre gespeicherten Spalten, Filter und Sortierungen aller Listen; die Listen zeigen danach wieder ihre Grundeinstellung.") \
    X(rsdate, "Datum") \
    X(rsbezeichnung, "Bezeichnung") \
    X(rsinsertpasswort, "Eingabe Passwort") \
    X(rsinsertoldpasswort, "Bitte geben Sie Ihr bisheriges Passwort ein") \
    X(rsrsinsertnewpasswort, "Bitte geben Sie ein neues Passwort ein") \
    X(rsrepeat, "Wiederholung") \
    X(rspleaserepeatpasswordforsecurity, "Bitte wiederholen Sie das Passwort zur Sicherheit") \
    X(rsuc_deletefiles, "Möchten Sie Ihre Einstellunsdateien löschen?") \
    X(rsconfirmtraining, "Schulung bestätigen") \
    X(rsdeclinetraining, "Schulung ablehnen") \
    X(rsshowcertificate, "Zertifikat anzeigen") \
    X(rsloginneeded, "Für diese Funktion müssen Sie sich mit Ihrem Passwort anmelden") \
    X(rswrongoldpassword, "Das bisherige Passwort ist falsch, das Passwort wurde nicht geändert") \
    X(rspasswordmismatch, "Das Passwort stimmt nicht überein") \
    X(rsemptypasswordrefused, "Ein leeres Passwort ist nicht möglich, es wurde nichts gespeichert") \
    X(rspasswordsaved, "Ihr Passwort wurde erfolgreich gespeichert") \

namespace AccountSettingTexts {
// #name makes the identifier its own key; for example, rsclose becomes {"accountsetting",
// "rsclose", "schließen"}. The #undef frees the macro name after the single expansion.
#define ACCOUNTSETTING_DECLARE(name, text) constexpr platform::ResourceString name{"accountsetting", #name, text};
ACCOUNTSETTING_STRINGS(ACCOUNTSETTING_DECLARE)
#undef ACCOUNTSETTING_DECLARE
}  // namespace AccountSettingTexts

// Returns pointers to the objects above, in the order of the list.
std::vector<const platform::ResourceString*> accountsetting_ResourceStrings();
