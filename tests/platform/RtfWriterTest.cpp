#include "platform/text/RtfReader.h"
#include "platform/text/RtfWriter.h"

#include "RtfRuns.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using platform::readRtf;
using platform::RtfReadStatus;
using platform::writeRtf;

namespace {

// Uses the default character format, so the cases differ only in how their text is escaped.
QByteArray writePlain(const QString& text)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(text);
    return writeRtf(doc);
}

bool isSevenBit(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// Read, write, read: the second reading must describe the same document.
QStringList roundTrip(const QTextDocument& doc, QByteArray* written = nullptr)
{
    // The status check is non-fatal, so the caller still gets describe lines to diff when reading
    // fails.
    const QByteArray rtf = writeRtf(doc);
    if (written)
        *written = rtf;
    QTextDocument again;
    EXPECT_EQ(readRtf(rtf, again), RtfReadStatus::Ok);
    return rtftest::describe(again);
}

} // namespace

TEST(RtfWriterTest, EscapesTextForCp1252Readers)
{
    const struct {
        const char* text;
        const char* rtf;
    } cases[] = {
        {"{a}\\b", "\\{a\\}\\\\b"},
        {"Größe € 3½", "Gr\\'f6\\'dfe \\'80 3\\'bd"},
        {"α", "\\u945?"},
        {"中", "\\u20013?"},
        {"\uFB01", "\\u-1279?"},
        {"\U0001F600", "\\u-10179?\\u-8704?"},
        {"a\tb", "a\\tab b"},
        {"x\u2028y", "x\\line y"},
        {"a\u00A0b\u00ADc\u2011d", "a\\~b\\-c\\_d"},
    };
    for (const auto& c : cases) {
        const QByteArray rtf = writePlain(QString::fromUtf8(c.text));
        EXPECT_TRUE(rtf.contains(c.rtf)) << c.text << "\n" << rtf.constData();
        EXPECT_TRUE(isSevenBit(rtf)) << c.text;
        // rtfToPlainText gives U+2028 as "\n" and the no-break space as a plain space, while the
        // soft hyphen and the non-breaking hyphen come back unchanged.
        EXPECT_EQ(platform::rtfToPlainText(rtf), QString::fromUtf8(c.text).replace(u'\u2028', u'\n').replace(u'\u00A0', u' '))
            << c.text;
    }
}

TEST(RtfWriterTest, WritesAStandardHeaderWithFontAndColourTables)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat red;
    red.setFontFamilies({"Arial"});
    red.setForeground(QColor(255, 0, 0));
    red.setBackground(QColor(255, 255, 0));
    cursor.insertText("rot", red);
    QTextCharFormat courier;
    courier.setFontFamilies({"ＭＳ ゴシック"});
    courier.setForeground(QColor(255, 0, 0));
    cursor.insertText("gotisch", courier);

    const QByteArray rtf = writeRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 ")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\fcharset0 Arial;}")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\fcharset0 \\u-211?\\u-205? \\u12468?\\u12471?\\u12483?\\u12463?;}")) << rtf.constData();
    // each colour once, after the "auto" entry
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}")) << rtf.constData();
    EXPECT_TRUE(rtf.trimmed().endsWith('}'));
    // Equal brace counts serve as a quick balance check on the whole output.
    EXPECT_EQ(rtf.count('{'), rtf.count('}'));
    QTextDocument again;
    platform::readRtf(rtf, again);
    EXPECT_EQ(rtftest::describe(again), rtftest::describe(doc));
}

TEST(RtfWriterTest, BuiltDocumentSurvivesWriteAndRead)
{
    // Sets all five block margins and every character flag that describe reports, so losing any
    // one of them on the round trip changes a describe line.
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setBottomMargin(10);
    cursor.setBlockFormat(centred);
    QTextCharFormat title;
    title.setFontFamilies({"DejaVu Serif"});
    title.setFontPointSize(18);
    title.setFontWeight(QFont::Bold);
    cursor.insertText("Überschrift", title);

    QTextBlockFormat indented;
    indented.setAlignment(Qt::AlignJustify);
    indented.setLeftMargin(48);
    indented.setRightMargin(12);
    indented.setTextIndent(-24);
    indented.setTopMargin(4);
    cursor.insertBlock(indented);
    QTextCharFormat body;
    body.setFontFamilies({"DejaVu Sans"});
    body.setFontPointSize(10.5);
    cursor.insertText("normal ", body);
    QTextCharFormat f = body;
    f.setFontItalic(true);
    f.setFontUnderline(true);
    cursor.insertText("kursiv unterstrichen ", f);
    f = body;
    f.setFontStrikeOut(true);
    f.setForeground(QColor("#336699"));
    f.setBackground(QColor("#ffcc00"));
    cursor.insertText("durchgestrichen\tbunt", f);
    f = body;
    f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    cursor.insertText("2", f);
    f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    cursor.insertText("x", f);

    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.insertBlock(right);
    cursor.insertText("rechts\u2028zweite Zeile – ﬁ ✓ \U0001F600", body);
    // Two insertBlock calls in a row leave one empty paragraph between the right-aligned block and
    // the last text.
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText("nach zwei Absätzen", body);

    QByteArray rtf;
    EXPECT_EQ(roundTrip(doc, &rtf), rtftest::describe(doc)) << rtf.constData();
    EXPECT_TRUE(isSevenBit(rtf));
}

TEST(RtfWriterTest, FixturesSurviveReadWriteRead)
{
    for (const char* name : {"wordpad.rtf", "libreoffice.rtf", "word.rtf", "specials.rtf"}) {
        QTextDocument doc;
        ASSERT_EQ(readRtf(rtftest::fixture(name), doc), RtfReadStatus::Ok) << name;
        EXPECT_EQ(roundTrip(doc), rtftest::describe(doc)) << name;
    }
}

TEST(RtfWriterTest, EmptyParagraphsKeepTheirCount)
{
    // setPlainText makes one block per line, so a trailing "\n" adds an empty last block
    // ("a\n\nb\n" gives 4). These must survive even though the reader starts a new paragraph only
    // when content follows \par.
    const struct {
        const char* text;
        int blocks;
    } cases[] = {{"", 1}, {"a", 1}, {"\n", 2}, {"a\n\nb\n", 4}, {"\n\n\n", 4}};
    for (const auto& c : cases) {
        QTextDocument doc;
        doc.setPlainText(c.text);
        ASSERT_EQ(doc.blockCount(), c.blocks) << c.text;
        QTextDocument again;
        readRtf(writeRtf(doc), again);
        EXPECT_EQ(again.blockCount(), c.blocks) << c.text;
        EXPECT_EQ(again.toPlainText(), doc.toPlainText()) << c.text;
    }
}
