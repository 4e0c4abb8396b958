/*
 * Takes a non-blocking exclusive flock on a trusted lock file and keeps its descriptor open for
 * the object's life; closing it in the destructor releases the lock.
 */
#include "platform/update/UpdateLock.h"

#include "platform/update/OwnFile.h"

#include <cerrno>
#include <cstring>

#include <sys/file.h>
#include <unistd.h>

namespace platform {

UpdateLock::UpdateLock(const QString& toolFolder)
{
    // The name is appended to toolFolder as given, with no separator added.
    const QString path = toolFolder + QStringLiteral(".updrift.lock");
    QString problem;
    const int fd = OpenOwn(path, OwnKind::File, &problem, true);
    if (fd < 0) {
        m_problem = path + QStringLiteral(": ") + problem;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means another holder, and `problem` then stays empty.
        m_heldElsewhere = errno == EWOULDBLOCK;
        if (!m_heldElsewhere)
            m_problem = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return;
    }
    m_fd = fd;
}

UpdateLock::~UpdateLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform
