#include "platform/db/TextCollation.h"

#include <QChar>
#include <QList>
#include <QString>

#include <array>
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
    if (c == 0)
        return w;
    const char32_t folded = QChar::toCaseFolded(c);
    if (c < TableSize && c != 0xDF && c != 0x1E9E) {
        const QString decomposed = QString(QChar(char16_t(folded))).normalized(QString::NormalizationForm_D);
        for (const char32_t d : decomposed.toUcs4())
            if (w.accents < 3)
                w.accent[w.accents++] = d;
    } else {
        w.accent[w.accents++] = folded;
    }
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
    if (c >= TableSize || QChar::category(c) == QChar::Mark_NonSpacing) {
        w.count = QChar::category(c) == QChar::Mark_NonSpacing ? 0 : 1;
        w.base[0] = folded;
        return w;
    }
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
    Cursor(std::string_view text, bool accents) : text_(text), accents_(accents) {}

    // 0 at the end.
    char32_t next()
    {
        while (pendingNext_ >= pendingCount_) {
            if (pos_ >= text_.size())
                return 0;
            pendingCount_ = weightsAt(text_, pos_, accents_, pending_);
            pendingNext_ = 0;
        }
        return pending_[pendingNext_++];
    }

private:
    std::string_view text_;
    bool accents_;
    size_t pos_ = 0;
    char32_t pending_[3] = {0, 0, 0};
    int pendingCount_ = 0;
    int pendingNext_ = 0;
};

int compareLevel(std::string_view a, std::string_view b, bool accents)
{
    Cursor ca(a, accents), cb(b, accents);
    for (;;) {
        const char32_t x = ca.next();
        const char32_t y = cb.next();
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

} // namespace

int TextCollation::compare(std::string_view a, std::string_view b)
{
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
    out.reserve(text.size());
    Cursor c(text, false);
    while (const char32_t w = c.next())
        out.push_back(char16_t(w));
    return out;
}

uint64_t BaseLetterReader::nextFour()
{
    uint64_t packed = 0;
    int k = 0;
    if (hasPending_) {
        packed = pending_;
        hasPending_ = false;
        k = 1;
    }
    while (k < 4 && pos_ < size_) {
        const unsigned char b = static_cast<unsigned char>(text_[pos_]);
        if (b < 0x80 && b != 0) { // as weightsAt, without the call
            packed = (packed << 16) | ((b >= 'A' && b <= 'Z') ? b + 32u : b);
            ++pos_;
            ++k;
            continue;
        }
        char32_t w[3] = {0, 0, 0};
        size_t pos = pos_;
        const int n = weightsAt(std::string_view(text_, size_), pos, false, w);
        pos_ = quint32(pos);
        for (int i = 0; i < n; ++i) {
            if (k == 4) {
                pending_ = char16_t(w[i]);
                hasPending_ = true;
                break;
            }
            packed = (packed << 16) | w[i];
            ++k;
        }
    }
    return k == 0 ? 0 : packed << (16 * (4 - k));
}

char32_t decodeUtf8(std::string_view s, size_t& i)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    const int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp;
}

} // namespace platform
