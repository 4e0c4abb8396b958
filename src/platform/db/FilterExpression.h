#pragma once

#include "platform/db/DataSet.h"

#include <QString>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class RowStore;

// A data-set filter, parsed once and evaluated on the rows held in memory.
//
// Grammar (keywords and field names without regard to case):
//   expr       := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | '(' expr ')' | comparison
//   comparison := operand ( ('=' | '<>' | '!=' | '<' | '>' | '<=' | '>=') operand
//                         | [NOT] LIKE string
//                         | IS [NOT] NULL )
//   operand    := field | [field name] | 'text' | "text" | [-]number
// Texts double their quote to contain it ('O''Brien'). Chains of AND and OR may be of any
// length; "(" and NOT nest at most MaxDepth levels deep (a deeper filter is a FilterError).
//
// Semantics:
// - A number field compared with a number or a text that reads as a number compares
//   numerically ("statuslist_id = '5'"); a date field with a date text compares by time
//   ("yyyy-MM-dd[ hh:mm[:ss]]" or "dd.MM.yyyy[ hh:mm[:ss]]"); otherwise values compare as text,
//   by code point and case-sensitively (FilterOption::CaseInsensitive ignores case).
// - LIKE matches the whole text, '*' any run of characters, '?' one character, ignoring
//   case; "\*", "\?" and "\\" match the character itself (see compileLikePattern; a user's
//   text goes in through filterContains). On numbers and dates it matches the text the server
//   sent ("mid LIKE '*12*'").
// - A NULL field matches only IS NULL and <> (NULL differs from every value).
class FilterExpression {
public:
    ~FilterExpression();

    static constexpr int MaxDepth = 200;

    // Throws FilterError on a syntax error.
    static std::unique_ptr<FilterExpression> parse(const QString& text);

    // Resolves field names against the fields of a data set; throws FilterError for an
    // unknown field. Must be called before matches().
    void bind(const std::vector<FieldDef>& fields, FilterOptions options = {});
    bool isBound() const { return m_bound; }

    bool matches(const RowStore& rows, int row) const;

    const QString& text() const { return m_text; }
    QStringList fieldNames() const; // as written, in order of appearance

    struct Node;

private:
    FilterExpression() = default;
    QString m_text;
    std::unique_ptr<Node> m_root;
    bool m_bound = false;
};

// LIKE patterns: '*' stands for any run of characters, '?' for one character; "\*", "\?" and
// "\\" stand for the character itself (any other backslash is just a backslash). Letters match
// without regard to case (Unicode's simple case folding).
inline constexpr char32_t LikeAnyRun = 0x110000; // beyond Unicode, so no character is taken for them
inline constexpr char32_t LikeAnyOne = 0x110001;

// The pattern as code points, folded, with the wildcards as LikeAnyRun and LikeAnyOne.
std::u32string compileLikePattern(const QString& pattern);

// Matches UTF-8 texts (bad bytes read as U+FFFD) against a compiled pattern: the literal runs
// between '*' are found leftmost, each start found by its first byte, so most texts are read once.
class LikeMatcher {
public:
    LikeMatcher() = default;
    explicit LikeMatcher(const std::u32string& compiledPattern);
    bool matches(std::string_view text) const;

private:
    struct Segment {
        std::u32string chars;               // folded characters and LikeAnyOne
        std::array<bool, 256> startByte {}; // first bytes of the characters that fold to chars[0]
        std::array<char, 4> starts {};      // the same as a list, when it is short (startCount > 0)
        int startCount = 0;
    };
    static size_t matchAt(std::string_view text, size_t pos, const Segment& seg);
    static size_t find(std::string_view text, size_t from, const Segment& seg, bool mustEnd);

    std::vector<Segment> m_segments;
    bool m_anyRunAtStart = false;
    bool m_anyRunAtEnd = false;
};

bool likeMatch(std::string_view text, const std::u32string& compiledPattern);

// A text a user typed enters a filter only through these, never pasted in.
// The text as a filter literal: in single quotes, each quote doubled ("level = " + filterQuoted(t)).
QString filterQuoted(const QString& text);
// What "*" and "?" in a typed search text are: the wildcards a user may type, or plain characters.
enum class SearchText { Wildcards, Literal };
// The quoted LIKE pattern that finds the text anywhere: "*", the text, "*" ("name LIKE " +
// filterContains(t, SearchText::Literal)). A backslash in the text always stands for itself.
QString filterContains(const QString& text, SearchText kind);

} // namespace platform
