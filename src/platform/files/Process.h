#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The real process starts and desktop opens behind the ui layer's Interaction
// seam; call them through the seam, not directly.
namespace platform {

struct ProcessResult {
    bool started = false;
    int exitCode = -1;  // valid when started and the process exited normally
    bool crashed = false;
    QString error;      // why it did not start or did not end normally
};

// Starts a program without waiting; its standard streams are not used.
// An empty working folder means the current one.
bool startProcessDetached(const QString& program, const QStringList& arguments,
                          const QString& workingFolder = QString(), QString* error = nullptr);

// Starts a program and waits until it ended. Meanwhile the event loop runs without user input:
// windows repaint and timers fire, while keys and clicks wait until the program has ended.
// Its standard streams are discarded.
ProcessResult runProcessAndWait(const QString& program, const QStringList& arguments,
                                const QString& workingFolder = QString());

// Opens a document, folder or web address with the desktop's handler.
bool openWithDesktop(const QUrl& url);

} // namespace platform
