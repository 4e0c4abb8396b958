#pragma once

#include <QDateTime>

// Tidying of the site's data at every start with a database connection, after the site is known
// and before the automatic login: idle accounts, old mail-log rows, expired trainings.

// Runs the four steps with the program's clock; a database error is shown, the remaining steps
// are skipped and start-up goes on.
void RunStartupHousekeeping();
// The same with a given "now" (the training step that compares on the server uses its clock).
void RunStartupHousekeepingAt(const QDateTime& now);

// Marks the training expired (confirm 2).
void ExpireTraining(int trainingId);

// now minus the months, same day and time of day; a day the target month lacks becomes its last.
QDateTime LeaseMonthBefore(const QDateTime& now, int months);
