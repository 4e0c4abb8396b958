#include "platform/files/Process.h"

#include "platform/files/FilesStrings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {
namespace {

void silence(QProcess& process, const QString& workingFolder)
{
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
}

// How long an opener is waited for. xdg-open ends once it handed the document over; only where it
// runs the viewer itself does it stay until the viewer closes.
constexpr int OpenerWaitMs = 3000;

// The end of a started opener, as the thread that waits for it saw it.
struct OpenerEnd {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    int status = 0;  // waitpid's
};

// Starts the opener with its standard streams on /dev/null, in a session of its own (a viewer it
// starts outlives the program and its terminal). A thread waits for it, so one that runs on is
// never killed and leaves no zombie behind. Null when it could not start.
std::shared_ptr<OpenerEnd> startOpener(const QString& opener, const QString& target)
{
    const QByteArray program = QFile::encodeName(opener);
    const QByteArray argument = QFile::encodeName(target);
    std::vector<char*> argv{const_cast<char*>(program.constData()), const_cast<char*>(argument.constData()), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.constData(), &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return nullptr;
    auto end = std::make_shared<OpenerEnd>();
    std::thread([pid, end] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const std::lock_guard lock(end->mutex);
        end->ended = true;
        end->status = status;
        end->changed.notify_all();
    }).detach();
    return end;
}

} // namespace

bool startProcessDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                          QString* error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    silence(process, workingFolder);
    if (process.startDetached())
        return true;
    if (error)
        *error = rsprocessnotstarted.text().arg(program, process.errorString());
    return false;
}

ProcessResult runProcessAndWait(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    silence(process, workingFolder);
    process.start();
    if (!process.waitForStarted(-1)) {
        result.error = rsprocessnotstarted.text().arg(program, process.errorString());
        return result;
    }
    result.started = true;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    if (result.crashed)
        result.error = process.errorString();
    return result;
}

// The desktop's opener (xdg-open) is watched: the document counts as opened when it ended with 0
// or still runs after a few seconds (a viewer it waits for); not when it could not start or ended
// with another code, which is how it says that no program opens the document. Windows repaint
// while it is waited for; the person's input waits. Without xdg-open, Qt's own launchers are tried.
bool openWithDesktop(const QUrl& url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    const std::shared_ptr<OpenerEnd> end =
        startOpener(opener, url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded));
    if (!end)
        return false;
    QElapsedTimer waited;
    waited.start();
    std::unique_lock lock(end->mutex);
    while (!end->ended && waited.elapsed() < OpenerWaitMs) {
        lock.unlock();
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        lock.lock();
        end->changed.wait_for(lock, std::chrono::milliseconds(20), [&end] { return end->ended; });
    }
    if (!end->ended)
        return true;  // a viewer in its place
    return WIFEXITED(end->status) && WEXITSTATUS(end->status) == 0;
}

} // namespace platform
