/*
 * Reads the publisher's raw Ed25519 public key from the tool folder's installation configuration
 * and checks detached signatures against it with OpenSSL. LoadUpdateKey returns an empty array
 * whenever in doubt, and VerifyUpdateSignature's size check refuses that, so a missing key makes
 * every verification fail.
 */
#include "platform/update/UpdateSignature.h"

#include "platform/text/IniFile.h"

#include <openssl/evp.h>

#include <memory>

namespace platform {

QByteArray LoadUpdateKey(const QString& toolFolder)
{
    const IniFile ini(toolFolder + QStringLiteral("installation.cfg"));
    const QByteArray text = ini.readString(QStringLiteral("Installation"), QStringLiteral("UpdateKey")).trimmed().toLatin1();
    if (text.isEmpty())
        return {};
    // AbortOnBase64DecodingErrors makes malformed text fail rather than decode leniently; 32 bytes
    // are 44 Base64 characters with one "=".
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != UpdateKeySize)
        return {};
    return decoded.decoded;
}

bool VerifyUpdateSignature(const QByteArray& publicKey, const uchar* data, qint64 size,
                           const QByteArray& signature)
{
    if (publicKey.size() != UpdateKeySize || signature.size() != UpdateSignatureSize || size < 0)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes internally, so no digest type is given and the message goes to a single
    // EVP_DigestVerify call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // An empty message may come with a null data pointer; a static byte with length 0 keeps
    // OpenSSL from ever getting null.
    static const unsigned char empty = 0;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), size > 0 ? data : &empty, size_t(size))
           == 1;
}

} // namespace platform
