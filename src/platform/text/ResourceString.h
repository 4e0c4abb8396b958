#pragma once

#include <QString>

namespace platform {

// A user-visible text of a module. German source; the current language's
// translation comes from the loaded .po files (see Translation.h).
// A module lists its texts once, as X(name, "German text") entries of a list macro, which
// both declares them and hands them to the translation check:
//   std::vector<const platform::ResourceString*> list{MODULE_STRINGS(KARVEX_RESOURCE_STRING_POINTER)};
struct ResourceString {
    const char* module; // module name as in the .po key, e.g. "karvex_mainsys"
    const char* name;   // e.g. "rsreallydeleterecord"
    const char* source; // German text, UTF-8
    QString text() const; // translation for the current language, else the source
    operator QString() const { return text(); }
    QString key() const; // "module.name" in lower case, the .po reference
};

// "1 Datensatz", "2 Datensätze": the count and the form of the text for it (singular for exactly
// one, as in German and English).
inline QString countText(qint64 count, const ResourceString& one, const ResourceString& many)
{
    return QString::number(count) + u' ' + (count == 1 ? one.text() : many.text());
}

} // namespace platform

#define KARVEX_RESOURCE_STRING_POINTER(name, text) &name,
