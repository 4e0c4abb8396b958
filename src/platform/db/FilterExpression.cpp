/*
 * Parses, binds and evaluates the filter language of data sets: comparisons, LIKE and IS NULL
 * combined with AND, OR, NOT and parentheses. tokenize splits the text and Parser builds a Node
 * tree from it. bindNode then resolves field names against a field list and chooses, for each
 * comparison, a Mode with precomputed keys. Node::eval tests one RowStore row against the tree.
 * LIKE patterns are compiled into case-folded code points with wildcard markers and matched by
 * LikeMatcher segment by segment over the UTF-8 cell bytes. The order is parse, then bind, then
 * matches: evaluation reads field indexes that only bind sets. Every syntax or binding error is
 * thrown as a FilterError carrying its character offset.
 */
#include "platform/db/FilterExpression.h"

#include "platform/db/CellValue.h"
#include "platform/db/DbTexts.h"
#include "platform/db/RowStore.h"
#include "platform/db/TextCollation.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// Bracket is a [field name]. Minus is its own token so that the parser can join it with a
// following number.
enum class Tok { End, Ident, Bracket, String, Number, Op, LParen, RParen, Minus };

struct Token {
    Tok kind = Tok::End;
    QString text;
    // Offset of the token's first character in the filter text, used for error positions.
    int pos = 0;
};

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

[[noreturn]] void fail(const QString& filter, int pos, const QString& detail)
{
    // The message shows the position counted from 1, while FilterError keeps it counted from 0: a
    // fault at offset 4 reads as position 5.
    throw FilterError(dbtexts::rsdbfilter.text().arg(filter, QString::number(pos + 1), detail), pos);
}

std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        // Both quote characters delimit text values, and "..." is a value, not a field name. A
        // doubled quote inside stands for one quote: 'it''s' gives it's.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar quote = c;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s.at(i) == quote) {
                    if (i + 1 < n && s.at(i + 1) == quote) {
                        t.text.append(quote);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.text.append(s.at(i++));
            }
            if (!closed)
                fail(s, t.pos, dbtexts::rsdbfilterstring.text());
            t.kind = Tok::String;
        } else if (c == QLatin1Char('[')) {
            // No escape exists for ']': the name runs to the first ']' and is trimmed, so "[ Order
            // No ]" names "Order No".
            const int close = int(s.indexOf(QLatin1Char(']'), i + 1));
            if (close < 0)
                fail(s, t.pos, dbtexts::rsdbfilterbracket.text());
            t.text = s.mid(i + 1, close - i - 1).trimmed();
            t.kind = Tok::Bracket;
            i = close + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            int j = i;
            while (j < n && s.at(j).isDigit())
                ++j;
            if (j < n && s.at(j) == QLatin1Char('.')) {
                ++j;
                while (j < n && s.at(j).isDigit())
                    ++j;
            }
            if (j < n && (s.at(j).isLetter() || s.at(j) == QLatin1Char('_')))
                fail(s, j, dbtexts::rsdbfiltertoken.text().arg(s.at(j)));
            t.kind = Tok::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_')))
                ++j;
            t.kind = Tok::Ident;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('(')) {
            t.kind = Tok::LParen;
            ++i;
        } else if (c == QLatin1Char(')')) {
            t.kind = Tok::RParen;
            ++i;
        } else if (c == QLatin1Char('-')) {
            t.kind = Tok::Minus;
            ++i;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
            t.kind = Tok::Op;
            const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
            // Recognises <>, <=, >= and !=. A lone '!' fails, and a lone =, < or > is one
            // character.
            if ((c == QLatin1Char('<') && (next == QLatin1Char('>') || next == QLatin1Char('=')))
                || (c == QLatin1Char('>') && next == QLatin1Char('=')) || (c == QLatin1Char('!') && next == QLatin1Char('='))) {
                t.text = s.mid(i, 2);
                i += 2;
            } else if (c == QLatin1Char('!')) {
                fail(s, i, dbtexts::rsdbfiltertoken.text().arg(c));
            } else {
                t.text = c;
                ++i;
            }
        } else {
            fail(s, i, dbtexts::rsdbfiltertoken.text().arg(c));
        }
        out.push_back(t);
    }
    // The End sentinel at offset n lets the parser peek without bounds checks and report
    // "unexpected end" there.
    Token end;
    end.pos = n;
    out.push_back(end);
    return out;
}

// The parser fills kind, text and pos. bind fills field and type, and for numbers the parser also
// sets isInteger, integer and number.
struct Operand {
    enum Kind { Field, Text, Number, Null } kind = Null;
    QString text; // field name, text, or the number as written
    int pos = 0;
    // bound
    int field = -1;
    FieldType type = FieldType::Unknown;
    bool isInteger = false;
    qint64 integer = 0;
    double number = 0;
};

// Chosen by bindNode for each Compare node, from the field type and the literal. It decides how
// compare reads the cell.
enum class Mode { Const, Int, Double, Temporal, Text, TextCi, NumberOrText, FieldField };

int sign(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }
int sign(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Turns a three-way result (-1, 0, 1) into the truth of the operator.
bool apply(Op op, int c)
{
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    }
    return false;
}

// Mirrors an operator when its operands swap sides: 5 < x becomes x > 5. Eq and Ne stay as they
// are.
Op swapped(Op op)
{
    switch (op) {
    case Op::Lt: return Op::Gt;
    case Op::Gt: return Op::Lt;
    case Op::Le: return Op::Ge;
    case Op::Ge: return Op::Le;
    default: return op;
    }
}

// Byte order over the shorter length, then the shorter text first: "ab" < "abc". For valid UTF-8
// this is code point order.
int compareBytes(std::string_view a, std::string_view b)
{
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The cell is decoded and case-folded on each call, then compared in UTF-16 code units against the
// literal, which was folded once at bind time.
int compareFolded(std::string_view a, const QString& foldedB)
{
    const QString fa = cell::utf8(a).toCaseFolded();
    const int c = QString::compare(fa, foldedB, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Case folding as LIKE compares: ASCII by a table, the rest by Unicode's simple folding.
struct AsciiFold {
    unsigned char to[128];
    AsciiFold()
    {
        for (int c = 0; c < 128; ++c)
            to[c] = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
};
const AsciiFold asciiFold;

// Reads one character at byte offset i, advances i past it, and returns the character case-folded.
char32_t foldedAt(std::string_view text, size_t& i)
{
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        ++i;
        return asciiFold.to[b];
    }
    return QChar::toCaseFolded(decodeUtf8(text, i));
}

unsigned char leadByte(char32_t cp)
{
    // The first byte of the character's UTF-8 encoding. U+00FC (ü) is below 0x800, so it gives
    // 0xC0 | (0xFC >> 6) = 0xC3.
    return cp < 0x80 ? cp : cp < 0x800 ? 0xC0 | (cp >> 6) : cp < 0x10000 ? 0xE0 | (cp >> 12) : 0xF0 | (cp >> 18);
}

// The characters that fold to another one (U+212A KELVIN SIGN to "k", "Ü" to "ü", ...), by the
// character they fold to.
const std::unordered_multimap<char32_t, char32_t>& foldSources()
{
    // Built on the first call by folding every code point below 0x20000 except the surrogates. It
    // maps each folded character to all the characters that fold to it.
    static const std::unordered_multimap<char32_t, char32_t> sources = [] {
        std::unordered_multimap<char32_t, char32_t> m;
        for (char32_t cp = 0; cp < 0x20000; ++cp) {
            if (cp >= 0xD800 && cp < 0xE000)
                continue;
            const char32_t f = QChar::toCaseFolded(cp);
            if (f != cp)
                m.emplace(f, cp);
        }
        return m;
    }();
    return sources;
}

} // namespace

std::u32string compileLikePattern(const QString& pattern)
{
    // '*' becomes LikeAnyRun and '?' becomes LikeAnyOne; every other character is folded, so LIKE
    // ignores case whatever the filter options say. A backslash escapes only '*', '?' and itself:
    // "a\*b*" gives a, *, b, AnyRun, while "\x" stays two characters.
    std::u32string out;
    const std::u32string chars = pattern.toStdU32String();
    for (size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        if (c == U'\\' && i + 1 < chars.size() && (chars[i + 1] == U'*' || chars[i + 1] == U'?' || chars[i + 1] == U'\\')) {
            out.push_back(QChar::toCaseFolded(chars[++i]));
            continue;
        }
        out.push_back(c == U'*' ? LikeAnyRun : c == U'?' ? LikeAnyOne : QChar::toCaseFolded(c));
    }
    return out;
}

LikeMatcher::LikeMatcher(const std::u32string& pattern)
{
    size_t i = 0;
    const size_t m = pattern.size();
    // The pattern is cut at runs of LikeAnyRun, so consecutive stars act as one. "*ab*c" gives the
    // segments "ab" and "c", with a star at the start and none at the end.
    m_anyRunAtStart = m > 0 && pattern[0] == LikeAnyRun;
    while (i < m) {
        if (pattern[i] == LikeAnyRun) {
            ++i;
            continue;
        }
        Segment seg;
        while (i < m && pattern[i] != LikeAnyRun)
            seg.chars.push_back(pattern[i++]);
        seg.startByte.fill(false);
        // Safe, because the loop only reaches here after a character that is not LikeAnyRun, so
        // the segment has at least one character.
        const char32_t first = seg.chars[0];
        if (first == LikeAnyOne || first == 0xFFFD) {
            // Any character; a bad byte reads as U+FFFD wherever it stands.
            for (int b = 0; b < 256; ++b)
                seg.startByte[size_t(b)] = first == LikeAnyOne || b >= 0x80;
        } else {
            // Text is folded character by character while matching, so any character that folds to
            // the pattern's first character can start a match. For 'k' that includes the lead byte
            // of U+212A.
            seg.startByte[leadByte(first)] = true;
            const auto [from, to] = foldSources().equal_range(first);
            for (auto it = from; it != to; ++it)
                seg.startByte[leadByte(it->second)] = true;
            // A few possible first bytes, none of them inside a character: searched 16 at a time.
            for (int b = 0; b < 256 && seg.startCount >= 0; ++b) {
                if (!seg.startByte[size_t(b)])
                    continue;
                if (seg.startCount == int(seg.starts.size()) || (b >= 0x80 && b < 0xC0))
                    seg.startCount = -1;
                else
                    seg.starts[size_t(seg.startCount++)] = char(b);
            }
        }
        m_segments.push_back(std::move(seg));
    }
    m_anyRunAtEnd = m > 0 && pattern[m - 1] == LikeAnyRun;
}

// Where the segment matches at pos: the end of the match, or npos.
size_t LikeMatcher::matchAt(std::string_view text, size_t pos, const Segment& seg)
{
    const size_t n = text.size();
    // Each pattern character must equal the folded text character, except LikeAnyOne, which takes
    // any one character. The result is the byte offset just after the match.
    for (const char32_t pc : seg.chars) {
        if (pos >= n)
            return std::string_view::npos;
        const char32_t c = foldedAt(text, pos);
        if (pc != c && pc != LikeAnyOne)
            return std::string_view::npos;
    }
    return pos;
}

// The first place at or after from where the segment matches (*start), and the end of it; npos
// when there is none. With mustEnd only a match that ends the text counts.
size_t LikeMatcher::find(std::string_view text, size_t from, const Segment& seg, bool mustEnd)
{
    const size_t n = text.size();
#if defined(__SSE2__)
    if (seg.startCount > 0) {
        // Every byte that can start the segment starts a character too, so each hit is a place to try.
        __m128i starts[4];
        for (int k = 0; k < seg.startCount; ++k)
            starts[k] = _mm_set1_epi8(seg.starts[size_t(k)]);
        size_t i = from;
        auto tryAt = [&](size_t at) {
            const size_t end = matchAt(text, at, seg);
            return end != std::string_view::npos && (!mustEnd || end == n) ? end : std::string_view::npos;
        };
        // Compares 16 bytes at once with every possible start byte. Hits are tried lowest bit
        // first, which keeps the leftmost match.
        for (; i + 16 <= n; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            __m128i hit = _mm_cmpeq_epi8(block, starts[0]);
            for (int k = 1; k < seg.startCount; ++k)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, starts[k]));
            // mask &= mask - 1 clears the lowest set bit, moving to the next hit in the block.
            for (unsigned mask = unsigned(_mm_movemask_epi8(hit)); mask != 0; mask &= mask - 1)
                if (const size_t end = tryAt(i + size_t(__builtin_ctz(mask))); end != std::string_view::npos)
                    return end;
        }
        // The last bytes, fewer than 16, are checked one by one against the table.
        for (; i < n; ++i)
            if (seg.startByte[static_cast<unsigned char>(text[i])])
                if (const size_t end = tryAt(i); end != std::string_view::npos)
                    return end;
        return std::string_view::npos;
    }
#endif
    // This path steps a whole character at a time, so a match is only tried where a character
    // begins.
    for (size_t i = from; i < n;) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (seg.startByte[b]) {
            const size_t end = matchAt(text, i, seg);
            if (end != std::string_view::npos && (!mustEnd || end == n))
                return end;
        }
        if (b < 0x80)
            ++i;
        else
            decodeUtf8(text, i);
    }
    return std::string_view::npos;
}

bool LikeMatcher::matches(std::string_view text) const
{
    const size_t n = text.size();
    // No segments means the pattern was empty or only stars: stars match any text, and an empty
    // pattern matches only empty text.
    if (m_segments.empty())
        return m_anyRunAtStart || n == 0;
    size_t pos = 0;
    size_t first = 0;
    size_t last = m_segments.size(); // one past the segments found anywhere
    // Without a leading star the first segment must match at offset 0. Without a trailing star the
    // last segment must end the text, so it is handled after the loop.
    if (!m_anyRunAtStart) {
        pos = matchAt(text, 0, m_segments[0]);
        if (pos == std::string_view::npos)
            return false;
        if (m_segments.size() == 1)
            return m_anyRunAtEnd || pos == n;
        first = 1;
    }
    if (!m_anyRunAtEnd)
        --last;
    // Between stars the leftmost match of each segment leaves the most room for the rest.
    for (size_t k = first; k < last; ++k) {
        pos = find(text, pos, m_segments[k], false);
        if (pos == std::string_view::npos)
            return false;
    }
    if (m_anyRunAtEnd)
        return true;
    // For "a*c" on "abc": 'a' matches at 0, giving pos 1, and 'c' is found from pos 1 ending at 3,
    // which equals n, so the text matches.
    return find(text, pos, m_segments.back(), true) != std::string_view::npos;
}

bool likeMatch(std::string_view text, const std::u32string& pattern)
{
    // Builds a matcher for each call; Like nodes keep their own prebuilt matcher in like.
    return LikeMatcher(pattern).matches(text);
}

// And and Or hold their operands in children and Not holds one child. Compare, Like and IsNull use
// lhs and rhs, and negate flips Like and IsNull. The fields below negate are set by bind.
struct FilterExpression::Node {
    enum Kind { And, Or, Not, Compare, Like, IsNull } kind = Compare;
    std::vector<std::unique_ptr<Node>> children;
    Op op = Op::Eq;
    Operand lhs, rhs;
    bool negate = false;
    // bound
    Mode mode = Mode::Const;
    bool constResult = false;
    qint64 keyInt = 0;
    double keyDouble = 0;
    QByteArray keyText;
    QString keyFolded;
    LikeMatcher like;

    bool eval(const RowStore& rows, int row) const;
    bool compare(const RowStore& rows, int row) const;
};

namespace {

class Parser {
public:
    // Keeps a reference to the text, which must outlive the parser; FilterExpression::parse passes
    // its own argument.
    Parser(const QString& text, std::vector<Token> tokens) : m_text(text), m_toks(std::move(tokens)) {}

    std::unique_ptr<FilterExpression::Node> parseAll()
    {
        auto node = parseOr();
        if (peek().kind != Tok::End)
            unexpected(peek());
        return node;
    }

private:
    using Node = FilterExpression::Node;

    const Token& peek() const { return m_toks[m_pos]; }
    // Never moves past the End token, so taking at the end keeps returning End.
    const Token& take() { return m_toks[m_pos < m_toks.size() - 1 ? m_pos++ : m_pos]; }
    bool isKeyword(const Token& t, const char* word) const
    {
        // Keywords are matched without regard to case: "AND", "and" and "And" are the same.
        return t.kind == Tok::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool acceptKeyword(const char* word)
    {
        if (!isKeyword(peek(), word))
            return false;
        ++m_pos;
        return true;
    }
    [[noreturn]] void unexpected(const Token& t) const
    {
        if (t.kind == Tok::End)
            fail(m_text, t.pos, dbtexts::rsdbfilterend.text());
        const QString shown = t.kind == Tok::String ? QLatin1Char('\'') + t.text + QLatin1Char('\'')
                            : t.kind == Tok::LParen ? QStringLiteral("(")
                            : t.kind == Tok::RParen ? QStringLiteral(")")
                            : t.kind == Tok::Minus  ? QStringLiteral("-")
                                                    : t.text;
        fail(m_text, t.pos, dbtexts::rsdbfiltertoken.text().arg(shown));
    }

    // "a and b and c" is one node with three children: long chains cost no depth.
    template <typename Next>
    std::unique_ptr<Node> parseChain(Node::Kind kind, const char* keyword, Next next)
    {
        // A single operand comes back as it is, so no one-child And or Or node is made.
        auto first = next();
        if (!isKeyword(peek(), keyword))
            return first;
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->children.push_back(std::move(first));
        while (acceptKeyword(keyword))
            node->children.push_back(next());
        return node;
    }

    std::unique_ptr<Node> parseOr()
    {
        return parseChain(Node::Or, "or", [this] { return parseAnd(); });
    }

    std::unique_ptr<Node> parseAnd()
    {
        return parseChain(Node::And, "and", [this] { return parseNot(); });
    }

    // Each "not" and "(" is one level deeper; beyond MaxDepth the filter is refused.
    struct Level {
        // Counts nesting for one "not" or "(" and gives the level back when the scope is left.
        explicit Level(Parser& parser) : m_parser(parser)
        {
            if (++m_parser.m_depth > FilterExpression::MaxDepth)
                fail(m_parser.m_text, m_parser.peek().pos,
                     dbtexts::rsdbfilterdepth.text().arg(FilterExpression::MaxDepth));
        }
        ~Level() { --m_parser.m_depth; }
        Parser& m_parser;
    };

    std::unique_ptr<Node> parseNot()
    {
        // Recursion makes "not not x" two nested Not nodes and two levels.
        if (isKeyword(peek(), "not")) {
            const Level level(*this);
            take();
            auto node = std::make_unique<Node>();
            node->kind = Node::Not;
            node->children.push_back(parseNot());
            return node;
        }
        if (peek().kind == Tok::LParen) {
            const Level level(*this);
            // Copied so that an unclosed parenthesis is reported at the '(' itself.
            const Token open = take();
            auto inner = parseOr();
            if (peek().kind != Tok::RParen) {
                if (peek().kind == Tok::End)
                    fail(m_text, open.pos, dbtexts::rsdbfilterparen.text());
                unexpected(peek());
            }
            take();
            // Parentheses only group and leave no node of their own.
            return inner;
        }
        return parseComparison();
    }

    Operand parseOperand()
    {
        const Token& t = peek();
        Operand o;
        o.pos = t.pos;
        switch (t.kind) {
        case Tok::Ident:
            // NULL becomes a Null operand. The reserved words cannot be bare field names, but they
            // can be written in brackets, such as [and].
            if (isKeyword(t, "null")) {
                o.kind = Operand::Null;
            } else if (isKeyword(t, "and") || isKeyword(t, "or") || isKeyword(t, "not") || isKeyword(t, "like")
                       || isKeyword(t, "is")) {
                fail(m_text, t.pos, dbtexts::rsdbfilteroperand.text());
            } else {
                o.kind = Operand::Field;
                o.text = t.text;
            }
            take();
            return o;
        case Tok::Bracket:
            o.kind = Operand::Field;
            o.text = t.text;
            take();
            return o;
        case Tok::String:
            o.kind = Operand::Text;
            o.text = t.text;
            take();
            return o;
        case Tok::Minus:
        case Tok::Number: {
            QString number;
            // A minus sign is only accepted directly before a number token, with or without spaces
            // between.
            if (t.kind == Tok::Minus) {
                take();
                if (peek().kind != Tok::Number)
                    fail(m_text, peek().pos, dbtexts::rsdbfilteroperand.text());
                number = QStringLiteral("-");
            }
            number += take().text;
            o.kind = Operand::Number;
            o.text = number;
            bool ok = false;
            // "-12" gives integer -12 and isInteger true. "1.5", ".5" or a value that overflows a
            // 64-bit integer leaves isInteger false and only the double is used.
            o.integer = number.toLongLong(&ok);
            o.isInteger = ok;
            o.number = number.toDouble();
            return o;
        }
        case Tok::End:
            fail(m_text, t.pos, dbtexts::rsdbfilterend.text());
        default:
            break;
        }
        fail(m_text, t.pos, dbtexts::rsdbfilteroperand.text());
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto node = std::make_unique<Node>();
        node->lhs = parseOperand();
        const Token& t = peek();
        // Three shapes follow the left operand: IS [NOT] NULL, [NOT] LIKE, or a comparison
        // operator.
        if (isKeyword(t, "is")) {
            take();
            node->kind = Node::IsNull;
            node->negate = acceptKeyword("not");
            if (!acceptKeyword("null"))
                fail(m_text, peek().pos, dbtexts::rsdbfilternull.text());
            return node;
        }
        bool negated = false;
        if (isKeyword(t, "not")) {
            take();
            negated = true;
            if (!isKeyword(peek(), "like"))
                fail(m_text, peek().pos, dbtexts::rsdbfilteroperator.text());
        }
        if (acceptKeyword("like")) {
            node->kind = Node::Like;
            node->negate = negated;
            node->rhs = parseOperand();
            return node;
        }
        if (t.kind != Tok::Op) {
            if (t.kind == Tok::End)
                fail(m_text, t.pos, dbtexts::rsdbfilteroperator.text());
            fail(m_text, t.pos, dbtexts::rsdbfilteroperator.text());
        }
        const QString op = take().text;
        node->kind = Node::Compare;
        node->op = op == QLatin1String("=")    ? Op::Eq
                 : (op == QLatin1String("<>") || op == QLatin1String("!=")) ? Op::Ne
                 : op == QLatin1String("<")    ? Op::Lt
                 : op == QLatin1String(">")    ? Op::Gt
                 : op == QLatin1String("<=")   ? Op::Le
                                               : Op::Ge;
        node->rhs = parseOperand();
        // "x = NULL" reads as "x IS NULL", "x <> NULL" as "x IS NOT NULL".
        if (node->rhs.kind == Operand::Null || node->lhs.kind == Operand::Null) {
            if (node->op != Op::Eq && node->op != Op::Ne)
                fail(m_text, node->rhs.pos, dbtexts::rsdbfilteroperator.text());
            if (node->lhs.kind == Operand::Null)
                std::swap(node->lhs, node->rhs);
            node->kind = Node::IsNull;
            node->negate = node->op == Op::Ne;
        }
        return node;
    }

    const QString& m_text;
    std::vector<Token> m_toks;
    size_t m_pos = 0;
    int m_depth = 0;
};

void collectFields(const FilterExpression::Node& node, QStringList* out)
{
    // Depth-first, children before the node's own operands. Names keep their spelling and may
    // repeat.
    for (const auto& child : node.children)
        collectFields(*child, out);
    if (node.lhs.kind == Operand::Field)
        out->append(node.lhs.text);
    if (node.rhs.kind == Operand::Field)
        out->append(node.rhs.text);
}

int findField(const std::vector<FieldDef>& fields, const QString& name)
{
    // Field names match without regard to case, and the first match wins.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool isTemporal(FieldType t)
{
    return t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Time;
}

bool isIntegerType(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::LargeInt;
}

void bindNode(FilterExpression::Node& node, const std::vector<FieldDef>& fields, FilterOptions options, const QString& text)
{
    using Node = FilterExpression::Node;
    // Children bind first. Every field operand is resolved, and an unknown name fails at that
    // operand's position.
    for (auto& child : node.children)
        bindNode(*child, fields, options, text);
    for (Operand* o : {&node.lhs, &node.rhs}) {
        if (o->kind != Operand::Field)
            continue;
        o->field = findField(fields, o->text);
        if (o->field < 0)
            fail(text, o->pos, dbtexts::rsdbfilterfield.text().arg(o->text));
        o->type = fields[size_t(o->field)].type;
    }
    if (node.kind == Node::IsNull) {
        // Without a field the result is fixed: NULL IS NULL is true, 'x' IS NULL is false, and
        // negate flips either.
        if (node.lhs.kind != Operand::Field) {
            node.mode = Mode::Const;
            node.constResult = (node.lhs.kind == Operand::Null) != node.negate;
        }
        return;
    }
    if (node.kind == Node::Like) {
        // LIKE needs a field on the left and a text or number on the right. A number's pattern is
        // its text as written.
        if (node.lhs.kind != Operand::Field || (node.rhs.kind != Operand::Text && node.rhs.kind != Operand::Number))
            fail(text, node.lhs.kind != Operand::Field ? node.lhs.pos : node.rhs.pos, dbtexts::rsdbfilterliterals.text());
        node.like = LikeMatcher(compileLikePattern(node.rhs.text));
        return;
    }
    if (node.kind != Node::Compare)
        return;
    // value op field is turned into field op value, with the operator mirrored, so only the right
    // side can be a literal.
    if (node.lhs.kind != Operand::Field && node.rhs.kind == Operand::Field) {
        std::swap(node.lhs, node.rhs);
        node.op = swapped(node.op);
    }
    const bool ci = options.testFlag(FilterOption::CaseInsensitive);
    // Two literals: numbers compare numerically, all other pairs as texts. 2 < 10 is true, but '2'
    // < '10' is false.
    if (node.lhs.kind != Operand::Field) {
        // Two values: decided once.
        int c = 0;
        if (node.lhs.kind == Operand::Number && node.rhs.kind == Operand::Number)
            c = sign(node.lhs.number, node.rhs.number);
        else
            c = ci ? QString::compare(node.lhs.text, node.rhs.text, Qt::CaseInsensitive)
                   : QString::compare(node.lhs.text, node.rhs.text);
        node.mode = Mode::Const;
        node.constResult = apply(node.op, c < 0 ? -1 : (c > 0 ? 1 : 0));
        return;
    }
    if (node.rhs.kind == Operand::Field) {
        node.mode = Mode::FieldField;
        return;
    }
    const FieldType type = node.lhs.type;
    const Operand& lit = node.rhs;
    // Both keys are kept for the text fallbacks of the modes chosen below.
    node.keyText = lit.text.toUtf8();
    node.keyFolded = lit.text.toCaseFolded();
    // For a numeric field a text literal is parsed after trimming. Int mode needs an integer field
    // type and an integer literal, so Integer field = 3.5 uses Double. A text that does not parse
    // as a number falls back to text comparison.
    if (isNumericFieldType(type)) {
        bool ok = true;
        bool isInt = lit.isInteger;
        qint64 i = lit.integer;
        double d = lit.number;
        if (lit.kind == Operand::Text) {
            const QString t = lit.text.trimmed();
            i = t.toLongLong(&isInt);
            d = t.toDouble(&ok);
        }
        if (ok) {
            node.keyInt = i;
            node.keyDouble = d;
            node.mode = (isIntegerType(type) && isInt) ? Mode::Int : Mode::Double;
            return;
        }
        node.mode = ci ? Mode::TextCi : Mode::Text;
        return;
    }
    if (isTemporal(type)) {
        // A literal the temporal key cannot be taken from is compared as text instead.
        if (auto key = cell::temporalKeyOfLiteral(lit.text, type)) {
            node.keyInt = *key;
            node.mode = Mode::Temporal;
            return;
        }
        node.mode = ci ? Mode::TextCi : Mode::Text;
        return;
    }
    // A number against a field that is neither numeric nor temporal: the cell is compared as a
    // number when it parses, otherwise by bytes.
    if (lit.kind == Operand::Number) {
        node.keyDouble = lit.number;
        node.mode = Mode::NumberOrText;
        return;
    }
    // The CaseInsensitive option only affects these text modes.
    node.mode = ci ? Mode::TextCi : Mode::Text;
}

} // namespace

bool FilterExpression::Node::compare(const RowStore& rows, int row) const
{
    if (mode == Mode::Const)
        return constResult;
    const int f = lhs.field;
    // A NULL cell satisfies only <>: with NULL, x <> 5 is true and x = 5 is false. A cell that
    // cannot be parsed in the chosen mode is treated the same way below.
    if (rows.isNull(row, f))
        return op == Op::Ne;
    const std::string_view v = rows.cell(row, f);
    switch (mode) {
    case Mode::Int: {
        bool ok = false;
        const qint64 x = cell::toInt64(v, &ok);
        return ok ? apply(op, sign(x, keyInt)) : op == Op::Ne;
    }
    case Mode::Double: {
        bool ok = false;
        const double x = cell::toDouble(v, &ok);
        return ok ? apply(op, sign(x, keyDouble)) : op == Op::Ne;
    }
    case Mode::Temporal: {
        const auto key = cell::temporalKey(v, lhs.type);
        return key ? apply(op, sign(*key, keyInt)) : op == Op::Ne;
    }
    case Mode::Text:
        // Equality needs equal length and equal bytes, which avoids the ordering comparison.
        if (op == Op::Eq)
            return v.size() == size_t(keyText.size()) && std::memcmp(v.data(), keyText.constData(), v.size()) == 0;
        return apply(op, compareBytes(v, std::string_view(keyText.constData(), size_t(keyText.size()))));
    case Mode::TextCi:
        return apply(op, compareFolded(v, keyFolded));
    case Mode::NumberOrText: {
        bool ok = false;
        const double x = cell::toDouble(v, &ok);
        if (ok)
            return apply(op, sign(x, keyDouble));
        return apply(op, compareBytes(v, std::string_view(keyText.constData(), size_t(keyText.size()))));
    }
    // Either side NULL makes only <> true. Two numeric fields compare as numbers, and two temporal
    // fields by key when both keys are found; anything else compares by bytes.
    case Mode::FieldField: {
        const int g = rhs.field;
        if (rows.isNull(row, g))
            return op == Op::Ne;
        const std::string_view w = rows.cell(row, g);
        if (isNumericFieldType(lhs.type) && isNumericFieldType(rhs.type))
            return apply(op, sign(cell::toDouble(v), cell::toDouble(w)));
        if (isTemporal(lhs.type) && isTemporal(rhs.type)) {
            const auto a = cell::temporalKey(v, lhs.type);
            const auto b = cell::temporalKey(w, rhs.type);
            if (a && b)
                return apply(op, sign(*a, *b));
        }
        return apply(op, compareBytes(v, w));
    }
    case Mode::Const:
        break;
    }
    return constResult;
}

bool FilterExpression::Node::eval(const RowStore& rows, int row) const
{
    switch (kind) {
    case And:
        // all_of and any_of stop at the first deciding child.
        return std::all_of(children.begin(), children.end(), [&](const auto& c) { return c->eval(rows, row); });
    case Or:
        return std::any_of(children.begin(), children.end(), [&](const auto& c) { return c->eval(rows, row); });
    case Not:
        return !children[0]->eval(rows, row);
    case IsNull:
        if (lhs.kind != Operand::Field)
            return constResult;
        return rows.isNull(row, lhs.field) != negate;
    case Like: {
        // A NULL cell fails both LIKE and NOT LIKE.
        if (rows.isNull(row, lhs.field))
            return false;
        return like.matches(rows.cell(row, lhs.field)) != negate;
    }
    case Compare:
        return compare(rows, row);
    }
    return false;
}

FilterExpression::~FilterExpression() = default;

std::unique_ptr<FilterExpression> FilterExpression::parse(const QString& text)
{
    std::unique_ptr<FilterExpression> e(new FilterExpression);
    e->m_text = text;
    // The whole text is tokenized before parsing, so an unclosed string is reported even when a
    // grammar error comes earlier in the text. The result is not bound yet.
    Parser parser(text, tokenize(text));
    e->m_root = parser.parseAll();
    return e;
}

void FilterExpression::bind(const std::vector<FieldDef>& fields, FilterOptions options)
{
    // Cleared first, so a FilterError thrown during binding leaves the expression marked unbound.
    m_bound = false;
    bindNode(*m_root, fields, options, m_text);
    m_bound = true;
}

bool FilterExpression::matches(const RowStore& rows, int row) const
{
    return m_root->eval(rows, row);
}

QString filterQuoted(const QString& text)
{
    QString out = text;
    // Doubled quotes are read back as one by tokenize: it's becomes 'it''s'.
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString filterContains(const QString& text, SearchText kind)
{
    QString pattern;
    pattern.reserve(text.size() + 8);
    // Stars on both sides make the text match anywhere. A backslash is always escaped, and '*' and
    // '?' only for SearchText::Literal: Literal "a*b" gives '*a\*b*'.
    pattern.append(QLatin1Char('*'));
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || (kind == SearchText::Literal && (c == QLatin1Char('*') || c == QLatin1Char('?'))))
            pattern.append(QLatin1Char('\\'));
        pattern.append(c);
    }
    pattern.append(QLatin1Char('*'));
    return filterQuoted(pattern);
}

QStringList FilterExpression::fieldNames() const
{
    QStringList names;
    // Works on an unbound tree as well: names as written, in tree order, duplicates included.
    collectFields(*m_root, &names);
    return names;
}

} // namespace platform
