#include "core/karvex_mainsys_cipher.h"

#include "core/InstallationSettings.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::array<unsigned char, 32> keyOf(const QByteArray& passPhrase)
{
    std::array<unsigned char, 32> key{};
    SHA256(reinterpret_cast<const unsigned char*>(passPhrase.constData()), size_t(passPhrase.size()), key.data());
    return key;
}

std::array<unsigned char, 16> startRegister(const std::array<unsigned char, 32>& key)
{
    std::array<unsigned char, 16> zero{};
    std::array<unsigned char, 16 + 16> out{};
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    EVP_EncryptUpdate(ctx.get(), out.data(), &len, zero.data(), int(zero.size()));
    std::array<unsigned char, 16> result{};
    std::memcpy(result.data(), out.data(), result.size());
    return result;
}

// CFB-8 is its own inverse apart from which byte feeds the register; OpenSSL's EVP_aes_256_cfb8
// does exactly the byte-wise shift described above.
QByteArray transform(const QByteArray& passPhrase, const QByteArray& input, bool encrypt)
{
    if (input.isEmpty())
        return {};
    const auto key = keyOf(passPhrase);
    const auto iv = startRegister(key);
    QByteArray out(input.size() + 16, '\0');
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int tail = 0;
    EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cfb8(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
    EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                     reinterpret_cast<const unsigned char*>(input.constData()), int(input.size()));
    EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &tail);
    out.resize(len + tail);
    return out;
}

int base64Value(QChar c)
{
    const ushort u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    if (u == '+')
        return 62;
    if (u == '/')
        return 63;
    return 0;
}

}  // namespace

QByteArray DecodeStoredBase64(const QString& text)
{
    QByteArray out;
    const qsizetype groups = text.size() / 4;
    out.reserve(groups * 3);
    for (qsizetype g = 0; g < groups; ++g) {
        const QStringView group = QStringView(text).mid(g * 4, 4);
        int dataChars = 4;
        for (int i = 0; i < 4; ++i) {
            if (group[i] == u'=') {
                dataChars = i;
                break;
            }
        }
        quint32 bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = (bits << 6) | quint32(i < dataChars ? base64Value(group[i]) : 0);
        // Two characters carry one byte, three carry two, four carry three.
        const int bytes = dataChars <= 1 ? 0 : dataChars - 1;
        for (int i = 0; i < bytes; ++i)
            out.append(char((bits >> (16 - 8 * i)) & 0xFF));
    }
    return out;
}

QString EncryptWithPassPhrase(const QByteArray& passPhrase, const QString& plain)
{
    return QString::fromLatin1(transform(passPhrase, plain.toUtf8(), true).toBase64());
}

QString DecryptWithPassPhrase(const QByteArray& passPhrase, const QString& stored)
{
    return QString::fromUtf8(transform(passPhrase, DecodeStoredBase64(stored), false));
}

QString EncryptText(const QString& plain)
{
    return EncryptWithPassPhrase(InstallationSettings.PassPhrase1, plain);
}

QString DecryptText(const QString& stored)
{
    return DecryptWithPassPhrase(InstallationSettings.PassPhrase1, stored);
}

QString DecryptModuleText(const QString& stored)
{
    return DecryptWithPassPhrase(InstallationSettings.PassPhrase2, stored);
}
