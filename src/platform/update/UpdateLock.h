#pragma once

#include <QString>

namespace platform {

// One update run at a time: an exclusive lock on ".updrift.lock" in the tool
// folder, held while the object lives. The system drops it when the process
// ends, however it ends. The file is trusted only as the program's own plain
// file (see OwnFile.h); a link, a FIFO or another user's file is never locked.
class UpdateLock {
public:
    explicit UpdateLock(const QString& toolFolder);
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    // False when another run holds the lock, or the file cannot be opened or is not trusted.
    bool acquired() const { return m_fd >= 0; }
    // Another run holds it.
    bool heldElsewhere() const { return m_heldElsewhere; }
    // Else why not: the lock file's path with the error of opening it, or why it is not trusted.
    QString problem() const { return m_problem; }

private:
    int m_fd = -1;
    bool m_heldElsewhere = false;
    QString m_problem;
};

} // namespace platform
