/*
 * Tests the RTF reader on sample files and inline RTF strings, checking the plain text, the read
 * status and the formatting of each run. Most text checks run twice: once through readRtf into a
 * QTextDocument and once through rtfToPlainText, so the two paths must give the same string.
 * Formatting is compared as rtftest::describe lines, one string per paragraph. Other cases cover
 * code pages, Unicode escapes, paragraph rules, group scoping, input that is not RTF, deep
 * nesting, oversized parameters and random bytes.
 */
#include "platform/text/RtfReader.h"

#include "RtfRuns.h"

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

using platform::readRtf;
using platform::RtfReadStatus;
using platform::rtfToPlainText;

namespace {

// Parses into a fresh document and returns its plain text; the status goes out only when a pointer
// is given, so text-only checks can leave it off.
QString read(const QByteArray& rtf, RtfReadStatus* status = nullptr)
{
    QTextDocument doc;
    const RtfReadStatus s = readRtf(rtf, doc);
    if (status)
        *status = s;
    return doc.toPlainText();
}

// The status check is non-fatal and tagged with the file name, so a failing fixture still returns
// its describe lines and the format diff stays visible.
QStringList describeFixture(const char* name)
{
    QTextDocument doc;
    EXPECT_EQ(readRtf(rtftest::fixture(name), doc), RtfReadStatus::Ok) << name;
    return rtftest::describe(doc);
}

} // namespace

TEST(RtfReaderTest, FixturesGiveTheirPlainText)
{
    const struct {
        const char* file;
        const char* text;
    } cases[] = {
        {"wordpad.rtf",
         "Prüfbericht Regalanlage\nDie Sichtprüfung ergab keine Schäden an den Stützen.\n"
         "Achtung: Traverse T-12 ist verbogen – Größe 3½ cm.\nmarkiert\n"
         "Blocksatz mit ÄÖÜ äöü ß und € 5\tTab\nneue Zeile\n·\tPunkt"},
        {"libreoffice.rtf",
         "Wartungsprotokoll\nGeprüft am 12.03.2024 von Herrn Müller.\n"
         "Rot markiert und unterstrichen „Zitat“ € αβ klein\nVerweis auf 2"},
        {"word.rtf", "Schadensmeldung\n·\tStütze verbogen\n·\tПроба łódź 日本\nRot info@example.org\nAlles"},
        {"specials.rtf",
         "Klammern { } und \\ Backslash\n"
         "geschütztes Leerzeichen, weiches\u00ADTrennzeichen, festes\u2011Trennzeichen\n"
         "Unicode €uro, negativ \uFB01, \U0001F600 Emoji, σ ohne Ersatz\n"
         "Gruppe αbc\n"
         "—–•‘’“”\n"
         "Spalte1\tSpalte2\nZeile2\n"
         "unbekanntes Steuerwort\n"
         "Bild weg\n"
         "sichtbar\n"
         "zwei Zeilen"},
    };
    for (const auto& c : cases) {
        const QByteArray rtf = rtftest::fixture(c.file);
        // Stops the test if a fixture reads as empty, since empty input would otherwise only show
        // up later as a NotRtf status mismatch.
        ASSERT_FALSE(rtf.isEmpty()) << c.file;
        RtfReadStatus status;
        EXPECT_EQ(read(rtf, &status), QString::fromUtf8(c.text)) << c.file;
        EXPECT_EQ(status, RtfReadStatus::Ok) << c.file;
        // the plain-text column must match what the editor shows
        EXPECT_EQ(rtfToPlainText(rtf), QString::fromUtf8(c.text)) << c.file;
    }
}

TEST(RtfReaderTest, WordPadFormatting)
{
    // The fifth paragraph holds U+2028, a line break inside a paragraph, which toPlainText turns
    // into the "\n" seen in the plain-text case for the same fixture.
    const QStringList expected = {
        "C sa13.3333|[Calibri 16 b]Prüfbericht Regalanlage",
        "L sa13.3333|[Calibri 11]Die |[Calibri 11 i]Sichtprüfung|[Calibri 11] ergab |[Calibri 11 u]keine"
        "|[Calibri 11] Schäden an den Stützen.",
        "L sa13.3333|[Calibri 11 fg#ff0000]Achtung:|[Calibri 11] Traverse |[Arial 11]T-12"
        "|[Calibri 11] ist verbogen – Größe 3½ cm.",
        "R sa13.3333|[Calibri 11 bg#ffff00]markiert",
        "J sa13.3333|[Calibri 11 fg#004dbb]Blocksatz mit ÄÖÜ äöü ß und € 5\tTab\u2028neue Zeile",
        "L sa13.3333|[Symbol 11]·|[Calibri 11]\tPunkt",
    };
    EXPECT_EQ(describeFixture("wordpad.rtf"), expected);
}

TEST(RtfReaderTest, LibreOfficeFormattingIgnoresStylesAndBidiGroups)
{
    const QStringList expected = {
        "C|[Liberation Serif 16 b]Wartungsprotokoll",
        "L sa9.33333|[Liberation Serif 12]Geprüft am 12.03.2024 von |[Liberation Serif 12 i]Herrn Müller"
        "|[Liberation Serif 12].",
        "L sa9.33333|[Liberation Serif 12 fg#c9211e]Rot markiert|[Liberation Serif 12] und "
        "|[Liberation Serif 12 u]unterstrichen|[Liberation Serif 12] „Zitat“ € αβ|[Arial 10] klein",
        "R sa9.33333|[Liberation Serif 12 u fg#0000ff]Verweis|[Liberation Serif 12] auf |[Liberation Serif 12 sup]2",
    };
    EXPECT_EQ(describeFixture("libreoffice.rtf"), expected);
}

TEST(RtfReaderTest, WordFormattingWithFontCharsetsListsFieldsAndPictures)
{
    // The "Cyr" and "CE" font names are separate font table entries, and each entry's charset
    // decides how its hex bytes decode, so the Cyrillic and Polish words depend on the font switch
    // before them.
    const QStringList expected = {
        "C sa10.6667|[Calibri 14 b]Schadensmeldung",
        "L li48 fi-24 sa10.6667|[Symbol 11]·\t|[Calibri 11]Stütze verbogen",
        "L li48 fi-24 sa10.6667|[Symbol 11]·\t|[Calibri Cyr 11]Проба|[Calibri 11] |[Calibri CE 11]łódź"
        "|[Calibri 11] |[MS Gothic 11]日本",
        "L sa10.6667|[Calibri 11 fg#ff0000]Rot|[Calibri 11] |[Calibri 11 u fg#0000ff]info@example.org",
        "L sa10.6667|[Calibri 11 b i u s]Alles",
    };
    EXPECT_EQ(describeFixture("word.rtf"), expected);
}

TEST(RtfReaderTest, CodePagesParagraphsAndSpecialWords)
{
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        // document and font code pages
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "При"},
        {"{\\rtf1\\mac \\'8a}", "ä"},
        {"{\\rtf1\\pc \\'81}", "ü"},
        {"{\\rtf1\\ansi\\ansicpg65001 \\'c3\\'a4}", "ä"},
        {"{\\rtf1\\ansicpg77777 \\'e4}", "ä"}, // unknown page: Windows-1252, also when used again
        {"{\\rtf1{\\fonttbl{\\f0 A;}{\\f1\\fcharset238 B;}}\\f1\\'9f\\f0\\'9f}", "źŸ"},
        {"{\\rtf1{\\fonttbl{\\f1\\cpg1253 G;}}\\f1\\'e1}", "α"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset1 D;}}\\ansicpg1250\\f0\\'9f}", "ź"},
        // double-byte page: a trail byte may come as a plain character, even "{" escaped
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS;}}\\f0\\'82\\'a0\\'83@\\'93\\'fa\\'96\\'7b}", "あァ日本"},
        // Unicode: skip counts, surrogates, values out of range
        {"{\\rtf1 a\\u-10179?b}", "a\uFFFDb"},
        {"{\\rtf1 x\\u99999?y}", "xy"},
        {"{\\rtf1\\uc0\\u252\\'fc}", "üü"},
        {"{\\rtf1\\uc2\\u252\\'fc\\'fcx}", "üx"},
        {"{\\rtf1\\u252\\tab x}", "üx"}, // a control word counts as one skipped character
        // paragraphs end at \par; a new one starts only with content
        {"{\\rtf1 a\\par}", "a"},
        {"{\\rtf1 a\\par\\par}", "a\n"},
        {"{\\rtf1 \\par a}", "\na"},
        {"{\\rtf1 }", ""},
        {"{\\rtf1 a\\page b\\par}", "a\nb"},
        {"{\\rtf1 a\\par\\sect b}", "a\nb"},
        {"{\\rtf1 \\trowd a\\cell b\\cell\\row c}", "a\tb\t\nc"},
        // what is not text
        {"{\\rtf1 a\r\nb\\\r\nc}", "ab\nc"},
        {"{\\rtf1 a\\'4\\'zz}", "azz"},
        {"{\\rtf1 a}b{c}", "a"},
        {"{\\rtf1 a{\\*\\unknown{\\b x}y}b}", "ab"},
        {"{\\rtf1 a{\\info{\\author b}}c}", "ac"},
        {"{\\rtf1 a\\u1234", "a\u04D2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.rtf), QString::fromUtf8(c.text)) << c.rtf;
        EXPECT_EQ(rtfToPlainText(c.rtf), QString::fromUtf8(c.text)) << c.rtf;
    }
}

TEST(RtfReaderTest, ZeroArgumentsSwitchFormattingOff)
{
    QTextDocument doc;
    readRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\b\\i\\ul\\strike a\\b0\\i0\\ul0\\strike0 b\\ul c\\ulnone d\\uldb e\\plain f}", doc);
    EXPECT_EQ(rtftest::describe(doc),
              QStringList{"L|[Arial 12 b i u s]a|[Arial 12]b|[Arial 12 u]c|[Arial 12]d|[Arial 12 u]e|[Arial 12]f"});
}

TEST(RtfReaderTest, GroupsRestoreTheOuterState)
{
    QTextDocument doc;
    // \fs values are half-points, so \fs20 gives 10 pt and \fs40 gives 20 pt; \cf1 picks red
    // because colour entry 0 is the empty slot before the first semicolon.
    readRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}{\\colortbl;\\red255\\green0\\blue0;}"
            "\\fs20 a{\\b\\f1\\fs40\\cf1 b{\\i c}d}e}",
            doc);
    // Each closing brace restores the state from before its group: c adds italic to b's state, d
    // drops only italic, and e returns to Arial 10.
    EXPECT_EQ(rtftest::describe(doc),
              QStringList{"L|[Arial 10]a|[Courier 20 b fg#ff0000]b|[Courier 20 b i fg#ff0000]c|[Courier 20 b fg#ff0000]d"
                          "|[Arial 10]e"});
}

TEST(RtfReaderTest, NotRtfLeavesTheDocumentEmpty)
{
    QTextDocument doc;
    // Filling the document first means isEmpty afterwards proves that NotRtf clears the target
    // instead of leaving old content.
    doc.setPlainText("alt");
    for (const QByteArray& input : {QByteArray(), QByteArray("Hallo"), QByteArray("}{\\rtf1 a}"), QByteArray("{\\rt")}) {
        EXPECT_EQ(readRtf(input, doc), RtfReadStatus::NotRtf) << input.constData();
        EXPECT_TRUE(doc.isEmpty());
        EXPECT_EQ(rtfToPlainText(input), QString());
    }
    // A UTF-8 byte order mark and a line break before the header are still accepted as RTF.
    EXPECT_TRUE(platform::isRtf("\xEF\xBB\xBF\r\n{\\rtf1 a}"));
    EXPECT_EQ(read("\xEF\xBB\xBF\r\n{\\rtf1 a}"), "a");
}

TEST(RtfReaderTest, HostileInputEndsCleanly)
{
    // deepOpen nests past the depth limit without closing, so "b" is never read and the status is
    // Truncated; deepBalanced closes every group, so "b" after them is read. longWord and
    // manyDigits check that an overlong control word or parameter is consumed without losing the
    // text after it.
    const QByteArray deepOpen = "{\\rtf1 a" + QByteArray(100000, '{') + "b";
    const QByteArray deepBalanced = "{\\rtf1 a" + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "b}";
    const QByteArray longWord = "{\\rtf1 \\" + QByteArray(200000, 'x') + " end}";
    const QByteArray manyDigits = "{\\rtf1 \\fs" + QByteArray(100000, '9') + " end}";
    const struct {
        QByteArray rtf;
        RtfReadStatus status;
        const char* text;
    } cases[] = {
        {deepOpen, RtfReadStatus::Truncated, "a"}, // the deep "b" lies past the depth limit
        {deepBalanced, RtfReadStatus::Ok, "ab"},
        {longWord, RtfReadStatus::Ok, "end"},
        {manyDigits, RtfReadStatus::Ok, "end"},
        {"{\\rtf1 a\\bin2147483647 bcd}", RtfReadStatus::Truncated, "a"},
        {"{\\rtf1 a\\bin99999999999999999999 bcd}", RtfReadStatus::Truncated, "a"},
        {"{\\rtf1 a\\bin-5 b}", RtfReadStatus::Ok, "ab"},
        {"{\\rtf1 a}}}}}", RtfReadStatus::Ok, "a"},
        {"{\\rtf1 a\\", RtfReadStatus::Truncated, "a"},
        {"{\\rtf1 a\\'", RtfReadStatus::Truncated, "a"},
        {"{\\rtf1{\\*", RtfReadStatus::Truncated, ""},
        {"{\\rtf1{\\fonttbl{\\f0 Ari", RtfReadStatus::Truncated, ""},
        {"{\\rtf1\\uc999999999\\u65 abc}", RtfReadStatus::Ok, "A"},
        {"{\\rtf1\\cf2147483647\\highlight-5\\f-1\\deff99 x}", RtfReadStatus::Ok, "x"},
    };
    for (const auto& c : cases) {
        RtfReadStatus status;
        EXPECT_EQ(read(c.rtf, &status), QString::fromUtf8(c.text)) << c.rtf.left(40).constData();
        EXPECT_EQ(status, c.status) << c.rtf.left(40).constData();
        EXPECT_EQ(rtfToPlainText(c.rtf), QString::fromUtf8(c.text)) << c.rtf.left(40).constData();
    }
}

TEST(RtfReaderTest, HugeSizesAreClampedAndGarbageIsRead)
{
    QTextDocument doc;
    // \fs2147483647 must be clamped; the test only requires every run's size to be above 0 and at
    // most 1638, which also forces \fs0 to give a positive size.
    readRtf("{\\rtf1\\fs2147483647 big\\fs0 small}", doc);
    const QTextBlock block = doc.begin();
    ASSERT_EQ(rtftest::describe(doc).size(), 1);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const double size = it.fragment().charFormat().fontPointSize();
        EXPECT_GT(size, 0);
        EXPECT_LE(size, 1638);
    }

    // A fixed seed makes the 1 << 20 = 1048576 random bytes identical on each run; the only
    // demands are that the header is accepted and that both reading paths agree.
    QRandomGenerator random(4711);
    QByteArray garbage = "{\\rtf1 ";
    for (int i = 0; i < 1 << 20; ++i)
        garbage.append(char(random.bounded(256)));
    const RtfReadStatus status = readRtf(garbage, doc);
    EXPECT_NE(status, RtfReadStatus::NotRtf);
    EXPECT_EQ(doc.toPlainText(), rtfToPlainText(garbage));
}
