/*
 * Turns colour texts into QColor and back. A text is matched against the name table first and is
 * otherwise read as a "$", "0x" or decimal number; either way it ends as a 32-bit code.
 * colorOfCode decodes that code: the two special names give an invalid colour, a set top bit picks
 * a palette colour from the system table by index, and any other value is read as 00BBGGRR.
 * colorToText packs a colour the same way and writes a standard name when one matches, else the
 * "$" form.
 */
#include "platform/ui/ColorText.h"

#include "platform/ui/UiStrings.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform {

namespace {

// A set top bit marks a system colour whose index is the low byte of the code.
constexpr quint32 systemBase = 0x80000000u;
constexpr quint32 codeNone = 0x1FFFFFFFu;
constexpr quint32 codeDefault = 0x20000000u;

struct SystemColor {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Palette colours in place of the desktop's system colours, by system colour index.
const SystemColor systemColors[] = {
    {QPalette::Active, QPalette::Button},           // 0 clScrollBar
    {QPalette::Active, QPalette::Window},           // 1 clBackground
    {QPalette::Active, QPalette::Highlight},        // 2 clActiveCaption
    {QPalette::Inactive, QPalette::Midlight},       // 3 clInactiveCaption
    {QPalette::Active, QPalette::Window},           // 4 clMenu
    {QPalette::Active, QPalette::Base},             // 5 clWindow
    {QPalette::Active, QPalette::Shadow},           // 6 clWindowFrame
    {QPalette::Active, QPalette::WindowText},       // 7 clMenuText
    {QPalette::Active, QPalette::Text},             // 8 clWindowText
    {QPalette::Active, QPalette::HighlightedText},  // 9 clCaptionText
    {QPalette::Active, QPalette::Window},           // 10 clActiveBorder
    {QPalette::Inactive, QPalette::Window},         // 11 clInactiveBorder
    {QPalette::Active, QPalette::Dark},             // 12 clAppWorkspace
    {QPalette::Active, QPalette::Highlight},        // 13 clHighlight
    {QPalette::Active, QPalette::HighlightedText},  // 14 clHighlightText
    {QPalette::Active, QPalette::Button},           // 15 clBtnFace
    {QPalette::Active, QPalette::Dark},             // 16 clBtnShadow
    {QPalette::Disabled, QPalette::Text},           // 17 clGrayText
    {QPalette::Active, QPalette::ButtonText},       // 18 clBtnText
    {QPalette::Inactive, QPalette::Text},           // 19 clInactiveCaptionText
    {QPalette::Active, QPalette::Light},            // 20 clBtnHighlight
    {QPalette::Active, QPalette::Shadow},           // 21 cl3DDkShadow
    {QPalette::Active, QPalette::Midlight},         // 22 cl3DLight
    {QPalette::Active, QPalette::ToolTipText},      // 23 clInfoText
    {QPalette::Active, QPalette::ToolTipBase},      // 24 clInfoBk
};

QColor colorOfCode(quint32 code)
{
    if (code == codeNone || code == codeDefault)
        return {};
    // Only the low byte gives the index; an index past the table yields an invalid colour.
    if (code & systemBase) {
        const quint32 index = code & 0xFFu;
        if (index >= std::size(systemColors))
            return {};
        const SystemColor& sc = systemColors[index];
        return QGuiApplication::palette().color(sc.group, sc.role);
    }
    // The high byte only picks a palette on old displays; the colour is the low three bytes.
    return QColor(int(code & 0xFFu), int((code >> 8) & 0xFFu), int((code >> 16) & 0xFFu));
}

// Reads "$" or "0x" followed by hexadecimal digits, or a decimal number, as a 32-bit code; nullopt
// when the text is not such a number.
std::optional<quint32> numberOf(const QString& text)
{
    bool ok = false;
    qint64 value = 0;
    if (text.startsWith(QLatin1Char('$'))) {
        const QString digits = text.mid(1);
        // At most eight hex digits, so the value always fits in 32 bits.
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        value = digits.toLongLong(&ok, 16);
    } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        value = digits.toLongLong(&ok, 16);
    } else {
        value = text.toLongLong(&ok, 10);
        // Negative decimals down to INT32_MIN are accepted and wrap on the cast: -2147483643
        // becomes 0x80000005, the code of clWindow.
        if (ok && (value < INT32_MIN || value > UINT32_MAX))
            ok = false;
    }
    // A "$" text with a minus sign, such as "$-1", is refused.
    if (!ok || (value < 0 && text.startsWith(QLatin1Char('$'))))
        return std::nullopt;
    return quint32(value);
}

}  // namespace

const std::vector<ColorName>& colorNames()
{
    // Built once on the first call; clNone marks where the standard names end for colorToText.
    static const std::vector<ColorName> names = {
        {"clBlack", 0x000000},       {"clMaroon", 0x000080},     {"clGreen", 0x008000},
        {"clOlive", 0x008080},       {"clNavy", 0x800000},       {"clPurple", 0x800080},
        {"clTeal", 0x808000},        {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},         {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},        {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
        {"clWhite", 0xFFFFFF},       {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
        {"clCream", 0xF0FBFF},       {"clMedGray", 0xA4A0A0},
        {"clNone", codeNone},        {"clDefault", codeDefault},
        // Other spellings of the grays.
        {"clLtGray", 0xC0C0C0},      {"clDkGray", 0x808080},
        // System colours.
        {"clScrollBar", systemBase + 0},        {"clBackground", systemBase + 1},
        {"clActiveCaption", systemBase + 2},    {"clInactiveCaption", systemBase + 3},
        {"clMenu", systemBase + 4},             {"clWindow", systemBase + 5},
        {"clWindowFrame", systemBase + 6},      {"clMenuText", systemBase + 7},
        {"clWindowText", systemBase + 8},       {"clCaptionText", systemBase + 9},
        {"clActiveBorder", systemBase + 10},    {"clInactiveBorder", systemBase + 11},
        {"clAppWorkspace", systemBase + 12},    {"clHighlight", systemBase + 13},
        {"clHighlightText", systemBase + 14},   {"clBtnFace", systemBase + 15},
        {"clBtnShadow", systemBase + 16},       {"clGrayText", systemBase + 17},
        {"clBtnText", systemBase + 18},         {"clInactiveCaptionText", systemBase + 19},
        {"clBtnHighlight", systemBase + 20},    {"cl3DDkShadow", systemBase + 21},
        {"cl3DLight", systemBase + 22},         {"clInfoText", systemBase + 23},
        {"clInfoBk", systemBase + 24},
    };
    return names;
}

std::optional<QColor> parseColorText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Names are tried before numbers, so a text is read as a number only when no name matches it.
    for (const ColorName& entry : colorNames())
        if (trimmed.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return colorOfCode(entry.code);
    if (const auto code = numberOf(trimmed))
        return colorOfCode(*code);
    return std::nullopt;
}

QColor colorFromText(const QString& text)
{
    if (auto color = parseColorText(text))
        return *color;
    // The message is the text of rsinvalidcolortext with the offending input filled in.
    throw ColorTextError(rsinvalidcolortext.text().arg(text));
}

QString colorToText(const QColor& color)
{
    if (!color.isValid())
        return QStringLiteral("clDefault");
    // Alpha is dropped; red 255, green 255 and blue 215 pack to 0xD7FFFF.
    const quint32 code = quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
    for (const ColorName& entry : colorNames()) {
        if (entry.code == codeNone)
            break;  // names past the standard ones are never written
        // Only names before clNone can match, so 0xC0C0C0 gives clSilver, never clLtGray.
        if (entry.code == code)
            return QLatin1String(entry.name);
    }
    // Eight hexadecimal digits, zero-padded and upper-cased: 0xD7FFFF becomes "$00D7FFFF".
    return QStringLiteral("$%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
}

// The message is kept as a QString for message() and as UTF-8 for what().
ColorTextError::ColorTextError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

}  // namespace platform
