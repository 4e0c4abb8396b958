#pragma once

#include <QByteArray>
#include <QString>

// Stored passwords: Base64 of AES-256 in 8-bit cipher feedback over the UTF-8 bytes. The key is
// SHA-256 of a pass phrase, the feedback register starts as the AES block of sixteen zero bytes.
// Nothing is added to the bytes, so equal texts give equal stored forms; no error is ever reported.

// With pass phrase 1 of the installation settings.
QString EncryptText(const QString& plain);
QString DecryptText(const QString& stored);
// With pass phrase 2: the lines of the server-settings file.
QString DecryptModuleText(const QString& stored);

// The same transformation with a given pass phrase (the tools that write the server-settings file).
QString EncryptWithPassPhrase(const QByteArray& passPhrase, const QString& plain);
QString DecryptWithPassPhrase(const QByteArray& passPhrase, const QString& stored);

// Lenient Base64: groups of four characters, a trailing incomplete group ignored, "=" ends the data
// of its group, characters outside the alphabet count as zero bits.
QByteArray DecodeStoredBase64(const QString& text);
