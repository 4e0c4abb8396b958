#pragma once

#include <QString>

// Finds or creates the configured site under the system id, stores the first user of a new site
// and records a newer program version. Does nothing without a connection.
void SetupLocation();

namespace platform {
class Connection;
}

// The first user of a new site, as asked at the first start; an empty login: none.
struct FirstSiteUser {
    QString login;
    QString firstName;
    QString lastName;
};
// Inside a transaction on `connection`: the configured site of the system id, made its only
// default site, and its first user (administrator and user manager) when one is given. 0, and
// nothing written, when another workstation stored a site of that name at this moment (its
// unique key refused the row): the caller uses that one.
int CreateConfiguredSite(platform::Connection& connection, const QString& systemId, const QString& name,
                         const FirstSiteUser& user);

// The greatest first-column value of the statement's rows, versions compared by their numbers
// (1.0.10 is newer than 1.0.9); empty when there is none.

QString GreatestVersionOf(const QString& select);
