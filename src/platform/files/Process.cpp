#include "platform/files/Process.h"

#include "platform/files/FilesStrings.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QProcess>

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

bool openWithDesktop(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace platform
