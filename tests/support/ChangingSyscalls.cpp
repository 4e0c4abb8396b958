/*
 * Runs a function in a forked child under ptrace and counts the system call entries that change
 * the file system. changesFiles judges a call by its number and, for open and openat, by its
 * flags. RunKilledAtChangingCall resumes the child from stop to stop and can kill it just before a
 * chosen changing call runs.
 */
#include "support/ChangingSyscalls.h"

#include <csignal>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

bool changesFiles(const user_regs_struct& regs)
{
    // Any of these bits makes an open count as changing; a read-only open has none of them, since
    // O_RDONLY is zero.
    const auto writing = [](unsigned long long flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; };
    // On x86-64, orig_rax holds the system call number at the stop, and rsi and rdx hold the
    // second and third arguments, where open and openat keep their flags.
    switch (regs.orig_rax) {
    case SYS_open:
        return writing(regs.rsi);
    case SYS_openat:
        return writing(regs.rdx);
    case SYS_openat2:
    case SYS_creat:
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_pwritev2:
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlink:
    case SYS_unlinkat:
    case SYS_mkdir:
    case SYS_mkdirat:
    case SYS_rmdir:
    case SYS_link:
    case SYS_linkat:
    case SYS_symlink:
    case SYS_symlinkat:
    case SYS_mknod:
    case SYS_mknodat:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_sync:
    case SYS_syncfs:
    case SYS_sync_file_range:
    case SYS_truncate:
    case SYS_ftruncate:
    case SYS_fallocate:
    case SYS_chmod:
    case SYS_fchmod:
    case SYS_fchmodat:
    case SYS_chown:
    case SYS_fchown:
    case SYS_lchown:
    case SYS_fchownat:
    case SYS_utimensat:
    case SYS_copy_file_range:
    case SYS_sendfile:
    case SYS_setxattr:
    case SYS_lsetxattr:
    case SYS_fsetxattr:
    case SYS_removexattr:
    case SYS_lremovexattr:
    case SYS_fremovexattr:
        return true;
    default:
        return false;
    }
}

} // namespace

ChangingCallsRun RunKilledAtChangingCall(const std::function<void()>& body, int killAt)
{
    ChangingCallsRun run;
    const pid_t child = ::fork();
    if (child < 0) {
        run.traced = false;
        return run;
    }
    if (child == 0) {
        // The child stops itself, so the parent can set tracing options before body makes any
        // call.
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(90);
        ::raise(SIGSTOP);
        body();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        run.traced = false;
        return run;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool entering = true;
    int signal = 0;
    for (;;) {
        // Resumes the child to its next system call stop and passes on the signal held back at the
        // last stop.
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal))) != 0)
            break;
        signal = 0;
        if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (!WIFSTOPPED(status))
            continue;
        // With TRACESYSGOOD, a system call stop reports SIGTRAP|0x80; any other stop is forwarded
        // to the child as a signal, except SIGSTOP.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
            continue;
        }
        // Each call stops twice, on entry and on exit, so only every other stop is counted.
        if (entering) {
            user_regs_struct regs {};
            ::ptrace(PTRACE_GETREGS, child, nullptr, &regs);
            // With killAt 3, the third changing entry raises the count to 3 and is killed before
            // it runs, so the count drops back to 2. With killAt 0 nothing is ever killed, because
            // the count is at least 1 here.
            if (changesFiles(regs) && ++run.changingCalls == killAt) {
                --run.changingCalls;
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                run.killed = true;
                return run;
            }
        }
        entering = !entering;
    }
    // Exit code 90 from the child means its PTRACE_TRACEME request failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 90)
        run.traced = false;
    return run;
}

} // namespace testsupport
