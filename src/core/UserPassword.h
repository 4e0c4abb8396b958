#pragma once

#include <QString>

// User passwords are kept as salted, slow hashes; the reversible cipher serves only what must be
// read back. Every place that sets or checks a user password goes through here.
namespace userpassword {
// Stored form "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>", random 16-byte salt.
QString MakeStored(const QString& password);
// Constant-time compare; also accepts the old reversible form (see core's cipher).
bool Matches(const QString& password, const QString& stored);
bool IsLegacy(const QString& stored);
// Reads users.passwrd of the user row, compares, and rewrites a legacy value as a hash at a match.
bool CheckUserPassword(int userId, const QString& password);
// Stores a new password of the user row as a hash (refuses an empty one: returns false).
bool SetUserPassword(int userId, const QString& password);
// Inside a write: stores the new password (not empty) only while the user row, read under its
// lock, still holds the old one; StaleRecord when the row is gone or its password was changed or
// reset meanwhile.
void ReplaceUserPassword(int userId, const QString& oldPassword, const QString& newPassword);
}  // namespace userpassword
