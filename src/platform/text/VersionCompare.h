#pragma once

#include <QString>

namespace platform {

// Version texts such as "2.10.0" are compared part by part at each ".".
// A part's leading digits compare as a number (leading zeros do not count,
// any length); what follows the digits compares as text by character codes.
// Missing parts count as "0", so "2.4" equals "2.4.0". Blanks around the
// whole text are ignored. Result: < 0, 0 or > 0.
int compareVersions(const QString& a, const QString& b);

// True when `candidate` is strictly newer than `current`. An empty current
// version makes every non-empty candidate newer; an empty candidate is never newer.
bool isNewerVersion(const QString& candidate, const QString& current);

} // namespace platform
