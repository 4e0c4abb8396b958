#pragma once

#include <QString>

namespace platform {

// A user-visible text of a module. German source; the current language's
// translation comes from the loaded .po files (see Translation.h).
// Declare once per module:
//   inline constexpr platform::ResourceString rsreallydeleterecord{
//       "karvex_mainprg", "rsreallydeleterecord", "Wirklich löschen?"};
struct ResourceString {
    const char* module; // module name as in the .po key, e.g. "karvex_mainsys"
    const char* name;   // e.g. "rsreallydeleterecord"
    const char* source; // German text, UTF-8
    QString text() const; // translation for the current language, else the source
    operator QString() const { return text(); }
    QString key() const; // "module.name" in lower case, the .po reference
};

} // namespace platform
