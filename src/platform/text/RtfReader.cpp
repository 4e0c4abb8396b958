/*
 * Parses RTF in one forward pass over its bytes and hands the content to a Sink as formatted text
 * runs and paragraph ends. Parser::run sends braces to openGroup and closeGroup, backslash
 * sequences to controlWord, controlSymbol or the hex-byte branch, and other bytes to textByte.
 * Each nested group pushes a copy of its parent's State, so properties and destination revert at
 * its '}'. Text bytes wait in m_bytes, are decoded with the current font's code page, then join
 * m_run until the format changes or the paragraph ends. readRtf feeds a DocumentSink that fills a
 * QTextDocument, and rtfToPlainText feeds a PlainTextSink that builds the same text as a string.
 */
#include "platform/text/RtfReader.h"

#include "platform/text/RtfCodePage.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// Deeper groups are read past without effect: no real document nests this far.
constexpr int kMaxDepth = 256;
// Longer control words are still read past in run, but they are never looked up in the keyword
// table.
constexpr int kMaxKeywordLength = 32;
// 24 half-points is 12 points; it applies when no \fs is given and when \fs comes without a
// parameter.
constexpr int kDefaultHalfPoints = 24;
// Dividing twips by this gives pixels, so \li720 becomes a 48-pixel margin.
constexpr double kTwipsPerPixel = 15.0; // 1440 twips per inch at 96 pixels per inch

// Where the current group's text goes; Skip discards everything, nested control words included,
// until that group closes.
enum class Dest : quint8 { Text, FontTable, ColorTable, Skip };

// Compared whole with == to decide when buffered bytes or a run must be flushed, and used as the
// key of the charFormat cache.
struct CharProps {
    int font = -1; // -1: the document's default font
    int halfPoints = kDefaultHalfPoints;
    int foreground = 0; // colour table index; 0 is "auto"
    int background = 0;
    qint8 vertical = 0; // 1 superscript, -1 subscript
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    bool operator==(const CharProps&) const = default;
};

// Indents and spacing stay in twips as read; blockFormat converts them to pixels only when a
// format is built.
struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    bool operator==(const ParaProps&) const = default;
};

// One entry per open group: a copy of the parent on '{' and dropped on '}', so anything set inside
// a group ends with it.
struct State {
    Dest dest = Dest::Text;
    CharProps chr;
    ParaProps para;
    int unicodeSkip = 1;
};

struct FontEntry {
    QByteArray nameBytes;
    QString name;
    int codePage = 0; // 0: the document's page
    QFont::StyleHint hint = QFont::AnyStyle;
    bool nameDone = false;
};

// Receives the content: runs of text with one character format, and paragraph ends.
class Sink {
public:
    virtual ~Sink() = default;
    // False lets the parser skip building formats and pass default-constructed ones instead.
    virtual bool wantsFormats() const = 0;
    virtual void text(const QString& text, const QTextCharFormat& format) = 0;
    // block is the ending paragraph's format, and mark is the character format of its end mark.
    virtual void paragraphEnd(const QTextBlockFormat& block, const QTextCharFormat& mark) = 0;
    // Called once after parsing, with the format of the last paragraph and whether text came after
    // the last paragraph end.
    virtual void finish(const QTextBlockFormat& block, bool paragraphOpen) = 0;
};

// Many RTF words map to one value, for example every underline style maps to UlOther and both
// \cell and \nestcell map to Cell.
enum class Kw : quint8 {
    // document
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Uc, U, Bin, Star,
    // destinations
    FontTbl, ColorTbl, SkipDest,
    // font table
    F, FCharset, Cpg, FNil, FRoman, FSwiss, FModern, FScript, FDecor, FTech,
    Red, Green, Blue,
    // character
    Plain, B, I, Ul, UlNone, UlOther, Strike, Fs, Cf, Highlight, Super, Sub, NoSuperSub, V,
    // paragraph
    Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa,
    // breaks and characters
    Par, Line, Tab, Cell, Row, Page, Sect,
    EmDash, EnDash, EmSpace, EnSpace, QmSpace, Bullet, LQuote, RQuote, LDblQuote, RDblQuote,
};

// Built on the first call. Its keys are views of string literals, so a lookup with a string_view
// slice of the input needs no allocation. Words that are not listed are ignored by controlWord.
const std::unordered_map<std::string_view, Kw>& keywords()
{
    static const std::unordered_map<std::string_view, Kw> table = {
        {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca}, {"ansicpg", Kw::AnsiCpg},
        {"deff", Kw::Deff}, {"uc", Kw::Uc}, {"u", Kw::U}, {"bin", Kw::Bin},
        {"fonttbl", Kw::FontTbl}, {"colortbl", Kw::ColorTbl},
        // destinations whose content is not text of the document
        {"info", Kw::SkipDest}, {"stylesheet", Kw::SkipDest}, {"header", Kw::SkipDest}, {"headerl", Kw::SkipDest},
        {"headerr", Kw::SkipDest}, {"headerf", Kw::SkipDest}, {"footer", Kw::SkipDest}, {"footerl", Kw::SkipDest},
        {"footerr", Kw::SkipDest}, {"footerf", Kw::SkipDest}, {"footnote", Kw::SkipDest}, {"annotation", Kw::SkipDest},
        {"pict", Kw::SkipDest}, {"object", Kw::SkipDest}, {"nonshppict", Kw::SkipDest}, {"shp", Kw::SkipDest},
        {"listtable", Kw::SkipDest}, {"listoverridetable", Kw::SkipDest}, {"revtbl", Kw::SkipDest},
        {"rsidtbl", Kw::SkipDest}, {"filetbl", Kw::SkipDest}, {"xmlnstbl", Kw::SkipDest}, {"fldinst", Kw::SkipDest},
        {"themedata", Kw::SkipDest}, {"colorschememapping", Kw::SkipDest}, {"latentstyles", Kw::SkipDest},
        {"datastore", Kw::SkipDest}, {"pgdsctbl", Kw::SkipDest}, {"private", Kw::SkipDest}, {"pn", Kw::SkipDest},
        {"txe", Kw::SkipDest}, {"xe", Kw::SkipDest}, {"tc", Kw::SkipDest}, {"template", Kw::SkipDest},
        {"f", Kw::F}, {"fcharset", Kw::FCharset}, {"cpg", Kw::Cpg}, {"fnil", Kw::FNil}, {"froman", Kw::FRoman},
        {"fswiss", Kw::FSwiss}, {"fmodern", Kw::FModern}, {"fscript", Kw::FScript}, {"fdecor", Kw::FDecor},
        {"ftech", Kw::FTech}, {"fbidi", Kw::FNil},
        {"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue},
        {"plain", Kw::Plain}, {"b", Kw::B}, {"i", Kw::I}, {"ul", Kw::Ul}, {"ulnone", Kw::UlNone},
        {"uld", Kw::UlOther}, {"uldb", Kw::UlOther}, {"ulw", Kw::UlOther}, {"uldash", Kw::UlOther},
        {"uldashd", Kw::UlOther}, {"uldashdd", Kw::UlOther}, {"ulth", Kw::UlOther}, {"ulwave", Kw::UlOther},
        {"ulhwave", Kw::UlOther}, {"ululdbwave", Kw::UlOther}, {"ulthd", Kw::UlOther}, {"ulthdash", Kw::UlOther},
        {"ulldash", Kw::UlOther}, {"strike", Kw::Strike}, {"striked", Kw::Strike}, {"fs", Kw::Fs}, {"cf", Kw::Cf},
        {"highlight", Kw::Highlight}, {"cb", Kw::Highlight}, {"chcbpat", Kw::Highlight}, {"super", Kw::Super},
        {"sub", Kw::Sub}, {"nosupersub", Kw::NoSuperSub}, {"v", Kw::V},
        {"pard", Kw::Pard}, {"ql", Kw::Ql}, {"qc", Kw::Qc}, {"qr", Kw::Qr}, {"qj", Kw::Qj},
        {"li", Kw::Li}, {"ri", Kw::Ri}, {"fi", Kw::Fi}, {"sb", Kw::Sb}, {"sa", Kw::Sa},
        {"par", Kw::Par}, {"line", Kw::Line}, {"tab", Kw::Tab}, {"cell", Kw::Cell}, {"nestcell", Kw::Cell},
        {"row", Kw::Row}, {"nestrow", Kw::Row}, {"page", Kw::Page}, {"sect", Kw::Sect},
        {"emdash", Kw::EmDash}, {"endash", Kw::EnDash}, {"emspace", Kw::EmSpace}, {"enspace", Kw::EnSpace},
        {"qmspace", Kw::QmSpace}, {"bullet", Kw::Bullet}, {"lquote", Kw::LQuote}, {"rquote", Kw::RQuote},
        {"ldblquote", Kw::LDblQuote}, {"rdblquote", Kw::RDblQuote},
    };
    return table;
}

// Returns -1 for a non-hex byte, which ends the \' digit loop in run.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ASCII letters only, so a byte of 0x80 or above never extends a control word.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads its input once through run. The position m_in and the end m_end point into the parser's
// own m_input.
class Parser {
public:
    // m_input is declared before m_in and m_end, and members are initialized in declaration order,
    // so the pointers are taken from the member's data and not from the argument.
    Parser(const QByteArray& input, Sink& sink)
        : m_input(input), m_in(m_input.constData()), m_end(m_in + m_input.size()), m_sink(sink)
    {
        // openGroup never lets the stack grow past kMaxDepth, so this one reservation covers every
        // push.
        m_stack.reserve(kMaxDepth);
    }

    RtfReadStatus run();

private:
    // tokens
    void openGroup();
    void closeGroup();
    void controlWord(std::string_view word, bool hasParam, int param);
    void controlSymbol(char c);
    void textByte(char c);

    // content
    void addByte(uchar byte);
    void addUnit(char16_t unit);
    void addChar(char16_t c);
    void flushBytes();
    void flushRun();
    void appendToRun(QStringView text, const CharProps& props);
    void endParagraph(bool onlyWhenOpen);
    bool skipping() { return m_skipCount > 0; }

    // tables
    FontEntry& currentFontEntry();
    void fontTableText(char c);
    void flushFontName(FontEntry& font);
    void colorTableText(char c);

    QTextCharFormat charFormat(const CharProps& props);
    QTextBlockFormat blockFormat(const ParaProps& props) const;
    int codePageOf(const CharProps& props);

    // The innermost group; every caller checks first that m_stack is not empty.
    State& state() { return m_stack.back(); }

    const QByteArray m_input;
    const char* m_in;
    const char* m_end;
    Sink& m_sink;
    std::vector<State> m_stack;
    // While this is non-zero, every token other than braces is ignored; only the count is kept so
    // that the braces still pair up.
    int m_overflowDepth = 0; // groups opened beyond kMaxDepth
    // Set by the first '{'. Without it, run reports NotRtf.
    bool m_started = false;
    // Set when the top-level group closes or when a second top-level group opens; this ends the
    // loop in run.
    bool m_finished = false;
    // Set when a \bin length runs past the end of the input.
    bool m_truncated = false;

    // Document code page from \ansi, \mac, \pc, \pca or \ansicpgN; used for text and font names
    // whose font has no page of its own.
    int m_codePage = 1252;
    int m_defaultFont = 0; // without \deff, font 0 as word processors do
    std::unordered_map<int, FontEntry> m_fonts;
    // Number of the font table entry being read, or -1 when no entry is being read.
    int m_fontEntry = -1;
    std::vector<QColor> m_colors;
    // \red, \green and \blue collect here until a ';'; m_colorTouched tells an entry with no
    // components, the "auto" entry, apart from black.
    QColor m_pendingColor;
    bool m_colorTouched = false;

    // A \bin block, a hex escape, a control word, a control symbol or a text byte each count as
    // one; a brace clears the count.
    int m_skipCount = 0; // characters left to skip after \uN

    // Raw text bytes that have not been decoded yet, all with the props in m_bytesProps.
    QByteArray m_bytes;
    CharProps m_bytesProps;
    // Decoded text that has not been sent yet, all with one CharProps.
    QString m_run;
    CharProps m_runProps;
    char16_t m_pendingHigh = 0;
    // True when text was added after the last paragraph end.
    bool m_paragraphOpen = false;
    // Paragraph properties in force at the last text or paragraph end; passed to finish.
    ParaProps m_lastPara;

    // Single-entry cache: charFormat rebuilds the format only when the props differ from the last
    // call.
    bool m_formatCached = false;
    CharProps m_cachedProps;
    QTextCharFormat m_cachedFormat;
};

RtfReadStatus Parser::run()
{
    const char* p = m_in;
    while (p < m_end && !m_finished) {
        const char c = *p;
        if (c == '{') {
            ++p;
            if (m_skipCount > 0)
                m_skipCount = 0;
            openGroup();
        } else if (c == '}') {
            ++p;
            if (m_skipCount > 0)
                m_skipCount = 0;
            closeGroup();
        } else if (c == '\\') {
            ++p;
            // A backslash as the last byte ends the input.
            if (p >= m_end)
                break;
            if (isLetter(*p)) {
                const char* wordStart = p;
                while (p < m_end && isLetter(*p))
                    ++p;
                std::string_view word(wordStart, size_t(p - wordStart));
                bool hasParam = false;
                bool negative = false;
                qint64 value = 0;
                // '-' counts as a sign only when a digit follows it; otherwise it stays for the
                // next token.
                if (p < m_end && *p == '-' && p + 1 < m_end && isDigit(p[1])) {
                    negative = true;
                    ++p;
                }
                while (p < m_end && isDigit(*p)) {
                    hasParam = true;
                    // Clamping at 2147483647 keeps long digit strings from overflowing;
                    // \fs99999999999 reads as 2147483647, and the keyword's own clamp then
                    // applies, giving 3276.
                    value = std::min<qint64>(value * 10 + (*p - '0'), 0x7FFFFFFF);
                    ++p;
                }
                // A single space after a control word is its delimiter and is consumed.
                if (p < m_end && *p == ' ')
                    ++p;
                const int param = int(negative ? -value : value);
                // Handled before any destination or depth check, so the payload is jumped over
                // even inside skipped or overflow groups; \bin4 skips the next 4 bytes, and \bin0
                // or a negative length skips none.
                if (word == "bin" && hasParam) {
                    // binary data is never text, in any destination
                    if (param > m_end - p) {
                        // A length past the end of the input marks it truncated and stops reading.
                        m_truncated = true;
                        p = m_end;
                    } else if (param > 0) {
                        p += param;
                    }
                    // The whole \bin block counts as one fallback character.
                    if (m_skipCount > 0)
                        --m_skipCount;
                    continue;
                }
                if (m_skipCount > 0) {
                    --m_skipCount;
                    continue;
                }
                if (word.size() <= size_t(kMaxKeywordLength))
                    controlWord(word, hasParam, param);
            } else {
                const char symbol = *p++;
                if (symbol == '\'') {
                    int byte = 0;
                    int digits = 0;
                    // At most two hex digits are read: "\'e9" gives 0xE9. "\'g" reads no digit and
                    // adds nothing.
                    while (digits < 2 && p < m_end && hexValue(*p) >= 0) {
                        byte = byte * 16 + hexValue(*p);
                        ++p;
                        ++digits;
                    }
                    if (m_skipCount > 0) {
                        --m_skipCount;
                        continue;
                    }
                    // Hex bytes count as text and as font name bytes; in the colour table and in
                    // skipped groups they have no effect.
                    if (digits > 0 && m_overflowDepth == 0 && !m_stack.empty()) {
                        const Dest dest = state().dest;
                        if (dest == Dest::Text)
                            addByte(uchar(byte));
                        else if (dest == Dest::FontTable)
                            fontTableText(char(byte));
                    }
                } else {
                    // An escaped CR or LF is not taken as a fallback character, so it still
                    // reaches controlSymbol and ends a paragraph.
                    if (m_skipCount > 0 && symbol != '\r' && symbol != '\n') {
                        --m_skipCount;
                        continue;
                    }
                    controlSymbol(symbol);
                }
            }
        } else {
            ++p;
            // Raw CR and LF only lay out the RTF source: they are neither text nor fallback
            // characters.
            if (c == '\r' || c == '\n')
                continue;
            if (m_skipCount > 0) {
                --m_skipCount;
                continue;
            }
            textByte(c);
        }
    }
    // With no '{' ever seen, the sink is not flushed and finish is not called.
    if (!m_started)
        return RtfReadStatus::NotRtf;
    // Buffered bytes join the run first, the run then goes to the sink, and finish comes last.
    flushBytes();
    flushRun();
    m_sink.finish(blockFormat(m_lastPara), m_paragraphOpen);
    // Ok needs the top-level group to have ended and no \bin to have run past the end; input that
    // simply stops inside a group is Truncated.
    return (m_finished && !m_truncated) ? RtfReadStatus::Ok : RtfReadStatus::Truncated;
}

void Parser::openGroup()
{
    // Past the depth limit, groups are only counted so that their closing braces are matched.
    if (m_overflowDepth > 0 || int(m_stack.size()) >= kMaxDepth) {
        ++m_overflowDepth;
        return;
    }
    // The first '{' creates the root State with default properties.
    if (m_stack.empty()) {
        if (m_started) { // a second top-level group: the document has ended
            m_finished = true;
            return;
        }
        m_started = true;
        m_stack.emplace_back();
        return;
    }
    // The new group starts as a copy of its parent, taken into a local before the vector grows.
    const State inner = m_stack.back();
    m_stack.push_back(inner);
}

void Parser::closeGroup()
{
    // Overflow groups close first, because they were opened last.
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return;
    }
    // A '}' before the first '{' is ignored.
    if (m_stack.empty())
        return;
    const Dest dest = state().dest;
    // An entry closed by '}' without a ';' still gets its name: "{\f1 Arial}" ends with the name
    // "Arial".
    if (dest == Dest::FontTable && m_fontEntry >= 0) {
        FontEntry& font = currentFontEntry();
        if (!font.nameDone && !font.nameBytes.isEmpty()) // a name without its ';'
            fontTableText(';');
    }
    m_stack.pop_back();
    // Closing the top-level group ends parsing, and leaving the font table ends the current font
    // entry.
    if (m_stack.empty())
        m_finished = true;
    else if (dest == Dest::FontTable && state().dest != Dest::FontTable)
        m_fontEntry = -1;
}

void Parser::textByte(char c)
{
    if (m_stack.empty() || m_overflowDepth > 0)
        return;
    switch (state().dest) {
    case Dest::Text:
        // In text, a tab is kept and other bytes below 0x20 are dropped; bytes of 0x80 and above
        // are kept for decoding.
        if (c == '\t')
            addChar(u'\t');
        else if (uchar(c) >= 0x20)
            addByte(uchar(c));
        break;
    case Dest::FontTable: fontTableText(c); break;
    case Dest::ColorTable: colorTableText(c); break;
    case Dest::Skip: break;
    }
}

void Parser::controlSymbol(char c)
{
    if (m_stack.empty() || m_overflowDepth > 0)
        return;
    State& s = state();
    if (c == '*') {
        // an optional destination: none of them carries text we show
        s.dest = Dest::Skip;
        return;
    }
    // Escaped braces and backslashes inside the font table are characters of the font name.
    if (s.dest == Dest::FontTable && (c == '\\' || c == '{' || c == '}')) {
        fontTableText(c);
        return;
    }
    if (s.dest != Dest::Text)
        return;
    switch (c) {
    case '\\':
    case '{':
    // Literal characters go through addByte so they join the surrounding bytes in one decode.
    case '}': addByte(uchar(c)); break;
    case '~': addChar(0x00A0); break;
    case '-': addChar(0x00AD); break;
    case '_': addChar(0x2011); break;
    case '\r':
    // An escaped line break ends a paragraph the same way \par does.
    case '\n': endParagraph(false); break;
    case '\t': addChar(u'\t'); break;
    default: break; // \| \: and the like
    }
}

void Parser::controlWord(std::string_view word, bool hasParam, int param)
{
    if (m_stack.empty() || m_overflowDepth > 0)
        return;
    const auto& table = keywords();
    const auto it = table.find(word);
    // Words not in the table have no effect.
    if (it == table.end())
        return;
    State& s = state();
    const Kw kw = it->second;
    // Flag words such as \b turn on with no parameter or with a non-zero one; \b0 turns off.
    const bool on = !hasParam || param != 0;

    // Inside a skipped group nothing takes effect, not even a nested \fonttbl.
    if (s.dest == Dest::Skip)
        return;
    if (kw == Kw::SkipDest) {
        s.dest = Dest::Skip;
        return;
    }
    if (kw == Kw::FontTbl) {
        s.dest = Dest::FontTable;
        // Entries from an earlier font table stay in m_fonts; the colour table, below, starts
        // empty each time.
        m_fontEntry = -1;
        return;
    }
    if (kw == Kw::ColorTbl) {
        s.dest = Dest::ColorTable;
        m_colors.clear();
        m_colorTouched = false;
        m_pendingColor = QColor(0, 0, 0);
        return;
    }

    if (s.dest == Dest::FontTable) {
        switch (kw) {
        // \fN starts a new entry and replaces any earlier entry with the same number; \f without a
        // parameter starts entry 0.
        case Kw::F:
            m_fontEntry = param;
            m_fonts[param] = FontEntry();
            break;
        case Kw::FCharset:
            // \fcharset sets the page only when none is set yet, so an earlier \cpg is kept, while
            // a later \cpg overrides it.
            if (m_fontEntry >= 0 && currentFontEntry().codePage == 0)
                currentFontEntry().codePage = rtf::codePageForCharset(param, 0);
            break;
        case Kw::Cpg:
            if (m_fontEntry >= 0 && hasParam)
                currentFontEntry().codePage = param;
            break;
        // The bytes collected so far are decoded first, so the name keeps its order. The skip
        // count is set even when the unit is dropped, so its '?' fallback does not enter the name.
        // Names stop growing at 256 units.
        case Kw::U: // a name in Unicode ("\u-255?\u-179?...")
            if (hasParam) {
                if (m_fontEntry >= 0 && !currentFontEntry().nameDone && currentFontEntry().name.size() < 256 &&
                    param >= -32768 && param <= 65535 && param != 0) {
                    FontEntry& font = currentFontEntry();
                    flushFontName(font);
                    // Negative parameters are RTF's signed 16-bit form: -255 + 65536 = 65281,
                    // which is U+FF01.
                    font.name.append(QChar(char16_t(param < 0 ? param + 65536 : param)));
                }
                m_skipCount = s.unicodeSkip;
            }
            break;
        case Kw::FNil: if (m_fontEntry >= 0) currentFontEntry().hint = QFont::AnyStyle; break;
        case Kw::FRoman: if (m_fontEntry >= 0) currentFontEntry().hint = QFont::Serif; break;
        case Kw::FSwiss: if (m_fontEntry >= 0) currentFontEntry().hint = QFont::SansSerif; break;
        case Kw::FModern: if (m_fontEntry >= 0) currentFontEntry().hint = QFont::TypeWriter; break;
        case Kw::FScript: if (m_fontEntry >= 0) currentFontEntry().hint = QFont::Cursive; break;
        case Kw::FDecor: if (m_fontEntry >= 0) currentFontEntry().hint = QFont::Decorative; break;
        case Kw::FTech: if (m_fontEntry >= 0) currentFontEntry().hint = QFont::AnyStyle; break;
        default: break;
        }
        return;
    }
    if (s.dest == Dest::ColorTable) {
        // Components are clamped, so \red300 gives 255; a component without a parameter gives 0.
        const int v = std::clamp(param, 0, 255);
        switch (kw) {
        case Kw::Red: m_pendingColor.setRed(v); m_colorTouched = true; break;
        case Kw::Green: m_pendingColor.setGreen(v); m_colorTouched = true; break;
        case Kw::Blue: m_pendingColor.setBlue(v); m_colorTouched = true; break;
        default: break;
        }
        return;
    }

    CharProps& chr = s.chr;
    ParaProps& para = s.para;
    // Lengths are clamped to ±31680 twips, which is ±2112 pixels after blockFormat.
    const int twips = std::clamp(param, -31680, 31680);
    switch (kw) {
    case Kw::Ansi: m_codePage = 1252; break;
    case Kw::Mac: m_codePage = 10000; break;
    case Kw::Pc: m_codePage = 437; break;
    case Kw::Pca: m_codePage = 850; break;
    // \ansicpg0 and negative pages are ignored.
    case Kw::AnsiCpg: if (hasParam && param > 0) m_codePage = param; break;
    case Kw::Deff: if (hasParam) m_defaultFont = param; break;
    case Kw::Uc: if (hasParam) s.unicodeSkip = std::clamp(param, 0, 16); break;
    case Kw::U:
        if (hasParam) {
            // A parameter out of range adds nothing, but it still sets the skip count.
            if (param >= -32768 && param <= 65535)
                addUnit(char16_t(param < 0 ? param + 65536 : param));
            m_skipCount = s.unicodeSkip;
        }
        break;
    case Kw::F: if (hasParam) chr.font = param; break;
    // \plain resets every character property to its default, and \pard does the same for paragraph
    // properties.
    case Kw::Plain: chr = CharProps(); break;
    case Kw::B: chr.bold = on; break;
    case Kw::I: chr.italic = on; break;
    case Kw::Ul: chr.underline = on; break;
    case Kw::UlNone: chr.underline = false; break;
    case Kw::UlOther: chr.underline = on; break;
    case Kw::Strike: chr.strike = on; break;
    // \fs is clamped to 1..3276 half-points; \fs alone goes back to 12 points.
    case Kw::Fs: chr.halfPoints = hasParam ? std::clamp(param, 1, 3276) : kDefaultHalfPoints; break;
    // A negative colour index becomes 0, which means auto.
    case Kw::Cf: chr.foreground = std::max(param, 0); break;
    case Kw::Highlight: chr.background = std::max(param, 0); break;
    case Kw::Super: chr.vertical = on ? 1 : 0; break;
    case Kw::Sub: chr.vertical = on ? -1 : 0; break;
    case Kw::NoSuperSub: chr.vertical = 0; break;
    case Kw::V: chr.hidden = on; break;
    case Kw::Pard: para = ParaProps(); break;
    case Kw::Ql: para.align = Qt::AlignLeft; break;
    case Kw::Qc: para.align = Qt::AlignHCenter; break;
    case Kw::Qr: para.align = Qt::AlignRight; break;
    case Kw::Qj: para.align = Qt::AlignJustify; break;
    case Kw::Li: para.leftIndent = twips; break;
    case Kw::Ri: para.rightIndent = twips; break;
    case Kw::Fi: para.firstIndent = twips; break;
    // Negative spacing before or after a paragraph is read as 0.
    case Kw::Sb: para.spaceBefore = std::max(twips, 0); break;
    case Kw::Sa: para.spaceAfter = std::max(twips, 0); break;
    case Kw::Par:
    // \page and \sect end only a paragraph that has content, so "\par\sect" adds no empty
    // paragraph.
    case Kw::Row: endParagraph(false); break;
    case Kw::Page:
    case Kw::Sect: endParagraph(true); break;
    case Kw::Line: addChar(QChar::LineSeparator); break;
    case Kw::Tab:
    // Table cells are flattened into tab-separated text.
    case Kw::Cell: addChar(u'\t'); break;
    case Kw::EmDash: addChar(0x2014); break;
    case Kw::EnDash: addChar(0x2013); break;
    case Kw::EmSpace: addChar(0x2003); break;
    case Kw::EnSpace: addChar(0x2002); break;
    case Kw::QmSpace: addChar(0x2005); break;
    case Kw::Bullet: addChar(0x2022); break;
    case Kw::LQuote: addChar(0x2018); break;
    case Kw::RQuote: addChar(0x2019); break;
    case Kw::LDblQuote: addChar(0x201C); break;
    case Kw::RDblQuote: addChar(0x201D); break;
    default: break;
    }
}

FontEntry& Parser::currentFontEntry()
{
    // operator[] creates the entry if it is missing; every caller first checks that m_fontEntry is
    // not negative.
    return m_fonts[m_fontEntry];
}

void Parser::fontTableText(char c)
{
    if (m_fontEntry < 0)
        return;
    FontEntry& font = currentFontEntry();
    if (font.nameDone)
        return;
    // ';' ends the name: the collected bytes are decoded, whitespace is trimmed, and any later
    // text in the entry is ignored.
    if (c == ';') {
        flushFontName(font);
        font.name = font.name.trimmed();
        font.nameDone = true;
        return;
    }
    // Bytes past 256 are dropped.
    if (font.nameBytes.size() < 256)
        font.nameBytes.append(c);
}

void Parser::flushFontName(FontEntry& font)
{
    // Uses the entry's own page, or else the document page in force at the moment of flushing.
    rtf::appendDecoded(font.name, font.codePage ? font.codePage : m_codePage, font.nameBytes.constData(),
                       font.nameBytes.size());
    font.nameBytes.clear();
}

void Parser::colorTableText(char c)
{
    // Only ';' matters here; spaces and other text in the colour table are ignored.
    if (c != ';')
        return;
    // An entry without components is stored as an invalid QColor, so charFormat sets no colour for
    // it: "{\colortbl ;\red255\green0\blue0;}" gives [invalid, red], and \cf1 is red.
    m_colors.push_back(m_colorTouched ? m_pendingColor : QColor());
    m_pendingColor = QColor(0, 0, 0);
    m_colorTouched = false;
}

int Parser::codePageOf(const CharProps& props)
{
    // Font -1 means the default font from \deff, or 0; a font without its own page falls back to
    // the document page.
    const int index = props.font >= 0 ? props.font : m_defaultFont;
    if (index >= 0) {
        const auto it = m_fonts.find(index);
        if (it != m_fonts.end() && it->second.codePage != 0)
            return it->second.codePage;
    }
    return m_codePage;
}

void Parser::addByte(uchar byte)
{
    const CharProps& props = state().chr;
    // Hidden (\v) text is dropped before it is buffered.
    if (props.hidden)
        return;
    // Bytes with different props are decoded separately, because the code page depends on the
    // font.
    if (!m_bytes.isEmpty() && !(props == m_bytesProps))
        flushBytes();
    if (m_bytes.isEmpty()) {
        // A high surrogate that was not followed by its low half becomes U+FFFD, ahead of the new
        // bytes.
        if (m_pendingHigh) {
            m_pendingHigh = 0;
            appendToRun(u"\uFFFD", m_runProps);
        }
        m_bytesProps = props;
    }
    m_bytes.append(char(byte));
}

void Parser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    QString decoded;
    rtf::appendDecoded(decoded, codePageOf(m_bytesProps), m_bytes.constData(), m_bytes.size());
    m_bytes.clear();
    // keep out what QTextDocument would read as structure
    decoded.removeIf([](QChar ch) {
        const char16_t u = ch.unicode();
        return (u < 0x20 && u != '\t') || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1;
    });
    decoded.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    appendToRun(decoded, m_bytesProps);
}

void Parser::addUnit(char16_t unit)
{
    if (state().chr.hidden)
        return;
    // Buffered bytes are flushed first, so the unit lands after the text that came before it.
    flushBytes();
    const CharProps& props = state().chr;
    // A high surrogate waits for its partner; a second high surrogate in a row turns the first one
    // into U+FFFD.
    if (QChar::isHighSurrogate(unit)) {
        if (m_pendingHigh)
            appendToRun(u"\uFFFD", props);
        m_pendingHigh = unit;
        return;
    }
    if (QChar::isLowSurrogate(unit)) {
        if (m_pendingHigh) {
            const char16_t pair[2] = {m_pendingHigh, unit};
            m_pendingHigh = 0;
            appendToRun(QStringView(pair, 2), props);
        } else {
            appendToRun(u"\uFFFD", props);
        }
        return;
    }
    // The same characters that flushBytes removes are dropped here.
    if ((unit < 0x20 && unit != '\t') || unit == 0xFFFC || unit == 0xFDD0 || unit == 0xFDD1)
        unit = 0;
    // A paragraph separator inside text would split the block, so it becomes a line separator;
    // only paragraphEnd ends paragraphs.
    if (unit == QChar::ParagraphSeparator)
        unit = QChar::LineSeparator;
    if (m_pendingHigh) {
        m_pendingHigh = 0;
        appendToRun(u"\uFFFD", props);
    }
    if (unit)
        appendToRun(QStringView(&unit, 1), props);
}

void Parser::addChar(char16_t c)
{
    addUnit(c);
}

void Parser::appendToRun(QStringView text, const CharProps& props)
{
    if (text.isEmpty())
        return;
    // A change of props flushes the run, so each text call to the sink carries a single format.
    if (!m_run.isEmpty() && !(props == m_runProps))
        flushRun();
    m_runProps = props;
    m_run.append(text);
    m_paragraphOpen = true;
    // Records the paragraph properties in force at the latest text, which finish applies to a
    // final paragraph that has no end mark.
    if (!m_stack.empty())
        m_lastPara = state().para;
}

void Parser::flushRun()
{
    if (m_run.isEmpty())
        return;
    // A sink that wants no formats gets a default format, and charFormat is not called.
    m_sink.text(m_run, m_sink.wantsFormats() ? charFormat(m_runProps) : QTextCharFormat());
    m_run.clear();
}

void Parser::endParagraph(bool onlyWhenOpen)
{
    flushBytes();
    // A dangling high surrogate becomes U+FFFD inside the paragraph that is ending.
    if (m_pendingHigh) {
        m_pendingHigh = 0;
        appendToRun(u"\uFFFD", m_runProps);
    }
    // Used by \page and \sect, so that they add no empty paragraph.
    if (onlyWhenOpen && !m_paragraphOpen && m_run.isEmpty())
        return;
    flushRun();
    const State& s = state();
    // Takes the properties of the innermost group at the moment of \par, so "\qc text\par" centres
    // the paragraph that it ends.
    if (m_sink.wantsFormats())
        m_sink.paragraphEnd(blockFormat(s.para), charFormat(s.chr));
    else
        m_sink.paragraphEnd(QTextBlockFormat(), QTextCharFormat());
    m_paragraphOpen = false;
    m_lastPara = s.para;
}

QTextCharFormat Parser::charFormat(const CharProps& props)
{
    // Consecutive runs with equal props reuse the last format that was built.
    if (m_formatCached && props == m_cachedProps)
        return m_cachedFormat;
    QTextCharFormat f;
    // The family is set only when the table gives the font a non-empty name; otherwise the
    // document's default font applies.
    const int index = props.font >= 0 ? props.font : m_defaultFont;
    const auto font = m_fonts.find(index);
    if (font != m_fonts.end() && !font->second.name.isEmpty()) {
        f.setFontFamilies({font->second.name});
        if (font->second.hint != QFont::AnyStyle)
            f.setFontStyleHint(font->second.hint);
    }
    // Half-points become points: 24 gives 12, and 21 gives 10.5.
    f.setFontPointSize(props.halfPoints / 2.0);
    if (props.bold)
        f.setFontWeight(QFont::Bold);
    if (props.italic)
        f.setFontItalic(true);
    if (props.underline)
        f.setFontUnderline(true);
    if (props.strike)
        f.setFontStrikeOut(true);
    if (props.vertical)
        f.setVerticalAlignment(props.vertical > 0 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
    // Index 0, an index past the table and an entry without components all give an invalid colour,
    // and then no brush is set.
    auto color = [this](int i) { return (i > 0 && size_t(i) < m_colors.size()) ? m_colors[size_t(i)] : QColor(); };
    if (const QColor c = color(props.foreground); c.isValid())
        f.setForeground(c);
    if (const QColor c = color(props.background); c.isValid())
        f.setBackground(c);
    m_formatCached = true;
    m_cachedProps = props;
    m_cachedFormat = f;
    return f;
}

QTextBlockFormat Parser::blockFormat(const ParaProps& props) const
{
    QTextBlockFormat f;
    // Margins are set only when non-zero; \fi-360 becomes a text indent of -24 pixels.
    f.setAlignment(props.align);
    if (props.leftIndent)
        f.setLeftMargin(props.leftIndent / kTwipsPerPixel);
    if (props.rightIndent)
        f.setRightMargin(props.rightIndent / kTwipsPerPixel);
    if (props.firstIndent)
        f.setTextIndent(props.firstIndent / kTwipsPerPixel);
    if (props.spaceBefore)
        f.setTopMargin(props.spaceBefore / kTwipsPerPixel);
    if (props.spaceAfter)
        f.setBottomMargin(props.spaceAfter / kTwipsPerPixel);
    return f;
}

class DocumentSink : public Sink {
public:
    // One edit block for the whole load: outside of one, every insertion lays the block out
    // again to place the cursor, which makes a long paragraph quadratic.
    explicit DocumentSink(QTextDocument& document) : m_cursor(&document) { m_cursor.beginEditBlock(); }
    // Closes the single edit block; readRtf scopes the sink so that this runs before undo is
    // restored.
    ~DocumentSink() override { m_cursor.endEditBlock(); }

    bool wantsFormats() const override { return true; }

    void text(const QString& text, const QTextCharFormat& format) override
    {
        // A new block is inserted only when more content follows a paragraph end, so the last \par
        // leaves no empty block behind it.
        openBlock();
        m_cursor.insertText(text, format);
    }

    void paragraphEnd(const QTextBlockFormat& block, const QTextCharFormat& mark) override
    {
        openBlock();
        m_cursor.setBlockFormat(block);
        // A length of 1 means the block holds only its end character, which is an empty paragraph.
        if (m_cursor.block().length() <= 1) // an empty paragraph takes its height from the mark
            m_cursor.setBlockCharFormat(mark);
        m_newBlockPending = true;
    }

    void finish(const QTextBlockFormat& block, bool paragraphOpen) override
    {
        // The format is set only when text came after the last paragraph end; otherwise
        // paragraphEnd has already set it.
        if (paragraphOpen)
            m_cursor.setBlockFormat(block);
    }

private:
    void openBlock()
    {
        if (m_newBlockPending) {
            m_cursor.insertBlock();
            m_newBlockPending = false;
        }
    }

    QTextCursor m_cursor;
    bool m_newBlockPending = false;
};

class PlainTextSink : public Sink {
public:
    bool wantsFormats() const override { return false; }

    void text(const QString& text, const QTextCharFormat&) override
    {
        openBlock();
        m_text.append(text);
    }

    void paragraphEnd(const QTextBlockFormat&, const QTextCharFormat&) override
    {
        openBlock();
        // The newline is deferred like DocumentSink's block, so the result has no trailing
        // newline.
        m_newBlockPending = true;
    }

    void finish(const QTextBlockFormat&, bool) override {}

    QString result()
    {
        // as QTextDocument::toPlainText() gives it
        m_text.replace(QChar::LineSeparator, u'\n');
        // The non-breaking space becomes a plain space, which toPlainText also does.
        m_text.replace(QChar::Nbsp, u' ');
        return m_text;
    }

private:
    void openBlock()
    {
        if (m_newBlockPending) {
            m_text.append(u'\n');
            m_newBlockPending = false;
        }
    }

    QString m_text;
    bool m_newBlockPending = false;
};

qsizetype rtfStart(const QByteArray& data)
{
    qsizetype i = 0;
    // Skips a UTF-8 byte order mark and leading whitespace; "\xEF\xBB\xBF \r\n{\rtf1" gives 6, and
    // any other start gives -1.
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf") ? i : -1;
}

} // namespace

bool isRtf(const QByteArray& data)
{
    return rtfStart(data) >= 0;
}

RtfReadStatus readRtf(const QByteArray& rtf, QTextDocument& document)
{
    // Undo is off during the load, so the load itself records no undo steps; the earlier setting
    // is restored afterwards.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    // The document is cleared even when the input is not RTF, which leaves it empty.
    document.clear();
    RtfReadStatus status = RtfReadStatus::NotRtf;
    const qsizetype start = rtfStart(rtf);
    if (start >= 0) {
        // The sink lives in this scope, so its edit block is closed before undo is restored.
        DocumentSink sink(document);
        Parser parser(start ? rtf.mid(start) : rtf, sink);
        status = parser.run();
    }
    document.setUndoRedoEnabled(undo);
    // A freshly loaded document counts as unmodified.
    document.setModified(false);
    return status;
}

QString rtfToPlainText(const QByteArray& rtf)
{
    const qsizetype start = rtfStart(rtf);
    if (start < 0)
        return {};
    PlainTextSink sink;
    Parser parser(start ? rtf.mid(start) : rtf, sink);
    // The status is not used: truncated input still yields the text that was read.
    parser.run();
    return sink.result();
}

}
