/*
 * Drives scripts/sign-update.sh for tests. The constructor has the script generate a key pair in
 * the keys folder and reads the public key from its output. publish writes files under the served
 * folder. sign then has the script sign that folder, so it must come after the publishes its
 * manifest is meant to cover.
 */
#include "TestPaths.h"
#include "support/UpdatePublisher.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace testsupport {

QString runSignUpdate(const QStringList& arguments)
{
    QProcess p;
    // The script is run through bash, so it need not be executable; its path is fixed at build
    // time from KARVEX_SOURCE_DIR.
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral(KARVEX_SOURCE_DIR "/scripts/sign-update.sh")} + arguments);
    // EXPECT rather than ASSERT lets the function still return whatever output arrived; a timeout
    // or non-zero exit fails the test and prints the script's error output.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QString::fromUtf8(p.readAllStandardOutput());
}

UpdatePublisher::UpdatePublisher()
{
    const QString output = runSignUpdate({QStringLiteral("genkey"), m_keys.filePath(QStringLiteral("publisher.pem"))});
    // With MultilineOption, ^ and $ match at each line, so the "UpdateKey=" line is found among
    // any other lines the script prints; \S+ takes the key up to the end of the line.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^UpdateKey=(\\S+)$"), QRegularExpression::MultilineOption).match(output);
    m_updateKey = m.hasMatch() ? m.captured(1) : QString();
    EXPECT_FALSE(m_updateKey.isEmpty());
    // Created here so the folder exists even when a test publishes nothing.
    QDir().mkpath(folder());
}

void UpdatePublisher::publish(const QString& name, const QByteArray& content)
{
    // Names may hold folders, such as "other/bad.bin" or "../mirror/moved.bin", so the parent
    // folder is created first.
    QDir().mkpath(QFileInfo(folder() + name).absolutePath());
    writeFile(folder() + name, content);
}

void UpdatePublisher::sign(qint64 release, const QString& expires)
{
    runSignUpdate({QStringLiteral("sign"), m_keys.filePath(QStringLiteral("publisher.pem")), folder(),
                   QString::number(release), expires});
}

} // namespace testsupport
