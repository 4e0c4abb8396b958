/*
 * POSIX file helpers with Windows-like behaviour: existence tests, moving without replacing,
 * copying, deleting, name masks, listings and file times. maskExpression turns each mask into an
 * anchored, case-insensitive regular expression. matchesMask tests names with it, and deleteFiles,
 * listFiles and findFiles call it for every entry. Symbolic links are handled in three ways:
 * lexists sees the link itself, isRealDirectory treats a link to a folder as no folder, and
 * staysInside drops links whose target leaves the listed folder. copyFile and the cross-device
 * branch of moveFile both go through copyContents, which writes into an AtomicFile and calls
 * commit only after the last byte.
 */
#include "platform/files/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Uses lstat, which does not follow a final symbolic link, so a dangling link counts as existing
// where QFileInfo::exists would say no.
bool lexists(const QString& path)
{
    struct stat sb {};
    return ::lstat(QFile::encodeName(path).constData(), &sb) == 0;
}

// A link to a folder is no real directory here, so deleteFile and deleteFiles unlink the link
// instead of refusing it.
bool isRealDirectory(const QFileInfo& info)
{
    return info.isDir() && !info.isSymLink();
}

// A folder walk takes a symbolic link only when what it points to lies inside the walked folder.
bool staysInside(const QFileInfo& entry, const QString& canonicalFolder)
{
    if (!entry.isSymLink())
        return true;
    // Empty for a dangling link; such a link, or any link when the folder itself could not be
    // resolved, is skipped.
    const QString target = entry.canonicalFilePath();
    // The appended "/" keeps "/data/ab/x" from counting as inside "/data/a", and a link to the
    // folder itself does not count as inside it.
    return !target.isEmpty() && !canonicalFolder.isEmpty() && target.startsWith(canonicalFolder + QLatin1Char('/'));
}

QRegularExpression maskExpression(const QString& mask)
{
    // "*.*" matches names without a dot too, as on Windows.
    const QString m = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    QString pattern;
    // Each character is translated on its own: "*.txt" becomes ".*\.txt" and "a?" becomes "a.",
    // and everything else is escaped so that regex characters in names match literally.
    for (const QChar c : m) {
        if (c == QLatin1Char('*'))
            pattern += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            pattern += QLatin1Char('.');
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// Copies through a temporary beside the target; keeps permissions and the
// modification time of the source, as a copy on Windows does.
bool copyContents(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    QFile source(from);
    if (info.isDir() || !source.open(QIODevice::ReadOnly))
        return false;
    AtomicFile target(to);
    if (!target.open())
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        // A read or write failure returns before commit is called.
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!target.write(buffer, n))
            return false;
    }
    target.setPermissions(source.permissions());
    target.setModified(info.lastModified());
    return target.commit();
}

} // namespace

bool fileExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool directoryExists(const QString& path)
{
    return QFileInfo(path).isDir();
}

bool forceDirectories(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

bool moveFile(const QString& from, const QString& to)
{
    // Both checks use lexists: a dangling link can be moved, and a dangling link at the target
    // counts as taken.
    if (!lexists(from) || lexists(to))
        return false;
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    // No replacing, also against a target appearing meanwhile.
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These errno values mean the no-replace flag is not supported here; a fresh check and a plain
    // rename stand in for it.
    if (errno == EINVAL || errno == ENOSYS) {
        if (lexists(to))
            return false;
        if (::rename(src.constData(), dst.constData()) == 0)
            return true;
    }
    // Only EXDEV, a move to another file system, goes on to copying; EEXIST and every other error
    // give false.
    if (errno != EXDEV)
        return false;
    // Another file system: copy, then remove the source.
    if (lexists(to) || !copyContents(from, to))
        return false;
    // The copy is removed again when the source cannot be removed, so a failed move leaves one
    // file, not two.
    if (!QFile::remove(from)) {
        QFile::remove(to);
        return false;
    }
    return true;
}

bool copyFile(const QString& from, const QString& to, bool failIfExists)
{
    if (failIfExists && lexists(to))
        return false;
    // isDir follows links, so a link to a folder is refused as well.
    if (QFileInfo(to).isDir())
        return false;
    return copyContents(from, to);
}

bool deleteFile(const QString& path)
{
    const QFileInfo info(path);
    if (isRealDirectory(info) || !lexists(path))
        return false;
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

bool matchesMask(const QString& fileName, const QString& masks)
{
    // Pieces are trimmed and empty ones skipped: "*.ini; *.cfg" matches "SETUP.CFG", and an empty
    // mask string matches nothing.
    for (const QString& mask : masks.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (maskExpression(mask.trimmed()).match(fileName).hasMatch())
            return true;
    }
    return false;
}

void deleteFiles(const QString& folder, const QString& mask)
{
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!isRealDirectory(entry) && matchesMask(entry.fileName(), mask))
            ::unlink(QFile::encodeName(entry.filePath()).constData());
    }
}

QStringList listFiles(const QString& folder, const QString& mask)
{
    QStringList names;
    const QDir dir(folder);
    // Empty when the folder does not exist; staysInside then rejects every link.
    const QString inside = dir.canonicalPath();
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // isDir follows links, so links to folders are skipped here, unlike in deleteFiles.
        if (!entry.isDir() && matchesMask(entry.fileName(), mask) && staysInside(entry, inside))
            names.append(entry.fileName());
    }
    return names;
}

QStringList findFiles(const QString& folder, const QString& mask, bool recursive)
{
    QStringList relative;
    const QDir base(folder);
    const QString inside = base.canonicalPath();
    // Without the FollowSymlinks flag, QDirIterator does not descend into linked folders.
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir() || !matchesMask(info.fileName(), mask) || !staysInside(info, inside))
            continue;
        relative.append(base.relativeFilePath(path));
    }
    // Sorting the relative forms makes the order independent of how the folder was spelled:
    // "b.ini" comes before "sub/a.ini".
    relative.sort();
    QStringList paths;
    paths.reserve(relative.size());
    for (const QString& r : relative)
        paths.append(base.filePath(r));
    return paths;
}

bool getFileTimes(const QString& path, FileTimes& times)
{
    QFile file(path);
    const QFileInfo info(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return false;
    QDateTime created = file.fileTime(QFileDevice::FileBirthTime);
    // File systems that record no birth time give an invalid one, and the status change time
    // stands in.
    if (!created.isValid())
        created = file.fileTime(QFileDevice::FileMetadataChangeTime);
    const QDateTime accessed = file.fileTime(QFileDevice::FileAccessTime);
    const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
    // Only valid times are stored, so a time the system cannot give keeps the caller's value.
    if (created.isValid())
        times.created = created.toUTC();
    if (accessed.isValid())
        times.accessed = accessed.toUTC();
    if (written.isValid())
        times.written = written.toUTC();
    return true;
}

QDateTime fileModifiedUtc(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QDateTime();
    return info.lastModified().toUTC();
}

QDateTime utcToLocalStandardTime(const QDateTime& utc)
{
    if (!utc.isValid())
        return utc;
    const QDateTime u = utc.toUTC();
    // Standard offset only: in a zone at UTC+1 with summer time, 12:00 UTC in July becomes 13:00,
    // not 14:00.
    const int offset = QTimeZone::systemTimeZone().standardTimeOffset(u);
    const QDateTime shifted = u.addSecs(offset);
    return QDateTime(shifted.date(), shifted.time(), Qt::LocalTime);
}

} // namespace platform
