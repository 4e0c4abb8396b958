#pragma once

#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testsupport {

// The desktop's opener of a test: for the scope's lifetime PATH is one folder with an "xdg-open"
// that notes its argument in opened() and then runs `body` (so a body names other programs by
// their path). An empty body leaves xdg-open out: a desktop without one.
class ScopedOpener {
public:
    explicit ScopedOpener(const QByteArray& body, const QByteArray& interpreter = "/bin/sh")
        : m_previousPath(qgetenv("PATH"))
    {
        EXPECT_TRUE(m_dir.isValid());
        if (!body.isEmpty()) {
            const QString opener = m_dir.filePath(QStringLiteral("xdg-open"));
            writeFile(opener, "#!" + interpreter + "\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(log()) + "'\n" + body
                                  + '\n');
            QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~ScopedOpener() { qputenv("PATH", m_previousPath); }
    ScopedOpener(const ScopedOpener&) = delete;
    ScopedOpener& operator=(const ScopedOpener&) = delete;

    // The arguments xdg-open was started with, one a line.
    QByteArray opened() const { return readFile(log()); }
    QString folder() const { return m_dir.path(); }

private:
    QString log() const { return m_dir.filePath(QStringLiteral("opened")); }

    QTemporaryDir m_dir;
    QByteArray m_previousPath;
};

}  // namespace testsupport
