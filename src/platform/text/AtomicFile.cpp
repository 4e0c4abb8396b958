/*
 * Replaces a file by writing a hidden temporary in the target's folder and renaming it over the
 * target. Calls go open, then write any number of times, then commit. The permission and time
 * setters only store values, which commit applies to the temporary before the rename. Any failed
 * step records the errno text, and m_failed makes every later write and commit return false. A
 * temporary that was never committed is closed and deleted by the destructor; after a late
 * failure, commit deletes it itself.
 */
#include "platform/text/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

mode_t processUmask()
{
    // Reads the mask from /proc because umask() can only report the mask by replacing it. Without
    // the file or a parsable line it assumes 022. For example, "Umask:" followed by 0027 parses in
    // base 8 to 027.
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

AtomicFile::AtomicFile(const QString& path) : m_target(path) {}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temp.constData());
    }
}

bool AtomicFile::fail(int err)
{
    m_failed = true;
    m_error = QString::fromLocal8Bit(std::strerror(err));
    return false;
}

bool AtomicFile::open()
{
    // Follow a link, so the file it names is replaced and the link stays.
    const QFileInfo info(m_target);
    if (info.isSymLink()) {
        const QString resolved = info.symLinkTarget();
        if (!resolved.isEmpty())
            m_target = resolved;
    }
    const QString folder = QFileInfo(m_target).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(ENOTDIR);
    // The temporary sits in the same folder so the final rename stays on one file system. For
    // "/data/app.ini" it is "/data/.app.ini.XXXXXX", with the Xs filled in by mkostemp, which
    // creates the file with mode 0600.
    m_temp = QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(m_target).fileName() + QStringLiteral(".XXXXXX"));
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0)
        return fail(errno);
    return true;
}

bool AtomicFile::write(const char* data, qint64 size)
{
    if (m_fd < 0 || m_failed)
        return false;
    qint64 done = 0;
    while (done < size) {
        // ::write may store fewer bytes than asked or be interrupted. So the loop advances by what
        // was written and retries on EINTR.
        const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(size - done));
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
    // Only the owner, group and other flags map to bits, so ReadOwner plus ReadGroup gives 0440.
    if (permissions & QFileDevice::ReadOwner) mode |= 0400;
    if (permissions & QFileDevice::WriteOwner) mode |= 0200;
    if (permissions & QFileDevice::ExeOwner) mode |= 0100;
    if (permissions & QFileDevice::ReadGroup) mode |= 0040;
    if (permissions & QFileDevice::WriteGroup) mode |= 0020;
    if (permissions & QFileDevice::ExeGroup) mode |= 0010;
    if (permissions & QFileDevice::ReadOther) mode |= 0004;
    if (permissions & QFileDevice::WriteOther) mode |= 0002;
    if (permissions & QFileDevice::ExeOther) mode |= 0001;
    m_mode = mode;
}

void AtomicFile::setModified(const QDateTime& time)
{
    m_modified = time;
}

bool AtomicFile::commit()
{
    if (m_fd < 0 || m_failed)
        return false;
    // Mode precedence: an explicit mode first, then the replaced file's mode including its special
    // bits, then 0666 without the umask. With umask 022 that last case gives 0644.
    mode_t mode = 0666 & ~processUmask();
    struct stat existing {};
    const QByteArray target = QFile::encodeName(m_target);
    if (m_mode >= 0)
        mode = static_cast<mode_t>(m_mode);
    else if (::stat(target.constData(), &existing) == 0)
        mode = existing.st_mode & 07777;
    if (::fchmod(m_fd, mode) != 0)
        return fail(errno);
    if (m_modified.isValid()) {
        const qint64 ms = m_modified.toMSecsSinceEpoch();
        // The access time is left alone and only the modification time is set. For example, 1500
        // ms splits into 1 s and 500000000 ns.
        const struct timespec times[2] = {{0, UTIME_OMIT},
                                          {static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)}};
        ::futimens(m_fd, times);
    }
    // The data reaches the disk before the rename makes it visible under the target name.
    if (::fsync(m_fd) != 0)
        return fail(errno);
    const int closed = ::close(m_fd);
    // Marking the descriptor closed keeps the destructor from closing it again. From here on,
    // commit removes the temporary itself on failure.
    m_fd = -1;
    if (closed != 0) {
        const int err = errno;
        ::unlink(m_temp.constData());
        return fail(err);
    }
    if (::rename(m_temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(m_temp.constData());
        return fail(err);
    }
    return true;
}

namespace {

bool writeWhole(AtomicFile& file, const QByteArray& data, QString* error)
{
    // The steps short-circuit, so the error text comes from the first step that failed.
    const bool ok = file.open() && file.write(data) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace

bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error)
{
    AtomicFile file(path);
    return writeWhole(file, data, error);
}

bool writeOwnerOnlyFileAtomic(const QString& path, const QByteArray& data, QString* error)
{
    AtomicFile file(path);
    file.setOwnerOnly();
    return writeWhole(file, data, error);
}

bool restrictToOwner(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // stat follows a link, so the named file is checked. A missing file counts as success; any
    // other stat failure returns false.
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if ((st.st_mode & 077) == 0)
        return true;
    // Masking with 0700 keeps only the owner bits, so 0644 becomes 0600. Setuid, setgid and sticky
    // bits are dropped too.
    if (::chmod(name.constData(), st.st_mode & 0700) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace platform
