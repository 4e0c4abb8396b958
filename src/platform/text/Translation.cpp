/*
 * Reads gettext .po text into entries and serves translations from them process-wide. parsePo
 * walks the text line by line and collects context, msgid, msgstr, references and the fuzzy flag
 * into PoEntry values. PoCatalog indexes the usable entries twice: by lower-cased reference or
 * context, and by msgid. Translation keeps one catalog, the language code and the stamps of the
 * files it came from in a single state behind a read-write lock. loadLanguage builds a new catalog
 * without holding the lock and swaps it in, while lookup tries the key, then the msgid, and
 * otherwise returns the source text.
 */
#include "platform/text/Translation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QReadWriteLock>
#include <QRegularExpression>

namespace platform {
namespace {

// Unquotes one "..." token of a .po line; escapes \n \r \t \" \\ (others keep
// the escaped character).
QString unquote(QByteArrayView token)
{
    // The token runs from its first to its last quote, so a keyword in front of the first quote is
    // skipped; with fewer than two quotes the result is empty. Example: msgid "a\"b" gives a"b.
    qsizetype start = token.indexOf('"');
    qsizetype end = token.lastIndexOf('"');
    if (start < 0 || end <= start)
        return QString();
    QByteArray out;
    out.reserve(end - start);
    for (qsizetype i = start + 1; i < end; ++i) {
        char c = token[i];
        // A backslash right before the closing quote has nothing to escape and is kept as it
        // stands.
        if (c == '\\' && i + 1 < end) {
            c = token[++i];
            switch (c) {
            case 'n': out.append('\n'); break;
            case 'r': out.append('\r'); break;
            case 't': out.append('\t'); break;
            default: out.append(c); break;
            }
        } else {
            out.append(c);
        }
    }
    // Bytes are collected first and decoded once, so multi-byte UTF-8 sequences are never split.
    return QString::fromUtf8(out);
}

// The keyword must be followed by a blank, a tab, a quote or the end of the line, so "msgstr[0]"
// does not count as "msgstr" and reaches the plural branch.
bool startsWithKeyword(QByteArrayView line, QByteArrayView keyword)
{
    if (!line.startsWith(keyword))
        return false;
    if (line.size() == keyword.size())
        return true;
    const char next = line[keyword.size()];
    return next == ' ' || next == '\t' || next == '"';
}

} // namespace

QList<PoEntry> parsePo(const QByteArray& text)
{
    QList<PoEntry> entries;
    PoEntry current;
    bool hasMsgid = false;
    bool hasMsgstr = false;
    bool obsolete = false;
    enum class Field { None, Context, Id, IdPlural, Str, StrOther } field = Field::None;

    // Only an entry that has a msgid and is not marked obsolete is kept; every field and flag is
    // reset for the next one.
    auto finish = [&] {
        if (hasMsgid && !obsolete)
            entries.append(current);
        current = PoEntry();
        hasMsgid = hasMsgstr = obsolete = false;
        field = Field::None;
    };

    QByteArrayView data(text);
    // A leading UTF-8 byte-order mark is skipped so that the first keyword is recognised.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    qsizetype pos = 0;
    // "<=" lets a last line without a newline be read; when the text ends in a newline, the extra
    // pass sees an empty line.
    while (pos <= data.size()) {
        qsizetype eol = data.indexOf('\n', pos);
        if (eol < 0)
            eol = data.size();
        QByteArrayView line = data.sliced(pos, eol - pos).trimmed();
        pos = eol + 1;

        // A blank line closes an entry only once it has a msgid, so references and flags read
        // before that stay with the entry that follows.
        if (line.isEmpty()) {
            if (hasMsgid)
                finish();
            continue;
        }
        if (line.startsWith('#')) {
            // A comment after a complete entry starts the next one.
            if (hasMsgstr)
                finish();
            // Every "#~" line is handled as a comment; the flag makes finish drop the whole entry.
            if (line.startsWith("#~")) {
                obsolete = true;
            } else if (line.startsWith("#:")) {
                const QString refs = QString::fromUtf8(line.sliced(2));
                static const QRegularExpression blanks(QStringLiteral("\\s+"));
                for (const QString& ref : refs.split(blanks, Qt::SkipEmptyParts))
                    current.references.append(ref);
            } else if (line.startsWith("#,")) {
                for (const QByteArray& flag : line.sliced(2).toByteArray().split(',')) {
                    if (flag.trimmed() == "fuzzy")
                        current.fuzzy = true;
                }
            }
            continue;
        }
        // A continuation string extends the field opened last; those of msgid_plural and of later
        // plural forms are dropped.
        if (line.startsWith('"')) {
            const QString more = unquote(line);
            switch (field) {
            case Field::Context: current.context += more; break;
            case Field::Id: current.msgid += more; break;
            case Field::Str: current.msgstr += more; break;
            default: break;
            }
            continue;
        }
        // A context starts a new entry when the previous one has a msgid or msgstr, but a msgid
        // only after a msgstr, so comments read before it stay attached.
        if (startsWithKeyword(line, "msgctxt")) {
            if (hasMsgstr || hasMsgid)
                finish();
            current.context = unquote(line.sliced(7));
            field = Field::Context;
        } else if (startsWithKeyword(line, "msgid_plural")) {
            field = Field::IdPlural;
        } else if (startsWithKeyword(line, "msgid")) {
            if (hasMsgstr)
                finish();
            current.msgid = unquote(line.sliced(5));
            hasMsgid = true;
            field = Field::Id;
        } else if (startsWithKeyword(line, "msgstr")) {
            current.msgstr = unquote(line.sliced(6));
            hasMsgstr = true;
            field = Field::Str;
        } else if (line.startsWith("msgstr[")) {
            // Plural forms: the first form serves.
            const bool first = line.startsWith("msgstr[0]");
            if (first) {
                // "msgstr[0]" is nine characters long.
                current.msgstr = unquote(line.sliced(9));
                field = Field::Str;
            } else {
                field = Field::StrOther;
            }
            hasMsgstr = true;
        }
    }
    // Keeps the last entry when the text does not end in a blank line.
    finish();
    return entries;
}

void PoCatalog::clear()
{
    m_byKey.clear();
    m_byMsgid.clear();
}

void PoCatalog::add(const QList<PoEntry>& entries)
{
    for (const PoEntry& e : entries) {
        if (e.fuzzy || e.msgid.isEmpty() || e.msgstr.isEmpty())
            continue;
        // Keys are lower-cased; each reference and the context become keys for the same hit, and
        // the entry loaded first keeps a key.
        auto addKey = [&](const QString& key) {
            const QString k = key.toLower();
            if (!k.isEmpty() && !m_byKey.contains(k))
                m_byKey.insert(k, Hit{e.msgid, e.msgstr});
        };
        for (const QString& ref : e.references)
            addKey(ref);
        addKey(e.context);
        // The msgid index is not lower-cased, and here too the first entry wins.
        if (!m_byMsgid.contains(e.msgid))
            m_byMsgid.insert(e.msgid, e.msgstr);
    }
}

bool PoCatalog::addFile(const QString& path)
{
    QFile file(path);
    // Only a failed open gives false; a readable file without usable entries still counts as
    // loaded.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    add(parsePo(file.readAll()));
    return true;
}

namespace {

// The folder's "*.<code>.po" files, sorted by name; none for a code that is not a plain word
// ("en", "pt_BR"), which would act as a file pattern.
QFileInfoList poFiles(const QString& langFolder, const QString& code)
{
    // Limits the code so that wildcard characters cannot reach the name filter of entryInfoList.
    static const QRegularExpression plainCode(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!plainCode.match(code).hasMatch())
        return {};
    return QDir(langFolder).entryInfoList(QStringList{QStringLiteral("*.") + code + QStringLiteral(".po")},
                                          QDir::Files | QDir::Readable | QDir::CaseSensitive, QDir::Name);
}

// What tells the files apart from a later state of them: path, size and time of change.
QStringList fileStamps(const QFileInfoList& files)
{
    // A file that changes in size or modification time, or one added or removed, gives a different
    // list.
    QStringList stamps;
    for (const QFileInfo& file : files)
        stamps.append(file.absoluteFilePath() + u'|' + QString::number(file.size()) + u'|'
                      + QString::number(file.lastModified().toMSecsSinceEpoch()));
    return stamps;
}

}  // namespace

int PoCatalog::addFolder(const QString& langFolder, const QString& code)
{
    int loaded = 0;
    for (const QFileInfo& file : poFiles(langFolder, code)) {
        if (addFile(file.filePath()))
            ++loaded;
    }
    return loaded;
}

// The key is looked up as given; lookup lower-cases it first. The pointer stays valid only until
// the catalog changes.
const QString* PoCatalog::findByKey(const QString& key) const
{
    auto it = m_byKey.constFind(key);
    return it == m_byKey.constEnd() ? nullptr : &it->msgstr;
}

const QString* PoCatalog::find(const QString& key, const QString& msgid) const
{
    if (const QString* hit = findByKey(key))
        return hit;
    auto it = m_byMsgid.constFind(msgid);
    return it == m_byMsgid.constEnd() ? nullptr : &*it;
}

QString PoCatalog::msgidForKey(const QString& key) const
{
    auto it = m_byKey.constFind(key);
    return it == m_byKey.constEnd() ? QString() : it->msgid;
}

std::vector<const ResourceString*> PoCatalog::missing(const std::vector<const ResourceString*>& strings) const
{
    std::vector<const ResourceString*> result;
    for (const ResourceString* rs : strings) {
        const QString key = rs->key();
        // Only the key index counts here; a match by msgid alone does not keep a string off the
        // list.
        auto it = m_byKey.constFind(key);
        if (it == m_byKey.constEnd() || it->msgid != QString::fromUtf8(rs->source))
            result.push_back(rs);
    }
    return result;
}

namespace {

struct State {
    QReadWriteLock lock;
    PoCatalog catalog;
    QString code = QStringLiteral("de");
    QStringList source;  // stamps of the files the catalog was read from, when all of them loaded
};

State& state()
{
    // Built on first use; the code starts as "de" with an empty catalog, so lookups return the
    // sources.
    static State s;
    return s;
}

} // namespace

bool Translation::loadLanguage(const QString& langFolder, const QString& code)
{
    const QString lang = code.isEmpty() ? QStringLiteral("de") : code;
    // The files are listed and stamped before any lock is taken.
    const QFileInfoList files = poFiles(langFolder, lang);
    const QStringList stamps = fileStamps(files);
    State& s = state();
    {
        // The start-up sets the language before and after reading the settings: the same files
        // as the texts in use came from are not read again.
        QReadLocker locker(&s.lock);
        // With no files the stamps are empty and never match, so the load always runs.
        if (!stamps.isEmpty() && s.code == lang && s.source == stamps)
            return true;
    }
    // Files are read into a separate catalog without the lock, so lookups keep using the old texts
    // meanwhile.
    PoCatalog fresh;
    int loaded = 0;
    for (const QFileInfo& file : files) {
        if (fresh.addFile(file.filePath()))
            ++loaded;
    }
    QWriteLocker locker(&s.lock);
    s.code = lang;
    // German is the source language: it starts from the sources, other
    // languages keep the current texts when no file of theirs loads.
    if (lang == QLatin1String("de") || loaded > 0) {
        s.catalog = std::move(fresh);
        // Stamps are kept only when every listed file loaded: two "fr" files of which one fails
        // give loaded 1, the texts of the one, and empty stamps, so the next call reads both
        // again.
        s.source = loaded == files.size() ? stamps : QStringList();
    }
    // For "de" without any file the catalog is emptied, yet the result is false.
    return loaded > 0;
}

void Translation::clear()
{
    State& s = state();
    QWriteLocker locker(&s.lock);
    s.catalog.clear();
    s.code = QStringLiteral("de");
    s.source.clear();
}

QString Translation::languageCode()
{
    State& s = state();
    QReadLocker locker(&s.lock);
    return s.code;
}

QString Translation::lookup(const QString& key, const QString& source)
{
    State& s = state();
    QReadLocker locker(&s.lock);
    // Without translations the source comes back without any hash lookup.
    if (s.catalog.isEmpty())
        return source;
    const QString* hit = s.catalog.find(key.toLower(), source);
    // The hit is copied while the read lock is still held.
    return hit ? *hit : source;
}

QString Translation::lookup(const char* module, const char* name, const char* source)
{
    const QString src = QString::fromUtf8(source);
    State& s = state();
    {
        QReadLocker locker(&s.lock);
        // Emptiness is checked before the key is joined, so untranslated runs pay no string work;
        // the lock is released before the other overload takes it again.
        if (s.catalog.isEmpty())
            return src;
    }
    return lookup(QString::fromUtf8(module) + QLatin1Char('.') + QString::fromUtf8(name), src);
}

std::vector<const ResourceString*> Translation::missing(const std::vector<const ResourceString*>& strings)
{
    State& s = state();
    QReadLocker locker(&s.lock);
    return s.catalog.missing(strings);
}

std::vector<const ResourceString*> Translation::missing(const QString& langFolder, const QString& code,
                                                        const std::vector<const ResourceString*>& strings)
{
    PoCatalog catalog;
    catalog.addFolder(langFolder, code);
    return catalog.missing(strings);
}

} // namespace platform
