/*
 * Tests the conversion between colour text and QColor. Colours can be written as "cl" names or as
 * numbers whose bytes run blue, green, red, in hexadecimal ("$" or "0x") or in decimal.
 * parseColorText returns an empty optional for text it refuses, while colorFromText throws
 * ColorTextError. colorFromText returns palette colours for system names and an invalid QColor for
 * "clNone" and "clDefault". colorToText writes a standard name where one matches and an
 * eight-digit "$00BBGGRR" number otherwise.
 */
#include "platform/ui/ColorText.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

using platform::colorFromText;
using platform::colorToText;
using platform::parseColorText;

TEST(ColorText, ReadsNamesAndBlueGreenRedNumbers)
{
    struct Case { const char* text; QColor color; };
    const Case cases[] = {
        {"clWhite", QColor(255, 255, 255)},
        {"CLWHITE", QColor(255, 255, 255)},          // names without regard to case
        {" clRed ", QColor(255, 0, 0)},
        {"$00D7FFFF", QColor(255, 255, 215)},        // the settings file's defaults
        {"$00C08000", QColor(0, 128, 192)},
        {"$0007B3FC", QColor(0xFC, 0xB3, 0x07)},     // risk orange
        {"$00008000", QColor(0, 128, 0)},
        {"$ff", QColor(255, 0, 0)},                  // fewer digits, lower case
        {"255", QColor(255, 0, 0)},                  // decimal
        {"16711680", QColor(0, 0, 255)},
        {"0x00FF00", QColor(0, 255, 0)},
        {"clMoneyGreen", QColor(0xC0, 0xDC, 0xC0)},
        {"clSkyBlue", QColor(0xA6, 0xCA, 0xF0)},
        {"clCream", QColor(0xFF, 0xFB, 0xF0)},
        {"clMedGray", QColor(0xA0, 0xA0, 0xA4)},
        {"clLtGray", QColor(0xC0, 0xC0, 0xC0)},
    };
    for (const Case& c : cases) {
        const auto color = parseColorText(QString::fromLatin1(c.text));
        ASSERT_TRUE(color.has_value()) << c.text;
        EXPECT_EQ(color->rgb(), c.color.rgb()) << c.text;
    }
}

TEST(ColorText, SystemAndDefaultColours)
{
    const QPalette palette = QGuiApplication::palette();
    // Each system name resolves to a role of the application palette in the Active group, so the
    // result follows the platform theme.
    EXPECT_EQ(colorFromText(QStringLiteral("clWindow")), palette.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(colorFromText(QStringLiteral("clHighlight")), palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(colorFromText(QStringLiteral("clBtnShadow")), palette.color(QPalette::Active, QPalette::Dark));
    // The same system colour written as a number, hexadecimal or as the signed decimal of old files.
    EXPECT_EQ(colorFromText(QStringLiteral("$80000005")), palette.color(QPalette::Active, QPalette::Base));
    // -2147483643 is the signed 32-bit reading of 0x80000005, so both spellings name the same
    // system colour as "clWindow".
    EXPECT_EQ(colorFromText(QStringLiteral("-2147483643")), palette.color(QPalette::Active, QPalette::Base));
    // Both names give an invalid QColor, and colorToText writes any invalid colour as "clDefault".
    EXPECT_FALSE(colorFromText(QStringLiteral("clNone")).isValid());
    EXPECT_FALSE(colorFromText(QStringLiteral("clDefault")).isValid());
    EXPECT_EQ(colorToText(QColor()), QStringLiteral("clDefault"));
}

TEST(ColorText, RefusesWhatIsNeitherNameNorNumber)
{
    // Refused texts include nine hex digits and 4294967296 (2^32), both beyond 32 bits, as well as
    // a bare "$", digits that are not hex, trailing letters after a number, the "#" notation and a
    // signed hex number. Each one must both give an empty optional and throw.
    for (const char* text : {"", "clWeiss", "$", "$1FFFFFFFF", "$00GG0000", "12a", "#FF0000", "$-1", "4294967296"}) {
        EXPECT_FALSE(parseColorText(QString::fromLatin1(text)).has_value()) << text;
        EXPECT_THROW(colorFromText(QString::fromLatin1(text)), platform::ColorTextError) << text;
    }
    try {
        colorFromText(QStringLiteral("blau"));
        ADD_FAILURE() << "no error for \"blau\"";
    } catch (const platform::ColorTextError& error) {
        // The exception carries a German message that quotes the rejected text.
        EXPECT_EQ(error.message(), QStringLiteral("\"blau\" ist kein gültiger Farbwert"));
    }
}

TEST(ColorText, WritesStandardNamesElseBlueGreenRed)
{
    struct Case { QColor color; const char* text; };
    const Case cases[] = {
        {QColor(255, 255, 255), "clWhite"}, {QColor(0, 0, 0), "clBlack"},     {QColor(0, 0, 128), "clNavy"},
        {QColor(192, 192, 192), "clSilver"}, {QColor(128, 128, 128), "clGray"}, {QColor(255, 255, 215), "$00D7FFFF"},
        {QColor(0, 128, 192), "$00C08000"},  {QColor(1, 2, 3), "$00030201"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colorToText(c.color), QString::fromLatin1(c.text));

    // Every standard name reads back to itself.
    for (const auto& entry : platform::colorNames()) {
        const QString name = QString::fromLatin1(entry.name);
        // The loop stops at the "clNone" entry, so only the names listed before it must read back
        // to themselves; names from it on are not checked.
        if (name == QLatin1String("clNone"))
            break;
        EXPECT_EQ(colorToText(colorFromText(name)), name);
    }
}
