/*
 * Hashes and checks user passwords with PBKDF2-HMAC-SHA256 from OpenSSL. Each password is stored
 * as four $-separated parts: scheme, iteration count, base64 salt and base64 hash. Any value
 * without that scheme prefix counts as legacy; it is compared after DecryptText, and a successful
 * check rewrites it in the new form. Every database call goes through the data module's connection
 * and reads or updates the passwrd column of users by id.
 */
#include "core/UserPassword.h"

#include "core/Karvex_MainData.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys_cipher.h"

#include "platform/db/Query.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QStringList>

namespace userpassword {
namespace {

// IsLegacy tells the two formats apart by this prefix.
const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int Iterations = 310000;
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
// Guards against a stored value that would make a check run for minutes.
constexpr int MaxIterations = 10000000;

// Returns 32 bytes, or an empty array when OpenSSL fails; every caller treats an empty array as
// failure.
QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray out(HashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), HashBytes, reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        return {};
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // An empty first array never matches, so a failed derive cannot pass; CRYPTO_memcmp takes the
    // same time wherever the bytes differ.
    return !a.isEmpty() && a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

platform::Connection* connection()
{
    return DataModul ? &DataModul->ZConnection : nullptr;
}

// A new hash always differs from the old value (fresh salt), so a row that exists counts as changed.
bool storeForUser(int userId, const QString& stored)
{
    platform::Query storePassword(connection());
    storePassword.sql().add(QStringLiteral("update users set passwrd = :passwrd where id = :uid"));
    storePassword.paramByName(QStringLiteral("passwrd")).setAsString(stored);
    storePassword.paramByName(QStringLiteral("uid")).setAsInteger(userId);
    storePassword.execSql();
    return storePassword.rowsAffected() > 0;
}

}  // namespace

QString MakeStored(const QString& password)
{
    // Each call gets a fresh 16-byte salt; if no random bytes can be had, the empty result tells
    // the caller that nothing was made.
    QByteArray salt(SaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SaltBytes) != 1)
        return {};
    const QByteArray hash = derive(password.toUtf8(), salt, Iterations);
    if (hash.isEmpty())
        return {};
    // Shape: pbkdf2-sha256$310000$, then 24 base64 characters of salt, $, and 44 of hash.
    return Scheme + u'$' + QString::number(Iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
           + QString::fromLatin1(hash.toBase64());
}

bool IsLegacy(const QString& stored)
{
    // An empty value is neither legacy nor new; Matches refuses it before asking.
    return !stored.isEmpty() && !stored.startsWith(Scheme + u'$');
}

bool Matches(const QString& password, const QString& stored)
{
    if (password.isEmpty() || stored.isEmpty())
        return false;
    if (IsLegacy(stored))
        return sameBytes(DecryptText(stored).toUtf8(), password.toUtf8());
    // Base64 never contains $, so any count other than four means a malformed value.
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // Counts outside 1 to 10000000 are refused before any hashing.
    if (!ok || iterations < 1 || iterations > MaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // The stored hash must decode to exactly 32 bytes, the size derive produces.
    if (salt.isEmpty() || expected.size() != HashBytes)
        return false;
    return sameBytes(derive(password.toUtf8(), salt, iterations), expected);
}

bool CheckUserPassword(int userId, const QString& password)
{
    platform::Query readPassword(connection());
    readPassword.sql().add(QStringLiteral("select passwrd from users where id = :uid"));
    readPassword.paramByName(QStringLiteral("uid")).setAsInteger(userId);
    readPassword.open();
    // A user that does not exist counts as a wrong password.
    if (readPassword.isEmpty())
        return false;
    const QString stored = readPassword.fieldByName(QStringLiteral("passwrd")).asString();
    if (!Matches(password, stored))
        return false;
    // The legacy value is replaced only after a match; if making the hash fails, the login still
    // passes and the old value stays.
    if (IsLegacy(stored)) {
        const QString hashed = MakeStored(password);
        if (!hashed.isEmpty())
            storeForUser(userId, hashed);
    }
    return true;
}

bool SetUserPassword(int userId, const QString& password)
{
    // An empty password is not stored; Matches would reject it anyway.
    if (password.isEmpty())
        return false;
    const QString stored = MakeStored(password);
    if (stored.isEmpty())
        return false;
    return storeForUser(userId, stored);
}

void ReplaceUserPassword(int userId, const QString& oldPassword, const QString& newPassword)
{
    // The slow hash before the lock.
    const QString stored = newPassword.isEmpty() ? QString() : MakeStored(newPassword);
    // An empty new password also ends here, since it leaves stored empty.
    if (stored.isEmpty())
        throw std::runtime_error("no password hash made");
    platform::Query row(connection());
    // for update locks the row within the caller's transaction, so the check and the write below
    // see the same value.
    row.sql().add(QStringLiteral("select passwrd from users where id = :uid for update"));
    row.paramByName(QStringLiteral("uid")).setAsInteger(userId);
    row.open();
    // A missing row or a wrong old password throws StaleRecord before anything is written.
    if (row.isEmpty() || !Matches(oldPassword, row.fieldByName(QStringLiteral("passwrd")).asString()))
        throw StaleRecord();
    storeForUser(userId, stored);
}

}  // namespace userpassword
