/*
 * Tests the conversion between QString and Windows code page 1252: every byte maps to one
 * character and back, the page's special characters map both ways, and characters outside the page
 * become one question mark each.
 */
#include "platform/text/Cp1252.h"

#include <gtest/gtest.h>

using platform::fromCp1252;
using platform::toCp1252;

TEST(Cp1252Test, EveryByteSurvivesTheRoundTrip)
{
    QByteArray all;
    // All 256 byte values in order, so the index into the decoded text equals the byte value.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = fromCp1252(all);
    EXPECT_EQ(text.size(), 256);
    // Undefined positions are kept as their own character, not replaced, so the only '?' comes
    // from the question mark byte.
    EXPECT_EQ(text.count(QLatin1Char('?')), 1); // only the question mark itself
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x81], QChar(0x81)); // undefined in 1252, kept as Windows does
    // The round trip gives back all 256 bytes, which only works because undefined positions return
    // as the same byte.
    EXPECT_EQ(toCp1252(text), all);
}

TEST(Cp1252Test, MapsTheSpecialCharactersOfTheCodePage)
{
    struct Case { const char* utf8; QByteArray cp1252; } cases[] = {
        {"€", "\x80"},  {"ä", "\xE4"}, {"Ö", "\xD6"}, {"ü", "\xFC"}, {"ß", "\xDF"},
        {"…", "\x85"}, {"„", "\x84"}, {"“", "\x93"}, {"Ÿ", "\x9F"}, {"Š", "\x8A"},
        {"Prüfung für 12 €", "Pr\xFC" "fung f\xFC" "r 12 \x80"}};
    for (const auto& c : cases) {
        EXPECT_EQ(toCp1252(QString::fromUtf8(c.utf8)), c.cp1252) << c.utf8;
        EXPECT_EQ(fromCp1252(c.cp1252), QString::fromUtf8(c.utf8)) << c.utf8;
    }
}

TEST(Cp1252Test, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(toCp1252(QString::fromUtf8("Ω ist kein €")), QByteArray("? ist kein \x80"));
    // The emoji takes two UTF-16 units but gives a single '?', because the conversion goes by code
    // point.
    EXPECT_EQ(toCp1252(QString::fromUtf8("a😀b")), QByteArray("a?b")); // one mark for one character
    EXPECT_EQ(toCp1252(QString::fromUtf8("ČŽ")), QByteArray("?\x8E"));
    EXPECT_EQ(toCp1252(QString()), QByteArray());
}
