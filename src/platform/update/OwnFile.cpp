/*
 * Opens files and folders that the update code made earlier, and admits them only after checking
 * type, owner and write bits on the opened descriptor itself. The checks therefore apply to the
 * very object that will be read, not to a path that could be swapped between check and use.
 * OpenOwn is OpenOwnAt relative to the current directory. OpenOwnAt may create a file first and
 * always ends with NotOwnReason.
 */
#include "platform/update/OwnFile.h"

#include "platform/update/UpdateStrings.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString userNameOf(uid_t uid)
{
    // getpwuid_r fills `entry` from `buffer`; an unknown uid, or a buffer too small, falls back to
    // the numeric uid.
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

} // namespace

QString NotOwnReason(int fd, OwnKind kind)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (kind == OwnKind::File && !S_ISREG(st.st_mode))
        return rsnotaplainfile.text();
    if (kind == OwnKind::Folder && !S_ISDIR(st.st_mode))
        return rsnotafolder.text();
    // A file owned by root passes as well as one owned by the effective user. The message names
    // the owner and the running user.
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return rsownedbyother.text().arg(userNameOf(st.st_uid), userNameOf(::geteuid()));
    // The mode is shown in octal without a leading zero: 0100664 masked with 07777 gives "664".
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return rswritablebyothers.text().arg(QString::number(st.st_mode & 07777, 8));
    return {};
}

int OpenOwnAt(int folderFd, const QByteArray& name, OwnKind kind, QString* problem, bool create)
{
    // O_NOFOLLOW makes a link in the last path part fail with ELOOP, and O_NONBLOCK keeps a FIFO
    // from blocking the open.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    int fd = -1;
    int error = 0;
    if (create && kind == OwnKind::File) {
        // O_EXCL makes creation fail with EEXIST when the name exists, a link there included. The
        // existing object is then opened by the second openat below.
        fd = ::openat(folderFd, name.constData(), flags | O_CREAT | O_EXCL, 0644);
        if (fd >= 0)
            ::fchmod(fd, 0644);  // whatever the umask: a file others may write would not be trusted again
        else
            error = errno;
    }
    // Any other creation error skips the second open and is reported.
    if (fd < 0 && (error == 0 || error == EEXIST)) {
        fd = ::openat(folderFd, name.constData(), flags);
        error = fd < 0 ? errno : 0;
    }
    if (fd < 0) {
        // A missing name without `create` is not a problem: the caller sees -1 with errno ENOENT
        // and an empty `problem`.
        if (error != ENOENT || create)
            *problem = error == ELOOP ? rslinkrefused.text() : QString::fromLocal8Bit(std::strerror(error));
        errno = error;
        return -1;
    }
    if (QString reason = NotOwnReason(fd, kind); !reason.isEmpty()) {
        ::close(fd);
        *problem = reason;
        // An untrusted file reports EPERM, so callers can tell it apart from a missing one.
        errno = EPERM;
        return -1;
    }
    return fd;
}

int OpenOwn(const QString& path, OwnKind kind, QString* problem, bool create)
{
    return OpenOwnAt(AT_FDCWD, QFile::encodeName(path), kind, problem, create);
}

} // namespace platform
