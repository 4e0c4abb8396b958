#pragma once

#include <QtGlobal>

#include <cstdint>

#include <string>
#include <string_view>

namespace platform {

// The order in which data sets sort texts: dictionary order as in German lists (DIN 5007-1).
// Letters compare by their base letter, ignoring case and accents ("ä" as "a", "ß" as "ss",
// "æ" as "ae"); only when all base letters are equal do accents decide ("apfel" before
// "Äpfel"); case never does. Other characters compare by code point (space before digits
// before letters; characters beyond U+FFFF only on the second level). Texts are UTF-8; bad
// bytes read as U+FFFD.
//
// Own rules rather than the system's collation: a sort of 100,000 distinct texts must not take
// a second.
class TextCollation {
public:
    static int compare(std::string_view a, std::string_view b);

    // The two levels apart, for sorting many texts: the base letters of a text (see also
    // BaseLetterReader), and the comparison of the second level alone.
    static std::u16string baseLetters(std::string_view text);
    static int compareAccents(std::string_view a, std::string_view b);
};

// Reads the base letters of a text four at a time, for sorting many texts a few letters at a
// time. The text must outlive the reader.
class BaseLetterReader {
public:
    BaseLetterReader() = default;
    explicit BaseLetterReader(std::string_view text) : text_(text.data()), size_(quint32(text.size())) {} // below 4 GiB
    // The next four base letters, the first in the high 16 bits, 0 for each one past the end: the
    // numbers compare as the letters do, and a text whose low 16 bits are 0 has ended.
    uint64_t nextFour();
    // Where the next letters will be read, to ask the cache for them ahead of time.
    const char* position() const { return text_ + pos_; }
    std::string_view text() const { return std::string_view(text_, size_); }

private:
    const char* text_ = nullptr;
    quint32 size_ = 0;
    quint32 pos_ = 0;
    char16_t pending_ = 0; // the second base letter of a character ("ß": "s", "s")
    bool hasPending_ = false;
};

// Reads the code point of UTF-8 text at i and moves i past it; a bad or cut sequence reads as
// U+FFFD and moves on by one byte.
char32_t decodeUtf8(std::string_view text, size_t& i);

} // namespace platform
