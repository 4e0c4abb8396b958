/*
 * Reads and edits INI settings files while keeping every line as it was written. The file is
 * parsed into Line records that hold the raw bytes plus a kind, name and value. refresh reparses
 * only when the file's size, nanosecond modification time or inode changes, so repeated reads stay
 * cheap. Section and key names compare case-insensitively, a section may appear in several blocks
 * that count as one, and reads return the first matching key. Each edit builds a changed copy of
 * the lines, and save writes the whole file through AtomicFile, adopting the copy only after the
 * write succeeded.
 */
#include "platform/text/IniFile.h"

#include "platform/text/AtomicFile.h"
#include "platform/text/TextStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sys/stat.h>

#include <limits>

namespace platform {
namespace {

enum Kind { Blank, Comment, Section, Key, Garbage };

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Integers as the settings files hold them: decimal, "$1F" or "0x1F".
bool parseInteger(const QString& text, int& out)
{
    // "$1F" and "0x1f" give 31, "-$10" gives -16 and "+7" gives 7. "12abc", "0x" and "3000000000"
    // are refused.
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return false;
    // Every character must be an ASCII digit of the base, so toLongLong never sees a second sign,
    // blanks or trailing text.
    for (const QChar c : s) {
        const bool digit = base == 10 ? (c >= QLatin1Char('0') && c <= QLatin1Char('9')) : isxdigit(c.unicode()) != 0;
        if (c.unicode() > 0x7f || !digit)
            return false;
    }
    bool ok = false;
    const qlonglong magnitude = s.toLongLong(&ok, base);
    if (!ok)
        return false;
    const qlonglong value = negative ? -magnitude : magnitude;
    // The value is parsed as 64 bits and then range-checked, so an int overflow is refused instead
    // of wrapping.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

// "[name]", possibly followed by a comment.
bool isSectionHeader(const QString& text)
{
    if (!text.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    const QString rest = text.mid(close + 1).trimmed();
    // Only blanks or a comment may follow the bracket. "[Main] ; x" is a header, while "[Main] x"
    // falls through to the key test.
    return rest.isEmpty() || rest.startsWith(QLatin1Char(';')) || rest.startsWith(QLatin1Char('#'));
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path) {}

bool IniFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

IniFile::Stamp IniFile::currentStamp() const
{
    Stamp st;
    struct stat sb {};
    // A path that is missing, or that is not a regular file, counts as not existing.
    if (::stat(QFile::encodeName(m_path).constData(), &sb) == 0 && S_ISREG(sb.st_mode)) {
        st.exists = true;
        st.size = sb.st_size;
        // Nanoseconds make two saves within one second look different, and the inode changes when
        // the file is replaced by rename.
        st.mtimeNs = qint64(sb.st_mtim.tv_sec) * 1000000000LL + sb.st_mtim.tv_nsec;
        st.inode = sb.st_ino;
    }
    return st;
}

void IniFile::reload()
{
    m_loaded = false;
    refresh();
}

void IniFile::refresh() const
{
    const Stamp now = currentStamp();
    // With an unchanged stamp, the lines parsed earlier are kept. refresh is const and updates
    // only cached members.
    if (m_loaded && now == m_stamp)
        return;
    m_loaded = true;
    m_stamp = now;
    m_unreadable = false;
    if (!now.exists) {
        parse(QByteArray());
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that exists but cannot be opened parses as empty and is marked unreadable. save
        // then refuses to overwrite it with only the edited lines.
        m_unreadable = true;
        parse(QByteArray());
        return;
    }
    parse(file.readAll());
}

void IniFile::parse(const QByteArray& input) const
{
    m_lines.clear();
    QByteArray data = input;
    // A leading byte-order mark is dropped for parsing and remembered, so save writes it back.
    m_bom = data.startsWith("\xEF\xBB\xBF");
    if (m_bom)
        data.remove(0, 3);
    const qsizetype firstNewline = data.indexOf('\n');
    // The first line ending decides whether the whole file is saved again with CRLF or LF.
    m_crlf = firstNewline > 0 && data.at(firstNewline - 1) == '\r';

    qsizetype pos = 0;
    // A final newline ends the loop without adding an empty line, and text after the last newline
    // still becomes a line. For example, "a=1\r\nb=2\n" gives two Key lines and CRLF.
    while (pos < data.size()) {
        qsizetype eol = data.indexOf('\n', pos);
        if (eol < 0)
            eol = data.size();
        QByteArray raw = data.mid(pos, eol - pos);
        pos = eol + 1;
        if (raw.endsWith('\r'))
            raw.chop(1);

        Line line;
        line.raw = raw;
        // Kind, name and value come from the trimmed text, but raw keeps the untrimmed bytes for
        // writing back.
        const QString text = QString::fromUtf8(raw).trimmed();
        if (text.isEmpty()) {
            line.kind = Blank;
        } else if (text.startsWith(QLatin1Char(';')) || text.startsWith(QLatin1Char('#'))) {
            line.kind = Comment;
        } else if (isSectionHeader(text)) {
            line.kind = Section;
            line.name = text.mid(1, text.indexOf(QLatin1Char(']')) - 1).trimmed();
        } else {
            // Only the first "=" splits, so "url=a=b" has key "url" and value "a=b". A line
            // without "=" or with an empty key, such as "=x", is Garbage.
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            const QString key = eq < 0 ? QString() : text.left(eq).trimmed();
            if (key.isEmpty()) {
                line.kind = Garbage;
            } else {
                line.kind = Key;
                line.name = key;
                line.value = text.mid(eq + 1).trimmed();
            }
        }
        m_lines.append(line);
    }
}

QList<int> IniFile::sectionHeaders(const QString& section) const
{
    QList<int> result;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Section && sameName(m_lines[i].name, section))
            result.append(i);
    }
    return result;
}

QList<int> IniFile::sectionLines(const QString& section) const
{
    QList<int> result;
    bool inside = false;
    // Lines before the first header belong to no section, and headers themselves are never part of
    // the result.
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Section)
            inside = sameName(m_lines[i].name, section);
        else if (inside)
            result.append(i);
    }
    return result;
}

int IniFile::findKey(const QString& section, const QString& key) const
{
    const QString k = key.trimmed();
    for (int i : sectionLines(section)) {
        // The first match in file order wins, also across several blocks of the same section.
        if (m_lines[i].kind == Key && sameName(m_lines[i].name, k))
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    refresh();
    const int i = findKey(section.trimmed(), key);
    return i < 0 ? def : m_lines[i].value;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    int value = 0;
    return parseInteger(readString(section, key), value) ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    const QString s = readString(section, key).trimmed();
    if (s.isEmpty())
        return def;
    int value = 0;
    // Numbers are tried first, so "0x0" is false and "2" is true. The words are case-insensitive,
    // and anything else gives def.
    if (parseInteger(s, value))
        return value != 0;
    if (sameName(s, QStringLiteral("true")) || sameName(s, QStringLiteral("yes")))
        return true;
    if (sameName(s, QStringLiteral("false")) || sameName(s, QStringLiteral("no")))
        return false;
    return def;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const
{
    QString s = readString(section, key).trimmed();
    // A single comma with no dot is read as a decimal comma, so "1,5" becomes 1.5. The C locale
    // keeps parsing independent of the system language.
    if (!s.contains(QLatin1Char('.')) && s.count(QLatin1Char(',')) == 1)
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(s, &ok);
    return ok ? value : def;
}

bool IniFile::sectionExists(const QString& section) const
{
    refresh();
    return !sectionHeaders(section.trimmed()).isEmpty();
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    refresh();
    return findKey(section.trimmed(), key) >= 0;
}

QStringList IniFile::readSections() const
{
    refresh();
    QStringList result;
    for (const Line& line : m_lines) {
        // A section that appears more than once is listed once, in the spelling of its first
        // header.
        if (line.kind == Section && !result.contains(line.name, Qt::CaseInsensitive))
            result.append(line.name);
    }
    return result;
}

QStringList IniFile::readSection(const QString& section) const
{
    refresh();
    QStringList result;
    for (int i : sectionLines(section.trimmed())) {
        if (m_lines[i].kind == Key && !result.contains(m_lines[i].name, Qt::CaseInsensitive))
            result.append(m_lines[i].name);
    }
    return result;
}

QStringList IniFile::readSectionValues(const QString& section) const
{
    refresh();
    QStringList keys;
    QStringList result;
    for (int i : sectionLines(section.trimmed())) {
        const Line& line = m_lines[i];
        if (line.kind == Key && !keys.contains(line.name, Qt::CaseInsensitive)) {
            keys.append(line.name);
            // Only the first value of a duplicated key is listed, as "name=value" with both parts
            // trimmed.
            result.append(line.name + QLatin1Char('=') + line.value);
        }
    }
    return result;
}

QStringList IniFile::readSectionRaw(const QString& section) const
{
    refresh();
    QStringList result;
    for (int i : sectionLines(section.trimmed())) {
        const Line& line = m_lines[i];
        // Unlike the other readers, this one keeps Garbage lines and duplicate keys, each as its
        // trimmed original text.
        if (line.kind == Key || line.kind == Garbage)
            result.append(QString::fromUtf8(line.raw).trimmed());
    }
    return result;
}

bool IniFile::save(const QList<Line>& lines, bool crlf, bool bom)
{
    // The refusal comes before any write, so the unreadable file stays exactly as it is.
    if (m_unreadable) {
        m_error = rsinifilenotreadable.text().arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    QByteArray data;
    if (bom)
        data.append("\xEF\xBB\xBF");
    const QByteArray eol = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    for (const Line& line : lines) {
        // Every line gets the line ending, so the saved file always ends with one.
        data.append(line.raw);
        data.append(eol);
    }

    AtomicFile file(m_path);
    // With m_ownerOnly set, every save gets mode 0600, whatever the file had before.
    if (m_ownerOnly)
        file.setOwnerOnly();
    if (!file.open() || !file.write(data) || !file.commit()) {
        m_error = rsinifilenotwritten.text().arg(QDir::toNativeSeparators(m_path), file.errorString());
        return false;
    }
    // The copy is adopted, and the stamp taken from the new file, only after the commit. A failed
    // save leaves the cached lines as they were, and the file's own write is not reparsed.
    m_lines = lines;
    m_crlf = crlf;
    m_bom = bom;
    m_stamp = currentStamp();
    m_loaded = true;
    m_error.clear();
    return true;
}

namespace {

bool validSection(const QString& s)
{
    // A "]" would end the header early, and a line break would split the header into two lines
    // when read back.
    return !s.isEmpty() && !s.contains(QLatin1Char(']')) && !s.contains(QLatin1Char('\n')) &&
           !s.contains(QLatin1Char('\r'));
}

bool validKey(const QString& k)
{
    // Each refused form would read back differently: "=" would split the key, and a leading "[",
    // ";" or "#" would turn the line into a header or a comment.
    return !k.isEmpty() && !k.contains(QLatin1Char('=')) && !k.contains(QLatin1Char('\n')) &&
           !k.contains(QLatin1Char('\r')) && !k.startsWith(QLatin1Char('[')) && !k.startsWith(QLatin1Char(';')) &&
           !k.startsWith(QLatin1Char('#'));
}

} // namespace

bool IniFile::setValue(const QString& sectionIn, const QString& keyIn, const QString& value)
{
    const QString section = sectionIn.trimmed();
    const QString key = keyIn.trimmed();
    // Line breaks in the value are refused for the same reason. Leading and trailing blanks are
    // allowed but lost on reading.
    if (!validSection(section) || !validKey(key) || value.contains(QLatin1Char('\n')) ||
        value.contains(QLatin1Char('\r'))) {
        m_error = rsinivaluerefused.text().arg(section, key);
        return false;
    }
    refresh();
    QList<Line> lines = m_lines;
    const int found = findKey(section, key);
    if (found >= 0) {
        // Keep the key's own spelling and the blanks around "=".
        Line& line = lines[found];
        // For example, "Name = old" keeps "Name = " and gets the new value appended, so the key's
        // spelling and spacing stay.
        const qsizetype eq = line.raw.indexOf('=');
        qsizetype valueStart = eq + 1;
        while (valueStart < line.raw.size() && (line.raw[valueStart] == ' ' || line.raw[valueStart] == '\t'))
            ++valueStart;
        const QByteArray raw = line.raw.left(valueStart) + value.toUtf8();
        // An unchanged line is not saved, so the file and its modification time stay untouched.
        if (raw == line.raw)
            return true;
        line.raw = raw;
        line.value = value.trimmed();
        return save(lines, m_crlf, m_bom);
    }

    Line line;
    line.kind = Key;
    line.name = key;
    line.value = value.trimmed();
    line.raw = key.toUtf8() + '=' + value.toUtf8();

    const QList<int> headers = sectionHeaders(section);
    if (!headers.isEmpty()) {
        // After the last key or garbage line of the section's last block, so
        // blank lines and comments before the next section stay where they are.
        int insertAt = headers.last() + 1;
        for (int i = headers.last() + 1; i < lines.size() && lines[i].kind != Section; ++i) {
            if (lines[i].kind == Key || lines[i].kind == Garbage)
                insertAt = i + 1;
        }
        lines.insert(insertAt, line);
    } else {
        // A new section goes at the end, after one blank line unless the file is empty or already
        // ends with a blank line.
        if (!lines.isEmpty() && lines.last().kind != Blank) {
            Line blank;
            blank.kind = Blank;
            lines.append(blank);
        }
        Line header;
        header.kind = Section;
        header.name = section;
        header.raw = '[' + section.toUtf8() + ']';
        lines.append(header);
        lines.append(line);
    }
    return save(lines, m_crlf, m_bom);
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    return setValue(section, key, value);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return setValue(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    // Uses the shortest text that reads back to the same double, so 0.1 is written as "0.1".
    return setValue(section, key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

bool IniFile::deleteKey(const QString& sectionIn, const QString& keyIn)
{
    const QString section = sectionIn.trimmed();
    const QString key = keyIn.trimmed();
    refresh();
    QList<int> doomed;
    for (int i : sectionLines(section)) {
        if (m_lines[i].kind == Key && sameName(m_lines[i].name, key))
            doomed.append(i);
    }
    // When there is nothing to delete, the call succeeds without writing.
    if (doomed.isEmpty())
        return true;
    QList<Line> lines = m_lines;
    // Every copy of the key in every block goes. Removing from the back keeps the earlier indexes
    // valid.
    for (auto it = doomed.crbegin(); it != doomed.crend(); ++it)
        lines.removeAt(*it);
    return save(lines, m_crlf, m_bom);
}

bool IniFile::eraseSection(const QString& sectionIn)
{
    const QString section = sectionIn.trimmed();
    refresh();
    if (sectionHeaders(section).isEmpty())
        return true;
    QList<Line> lines;
    bool inside = false;
    // Every block of the section goes, together with its header and all lines up to the next other
    // header, comments and blanks included.
    for (const Line& line : std::as_const(m_lines)) {
        if (line.kind == Section)
            inside = sameName(line.name, section);
        if (!inside)
            lines.append(line);
    }
    return save(lines, m_crlf, m_bom);
}

} // namespace platform
