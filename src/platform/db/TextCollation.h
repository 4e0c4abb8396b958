#pragma once

#include <QtGlobal>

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

    // The two levels apart, for sorting many texts: the base letters of a text, and the
    // comparison of the second level alone.
    static std::u16string baseLetters(std::string_view text);
    static int compareAccents(std::string_view a, std::string_view b);

    // The first base letters of a text, padded with 0: texts whose prefixes differ compare as
    // their prefixes do.
    static constexpr int PrefixLength = 48;
    static void prefix(std::string_view text, char16_t* out);
};

// Reads the code point of UTF-8 text at i and moves i past it; a bad or cut sequence reads as
// U+FFFD and moves on by one byte.
char32_t decodeUtf8(std::string_view text, size_t& i);

} // namespace platform
