#pragma once

#include <QString>

namespace platform {

// Whether the text is exactly one plain mail address "local@domain" that a mail command takes
// as one recipient and nothing else: at most 254 characters; a local part of at most 64 ASCII
// letters, digits and ". _ + - = & ~ # $ * ? ^ { }", not starting with "-" or ".", without ".."
// and not ending with "."; a domain of at least two labels of ASCII letters, digits and "-"
// (1 to 63 each, no "-" at either end). Refused so are list separators ("," ";"), quotes, angle
// brackets, comments, route syntax ("@a:", "%", "!"), blanks, control characters, "|" and "/"
// (pipe and file delivery) and every character outside ASCII.
bool IsPlainMailAddress(const QString& address);

} // namespace platform
