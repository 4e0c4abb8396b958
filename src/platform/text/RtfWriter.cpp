#include "platform/text/RtfWriter.h"

#include "platform/text/RtfCodePage.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <cmath>
#include <vector>

namespace platform {

namespace {

// The same scale the reader uses, so margins read back as the same pixels.
constexpr double kTwipsPerPixel = 15.0;

void appendEscaped(QByteArray& out, QStringView text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        // RTF escapes that RtfReader maps back to the same characters.
        case '\\': out += "\\\\"; continue;
        case '{': out += "\\{"; continue;
        case '}': out += "\\}"; continue;
        case '\t': out += "\\tab "; continue;
        case 0x2028: out += "\\line "; continue;
        case 0x00A0: out += "\\~"; continue;
        case 0x00AD: out += "\\-"; continue;
        case 0x2011: out += "\\_"; continue;
        case 0xFFFC: // objects (images) are not written
        case 0xFDD0:
        case 0xFDD1: continue;
        default: break;
        }
        // Other control characters are dropped.
        if (c < 0x20)
            continue;
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // A non-negative result is written as two lowercase hex digits: byte 0xE9 gives \'e9.
        if (const int byte = rtf::cp1252Byte(c); byte >= 0) {
            static const char hex[] = "0123456789abcdef";
            out += "\\'";
            out += hex[byte >> 4];
            out += hex[byte & 15];
            continue;
        }
        // one UTF-16 unit each, surrogates included, as a signed 16-bit number
        out += "\\u";
        // The cast gives RTF's signed form: 65281 is written as -255, and 0xD83D as -10179.
        out += QByteArray::number(int(qint16(c)));
        out += '?';
    }
}

class Writer {
public:
    explicit Writer(const QTextDocument& document) : m_document(document)
    {
        m_defaultFamily = document.defaultFont().family();
        m_defaultPointSize = document.defaultFont().pointSizeF();
        // A non-positive point size falls back to 12.
        if (m_defaultPointSize <= 0)
            m_defaultPointSize = 12;
        // The default family is entry 0, which matches the \deff0 in the header.
        m_fonts.push_back(m_defaultFamily);
    }

    QByteArray write()
    {
        QByteArray body;
        if (!m_document.isEmpty()) {
            for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
                writeBlock(body, block);
        }
        // The body is built before the header because building it fills the font and colour tables
        // that the header lists.
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (size_t i = 0; i < m_fonts.size(); ++i) {
            out += "{\\f" + QByteArray::number(qsizetype(i)) + "\\fnil\\fcharset0 ";
            QString name = m_fonts[i];
            // ';' ends a name in the font table, so it is removed from names.
            name.remove(u';');
            appendEscaped(out, name);
            out += ";}";
        }
        out += "}\r\n";
        if (!m_colors.empty()) {
            // The leading empty entry makes the indices from colorIndex start at 1, with 0 meaning
            // auto.
            out += "{\\colortbl ;";
            for (const QColor& c : m_colors)
                out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                       QByteArray::number(c.blue()) + ";";
            out += "}\r\n";
        }
        out += "\\viewkind4\\uc1\r\n";
        out += body;
        out += "}\r\n";
        return out;
    }

private:
    int fontIndex(const QTextCharFormat& format)
    {
        const QStringList families = format.fontFamilies().toStringList();
        // An empty family uses the default. Lookup is linear, and the first use of a family
        // appends it.
        const QString family = families.isEmpty() || families.first().isEmpty() ? m_defaultFamily : families.first();
        for (size_t i = 0; i < m_fonts.size(); ++i) {
            if (m_fonts[i] == family)
                return int(i);
        }
        m_fonts.push_back(family);
        return int(m_fonts.size()) - 1;
    }

    int colorIndex(const QBrush& brush)
    {
        // No brush, or an invalid colour, gives 0, and then no \cf or \highlight is written.
        if (brush.style() == Qt::NoBrush || !brush.color().isValid())
            return 0;
        // Colours are matched and stored by RGB alone, so alpha is dropped.
        const QRgb rgb = brush.color().rgb();
        for (size_t i = 0; i < m_colors.size(); ++i) {
            if (m_colors[i].rgb() == rgb)
                return int(i) + 1;
        }
        m_colors.push_back(QColor(rgb));
        return int(m_colors.size());
    }

    // Font and size always, the rest when set: the text then never depends on a reader's defaults.
    void appendCharFormat(QByteArray& out, const QTextCharFormat& format)
    {
        // The size is used when it is set and positive, otherwise the default applies; \fs is in
        // half-points, so 10.5 points becomes \fs21.
        const double points = format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0
                                  ? format.fontPointSize()
                                  : m_defaultPointSize;
        out += "\\f" + QByteArray::number(fontIndex(format));
        out += "\\fs" + QByteArray::number(qRound(points * 2));
        // DemiBold and heavier weights are written as bold.
        if (format.fontWeight() >= QFont::DemiBold)
            out += "\\b";
        if (format.fontItalic())
            out += "\\i";
        if (format.fontUnderline())
            out += "\\ul";
        if (format.fontStrikeOut())
            out += "\\strike";
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            out += "\\super";
        else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            out += "\\sub";
        if (const int fg = colorIndex(format.foreground()))
            out += "\\cf" + QByteArray::number(fg);
        if (const int bg = colorIndex(format.background()))
            out += "\\highlight" + QByteArray::number(bg);
    }

    static void appendTwips(QByteArray& out, const char* word, double pixels)
    {
        // Pixels times 15, rounded; zero is omitted, and 24 pixels gives \li360.
        const long twips = std::lround(pixels * kTwipsPerPixel);
        if (twips != 0)
            out += QByteArray("\\") + word + QByteArray::number(qint64(twips));
    }

    void writeBlock(QByteArray& out, const QTextBlock& block)
    {
        const QTextBlockFormat bf = block.blockFormat();
        // Each paragraph starts with \pard, so no paragraph property carries over from the one
        // before it.
        out += "\\pard";
        // Only the horizontal bits count, and justify is checked before centre and right.
        const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignJustify)
            out += "\\qj";
        else if (align & Qt::AlignHCenter)
            out += "\\qc";
        else if (align & Qt::AlignRight)
            out += "\\qr";
        else
            out += "\\ql";
        appendTwips(out, "li", bf.leftMargin());
        appendTwips(out, "ri", bf.rightMargin());
        appendTwips(out, "fi", bf.textIndent());
        appendTwips(out, "sb", bf.topMargin());
        appendTwips(out, "sa", bf.bottomMargin());
        // the paragraph mark's format, which also gives an empty paragraph its height
        out += "\\plain";
        appendCharFormat(out, block.charFormat());
        out += ' ';
        // The list marker is written as plain text and a tab, because the list structure itself is
        // not written; an empty marker becomes a bullet.
        if (QTextList* list = block.textList()) {
            QString marker = list->itemText(block);
            if (marker.isEmpty())
                marker = QString(QChar(0x2022));
            out += "{\\plain";
            appendCharFormat(out, block.charFormat());
            out += ' ';
            appendEscaped(out, marker);
            out += "\\tab }";
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            // Each fragment is its own group that starts with \plain, so its format never leaks
            // into the next fragment.
            out += "{\\plain";
            appendCharFormat(out, fragment.charFormat());
            out += ' ';
            appendEscaped(out, fragment.text());
            out += '}';
        }
        out += "\\par\r\n";
    }

    const QTextDocument& m_document;
    QString m_defaultFamily;
    double m_defaultPointSize = 12;
    std::vector<QString> m_fonts;
    std::vector<QColor> m_colors;
};

} // namespace

QByteArray writeRtf(const QTextDocument& document)
{
    // A fresh Writer per call, so tables from one document never carry into another.
    return Writer(document).write();
}

}
