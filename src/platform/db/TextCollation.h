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

// Reads the base letters of a text eight bytes of their UTF-8 at a time, for sorting many texts
// a few letters at a time. The text must outlive the reader.
class BaseLetterReader {
public:
    BaseLetterReader() = default;
    explicit BaseLetterReader(std::string_view text) : m_next(text.data()), m_left(quint32(text.size())) {} // below 4 GiB
    // The next letters as eight bytes of UTF-8, the first in the high byte: the numbers compare as
    // the letters do (UTF-8 keeps the order of code points). Past the end the bytes are 0, so a
    // text whose low byte is 0 has ended; a letter that does not fit whole is left for the next
    // call and the bytes up to it are 0xFF (a longer UTF-8 sequence is the greater letter).
    uint64_t nextEight();
    // Where the next letters will be read, to ask the cache for them ahead of time.
    const char* position() const { return m_next; }

private:
    const char* m_next = nullptr;
    quint32 m_left = 0;
    bool m_secondLetter = false; // the character at m_next gave its first letter already ("ß": "s", "s")
};

// Reads the code point of UTF-8 text at i and moves i past it; a bad or cut sequence reads as
// U+FFFD and moves on by one byte.
char32_t decodeUtf8(std::string_view text, size_t& i);

} // namespace platform
