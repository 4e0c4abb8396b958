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
constexpr int kMaxKeywordLength = 32;
constexpr int kDefaultHalfPoints = 24;
constexpr double kTwipsPerPixel = 15.0; // 1440 twips per inch at 96 pixels per inch

enum class Dest : quint8 { Text, FontTable, ColorTable, Skip };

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

struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    bool operator==(const ParaProps&) const = default;
};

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
    virtual bool wantsFormats() const = 0;
    virtual void text(const QString& text, const QTextCharFormat& format) = 0;
    virtual void paragraphEnd(const QTextBlockFormat& block, const QTextCharFormat& mark) = 0;
    virtual void finish(const QTextBlockFormat& block, bool paragraphOpen) = 0;
};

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

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

class Parser {
public:
    Parser(const QByteArray& input, Sink& sink)
        : input_(input), in_(input_.constData()), end_(in_ + input_.size()), sink_(sink)
    {
        stack_.reserve(kMaxDepth);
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
    bool skipping() { return skipCount_ > 0; }

    // tables
    FontEntry& currentFontEntry();
    void fontTableText(char c);
    void flushFontName(FontEntry& font);
    void colorTableText(char c);

    QTextCharFormat charFormat(const CharProps& props);
    QTextBlockFormat blockFormat(const ParaProps& props) const;
    int codePageOf(const CharProps& props);

    State& state() { return stack_.back(); }

    const QByteArray input_;
    const char* in_;
    const char* end_;
    Sink& sink_;
    std::vector<State> stack_;
    int overflowDepth_ = 0; // groups opened beyond kMaxDepth
    bool started_ = false;
    bool finished_ = false;
    bool truncated_ = false;

    int codePage_ = 1252;
    int defaultFont_ = 0; // without \deff, font 0 as word processors do
    std::unordered_map<int, FontEntry> fonts_;
    int fontEntry_ = -1;
    std::vector<QColor> colors_;
    QColor pendingColor_;
    bool colorTouched_ = false;

    int skipCount_ = 0; // characters left to skip after \uN

    QByteArray bytes_;
    CharProps bytesProps_;
    QString run_;
    CharProps runProps_;
    char16_t pendingHigh_ = 0;
    bool paragraphOpen_ = false;
    ParaProps lastPara_;

    bool formatCached_ = false;
    CharProps cachedProps_;
    QTextCharFormat cachedFormat_;
};

RtfReadStatus Parser::run()
{
    const char* p = in_;
    while (p < end_ && !finished_) {
        const char c = *p;
        if (c == '{') {
            ++p;
            if (skipCount_ > 0)
                skipCount_ = 0;
            openGroup();
        } else if (c == '}') {
            ++p;
            if (skipCount_ > 0)
                skipCount_ = 0;
            closeGroup();
        } else if (c == '\\') {
            ++p;
            if (p >= end_)
                break;
            if (isLetter(*p)) {
                const char* wordStart = p;
                while (p < end_ && isLetter(*p))
                    ++p;
                std::string_view word(wordStart, size_t(p - wordStart));
                bool hasParam = false;
                bool negative = false;
                qint64 value = 0;
                if (p < end_ && *p == '-' && p + 1 < end_ && isDigit(p[1])) {
                    negative = true;
                    ++p;
                }
                while (p < end_ && isDigit(*p)) {
                    hasParam = true;
                    value = std::min<qint64>(value * 10 + (*p - '0'), 0x7FFFFFFF);
                    ++p;
                }
                if (p < end_ && *p == ' ')
                    ++p;
                const int param = int(negative ? -value : value);
                if (word == "bin" && hasParam) {
                    // binary data is never text, in any destination
                    if (param > end_ - p) {
                        truncated_ = true;
                        p = end_;
                    } else if (param > 0) {
                        p += param;
                    }
                    if (skipCount_ > 0)
                        --skipCount_;
                    continue;
                }
                if (skipCount_ > 0) {
                    --skipCount_;
                    continue;
                }
                if (word.size() <= size_t(kMaxKeywordLength))
                    controlWord(word, hasParam, param);
            } else {
                const char symbol = *p++;
                if (symbol == '\'') {
                    int byte = 0;
                    int digits = 0;
                    while (digits < 2 && p < end_ && hexValue(*p) >= 0) {
                        byte = byte * 16 + hexValue(*p);
                        ++p;
                        ++digits;
                    }
                    if (skipCount_ > 0) {
                        --skipCount_;
                        continue;
                    }
                    if (digits > 0 && overflowDepth_ == 0 && !stack_.empty()) {
                        const Dest dest = state().dest;
                        if (dest == Dest::Text)
                            addByte(uchar(byte));
                        else if (dest == Dest::FontTable)
                            fontTableText(char(byte));
                    }
                } else {
                    if (skipCount_ > 0 && symbol != '\r' && symbol != '\n') {
                        --skipCount_;
                        continue;
                    }
                    controlSymbol(symbol);
                }
            }
        } else {
            ++p;
            if (c == '\r' || c == '\n')
                continue;
            if (skipCount_ > 0) {
                --skipCount_;
                continue;
            }
            textByte(c);
        }
    }
    if (!started_)
        return RtfReadStatus::NotRtf;
    flushBytes();
    flushRun();
    sink_.finish(blockFormat(lastPara_), paragraphOpen_);
    return (finished_ && !truncated_) ? RtfReadStatus::Ok : RtfReadStatus::Truncated;
}

void Parser::openGroup()
{
    if (overflowDepth_ > 0 || int(stack_.size()) >= kMaxDepth) {
        ++overflowDepth_;
        return;
    }
    if (stack_.empty()) {
        if (started_) { // a second top-level group: the document has ended
            finished_ = true;
            return;
        }
        started_ = true;
        stack_.emplace_back();
        return;
    }
    const State inner = stack_.back();
    stack_.push_back(inner);
}

void Parser::closeGroup()
{
    if (overflowDepth_ > 0) {
        --overflowDepth_;
        return;
    }
    if (stack_.empty())
        return;
    const Dest dest = state().dest;
    if (dest == Dest::FontTable && fontEntry_ >= 0) {
        FontEntry& font = currentFontEntry();
        if (!font.nameDone && !font.nameBytes.isEmpty()) // a name without its ';'
            fontTableText(';');
    }
    stack_.pop_back();
    if (stack_.empty())
        finished_ = true;
    else if (dest == Dest::FontTable && state().dest != Dest::FontTable)
        fontEntry_ = -1;
}

void Parser::textByte(char c)
{
    if (stack_.empty() || overflowDepth_ > 0)
        return;
    switch (state().dest) {
    case Dest::Text:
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
    if (stack_.empty() || overflowDepth_ > 0)
        return;
    State& s = state();
    if (c == '*') {
        // an optional destination: none of them carries text we show
        s.dest = Dest::Skip;
        return;
    }
    if (s.dest == Dest::FontTable && (c == '\\' || c == '{' || c == '}')) {
        fontTableText(c);
        return;
    }
    if (s.dest != Dest::Text)
        return;
    switch (c) {
    case '\\':
    case '{':
    case '}': addByte(uchar(c)); break;
    case '~': addChar(0x00A0); break;
    case '-': addChar(0x00AD); break;
    case '_': addChar(0x2011); break;
    case '\r':
    case '\n': endParagraph(false); break;
    case '\t': addChar(u'\t'); break;
    default: break; // \| \: and the like
    }
}

void Parser::controlWord(std::string_view word, bool hasParam, int param)
{
    if (stack_.empty() || overflowDepth_ > 0)
        return;
    const auto& table = keywords();
    const auto it = table.find(word);
    if (it == table.end())
        return;
    State& s = state();
    const Kw kw = it->second;
    const bool on = !hasParam || param != 0;

    if (s.dest == Dest::Skip)
        return;
    if (kw == Kw::SkipDest) {
        s.dest = Dest::Skip;
        return;
    }
    if (kw == Kw::FontTbl) {
        s.dest = Dest::FontTable;
        fontEntry_ = -1;
        return;
    }
    if (kw == Kw::ColorTbl) {
        s.dest = Dest::ColorTable;
        colors_.clear();
        colorTouched_ = false;
        pendingColor_ = QColor(0, 0, 0);
        return;
    }

    if (s.dest == Dest::FontTable) {
        switch (kw) {
        case Kw::F:
            fontEntry_ = param;
            fonts_[param] = FontEntry();
            break;
        case Kw::FCharset:
            if (fontEntry_ >= 0 && currentFontEntry().codePage == 0)
                currentFontEntry().codePage = rtf::codePageForCharset(param, 0);
            break;
        case Kw::Cpg:
            if (fontEntry_ >= 0 && hasParam)
                currentFontEntry().codePage = param;
            break;
        case Kw::U: // a name in Unicode ("\u-255?\u-179?...")
            if (hasParam) {
                if (fontEntry_ >= 0 && !currentFontEntry().nameDone && currentFontEntry().name.size() < 256 &&
                    param >= -32768 && param <= 65535 && param != 0) {
                    FontEntry& font = currentFontEntry();
                    flushFontName(font);
                    font.name.append(QChar(char16_t(param < 0 ? param + 65536 : param)));
                }
                skipCount_ = s.unicodeSkip;
            }
            break;
        case Kw::FNil: if (fontEntry_ >= 0) currentFontEntry().hint = QFont::AnyStyle; break;
        case Kw::FRoman: if (fontEntry_ >= 0) currentFontEntry().hint = QFont::Serif; break;
        case Kw::FSwiss: if (fontEntry_ >= 0) currentFontEntry().hint = QFont::SansSerif; break;
        case Kw::FModern: if (fontEntry_ >= 0) currentFontEntry().hint = QFont::TypeWriter; break;
        case Kw::FScript: if (fontEntry_ >= 0) currentFontEntry().hint = QFont::Cursive; break;
        case Kw::FDecor: if (fontEntry_ >= 0) currentFontEntry().hint = QFont::Decorative; break;
        case Kw::FTech: if (fontEntry_ >= 0) currentFontEntry().hint = QFont::AnyStyle; break;
        default: break;
        }
        return;
    }
    if (s.dest == Dest::ColorTable) {
        const int v = std::clamp(param, 0, 255);
        switch (kw) {
        case Kw::Red: pendingColor_.setRed(v); colorTouched_ = true; break;
        case Kw::Green: pendingColor_.setGreen(v); colorTouched_ = true; break;
        case Kw::Blue: pendingColor_.setBlue(v); colorTouched_ = true; break;
        default: break;
        }
        return;
    }

    CharProps& chr = s.chr;
    ParaProps& para = s.para;
    const int twips = std::clamp(param, -31680, 31680);
    switch (kw) {
    case Kw::Ansi: codePage_ = 1252; break;
    case Kw::Mac: codePage_ = 10000; break;
    case Kw::Pc: codePage_ = 437; break;
    case Kw::Pca: codePage_ = 850; break;
    case Kw::AnsiCpg: if (hasParam && param > 0) codePage_ = param; break;
    case Kw::Deff: if (hasParam) defaultFont_ = param; break;
    case Kw::Uc: if (hasParam) s.unicodeSkip = std::clamp(param, 0, 16); break;
    case Kw::U:
        if (hasParam) {
            if (param >= -32768 && param <= 65535)
                addUnit(char16_t(param < 0 ? param + 65536 : param));
            skipCount_ = s.unicodeSkip;
        }
        break;
    case Kw::F: if (hasParam) chr.font = param; break;
    case Kw::Plain: chr = CharProps(); break;
    case Kw::B: chr.bold = on; break;
    case Kw::I: chr.italic = on; break;
    case Kw::Ul: chr.underline = on; break;
    case Kw::UlNone: chr.underline = false; break;
    case Kw::UlOther: chr.underline = on; break;
    case Kw::Strike: chr.strike = on; break;
    case Kw::Fs: chr.halfPoints = hasParam ? std::clamp(param, 1, 3276) : kDefaultHalfPoints; break;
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
    case Kw::Sb: para.spaceBefore = std::max(twips, 0); break;
    case Kw::Sa: para.spaceAfter = std::max(twips, 0); break;
    case Kw::Par:
    case Kw::Row: endParagraph(false); break;
    case Kw::Page:
    case Kw::Sect: endParagraph(true); break;
    case Kw::Line: addChar(QChar::LineSeparator); break;
    case Kw::Tab:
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
    return fonts_[fontEntry_];
}

void Parser::fontTableText(char c)
{
    if (fontEntry_ < 0)
        return;
    FontEntry& font = currentFontEntry();
    if (font.nameDone)
        return;
    if (c == ';') {
        flushFontName(font);
        font.name = font.name.trimmed();
        font.nameDone = true;
        return;
    }
    if (font.nameBytes.size() < 256)
        font.nameBytes.append(c);
}

void Parser::flushFontName(FontEntry& font)
{
    rtf::appendDecoded(font.name, font.codePage ? font.codePage : codePage_, font.nameBytes.constData(),
                       font.nameBytes.size());
    font.nameBytes.clear();
}

void Parser::colorTableText(char c)
{
    if (c != ';')
        return;
    colors_.push_back(colorTouched_ ? pendingColor_ : QColor());
    pendingColor_ = QColor(0, 0, 0);
    colorTouched_ = false;
}

int Parser::codePageOf(const CharProps& props)
{
    const int index = props.font >= 0 ? props.font : defaultFont_;
    if (index >= 0) {
        const auto it = fonts_.find(index);
        if (it != fonts_.end() && it->second.codePage != 0)
            return it->second.codePage;
    }
    return codePage_;
}

void Parser::addByte(uchar byte)
{
    const CharProps& props = state().chr;
    if (props.hidden)
        return;
    if (!bytes_.isEmpty() && !(props == bytesProps_))
        flushBytes();
    if (bytes_.isEmpty()) {
        if (pendingHigh_) {
            pendingHigh_ = 0;
            appendToRun(u"\uFFFD", runProps_);
        }
        bytesProps_ = props;
    }
    bytes_.append(char(byte));
}

void Parser::flushBytes()
{
    if (bytes_.isEmpty())
        return;
    QString decoded;
    rtf::appendDecoded(decoded, codePageOf(bytesProps_), bytes_.constData(), bytes_.size());
    bytes_.clear();
    // keep out what QTextDocument would read as structure
    decoded.removeIf([](QChar ch) {
        const char16_t u = ch.unicode();
        return (u < 0x20 && u != '\t') || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1;
    });
    decoded.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    appendToRun(decoded, bytesProps_);
}

void Parser::addUnit(char16_t unit)
{
    if (state().chr.hidden)
        return;
    flushBytes();
    const CharProps& props = state().chr;
    if (QChar::isHighSurrogate(unit)) {
        if (pendingHigh_)
            appendToRun(u"\uFFFD", props);
        pendingHigh_ = unit;
        return;
    }
    if (QChar::isLowSurrogate(unit)) {
        if (pendingHigh_) {
            const char16_t pair[2] = {pendingHigh_, unit};
            pendingHigh_ = 0;
            appendToRun(QStringView(pair, 2), props);
        } else {
            appendToRun(u"\uFFFD", props);
        }
        return;
    }
    if ((unit < 0x20 && unit != '\t') || unit == 0xFFFC || unit == 0xFDD0 || unit == 0xFDD1)
        unit = 0;
    if (unit == QChar::ParagraphSeparator)
        unit = QChar::LineSeparator;
    if (pendingHigh_) {
        pendingHigh_ = 0;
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
    if (!run_.isEmpty() && !(props == runProps_))
        flushRun();
    runProps_ = props;
    run_.append(text);
    paragraphOpen_ = true;
    if (!stack_.empty())
        lastPara_ = state().para;
}

void Parser::flushRun()
{
    if (run_.isEmpty())
        return;
    sink_.text(run_, sink_.wantsFormats() ? charFormat(runProps_) : QTextCharFormat());
    run_.clear();
}

void Parser::endParagraph(bool onlyWhenOpen)
{
    flushBytes();
    if (pendingHigh_) {
        pendingHigh_ = 0;
        appendToRun(u"\uFFFD", runProps_);
    }
    if (onlyWhenOpen && !paragraphOpen_ && run_.isEmpty())
        return;
    flushRun();
    const State& s = state();
    if (sink_.wantsFormats())
        sink_.paragraphEnd(blockFormat(s.para), charFormat(s.chr));
    else
        sink_.paragraphEnd(QTextBlockFormat(), QTextCharFormat());
    paragraphOpen_ = false;
    lastPara_ = s.para;
}

QTextCharFormat Parser::charFormat(const CharProps& props)
{
    if (formatCached_ && props == cachedProps_)
        return cachedFormat_;
    QTextCharFormat f;
    const int index = props.font >= 0 ? props.font : defaultFont_;
    const auto font = fonts_.find(index);
    if (font != fonts_.end() && !font->second.name.isEmpty()) {
        f.setFontFamilies({font->second.name});
        if (font->second.hint != QFont::AnyStyle)
            f.setFontStyleHint(font->second.hint);
    }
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
    auto color = [this](int i) { return (i > 0 && size_t(i) < colors_.size()) ? colors_[size_t(i)] : QColor(); };
    if (const QColor c = color(props.foreground); c.isValid())
        f.setForeground(c);
    if (const QColor c = color(props.background); c.isValid())
        f.setBackground(c);
    formatCached_ = true;
    cachedProps_ = props;
    cachedFormat_ = f;
    return f;
}

QTextBlockFormat Parser::blockFormat(const ParaProps& props) const
{
    QTextBlockFormat f;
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
    explicit DocumentSink(QTextDocument& document) : cursor_(&document) { cursor_.beginEditBlock(); }
    ~DocumentSink() override { cursor_.endEditBlock(); }

    bool wantsFormats() const override { return true; }

    void text(const QString& text, const QTextCharFormat& format) override
    {
        openBlock();
        cursor_.insertText(text, format);
    }

    void paragraphEnd(const QTextBlockFormat& block, const QTextCharFormat& mark) override
    {
        openBlock();
        cursor_.setBlockFormat(block);
        if (cursor_.block().length() <= 1) // an empty paragraph takes its height from the mark
            cursor_.setBlockCharFormat(mark);
        newBlockPending_ = true;
    }

    void finish(const QTextBlockFormat& block, bool paragraphOpen) override
    {
        if (paragraphOpen)
            cursor_.setBlockFormat(block);
    }

private:
    void openBlock()
    {
        if (newBlockPending_) {
            cursor_.insertBlock();
            newBlockPending_ = false;
        }
    }

    QTextCursor cursor_;
    bool newBlockPending_ = false;
};

class PlainTextSink : public Sink {
public:
    bool wantsFormats() const override { return false; }

    void text(const QString& text, const QTextCharFormat&) override
    {
        openBlock();
        text_.append(text);
    }

    void paragraphEnd(const QTextBlockFormat&, const QTextCharFormat&) override
    {
        openBlock();
        newBlockPending_ = true;
    }

    void finish(const QTextBlockFormat&, bool) override {}

    QString result()
    {
        // as QTextDocument::toPlainText() gives it
        text_.replace(QChar::LineSeparator, u'\n');
        text_.replace(QChar::Nbsp, u' ');
        return text_;
    }

private:
    void openBlock()
    {
        if (newBlockPending_) {
            text_.append(u'\n');
            newBlockPending_ = false;
        }
    }

    QString text_;
    bool newBlockPending_ = false;
};

qsizetype rtfStart(const QByteArray& data)
{
    qsizetype i = 0;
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
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    RtfReadStatus status = RtfReadStatus::NotRtf;
    const qsizetype start = rtfStart(rtf);
    if (start >= 0) {
        DocumentSink sink(document);
        Parser parser(start ? rtf.mid(start) : rtf, sink);
        status = parser.run();
    }
    document.setUndoRedoEnabled(undo);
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
    parser.run();
    return sink.result();
}

}
