#pragma once

#include <QString>

namespace platform {

// One update run at a time: an exclusive lock on ".updrift.lock" in the tool
// folder, held while the object lives. The system drops it when the process
// ends, however it ends.
class UpdateLock {
public:
    explicit UpdateLock(const QString& toolFolder);
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    // False when another run holds the lock (or the file cannot be opened).
    bool acquired() const { return m_fd >= 0; }
    // Why not: EWOULDBLOCK while another run holds it, else the error of opening the file.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace platform
