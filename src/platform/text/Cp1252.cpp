#include "platform/text/Cp1252.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

// Bytes that Windows-1252 leaves undefined; Windows maps them to the C1
// controls of the same number, glibc refuses them.
bool isUndefined1252(unsigned char c)
{
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Length of the UTF-8 sequence starting with this byte (1 for a stray byte).
int utf8Length(unsigned char c)
{
    if (c >= 0xF0 && c <= 0xF7)
        return 4;
    if (c >= 0xE0)
        return 3;
    if (c >= 0xC0)
        return 2;
    return 1;
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns false on an input it cannot take,
    // leaving `in` at that input.
    bool convert(const char*& in, size_t& inLeft, QByteArray& out)
    {
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            char* inPtr = const_cast<char*>(in);
            const size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            const int err = errno;
            in = inPtr;
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
            if (rc != static_cast<size_t>(-1))
                continue;
            if (err == E2BIG)
                continue;
            return false; // EILSEQ or EINVAL
        }
        return true;
    }

private:
    iconv_t m_cd;
};

} // namespace

QByteArray toCp1252(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    Iconv cd("WINDOWS-1252", "UTF-8");
    if (!cd.ok()) {
        // No converter (should not happen with glibc): keep ASCII, "?" for the rest.
        for (const QChar ch : text)
            out.append(ch.unicode() < 0x80 ? char(ch.unicode()) : '?');
        return out;
    }
    const char* in = utf8.constData();
    size_t left = static_cast<size_t>(utf8.size());
    while (!cd.convert(in, left, out)) {
        const auto c0 = static_cast<unsigned char>(in[0]);
        int len = std::min<int>(utf8Length(c0), static_cast<int>(left));
        if (len == 2 && c0 == 0xC2 && isUndefined1252(static_cast<unsigned char>(in[1])))
            out.append(in[1]);
        else
            out.append('?');
        in += len;
        left -= static_cast<size_t>(len);
    }
    return out;
}

QString fromCp1252(const QByteArray& bytes)
{
    Iconv cd("UTF-8", "WINDOWS-1252");
    if (!cd.ok())
        return QString::fromLatin1(bytes);
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 4);
    const char* in = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (!cd.convert(in, left, out)) {
        const auto c = static_cast<unsigned char>(in[0]);
        if (isUndefined1252(c)) {
            out.append(char(0xC2));
            out.append(char(c));
        } else {
            out.append('?');
        }
        ++in;
        --left;
    }
    return QString::fromUtf8(out);
}

} // namespace platform
