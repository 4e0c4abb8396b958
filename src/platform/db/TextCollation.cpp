/*
 * Orders UTF-8 texts in two levels: first by base letters, with case folded and accents dropped,
 * then on a tie by the case-folded characters in decomposed form, which tells accents apart. Below
 * 0x2000 each character's weights come from a table built once by weightsOf; ASCII skips the table
 * and higher code points weigh as their case-folded value. Cursor turns a text into a stream of
 * one level's weights, and compareLevel walks two streams in step. BaseLetterReader packs the
 * first-level weights as UTF-8 bytes into big-endian 64-bit words, eight bytes per call.
 */
#include "platform/db/TextCollation.h"

#include <QChar>
#include <QList>
#include <QString>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace platform {

namespace {

struct Weights {
    quint8 count = 0;             // base letters: 0 for combining marks, 2 for "ss", "ae", "oe"
    char32_t base[2] = {0, 0};    // first level
    quint8 accents = 0;           // second level: the folded, decomposed character
    char32_t accent[3] = {0, 0, 0};
};

constexpr char32_t TableSize = 0x2000; // Latin, Greek, Cyrillic and the other alphabets

Weights weightsOf(char32_t c)
{
    Weights w;
    // NUL gets no weights on either level, so Cursor, whose end mark is 0, skips it rather than
    // stopping early.
    if (c == 0)
        return w;
    const char32_t folded = QChar::toCaseFolded(c);
    // Second level is the NFD of the folded character, e.g. 'É' folds to 'é' and decomposes to 'e'
    // + U+0301; ß and ẞ keep their folded character whole.
    if (c < TableSize && c != 0xDF && c != 0x1E9E) {
        const QString decomposed = QString(QChar(char16_t(folded))).normalized(QString::NormalizationForm_D);
        for (const char32_t d : decomposed.toUcs4())
            if (w.accents < 3)
                w.accent[w.accents++] = d;
    } else {
        w.accent[w.accents++] = folded;
    }
    // These letters do not split under NFD, so their first-level letters are given by hand, e.g. æ
    // weighs as "ae".
    switch (folded) {
    case 0x00DF: // ß
    case 0x1E9E: // ẞ
        w.count = 2;
        w.base[0] = w.base[1] = U's';
        return w;
    case 0x00E6: // æ
        w.count = 2;
        w.base[0] = U'a';
        w.base[1] = U'e';
        return w;
    case 0x0153: // œ
        w.count = 2;
        w.base[0] = U'o';
        w.base[1] = U'e';
        return w;
    case 0x00F8: w.count = 1; w.base[0] = U'o'; return w; // ø
    case 0x0111: w.count = 1; w.base[0] = U'd'; return w; // đ
    case 0x0142: w.count = 1; w.base[0] = U'l'; return w; // ł
    case 0x0131: w.count = 1; w.base[0] = U'i'; return w; // ı
    default: break;
    }
    // A nonspacing mark weighs nothing on the first level, so "e" + U+0301 ties with "e" there.
    if (c >= TableSize || QChar::category(c) == QChar::Mark_NonSpacing) {
        w.count = QChar::category(c) == QChar::Mark_NonSpacing ? 0 : 1;
        w.base[0] = folded;
        return w;
    }
    // First level keeps the non-mark parts of the decomposition, at most two, each case-folded:
    // 'É' gives just 'e'.
    const QString decomposed = QString(QChar(char16_t(folded))).normalized(QString::NormalizationForm_D);
    for (const char32_t d : decomposed.toUcs4()) {
        if (QChar::category(d) == QChar::Mark_NonSpacing || w.count == 2)
            continue;
        w.base[w.count++] = QChar::toCaseFolded(d);
    }
    return w;
}

const std::vector<Weights>& table()
{
    // Built on the first call; surrogate code points are not characters and keep zero weights.
    static const std::vector<Weights> t = [] {
        std::vector<Weights> v(TableSize);
        for (char32_t c = 0; c < TableSize; ++c)
            if (c < 0xD800 || c > 0xDFFF)
                v[c] = weightsOf(c);
        return v;
    }();
    return t;
}


// The weights of the character at pos on one level (first: base letters; second: accents), into
// out; moves pos past it. 0 weights for a combining mark on the first level.
int weightsAt(std::string_view text, size_t& pos, bool accents, char32_t* out)
{
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    // NUL takes the decode path, where table entry 0 yields no weights.
    if (b < 0x80 && b != 0) {
        // ASCII: its own weight on both levels, letters in lower case.
        ++pos;
        out[0] = (b >= 'A' && b <= 'Z') ? char32_t(b + 32) : char32_t(b);
        return 1;
    }
    const char32_t c = decodeUtf8(text, pos);
    if (c >= TableSize) {
        // Beyond the BMP only the second level tells characters apart (keys are 16 bits).
        const char32_t f = QChar::toCaseFolded(c);
        // Example: U+1F600 folds to itself, above 0xFFFF, so it weighs 0xFFFF on the first level;
        // all such characters tie there and differ only on the second. Invalid UTF-8 decodes to
        // U+FFFD and lands here too.
        out[0] = accents || f <= 0xFFFF ? f : char32_t(0xFFFF);
        return 1;
    }
    static const std::vector<Weights>& weights = table();
    const Weights& w = weights[c];
    const int n = accents ? w.accents : w.count;
    for (int k = 0; k < n; ++k)
        out[k] = accents ? w.accent[k] : w.base[k];
    return n;
}

// Walks the weights of one level of a text.
class Cursor {
public:
    Cursor(std::string_view text, bool accents) : m_text(text), m_accents(accents) {}

    // 0 at the end.
    char32_t next()
    {
        // Loops because a character may give no weights (a mark on the first level, NUL), so it
        // keeps reading until a weight or the end.
        while (m_pendingNext >= m_pendingCount) {
            if (m_pos >= m_text.size())
                return 0;
            m_pendingCount = weightsAt(m_text, m_pos, m_accents, m_pending);
            m_pendingNext = 0;
        }
        return m_pending[m_pendingNext++];
    }

private:
    std::string_view m_text;
    bool m_accents;
    size_t m_pos = 0;
    char32_t m_pending[3] = {0, 0, 0};
    int m_pendingCount = 0;
    int m_pendingNext = 0;
};

int compareLevel(std::string_view a, std::string_view b, bool accents)
{
    Cursor ca(a, accents), cb(b, accents);
    for (;;) {
        const char32_t x = ca.next();
        const char32_t y = cb.next();
        if (x != y)
            return x < y ? -1 : 1;
        // 0 sorts below any weight, so a prefix sorts first: "ab" before "abc".
        if (x == 0)
            return 0;
    }
}

} // namespace

int TextCollation::compare(std::string_view a, std::string_view b)
{
    // Example: "resume" and "Résumé" tie on the first level; on the second, weight three is 's'
    // (0x73) against U+0301, putting "resume" first. "Resume" and "resume" give 0, as case is
    // folded on both levels.
    if (const int c = compareLevel(a, b, false))
        return c;
    return compareLevel(a, b, true);
}

int TextCollation::compareAccents(std::string_view a, std::string_view b)
{
    return compareLevel(a, b, true);
}

std::u16string TextCollation::baseLetters(std::string_view text)
{
    std::u16string out;
    // A character gives at most two weights and any non-ASCII one takes at least two bytes, so the
    // result never outgrows the byte count.
    out.reserve(text.size());
    Cursor c(text, false);
    while (const char32_t w = c.next())
        out.push_back(char16_t(w));
    return out;
}

uint64_t BaseLetterReader::nextEight()
{
    if constexpr (std::endian::native == std::endian::little) {
        // Eight ASCII characters without NUL at once: upper case to lower, bytes into reading order.
        if (!m_secondLetter && m_left >= 8) {
            constexpr uint64_t ones = 0x0101010101010101ull, highs = ones * 0x80;
            uint64_t x;
            std::memcpy(&x, m_next, 8);
            // All bytes below 0x80, then the zero-byte test: (x - ones) & ~x sets a high bit only
            // where a byte was 0.
            if ((x & highs) == 0 && ((x - ones) & ~x & highs) == 0) {
                // Per byte b < 0x80, no carry crosses bytes: the first sum sets the high bit when
                // b >= 'A', the second when b > 'Z'; e.g. 'C' (0x43) gives 0x82 and 0x68, so only
                // the first bit survives; shifted by two it becomes 0x20, turning 'C' into 'c'.
                const uint64_t upper = (x + ones * (0x80 - 'A')) & ~(x + ones * (0x80 - 'Z' - 1)) & highs;
                m_next += 8;
                m_left -= 8;
                // The byte swap puts the first text byte on top, the order the slow path packs in.
                return __builtin_bswap64(x | (upper >> 2));
            }
        }
    }
    uint64_t packed = 0;
    int k = 0; // bytes in packed
    while (k < 8 && m_left > 0) {
        const unsigned char b = static_cast<unsigned char>(*m_next);
        if (b < 0x80 && b != 0 && !m_secondLetter) { // as weightsAt, without the call
            packed = (packed << 8) | ((b >= 'A' && b <= 'Z') ? b + 32u : b);
            ++m_next;
            --m_left;
            ++k;
            continue;
        }
        char32_t w[3] = {0, 0, 0};
        size_t length = 0;
        const int n = weightsAt(std::string_view(m_next, m_left), length, false, w);
        for (int i = m_secondLetter ? 1 : 0; i < n; ++i) { // first-level weights are below 0x10000
            // First-level weights are encoded as UTF-8; since UTF-8 byte order follows code point
            // order, comparing words orders like comparing weights.
            const int bytes = w[i] < 0x80 ? 1 : w[i] < 0x800 ? 2 : 3;
            if (bytes > 8 - k) {
                // The weight doesn't fit: the rest is filled with 0xFF bytes, which UTF-8 never
                // contains, and the position stays on this character; m_secondLetter records
                // whether its first weight already went out.
                m_secondLetter = i == 1;
                return (packed << (8 * (8 - k))) | ((uint64_t(1) << (8 * (8 - k))) - 1);
            }
            if (bytes == 1) {
                packed = (packed << 8) | w[i];
            } else if (bytes == 2) {
                packed = (packed << 16) | ((0xC0 | (w[i] >> 6)) << 8) | (0x80 | (w[i] & 0x3F));
            } else {
                packed = (packed << 24) | ((0xE0 | (w[i] >> 12)) << 16) | ((0x80 | ((w[i] >> 6) & 0x3F)) << 8)
                         | (0x80 | (w[i] & 0x3F));
            }
            k += bytes;
            // The word filled exactly between a character's two weights, e.g. the two s of ß, so
            // the next call resumes at the second.
            if (k == 8 && i + 1 < n) {
                m_secondLetter = true;
                return packed;
            }
        }
        m_secondLetter = false;
        m_next += length;
        m_left -= quint32(length);
    }
    // A short last word is padded with zero bytes; 0 once the text is used up.
    return k == 0 ? 0 : packed << (8 * (8 - k));
}

char32_t decodeUtf8(std::string_view s, size_t& i)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // Count of continuation bytes from the lead byte; -1 for a stray continuation byte or 0xF8 and
    // above.
    const int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // A sequence running past the end gives U+FFFD and consumes one byte.
    if (extra < 0 || i + size_t(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the lead byte's payload bits; "é" = C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((c & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the bad follower is decoded next as a character
            // of its own.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp;
}

} // namespace platform
