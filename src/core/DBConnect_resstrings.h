/*
 * Lists the connection dialog's texts once in an X-macro and declares each one as a constexpr
 * resource string of the "dbconnect" group; DBConnect.cpp expands the same list into pointers.
 */
#pragma once

#include "core/ResourceStringList.h"

/* Each entry is X(name, text). Adding one here both declares it and lists it in
   dbconnect_ResourceStrings(). */
#define DBCONNECT_STRINGS(X) \
    X(rsdatabaseconnection, "Datenbank Verbindung") \
    X(rsprotocol, "Protokoll") \
    X(rsserver, "Server") \
    X(rsport, "Port") \
    X(rsdatabasename, "Datenbank") \
    X(rsuser, "Benutzer") \
    X(rspassword, "Passwort") \
    X(rstimezone, "Zeitzone") \
    X(rsabort, "Abbruch") \
    X(rsconnect, "Verbinden") \
    X(rsconnectedtodatabase, "Verbindung zur Datenbank hergestellt") \
    X(rsnoconnectiontodatabase, "keine Verbindung zur Datenbank") \
    X(rsrestartforconnection, "Zur Verbindung mit dem Datenbank Server muss das Programm neu gestart werden") \
    X(rsglobaltimezone, "Globale Zeitzone") \
    X(rssessiontimezone, "Session Zeitzone") \
    X(rscurrentservertime, "Aktuelle Serverzeit") \
    X(rsnoprogramwithoutdatabase, "Ohne Datenbank Verbindung kann das Programm nicht benutzt werden") \
    X(rsportnotinteger, "Der Port ist keine gültige ganze Zahl") \

#define DBCONNECT_DECLARE(name, text) \
    constexpr platform::ResourceString name{"dbconnect", #name, text};
DBCONNECT_STRINGS(DBCONNECT_DECLARE)
#undef DBCONNECT_DECLARE

std::vector<const platform::ResourceString*> dbconnect_ResourceStrings();
