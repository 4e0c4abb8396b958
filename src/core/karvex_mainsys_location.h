#pragma once

#include <QString>

// Finds or creates the configured site under the system id, stores the first user of a new site
// and records a newer program version. Does nothing without a connection.
void SetupLocation();

// The greatest first-column value of the statement's rows, versions compared by their numbers
// (1.0.10 is newer than 1.0.9); empty when there is none.

QString GreatestVersionOf(const QString& select);
