#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

// Colour texts as the settings file keeps them: a colour name ("clWhite", "clWindow"),
// "$" and up to eight hexadecimal digits in the order 00BBGGRR ("$00D7FFFF": red 255,
// green 255, blue 215), or a decimal number of the same value. Names are matched
// without regard to case. System colours (clWindow, clHighlight, ...) take the
// application palette's colour; clNone and clDefault read as an invalid QColor, which
// means "the control's own colour".

struct ColorName {
    const char* name;
    quint32 code;  // 00BBGGRR; system colours 0x80000000 + index
};

// The named colours, the standard ones first (their order is the one a colour list offers).
const std::vector<ColorName>& colorNames();

// nullopt when the text is neither a colour name nor a number.
std::optional<QColor> parseColorText(const QString& text);

// As parseColorText, but a text that is neither throws ColorTextError with the
// conversion message.
QColor colorFromText(const QString& text);

// The standard colour's name when one has this value, else "$00BBGGRR";
// an invalid colour gives "clDefault".
QString colorToText(const QColor& color);

class ColorTextError : public std::runtime_error {
public:
    explicit ColorTextError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

}  // namespace platform
