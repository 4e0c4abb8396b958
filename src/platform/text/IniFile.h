#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// An INI file as the program's settings and update files use it.
//
// Reading
// - Sections "[name]" and keys "key=value"; section and key names match
//   without regard to case. Blanks around section names, keys and values are
//   trimmed; blanks inside a value stay; quotes are not removed.
// - A missing file, section or key gives the caller's default. With a key
//   listed twice in a section the first one counts; a section that appears
//   twice is read as one (its blocks in file order).
// - Lines starting with ";" or "#" are comments. Lines without "=" inside a
//   section ("garbage") are no keys but appear in readSectionRaw.
// - UTF-8; a UTF-8 BOM is accepted. "\n" and "\r\n" line ends both read;
//   a missing final line end is fine.
// - The file is read when the object is made and read again whenever it
//   changed on disk (size, time or inode), so several objects on one file agree.
//
// Writing
// - Every write goes to disk at once and returns whether it did. Nothing is
//   ever half-written: the file is written beside as a temporary and renamed.
//   On failure the old file stays and lastError() tells why.
// - Every other line keeps its bytes and its place, comments, blank and
//   garbage lines included. A write changes the first line of a key; a new key
//   goes after the last key (or garbage) line of its section; a new section
//   goes at the end of the file, after a blank line.
// - The BOM and the line end of an existing file are kept ("\r\n" when its
//   first line ends so); new files get "\n" and no BOM. The written file always
//   ends with a line end.
// - A missing file is created at the first write, missing folders with it.
//   The file keeps its permissions, unless setOwnerOnly() was called: then
//   every write leaves it owner-only (0600), and it is never wider meanwhile.
// - Keys and values with line breaks, empty keys, keys with "=" or starting
//   with "[", ";" or "#", and section names with "]" or line breaks are refused
//   (they would change other lines of the file).
class IniFile {
public:
    explicit IniFile(const QString& path);

    QString fileName() const { return m_path; }
    void setOwnerOnly() { m_ownerOnly = true; } // a file that holds secrets
    bool exists() const;

    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Decimal with an optional sign, or hexadecimal as "$1F" or "0x1F"; a value
    // that is not such an integer in 32 bits gives the default.
    int readInteger(const QString& section, const QString& key, int def) const;
    // Empty or missing: the default. An integer: true unless 0. "true"/"yes"
    // and "false"/"no" (any case) as they say. Anything else: the default.
    bool readBool(const QString& section, const QString& key, bool def) const;
    // "." or "," as decimal separator; not a number gives the default.
    double readFloat(const QString& section, const QString& key, double def) const;

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Names of the sections in file order (each once, in its first spelling).
    QStringList readSections() const;
    // Key names of a section in file order, each once.
    QStringList readSection(const QString& section) const;
    // "key=value" lines (trimmed key and value), each key once with its first value.
    QStringList readSectionValues(const QString& section) const;
    // Every line of the section as it stands, trimmed at both ends, without
    // blank lines and comments; duplicates and lines without "=" included.
    QStringList readSectionRaw(const QString& section) const;

    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value); // decimal
    bool writeBool(const QString& section, const QString& key, bool value);   // "1" / "0"
    bool writeFloat(const QString& section, const QString& key, double value); // "." separator
    // Removes every line of the key in the section; true also when it was absent.
    bool deleteKey(const QString& section, const QString& key);
    // Removes the section's header and lines (all its blocks); true also when absent.
    bool eraseSection(const QString& section);

    // Reads the file again now (normally automatic).
    void reload();
    QString lastError() const { return m_error; }

private:
    struct Line {
        QByteArray raw;  // without line end
        int kind = 0;    // Blank, Comment, Section, Key, Garbage
        QString name;    // section name or key (trimmed)
        QString value;   // key value (trimmed)
    };
    struct Stamp {
        bool exists = false;
        qint64 size = -1;
        qint64 mtimeNs = 0;
        quint64 inode = 0;
        bool operator==(const Stamp&) const = default;
    };

    void refresh() const;
    void parse(const QByteArray& data) const;
    Stamp currentStamp() const;
    bool save(const QList<Line>& lines, bool crlf, bool bom);
    bool setValue(const QString& section, const QString& key, const QString& value);
    int findKey(const QString& section, const QString& key) const;
    QList<int> sectionHeaders(const QString& section) const;
    QList<int> sectionLines(const QString& section) const;

    QString m_path;
    mutable QList<Line> m_lines;
    mutable bool m_crlf = false;
    mutable bool m_bom = false;
    mutable Stamp m_stamp;
    mutable bool m_loaded = false;
    mutable bool m_unreadable = false; // exists but cannot be read: never overwrite it
    bool m_ownerOnly = false;
    QString m_error;
};

} // namespace platform
