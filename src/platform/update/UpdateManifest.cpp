/*
 * Parses and judges the release manifest section of the update description. ReadReleaseManifest
 * reads the section's raw lines and refuses duplicate keys. It then accepts only Release, Expires
 * and File_ keys, turning each file line into a ManifestEntry. ManifestRefusal compares the result
 * with today's date and with the release last placed. RecordPlacedRelease writes that release into
 * one dot file of the update folder, and LastPlacedRelease reads it back.
 */
#include "platform/update/UpdateManifest.h"

#include "platform/update/UpdateStrings.h"

#include "platform/text/IniFile.h"

#include <QSet>
#include <QStringList>

namespace platform {

namespace {

// The file beside the fetched description that remembers the release placed last; a dot name,
// so no update file can take its place.
const QString ReleaseRecord = QStringLiteral(".updrift-release");

struct KeyValue {
    QString key;
    QString value;
};

// The "key=value" lines of a section as they stand (duplicates kept). A line without "=" is
// skipped, or, with a `problem` to report, makes the result null.
std::optional<QList<KeyValue>> rawKeys(const IniFile& ini, const QString& section, QString* problem)
{
    QList<KeyValue> lines;
    for (const QString& line : ini.readSectionRaw(section)) {
        // Only the first "=" splits, so a value may hold further "=" characters; key and value are
        // both trimmed.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 && !problem)
            continue;
        if (eq < 0) {
            *problem = rsmanifestline.text().arg(line, section);
            return std::nullopt;
        }
        lines.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return lines;
}

QString firstDuplicate(const QList<KeyValue>& lines)
{
    QSet<QString> seen;
    for (const KeyValue& line : lines) {
        // Lower-casing makes "Release" and "release" the same key. The spelling returned is that
        // of the later line.
        const QString key = line.key.toLower();
        if (seen.contains(key))
            return line.key;
        seen.insert(key);
    }
    return {};
}

std::optional<ManifestEntry> parseEntry(const QString& value)
{
    // Splitting on single blanks means two blanks in a row give an empty field, which fails either
    // the count or the empty-field test.
    const QStringList fields = value.split(u' ');
    if (fields.size() != 4)
        return std::nullopt;
    bool sizeOk = false;
    const qint64 size = fields[2].toLongLong(&sizeOk);
    const QByteArray hex = fields[3].toLatin1();
    const QByteArray hash = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hex digits, so the round trip through toHex, compared
    // with the lower-cased input, rejects any such character. Upper-case hex digits are accepted.
    if (fields[0].isEmpty() || fields[1].isEmpty() || !sizeOk || size < 0 || hex.size() != 64 || hash.size() != 32
        || hash.toHex() != hex.toLower())
        return std::nullopt;
    return ManifestEntry{fields[0], fields[1], size, hash};
}

} // namespace

QStringList SectionValues(const IniFile& description, const QString& section)
{
    QStringList values;
    // A line without "=" would come back whole, since indexOf gives -1 and mid(0) is the full
    // text.
    for (const QString& line : description.readSectionValues(section))
        values << line.mid(line.indexOf(u'=') + 1);
    return values;
}

const ManifestEntry* ReleaseManifest::find(const QString& section, const QString& name) const
{
    // Section and name are compared case-sensitively, so "data.txt" and "Data.txt" are different
    // files.
    for (const ManifestEntry& entry : entries)
        if (entry.section == section && entry.name == name)
            return &entry;
    return nullptr;
}

std::optional<ReleaseManifest> ReadReleaseManifest(const IniFile& description, QString* problem)
{
    const QString section = QLatin1String(ManifestSection);
    if (!description.sectionExists(section)) {
        *problem = rsmanifestmissing.text();
        return std::nullopt;
    }
    // Because a `problem` pointer is passed, a line without "=" rejects the manifest instead of
    // being skipped.
    const auto lines = rawKeys(description, section, problem);
    if (!lines)
        return std::nullopt;
    // After this check, Release and Expires can each appear at most once.
    if (const QString twice = firstDuplicate(*lines); !twice.isEmpty()) {
        *problem = rsduplicatekey.text().arg(twice, section);
        return std::nullopt;
    }
    ReleaseManifest manifest;
    for (const KeyValue& line : *lines) {
        bool ok = true;
        // Keys are matched without regard to case, and any key other than these three kinds is
        // refused.
        if (line.key.compare(QStringLiteral("Release"), Qt::CaseInsensitive) == 0) {
            manifest.release = line.value.toLongLong(&ok);
            // A release that is zero, negative or not a number is refused.
            ok = ok && manifest.release > 0;
        } else if (line.key.compare(QStringLiteral("Expires"), Qt::CaseInsensitive) == 0) {
            manifest.expires = QDate::fromString(line.value, Qt::ISODate);
            ok = manifest.expires.isValid();
        } else if (line.key.startsWith(QStringLiteral("File_"), Qt::CaseInsensitive)) {
            const auto entry = parseEntry(line.value);
            ok = entry.has_value();
            // The same file in the same section on two lines is refused, even when both lines
            // agree.
            if (ok && manifest.find(entry->section, entry->name))
                ok = false; // one line per file
            if (ok)
                manifest.entries.append(*entry);
        } else {
            ok = false;
        }
        if (!ok) {
            *problem = rsmanifestline.text().arg(line.key + u'=' + line.value, section);
            return std::nullopt;
        }
    }
    // Release and Expires are both required; a manifest without file lines passes.
    if (manifest.release <= 0 || !manifest.expires.isValid()) {
        *problem = rsmanifestincomplete.text();
        return std::nullopt;
    }
    return manifest;
}

QString DuplicateVersionKey(const IniFile& description, const QStringList& versions)
{
    for (const QString& version : versions) {
        const auto lines = rawKeys(description, version, nullptr);
        // rawKeys without a `problem` never returns null, so this dereference always has a value.
        // Lines without "=" are skipped here.
        if (const QString twice = firstDuplicate(*lines); !twice.isEmpty())
            return rsduplicatekey.text().arg(twice, version);
    }
    return {};
}

QString ManifestRefusal(const ReleaseManifest& manifest, qint64 lastPlacedRelease, const QDate& today)
{
    // The day named in Expires is still accepted; only a later day is refused.
    if (manifest.expires < today)
        return rsmanifestexpired.text().arg(manifest.expires.toString(Qt::ISODate));
    // An equal release passes, so the same release can be placed again. With lastPlacedRelease 0,
    // every valid manifest passes, since its release is positive.
    if (manifest.release < lastPlacedRelease)
        return rsmanifestolder.text().arg(manifest.release).arg(lastPlacedRelease);
    return {};
}

qint64 LastPlacedRelease(const QString& updatesFolder)
{
    // The record's name is appended to updatesFolder as given, with no separator added, here and
    // in RecordPlacedRelease.
    const IniFile record(updatesFolder + ReleaseRecord);
    bool ok = false;
    // Anything that is not a positive number reads as 0, meaning no release placed yet.
    const qint64 release = record.readString(QLatin1String(ManifestSection), QStringLiteral("Release")).toLongLong(&ok);
    return ok && release > 0 ? release : 0;
}

bool RecordPlacedRelease(const QString& updatesFolder, qint64 release, QString* failure)
{
    IniFile record(updatesFolder + ReleaseRecord);
    if (record.writeString(QLatin1String(ManifestSection), QStringLiteral("Release"), QString::number(release)))
        return true;
    *failure = record.lastError();
    return false;
}

} // namespace platform
