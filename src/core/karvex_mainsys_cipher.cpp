#include "core/karvex_mainsys_cipher.h"

#include "core/InstallationSettings.h"

// The block cipher's own functions: they need none of the library's algorithm providers, whose
// set-up on first use costs more than the few blocks a start decrypts.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>

#include <QCryptographicHash>

#include <array>

namespace {

// CFB-8 is its own inverse apart from which byte feeds the register: the register starts as the
// key's encryption of a zero block, and each step shifts in one byte of cipher text.
QByteArray transform(const QByteArray& passPhrase, const QByteArray& input, bool encrypt)
{
    if (input.isEmpty())
        return {};
    const QByteArray key = QCryptographicHash::hash(passPhrase, QCryptographicHash::Sha256);
    AES_KEY schedule;
    AES_set_encrypt_key(reinterpret_cast<const unsigned char*>(key.constData()), 256, &schedule);
    std::array<unsigned char, AES_BLOCK_SIZE> iv{};
    AES_encrypt(iv.data(), iv.data(), &schedule);
    QByteArray out(input.size(), '\0');
    int used = 0;
    AES_cfb8_encrypt(reinterpret_cast<const unsigned char*>(input.constData()), reinterpret_cast<unsigned char*>(out.data()),
                     size_t(input.size()), &schedule, iv.data(), &used, encrypt ? AES_ENCRYPT : AES_DECRYPT);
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
