#pragma once

#include <functional>

namespace testsupport {

// Runs `body` in a child process traced with ptrace and counts the system calls that change the
// file system (open for writing or creating, write, rename, link, unlink, mkdir, rmdir, fsync,
// chmod, truncate, ...), from the moment `body` starts.
struct ChangingCallsRun {
    int changingCalls = 0;  // counted before the child ended or was killed
    bool killed = false;    // killed on entering call number `killAt`, which then did not happen
    bool traced = true;     // false: this system does not allow tracing
};

// killAt 0: the child runs to its end. The child ends with _exit after `body`, so no destructor of the
// test process runs there.
ChangingCallsRun RunKilledAtChangingCall(const std::function<void()>& body, int killAt);

} // namespace testsupport
