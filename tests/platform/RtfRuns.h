/*
 * Renders a QTextDocument into strings that tests compare with plain QStringList equality.
 * describe walks the blocks and writes an alignment letter and the nonzero margins, then walks the
 * fragments. It writes a bracketed format key only when a fragment's key differs from the previous
 * one, so equal neighbouring fragments merge into one run. fixture loads sample files from the
 * test data directory.
 */
#pragma once

#include "TestPaths.h"
#include "support/TestFiles.h"

#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

// Compares documents by what a reader sees: per paragraph its alignment, per run of equal
// character format the effective format (defaults filled in) and the text.
namespace rtftest {

// The key order is fixed: family, size, the flags b i u s sup sub, then colours as #rrggbb. Any
// weight at DemiBold or above counts as bold, so semi-bold and bold compare equal. A colour
// appears only when its brush is set, so an explicit black differs from no colour. Example: bold
// 16 pt Calibri with no brushes gives "Calibri 16 b".
inline QString formatKey(const QTextCharFormat& f, const QTextDocument& doc)
{
    QStringList parts;
    const QStringList families = f.fontFamilies().toStringList();
    parts << (families.isEmpty() ? doc.defaultFont().family() : families.first());
    parts << QString::number(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : doc.defaultFont().pointSizeF());
    if (f.fontWeight() >= QFont::DemiBold)
        parts << "b";
    if (f.fontItalic())
        parts << "i";
    if (f.fontUnderline())
        parts << "u";
    if (f.fontStrikeOut())
        parts << "s";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        parts << "sup";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        parts << "sub";
    if (f.foreground().style() != Qt::NoBrush)
        parts << "fg" + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush)
        parts << "bg" + f.background().color().name();
    return parts.join(' ');
}

inline QString alignKey(Qt::Alignment a)
{
    // Any alignment that is not justify, centre or right, including none at all, counts as left.
    a &= Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify)
        return "J";
    if (a & Qt::AlignHCenter)
        return "C";
    if (a & Qt::AlignRight)
        return "R";
    return "L";
}

// One line per paragraph: "C sa13.3333|[Calibri 16 b]Prüfbericht|[Calibri 11]..."
inline QStringList describe(const QTextDocument& doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        QString line = alignKey(bf.alignment());
        // Zero margins are left out, so a plain paragraph prints only its letter; QString::arg on
        // a double uses six significant digits, which gives values such as 13.3333.
        const auto margin = [&line](const char* name, double value) {
            if (value != 0)
                line += QString(" %1%2").arg(name).arg(value);
        };
        margin("li", bf.leftMargin());
        margin("ri", bf.rightMargin());
        margin("fi", bf.textIndent());
        margin("sb", bf.topMargin());
        margin("sa", bf.bottomMargin());
        // A key always holds a family and a size and is never empty, so the first fragment of
        // every block gets its bracket.
        QString lastKey;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString key = formatKey(fragment.charFormat(), doc);
            if (key != lastKey)
                line += "|[" + key + "]";
            line += fragment.text();
            lastKey = key;
        }
        lines << line;
    }
    return lines;
}

inline QByteArray fixture(const QString& name)
{
    return testsupport::readFile(QStringLiteral(KARVEX_TEST_DATA_DIR "/platform/rtf_data/") + name);
}

}
