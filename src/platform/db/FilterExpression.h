#pragma once

#include "platform/db/DataSet.h"

#include <QString>

#include <memory>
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
// Texts double their quote to contain it ('O''Brien').
//
// Semantics:
// - A number field compared with a number or a text that reads as a number compares
//   numerically ("statuslist_id = '5'"); a date field with a date text compares by time
//   ("yyyy-MM-dd[ hh:mm[:ss]]" or "dd.MM.yyyy[ hh:mm[:ss]]"); otherwise values compare as text,
//   by code point and case-sensitively (FilterOption::CaseInsensitive ignores case).
// - LIKE matches the whole text, '*' any run of characters, '?' one character, ignoring
//   case; on numbers and dates it matches the text the server sent ("mid LIKE '*12*'").
// - A NULL field matches only IS NULL and <> (NULL differs from every value).
class FilterExpression {
public:
    ~FilterExpression();

    // Throws FilterError on a syntax error.
    static std::unique_ptr<FilterExpression> parse(const QString& text);

    // Resolves field names against the fields of a data set; throws FilterError for an
    // unknown field. Must be called before matches().
    void bind(const std::vector<FieldDef>& fields, FilterOptions options = {});
    bool isBound() const { return bound_; }

    bool matches(const RowStore& rows, int row) const;

    const QString& text() const { return text_; }
    QStringList fieldNames() const; // as written, in order of appearance

    struct Node;

private:
    FilterExpression() = default;
    QString text_;
    std::unique_ptr<Node> root_;
    bool bound_ = false;
};

// Case-insensitive match of UTF-8 text against a pattern with '*' and '?'.
// The pattern is given folded (QString::toCaseFolded), as code points.
bool likeMatch(std::string_view text, const std::u32string& foldedPattern);

} // namespace platform
