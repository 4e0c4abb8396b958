#include "platform/db/FilterExpression.h"

#include "platform/db/CellValue.h"
#include "platform/db/DbTexts.h"
#include "platform/db/RowStore.h"
#include "platform/db/TextCollation.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

enum class Tok { End, Ident, Bracket, String, Number, Op, LParen, RParen, Minus };

struct Token {
    Tok kind = Tok::End;
    QString text;
    int pos = 0;
};

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

[[noreturn]] void fail(const QString& filter, int pos, const QString& detail)
{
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
    Token end;
    end.pos = n;
    out.push_back(end);
    return out;
}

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

enum class Mode { Const, Int, Double, Temporal, Text, TextCi, NumberOrText, FieldField };

int sign(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }
int sign(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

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

int compareBytes(std::string_view a, std::string_view b)
{
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareFolded(std::string_view a, const QString& foldedB)
{
    const QString fa = cell::utf8(a).toCaseFolded();
    const int c = QString::compare(fa, foldedB, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

char32_t foldAscii(char32_t c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Decodes one code point at text[i]; advances i. Bad bytes read as U+FFFD.

char32_t foldedAt(std::string_view text, size_t& i)
{
    const char32_t cp = decodeUtf8(text, i);
    if (cp < 0x80)
        return foldAscii(cp);
    return QChar::toCaseFolded(cp);
}

// LIKE patterns that are an ASCII text with '*' at one or both ends (the usual "*text*" of a
// search) are matched on the bytes, without decoding.
struct FastLike {
    enum Kind { None, Exact, Prefix, Suffix, Contains } kind = None;
    QByteArray literal;      // lower case
    bool unicodeFold = false; // 'k' or 's': U+212A and U+017F fold to them

    static FastLike of(const std::u32string& pattern)
    {
        FastLike f;
        const bool lead = !pattern.empty() && pattern.front() == U'*';
        const bool trail = pattern.size() > (lead ? 1u : 0u) && pattern.back() == U'*';
        const size_t begin = lead ? 1 : 0;
        const size_t end = pattern.size() - (trail ? 1 : 0);
        for (size_t i = begin; i < end; ++i) {
            const char32_t c = pattern[i];
            if (c >= 0x80 || c == U'*' || c == U'?')
                return FastLike{};
            f.literal.append(char(c));
            if (c == U'k' || c == U's')
                f.unicodeFold = true;
        }
        f.kind = lead && trail ? Contains : lead ? Suffix : trail ? Prefix : Exact;
        return f;
    }

    static unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

    bool equalAt(std::string_view text, size_t at) const
    {
        for (qsizetype i = 0; i < literal.size(); ++i)
            if (lower(static_cast<unsigned char>(text[at + size_t(i)])) != static_cast<unsigned char>(literal[i]))
                return false;
        return true;
    }

    // true: matches; false: does not, unless maybeUnicode says to ask the full matcher.
    bool match(std::string_view text, bool* maybeUnicode) const
    {
        const size_t n = text.size();
        const size_t m = size_t(literal.size());
        *maybeUnicode = false;
        bool hit = false;
        switch (kind) {
        case Exact: hit = n == m && equalAt(text, 0); break;
        case Prefix: hit = n >= m && equalAt(text, 0); break;
        case Suffix: hit = n >= m && equalAt(text, n - m); break;
        case Contains:
            if (m == 0) {
                hit = true;
                break;
            }
            for (size_t i = 0; i + m <= n && !hit; ++i)
                hit = lower(static_cast<unsigned char>(text[i])) == static_cast<unsigned char>(literal[0]) && equalAt(text, i);
            break;
        case None: break;
        }
        if (!hit && unicodeFold)
            *maybeUnicode = std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        return hit;
    }
};

} // namespace

bool likeMatch(std::string_view text, const std::u32string& pattern)
{
    size_t t = 0;     // byte position in text
    size_t p = 0;     // position in pattern
    size_t starP = std::u32string::npos;
    size_t starT = 0;
    const size_t n = text.size();
    const size_t m = pattern.size();
    while (t < n) {
        if (p < m && pattern[p] == U'*') {
            starP = p++;
            starT = t;
            continue;
        }
        if (p < m) {
            size_t next = t;
            const char32_t c = foldedAt(text, next);
            if (pattern[p] == U'?' || pattern[p] == c) {
                t = next;
                ++p;
                continue;
            }
        }
        if (starP == std::u32string::npos)
            return false;
        p = starP + 1;
        size_t next = starT;
        decodeUtf8(text, next);
        starT = next;
        t = starT;
    }
    while (p < m && pattern[p] == U'*')
        ++p;
    return p == m;
}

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
    std::u32string pattern;
    FastLike fastLike;

    bool eval(const RowStore& rows, int row) const;
    bool compare(const RowStore& rows, int row) const;
};

namespace {

class Parser {
public:
    Parser(const QString& text, std::vector<Token> tokens) : text_(text), toks_(std::move(tokens)) {}

    std::unique_ptr<FilterExpression::Node> parseAll()
    {
        auto node = parseOr();
        if (peek().kind != Tok::End)
            unexpected(peek());
        return node;
    }

private:
    using Node = FilterExpression::Node;

    const Token& peek() const { return toks_[pos_]; }
    const Token& take() { return toks_[pos_ < toks_.size() - 1 ? pos_++ : pos_]; }
    bool isKeyword(const Token& t, const char* word) const
    {
        return t.kind == Tok::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool acceptKeyword(const char* word)
    {
        if (!isKeyword(peek(), word))
            return false;
        ++pos_;
        return true;
    }
    [[noreturn]] void unexpected(const Token& t) const
    {
        if (t.kind == Tok::End)
            fail(text_, t.pos, dbtexts::rsdbfilterend.text());
        const QString shown = t.kind == Tok::String ? QLatin1Char('\'') + t.text + QLatin1Char('\'')
                            : t.kind == Tok::LParen ? QStringLiteral("(")
                            : t.kind == Tok::RParen ? QStringLiteral(")")
                            : t.kind == Tok::Minus  ? QStringLiteral("-")
                                                    : t.text;
        fail(text_, t.pos, dbtexts::rsdbfiltertoken.text().arg(shown));
    }

    std::unique_ptr<Node> combine(Node::Kind kind, std::unique_ptr<Node> a, std::unique_ptr<Node> b)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->children.push_back(std::move(a));
        node->children.push_back(std::move(b));
        return node;
    }

    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        while (acceptKeyword("or"))
            left = combine(Node::Or, std::move(left), parseAnd());
        return left;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        while (acceptKeyword("and"))
            left = combine(Node::And, std::move(left), parseNot());
        return left;
    }

    std::unique_ptr<Node> parseNot()
    {
        if (acceptKeyword("not")) {
            auto node = std::make_unique<Node>();
            node->kind = Node::Not;
            node->children.push_back(parseNot());
            return node;
        }
        if (peek().kind == Tok::LParen) {
            const Token open = take();
            auto inner = parseOr();
            if (peek().kind != Tok::RParen) {
                if (peek().kind == Tok::End)
                    fail(text_, open.pos, dbtexts::rsdbfilterparen.text());
                unexpected(peek());
            }
            take();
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
            if (isKeyword(t, "null")) {
                o.kind = Operand::Null;
            } else if (isKeyword(t, "and") || isKeyword(t, "or") || isKeyword(t, "not") || isKeyword(t, "like")
                       || isKeyword(t, "is")) {
                fail(text_, t.pos, dbtexts::rsdbfilteroperand.text());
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
            if (t.kind == Tok::Minus) {
                take();
                if (peek().kind != Tok::Number)
                    fail(text_, peek().pos, dbtexts::rsdbfilteroperand.text());
                number = QStringLiteral("-");
            }
            number += take().text;
            o.kind = Operand::Number;
            o.text = number;
            bool ok = false;
            o.integer = number.toLongLong(&ok);
            o.isInteger = ok;
            o.number = number.toDouble();
            return o;
        }
        case Tok::End:
            fail(text_, t.pos, dbtexts::rsdbfilterend.text());
        default:
            break;
        }
        fail(text_, t.pos, dbtexts::rsdbfilteroperand.text());
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto node = std::make_unique<Node>();
        node->lhs = parseOperand();
        const Token& t = peek();
        if (isKeyword(t, "is")) {
            take();
            node->kind = Node::IsNull;
            node->negate = acceptKeyword("not");
            if (!acceptKeyword("null"))
                fail(text_, peek().pos, dbtexts::rsdbfilternull.text());
            return node;
        }
        bool negated = false;
        if (isKeyword(t, "not")) {
            take();
            negated = true;
            if (!isKeyword(peek(), "like"))
                fail(text_, peek().pos, dbtexts::rsdbfilteroperator.text());
        }
        if (acceptKeyword("like")) {
            node->kind = Node::Like;
            node->negate = negated;
            node->rhs = parseOperand();
            return node;
        }
        if (t.kind != Tok::Op) {
            if (t.kind == Tok::End)
                fail(text_, t.pos, dbtexts::rsdbfilteroperator.text());
            fail(text_, t.pos, dbtexts::rsdbfilteroperator.text());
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
                fail(text_, node->rhs.pos, dbtexts::rsdbfilteroperator.text());
            if (node->lhs.kind == Operand::Null)
                std::swap(node->lhs, node->rhs);
            node->kind = Node::IsNull;
            node->negate = node->op == Op::Ne;
        }
        return node;
    }

    const QString& text_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
};

void collectFields(const FilterExpression::Node& node, QStringList* out)
{
    for (const auto& child : node.children)
        collectFields(*child, out);
    if (node.lhs.kind == Operand::Field)
        out->append(node.lhs.text);
    if (node.rhs.kind == Operand::Field)
        out->append(node.rhs.text);
}

int findField(const std::vector<FieldDef>& fields, const QString& name)
{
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
        if (node.lhs.kind != Operand::Field) {
            node.mode = Mode::Const;
            node.constResult = (node.lhs.kind == Operand::Null) != node.negate;
        }
        return;
    }
    if (node.kind == Node::Like) {
        if (node.lhs.kind != Operand::Field || (node.rhs.kind != Operand::Text && node.rhs.kind != Operand::Number))
            fail(text, node.lhs.kind != Operand::Field ? node.lhs.pos : node.rhs.pos, dbtexts::rsdbfilterliterals.text());
        node.pattern = node.rhs.text.toCaseFolded().toStdU32String();
        node.fastLike = FastLike::of(node.pattern);
        return;
    }
    if (node.kind != Node::Compare)
        return;
    if (node.lhs.kind != Operand::Field && node.rhs.kind == Operand::Field) {
        std::swap(node.lhs, node.rhs);
        node.op = swapped(node.op);
    }
    const bool ci = options.testFlag(FilterOption::CaseInsensitive);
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
    node.keyText = lit.text.toUtf8();
    node.keyFolded = lit.text.toCaseFolded();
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
        if (auto key = cell::temporalKeyOfLiteral(lit.text, type)) {
            node.keyInt = *key;
            node.mode = Mode::Temporal;
            return;
        }
        node.mode = ci ? Mode::TextCi : Mode::Text;
        return;
    }
    if (lit.kind == Operand::Number) {
        node.keyDouble = lit.number;
        node.mode = Mode::NumberOrText;
        return;
    }
    node.mode = ci ? Mode::TextCi : Mode::Text;
}

} // namespace

bool FilterExpression::Node::compare(const RowStore& rows, int row) const
{
    if (mode == Mode::Const)
        return constResult;
    const int f = lhs.field;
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
        return children[0]->eval(rows, row) && children[1]->eval(rows, row);
    case Or:
        return children[0]->eval(rows, row) || children[1]->eval(rows, row);
    case Not:
        return !children[0]->eval(rows, row);
    case IsNull:
        if (lhs.kind != Operand::Field)
            return constResult;
        return rows.isNull(row, lhs.field) != negate;
    case Like: {
        if (rows.isNull(row, lhs.field))
            return false;
        const std::string_view text = rows.cell(row, lhs.field);
        if (fastLike.kind != FastLike::None) {
            bool maybeUnicode = false;
            if (fastLike.match(text, &maybeUnicode))
                return !negate;
            if (!maybeUnicode)
                return negate;
        }
        return likeMatch(text, pattern) != negate;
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
    e->text_ = text;
    Parser parser(text, tokenize(text));
    e->root_ = parser.parseAll();
    return e;
}

void FilterExpression::bind(const std::vector<FieldDef>& fields, FilterOptions options)
{
    bound_ = false;
    bindNode(*root_, fields, options, text_);
    bound_ = true;
}

bool FilterExpression::matches(const RowStore& rows, int row) const
{
    return root_->eval(rows, row);
}

QStringList FilterExpression::fieldNames() const
{
    QStringList names;
    collectFields(*root_, &names);
    return names;
}

} // namespace platform
