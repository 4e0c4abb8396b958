#include "platform/files/Process.h"

#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace platform;

TEST(ProcessTest, ProcessesRunAndReportTheirEnd)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.txt");
    const ProcessResult done = runProcessAndWait("/bin/sh", {"-c", "echo noise; exit 3"}, dir.path());
    EXPECT_TRUE(done.started);
    EXPECT_FALSE(done.crashed);
    EXPECT_EQ(done.exitCode, 3);

    const ProcessResult missing = runProcessAndWait(dir.filePath("no-such-program"), {});
    EXPECT_FALSE(missing.started);
    EXPECT_TRUE(missing.error.contains("no-such-program"));

    // Arguments reach the program unchanged, blanks and quotes included.
    ASSERT_TRUE(startProcessDetached("/bin/sh", {"-c", "printf '%s|' \"$@\" > out.txt", "sh", "config.cfg", "a b", "\"q\""},
                                     dir.path()));
    QElapsedTimer timer;
    timer.start();
    while (testsupport::readFile(out) != "config.cfg|a b|\"q\"|" && timer.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(testsupport::readFile(out), "config.cfg|a b|\"q\"|");

    QString error;
    EXPECT_FALSE(startProcessDetached(dir.filePath("no-such-program"), {}, QString(), &error));
    EXPECT_TRUE(error.contains("no-such-program"));
}
