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

bool lexists(const QString& path)
{
    struct stat sb {};
    return ::lstat(QFile::encodeName(path).constData(), &sb) == 0;
}

bool isRealDirectory(const QFileInfo& info)
{
    return info.isDir() && !info.isSymLink();
}

QRegularExpression maskExpression(const QString& mask)
{
    // "*.*" matches names without a dot too, as on Windows.
    const QString m = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    QString pattern;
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

mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const int mask = line.mid(6).trimmed().toInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask);
            }
        }
    }
    return 022;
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
    if (!lexists(from) || lexists(to))
        return false;
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    // No replacing, also against a target appearing meanwhile.
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {
        if (lexists(to))
            return false;
        if (::rename(src.constData(), dst.constData()) == 0)
            return true;
    }
    if (errno != EXDEV)
        return false;
    // Another file system: copy, then remove the source.
    if (lexists(to) || !copyContents(from, to))
        return false;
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

AtomicFile::AtomicFile(const QString& path) : target_(path) {}

AtomicFile::~AtomicFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.constData());
    }
}

bool AtomicFile::fail(int err)
{
    failed_ = true;
    error_ = QString::fromLocal8Bit(std::strerror(err));
    return false;
}

bool AtomicFile::open()
{
    // Follow a link, so the file it names is replaced and the link stays.
    const QFileInfo info(target_);
    if (info.isSymLink()) {
        const QString resolved = info.symLinkTarget();
        if (!resolved.isEmpty())
            target_ = resolved;
    }
    const QString folder = QFileInfo(target_).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(ENOTDIR);
    temp_ = QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(target_).fileName() + QStringLiteral(".XXXXXX"));
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0)
        return fail(errno);
    return true;
}

bool AtomicFile::write(const char* data, qint64 size)
{
    if (fd_ < 0 || failed_)
        return false;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, static_cast<size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += n;
    }
    return true;
}

void AtomicFile::setPermissions(QFileDevice::Permissions permissions)
{
    int mode = 0;
    if (permissions & QFileDevice::ReadOwner) mode |= 0400;
    if (permissions & QFileDevice::WriteOwner) mode |= 0200;
    if (permissions & QFileDevice::ExeOwner) mode |= 0100;
    if (permissions & QFileDevice::ReadGroup) mode |= 0040;
    if (permissions & QFileDevice::WriteGroup) mode |= 0020;
    if (permissions & QFileDevice::ExeGroup) mode |= 0010;
    if (permissions & QFileDevice::ReadOther) mode |= 0004;
    if (permissions & QFileDevice::WriteOther) mode |= 0002;
    if (permissions & QFileDevice::ExeOther) mode |= 0001;
    mode_ = mode;
}

void AtomicFile::setModified(const QDateTime& time)
{
    modified_ = time;
}

bool AtomicFile::commit()
{
    if (fd_ < 0 || failed_)
        return false;
    mode_t mode = 0666 & ~processUmask();
    struct stat existing {};
    const QByteArray target = QFile::encodeName(target_);
    if (mode_ >= 0)
        mode = static_cast<mode_t>(mode_);
    else if (::stat(target.constData(), &existing) == 0)
        mode = existing.st_mode & 07777;
    if (::fchmod(fd_, mode) != 0)
        return fail(errno);
    if (modified_.isValid()) {
        const qint64 ms = modified_.toMSecsSinceEpoch();
        const struct timespec times[2] = {{0, UTIME_OMIT},
                                          {static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)}};
        ::futimens(fd_, times);
    }
    if (::fsync(fd_) != 0)
        return fail(errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        const int err = errno;
        ::unlink(temp_.constData());
        return fail(err);
    }
    if (::rename(temp_.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp_.constData());
        return fail(err);
    }
    return true;
}

bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error)
{
    AtomicFile file(path);
    const bool ok = file.open() && file.write(data) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool matchesMask(const QString& fileName, const QString& masks)
{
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
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.isDir() && matchesMask(entry.fileName(), mask))
            names.append(entry.fileName());
    }
    return names;
}

QStringList findFiles(const QString& folder, const QString& mask, bool recursive)
{
    QStringList relative;
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir() || !matchesMask(info.fileName(), mask))
            continue;
        relative.append(base.relativeFilePath(path));
    }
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
    if (!created.isValid())
        created = file.fileTime(QFileDevice::FileMetadataChangeTime);
    const QDateTime accessed = file.fileTime(QFileDevice::FileAccessTime);
    const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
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
    const int offset = QTimeZone::systemTimeZone().standardTimeOffset(u);
    const QDateTime shifted = u.addSecs(offset);
    return QDateTime(shifted.date(), shifted.time(), Qt::LocalTime);
}

} // namespace platform
