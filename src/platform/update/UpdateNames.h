#pragma once

#include <QString>

namespace platform {

// Names taken from "update.cfg" become paths in the tool folder and parts of
// download addresses, so only plain names are used: ASCII letters, digits,
// ".", "_" and "-", 1 to 255 characters, not starting with "." (no "." or "..",
// no hidden files), no "..", and none of the names the tool folder keeps for
// itself: the settings files, the working folders "updates" and "backup", and
// the update description, its signature and the logs.
// `configFile` is the settings file the tool was started with.
bool IsPlainUpdateName(const QString& name, const QString& configFile);

// A version text from "update.cfg": the same characters, but no reserved-name
// check (a version only names a section and is compared).
bool IsPlainVersionText(const QString& version);

// The keep-window argument as a Boolean text: an integer (true unless 0) or
// "true"/"false" in any case. False in `ok` for anything else.
bool BooleanFromText(const QString& text, bool* ok);

} // namespace platform
