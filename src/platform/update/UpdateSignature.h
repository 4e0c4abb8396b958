#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Downloads are checked against the publisher's Ed25519 key before anything is
// placed: beside every file the server publishes a detached signature, the file
// name plus ".sig", holding the 64 raw signature bytes.

inline constexpr int UpdateKeySize = 32;
inline constexpr int UpdateSignatureSize = 64;
inline constexpr const char* UpdateSignatureSuffix = ".sig";

// The raw 32-byte public key from key `UpdateKey` of section `Installation` in
// "installation.cfg" of the tool folder (Base64). Empty when the file or the
// key is missing or the text is not Base64 of exactly 32 bytes.
QByteArray LoadUpdateKey(const QString& toolFolder);

// True exactly when `signature` is a valid Ed25519 signature of the data under
// the raw public key.
bool VerifyUpdateSignature(const QByteArray& publicKey, const uchar* data, qint64 size,
                           const QByteArray& signature);

} // namespace platform
