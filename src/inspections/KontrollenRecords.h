#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace platform {
class Connection;
class DataSet;
class Query;
}  // namespace platform

// The codes of inspections (kontrollen), their display texts, the status rule and the user's
// active inspection.

namespace KontrollCodes {
// kontrollen.typ
inline constexpr int Internal = 0;
inline constexpr int External = 1;
// kontrollen.status
inline constexpr int NotEnoughData = -1;
inline constexpr int Paused = 0;
inline constexpr int InWork = 1;
inline constexpr int Closed = 2;
}  // namespace KontrollCodes

// What the status rule reads of one inspection (the counts of the inspections list).
struct KontrollCompleteness {
    int typ = KontrollCodes::Internal;
    int internUsers = 0;   // staff rows
    int wrongUsers = 0;    // staff rows not confirmed
    int countAnlagen = 0;  // installations
    bool hasFirma = false;
    bool hasFirmam = false;
};

bool IsKontrolleComplete(const KontrollCompleteness& k);
// The status the rule gives an inspection stored with `status`. A closed inspection keeps its
// status: demoting it would make it deletable and drop its stored report.
int KontrolleStatusAfterRule(int status, const KontrollCompleteness& k);
// The completeness columns of the current row of an inspections list.
KontrollCompleteness KontrollCompletenessOf(const platform::DataSet& list);

// Display texts of the codes (empty for codes without one).
QString KontrollTypText(int typ);
QString KontrollStatusText(int status);
QString KontrollOsvaText(int osva);

// The inspections list of the site bound as :locid: started between :von and :bis, or still
// open, or (with `withIdSearch`) the one whose id is :SearchKontrollID.
void SetKontrollenListSql(platform::Query& q, bool withIdSearch);
// The same columns for the one inspection :kid of the site :locid.
void SetKontrolleSql(platform::Query& q);

// The id typed into the id search: digits only and within the id range; anything else is no search.
std::optional<int> KontrollSearchId(const QString& text);

// Applies the status rule to the inspection of the current row of `list` as it is stored now (read
// again under its lock) and stores the result (not for a list without a current row). Returns the
// stored status, or nothing when the inspection is gone or the write failed (after its message).
std::optional<int> StoreKontrolleStatus(const platform::DataSet& list);

// Inside a write: opens `state` on the inspection's row under its lock, with the columns the
// status rule reads (KontrollCompletenessOf takes them); empty when the inspection is gone.
void LockKontrolleState(platform::Query& state, int kid);

// Inside a write's transaction on the program's connection: locks the inspection and returns its
// type; throws StaleRecord when it is gone or closed, the state in which no inspection command
// may change it any more.
int LockOpenKontrolle(int kid);
// The same on `connection`.
int LockOpenKontrolle(platform::Connection& connection, int kid);

// Inside a write: runs an insert or update that a unique key guards. True when the key refused it:
// another workstation stored the same at this moment; the statement wrote nothing.
bool RefusedByUniqueKey(platform::Query& statement);

// Sets CurrentUser's active inspection (the site's first with status 1 that the user is staff
// of, or any for a qualified expert; external before internal, earliest start first) and shows
// it in the main window's status bar and expert picture.
void FindActiveKontrolle();
// The status bar text of an active inspection.
QString ActiveKontrolleText(int kid, const QDate& start);
