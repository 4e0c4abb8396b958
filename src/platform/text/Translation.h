#pragma once

#include "platform/text/ResourceString.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform {

// One entry of a gettext .po file.
struct PoEntry {
    QString context;        // msgctxt, empty when none
    QString msgid;          // the German source
    QString msgstr;         // the translation; empty = untranslated
    QStringList references; // "#: a.b c.d" lines, split at blanks, in file order
    bool fuzzy = false;     // "#, fuzzy": ignored for lookups
};

// Parses .po text (UTF-8). Lines it does not understand are skipped.
QList<PoEntry> parsePo(const QByteArray& text);

// A set of translations loaded from .po files. Lookup by the lower-cased
// "module.rsname" reference (or msgctxt) first, by msgid as fallback.
// Fuzzy and untranslated entries are not used; with several entries for a key
// the first loaded wins.
class PoCatalog {
public:
    void clear();
    bool isEmpty() const { return m_byKey.isEmpty() && m_byMsgid.isEmpty(); }
    void add(const QList<PoEntry>& entries);
    bool addFile(const QString& path); // false when unreadable
    // Loads every "*.<code>.po" of the folder (sorted by name); number of files loaded.
    int addFolder(const QString& langFolder, const QString& code);

    // nullptr when there is no translation.
    const QString* find(const QString& key, const QString& msgid) const;
    const QString* findByKey(const QString& key) const;
    // The msgid of the entry that answered the key (to spot outdated entries).
    QString msgidForKey(const QString& key) const;

    // Strings without a usable entry under their key, or whose entry's msgid
    // is not their current source text.
    std::vector<const ResourceString*> missing(const std::vector<const ResourceString*>& strings) const;

private:
    struct Hit {
        QString msgid;
        QString msgstr;
    };
    QHash<QString, Hit> m_byKey;
    QHash<QString, QString> m_byMsgid;
};

// The process-wide translation that ResourceString::text() consults.
class Translation {
public:
    // Loads every "*.<code>.po" of langFolder. For "de" or an empty code the
    // translations are cleared (German sources), then any "*.de.po" present is
    // loaded over them. For another code: when at least one file loads, it
    // replaces the current translations; when none does, the texts stay as they
    // are. The language code becomes `code` ("de" for empty) either way.
    // Returns whether at least one file was loaded. The same language again from
    // files unchanged since they gave the texts in use reads nothing.
    static bool loadLanguage(const QString& langFolder, const QString& code);
    static void clear(); // German sources, code "de"
    static QString languageCode();

    static QString lookup(const char* module, const char* name, const char* source);
    static QString lookup(const QString& key, const QString& source);

    // See PoCatalog::missing; against the current translations.
    static std::vector<const ResourceString*> missing(const std::vector<const ResourceString*>& strings);
    // Against the "*.<code>.po" files of a folder, without touching the current state.
    static std::vector<const ResourceString*> missing(const QString& langFolder, const QString& code,
                                                      const std::vector<const ResourceString*>& strings);
};

} // namespace platform
