/*
 * Lists the mail template editor's texts once, as X(name, text) entries, and expands each into a
 * constant resource string in the group "editmailtemplate", keyed by its identifier and carrying
 * the German text as its default. A function declared at the end hands out pointers to them.
 */
#pragma once

#include "core/ResourceStringList.h"

// Each entry's first argument becomes both the C++ name of the constant and, through the
// stringizing in the declare macro, its key. A new text therefore needs only one line here.
#define KARVEX_EDITMAILTEMPLATE_STRINGS(X) \
    X(rsfeditmailtemplate, "E-Mail Template bearbeiten") \
    X(rsbezeichnung, "Bezeichnung") \
    X(rsmailbetreff, "Mail Betreff") \
    X(rsmailtext, "Mail Text") \
    X(rsparameter, "Parameter") \
    X(rsok, "OK") \
    X(rsabbrechen, "Abbrechen") \
    X(rsinbox, "Eingang") \
    X(rsaudits, "Kontrollen") \
    X(rsmessages, "Meldungen") \
    X(rsempfaenger, "Empfänger") \
    X(rsnorecipient, "keine Adresse hinterlegt") \
    X(rsphlocationname, "Name des Standorts") \
    X(rsphmailid, "Nummer der E-Mail") \
    X(rsphmailadresse, "Adresse des Empfängers") \
    X(rsphusername, "Name des Benutzers") \
    X(rsphusergroup, "Bereich des Benutzers") \
    X(rsphsendkw, "Kalenderwoche des Versands") \
    X(rsphsendweekday, "Wochentag des Versands") \
    X(rsphsenddate, "Datum des Versands") \
    X(rsphsendtime, "Uhrzeit des Versands") \
    X(rsphfunctionname, "Funktion, die die E-Mail sendet") \
    X(rsphfunctioncontext, "Was geschehen ist (neu, geändert, storniert …)") \
    X(rsphfunctionsqlid, "Nummer des Datensatzes") \
    X(rsphtoolname, "Name des Programms") \
    X(rsphtoolversion, "Version des Programms") \
    X(rsphfunctionfilesattached, "Namen der Anhänge") \
    X(rsnodescription, "Bitte eine Beschreibung eingeben") \
    X(rsuniquedescription, "Bitte eine für diese Gruppe eindeutige Beschreibung eingeben") \
    X(rsnosubject, "Bitte einen E-Mail Betreff eingeben") \
    X(rsnobody, "Bitte ein E-Mail Text eingeben") \
    X(rsnotstorable, "Der Text enthält ein Zeichen, das in E-Mail Vorlagen nicht gespeichert werden kann: ") \
    X(rsnametoolong, "Die Bezeichnung darf höchstens 255 Zeichen lang sein.") \
    X(rssubjecttoolong, "Der E-Mail Betreff darf höchstens 1000 Zeichen lang sein.") \

// Internal to each file (not inline): other modules use the same names for other texts.
#define KARVEX_EDITMAILTEMPLATE_DECLARE(name, text) \
    constexpr platform::ResourceString name{"editmailtemplate", #name, text};
// Expands every entry at namespace scope. A constexpr variable there has internal linkage, so each
// file that includes this header gets its own copies, and equal names in other modules do not
// clash.
KARVEX_EDITMAILTEMPLATE_STRINGS(KARVEX_EDITMAILTEMPLATE_DECLARE)
#undef KARVEX_EDITMAILTEMPLATE_DECLARE

std::vector<const platform::ResourceString*> editmailtemplate_ResourceStrings();
