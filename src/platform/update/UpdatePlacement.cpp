#include "platform/update/UpdatePlacement.h"

#include "platform/update/UpdateStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool isRealFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies `from` into a new file `to` (never an existing one) and syncs it; errno on failure.
int copyNew(const QString& from, const QString& to, int mode)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char block[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < n && !error;) {
            const ssize_t w = ::write(out, block + done, size_t(n - done));
            if (w < 0 && errno != EINTR)
                error = errno;
            else if (w > 0)
                done += w;
        }
        if (error)
            break;
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    ::close(out);
    ::close(in);
    if (error)
        ::unlink(native(to).constData());
    return error;
}

} // namespace

bool IsSymbolicLink(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

int PlacementMode(const QString& target, bool executable)
{
    struct stat st {};
    if (::lstat(native(target).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return executable ? 0755 : 0644;
    const int mode = int(st.st_mode & 0777);
    // An executable may run for whoever may read it.
    return executable ? mode | ((mode & 0444) >> 2) : mode;
}

QString KeepBackup(const QString& file, const QString& backupFolder, QString* failure)
{
    const QString folder = backupFolder.endsWith(u'/') ? backupFolder.chopped(1) : backupFolder;
    if (!isRealFolder(folder)) {
        if (IsSymbolicLink(folder) || ::mkdir(native(folder).constData(), 0755) != 0 || !isRealFolder(folder)) {
            *failure = rsbackupfailed.text().arg(folder, IsSymbolicLink(folder) ? rslinkrefused.text()
                                                                                : systemError(errno));
            return {};
        }
    }
    struct stat st {};
    if (::lstat(native(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *failure = rsbackupfailed.text().arg(file, systemError(errno ? errno : EINVAL));
        return {};
    }
    const QString name = QFileInfo(file).fileName();
    for (int n = 0; n < 1000; ++n) {
        const QString backup = folder + u'/' + (n == 0 ? name : name + u'.' + QString::number(n));
        int error = ::link(native(file).constData(), native(backup).constData()) == 0 ? 0 : errno;
        if (error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP)
            error = copyNew(file, backup, int(st.st_mode & 0777));
        if (error == EEXIST)
            continue;
        if (error) {
            *failure = rsbackupfailed.text().arg(backup, systemError(error));
            return {};
        }
        syncFolder(folder);
        return backup;
    }
    *failure = rsbackupfailed.text().arg(folder + u'/' + name, systemError(EEXIST));
    return {};
}

bool PlaceStaged(QTemporaryFile& staged, const QString& target, int mode, QString* failure)
{
    if (IsSymbolicLink(target)) {
        *failure = rslinkrefused.text();
        return false;
    }
    if (QFileInfo(target).isDir()) {
        *failure = rsnotwritten.text().arg(target);
        return false;
    }
    const int fd = staged.handle();
    if (!staged.flush() || fd < 0 || ::fchmod(fd, mode_t(mode)) != 0 || ::fsync(fd) != 0) {
        *failure = rsnotwritten.text().arg(systemError(errno));
        return false;
    }
    // rename() replaces the target in one step; QFile::rename would refuse an existing one.
    if (std::rename(native(staged.fileName()).constData(), native(target).constData()) != 0) {
        *failure = rsnotwritten.text().arg(systemError(errno));
        return false;
    }
    staged.setAutoRemove(false);
    if (!syncFolder(QFileInfo(target).absolutePath())) {
        *failure = rsnotwritten.text().arg(systemError(errno));
        return false;
    }
    return true;
}

bool PlaceFile(const QString& staged, const QString& target, int mode, QString* failure)
{
    if (IsSymbolicLink(target)) {
        *failure = rslinkrefused.text();
        return false;
    }
    if (QFileInfo(target).isDir()) {
        *failure = rsnotwritten.text().arg(target);
        return false;
    }
    const int fd = ::open(native(staged).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fchmod(fd, mode_t(mode)) != 0 || ::fsync(fd) != 0) {
        *failure = rsnotwritten.text().arg(systemError(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    if (std::rename(native(staged).constData(), native(target).constData()) != 0) {
        *failure = rsnotwritten.text().arg(target + QStringLiteral(": ") + systemError(errno));
        return false;
    }
    if (!syncFolder(QFileInfo(target).absolutePath())) {
        *failure = rsnotwritten.text().arg(systemError(errno));
        return false;
    }
    return true;
}

bool RestoreBackup(const QString& backup, const QString& target, QString* failure)
{
    if (std::rename(native(backup).constData(), native(target).constData()) == 0) {
        syncFolder(QFileInfo(target).absolutePath());
        return true;
    }
    if (errno != EXDEV) {
        *failure = rsnotwritten.text().arg(target + QStringLiteral(": ") + systemError(errno));
        return false;
    }
    // A backup on another file system: copied beside the target and renamed over it.
    struct stat st {};
    ::lstat(native(backup).constData(), &st);
    QByteArray temporary = native(target + QStringLiteral(".restore-XXXXXX"));
    const int fd = ::mkstemp(temporary.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(temporary.constData());
    }
    const int error = fd < 0 ? errno : copyNew(backup, QFile::decodeName(temporary), int(st.st_mode & 0777));
    if (error || std::rename(temporary.constData(), native(target).constData()) != 0) {
        *failure = rsnotwritten.text().arg(target + QStringLiteral(": ") + systemError(error ? error : errno));
        ::unlink(temporary.constData());
        return false;
    }
    ::unlink(native(backup).constData());
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

void PlacementJournal::undo()
{
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        QString ignored;
        if (it->backup.isEmpty())
            ::unlink(QFile::encodeName(it->target).constData());
        else
            RestoreBackup(it->backup, it->target, &ignored);
    }
    for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it)
        ::rmdir(QFile::encodeName(*it).constData());
    placed.clear();
    madeFolders.clear();
}

} // namespace platform
