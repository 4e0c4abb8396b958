/*
 * Decodes RTF text bytes into UTF-16 according to a Windows code page, and maps characters back to
 * Windows-1252 bytes. Page 65001 is decoded as UTF-8. Double-byte pages are run through an iconv
 * stream converter. Single-byte pages use a 256-entry table that is built once per page by
 * converting each byte alone through iconv and is then cached under a mutex. Windows-1252, and any
 * page without an iconv name or converter, uses the built-in table.
 */
#include "platform/text/RtfCodePage.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace platform::rtf {

namespace {

using ByteTable = std::array<char16_t, 256>;

// 0x80..0x9F of Windows-1252; the five holes keep their C1 value, as Windows itself decodes them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Only 0x80..0x9F come from kCp1252High; every other byte maps to the code point of the same
// value, e.g. 0xE4 becomes U+00E4.
ByteTable makeCp1252()
{
    ByteTable t{};
    for (int b = 0; b < 256; ++b)
        t[b] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
    return t;
}

const ByteTable& cp1252Table()
{
    static const ByteTable table = makeCp1252();
    return table;
}

// Only pages listed here can reach iconv; any other page gets nullptr and is decoded through the
// Windows-1252 table.
const char* iconvName(int codePage)
{
    switch (codePage) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    default: return nullptr;
    }
}

// Owns one converter to UTF-16LE; a failed iconv_open leaves iconv_t(-1), which valid() tests and
// the destructor skips.
struct IconvHandle {
    iconv_t cd = iconv_t(-1);
    explicit IconvHandle(const char* from) : cd(iconv_open("UTF-16LE", from)) {}
    ~IconvHandle()
    {
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
    bool valid() const { return cd != iconv_t(-1); }
};

// Converts as much as the page allows; an undecodable byte becomes U+FFFD and decoding goes on after it.
void iconvAppend(QString& out, const char* name, const char* bytes, qsizetype size)
{
    // Without a converter each byte goes through the Windows-1252 table, giving one character per
    // byte.
    IconvHandle h(name);
    if (!h.valid()) {
        for (qsizetype i = 0; i < size; ++i)
            out.append(QChar(cp1252Table()[uchar(bytes[i])]));
        return;
    }
    // The buffer holds 512 UTF-16 units. E2BIG only means it filled up, so the loop appends what
    // was written and continues.
    char buffer[1024];
    char* in = const_cast<char*>(bytes);
    size_t inLeft = size_t(size);
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(h.cd, &in, &inLeft, &outPtr, &outLeft);
        // The bytes written in this pass, divided by two, give the number of UTF-16 units.
        out.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), (outPtr - buffer) / 2));
        if (r == size_t(-1) && errno != E2BIG) {
            // EILSEQ or an incomplete sequence at the end
            out.append(QChar(0xFFFD));
            // One byte is skipped and the converter's state is reset. After a bad lead byte, the
            // following byte is therefore tried again as the start of a new character.
            ++in;
            --inLeft;
            iconv(h.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

const ByteTable* singleByteTable(int codePage)
{
    if (codePage == 1252)
        return &cp1252Table();
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<ByteTable>> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(codePage);
    // A stored nullptr marks a page that has no table; it is answered with Windows-1252 without
    // calling iconv again.
    if (it != tables.end()) // a page iconv does not know is kept as nullptr
        return it->second ? it->second.get() : &cp1252Table();
    const char* name = iconvName(codePage);
    std::unique_ptr<ByteTable> table;
    if (name) {
        IconvHandle h(name);
        if (h.valid()) {
            table = std::make_unique<ByteTable>();
            // Each byte is converted on its own. A byte that fails or yields no unit, such as a
            // lone lead byte, keeps U+FFFD. Resetting after every byte stops one byte's state from
            // affecting the next.
            for (int b = 0; b < 256; ++b) {
                char byte = char(b);
                char* in = &byte;
                size_t inLeft = 1;
                char16_t unit = 0xFFFD;
                char* outPtr = reinterpret_cast<char*>(&unit);
                size_t outLeft = sizeof unit;
                if (iconv(h.cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1))
                    unit = 0xFFFD;
                iconv(h.cd, nullptr, nullptr, nullptr, nullptr);
                (*table)[b] = unit;
            }
        }
    }
    // The pointer is taken before the move. The table lives on the heap and entries are never
    // erased, so it stays valid after emplace.
    const ByteTable* result = table ? table.get() : &cp1252Table();
    tables.emplace(codePage, std::move(table));
    return result;
}

} // namespace

// For example, \fcharset204 gives page 1251. Any charset not listed, such as 1 or 2, returns
// documentCodePage unchanged.
int codePageForCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return documentCodePage; // 1 (default), 2 (symbol) and the rest
    }
}

bool isDoubleByteCodePage(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

void appendDecoded(QString& out, int codePage, const char* bytes, qsizetype size)
{
    if (size <= 0)
        return;
    if (codePage == 65001) {
        out.append(QString::fromUtf8(bytes, size));
        return;
    }
    // A character on these pages can span two bytes, which a per-byte table cannot represent.
    if (isDoubleByteCodePage(codePage)) {
        iconvAppend(out, iconvName(codePage), bytes, size);
        return;
    }
    // The output grows by exactly size characters, one per input byte, written straight into the
    // resized buffer.
    const ByteTable& table = *singleByteTable(codePage);
    const qsizetype start = out.size();
    out.resize(start + size);
    QChar* dst = out.data() + start;
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = QChar(table[uchar(bytes[i])]);
}

// Inverts the Windows-1252 table: characters below 0x80 and from 0xA0 to 0xFF are their own byte.
// Others are searched in kCp1252High, where index i gives 0x80 + i, and a character found nowhere
// gives -1.
int cp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c)
            return 0x80 + i;
    }
    return -1;
}

}
