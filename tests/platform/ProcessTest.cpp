/*
 * Tests process helpers. runProcessAndWait reports started, crashed, exitCode and error for a
 * program run to its end. startProcessDetached starts a program without waiting and passes its
 * arguments unchanged. openWithDesktop hands a path or URL to a desktop opener installed for the
 * test by testsupport::ScopedOpener, and its result depends on how that opener ends.
 */
#include "platform/files/Process.h"

#include "support/ScopedOpener.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace platform;

TEST(ProcessTest, ProcessesRunAndReportTheirEnd)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.txt");
    // The shell's exit code 3 comes back as it is and does not count as a crash.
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
    // The detached shell runs on its own, so the test polls the output file for up to 10 seconds.
    // In the script, "sh" fills $0, and printf writes each remaining argument followed by a bar.
    QElapsedTimer timer;
    timer.start();
    while (testsupport::readFile(out) != "config.cfg|a b|\"q\"|" && timer.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(testsupport::readFile(out), "config.cfg|a b|\"q\"|");

    QString error;
    // A failed detached start returns false and puts the reason, naming the program, in the
    // optional error string.
    EXPECT_FALSE(startProcessDetached(dir.filePath("no-such-program"), {}, QString(), &error));
    EXPECT_TRUE(error.contains("no-such-program"));
}

// The opener says by its exit code whether a program took the document; one that stays is the
// viewer itself, which is neither waited for to its end nor killed.
TEST(ProcessTest, TheDesktopOpenerIsWatched)
{
    QTemporaryDir documents;
    const QString document = documents.filePath(QStringLiteral("Bericht Süd 'A'.pdf"));
    testsupport::writeFile(document, "%PDF-1.4");
    const struct {
        const char* what;
        QByteArray body;
        QByteArray interpreter;
        bool opened;
    } cases[] = {
        {"handed over", "exit 0", "/bin/sh", true},
        {"no program for the kind", "exit 3", "/bin/sh", false},
        {"any other failure code", "exit 1", "/bin/sh", false},
        {"killed", "kill -9 $$", "/bin/sh", false},
        {"cannot start", "exit 0", "/no/such/shell", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case installs an opener with the given script and interpreter for one iteration
        // only. The last case's interpreter does not exist, so the opener cannot start.
        testsupport::ScopedOpener opener(c.body, c.interpreter);
        EXPECT_EQ(openWithDesktop(QUrl::fromLocalFile(document)), c.opened);
        if (c.interpreter == "/bin/sh") {
            // With a shell interpreter, the opener records the argument it received. The local
            // file arrives as its encoded path, blanks, umlaut and quotes kept, not as a file URL.
            EXPECT_EQ(opener.opened(), QFile::encodeName(document) + '\n') << "the path as it is";
        }
    }
    {
        testsupport::ScopedOpener opener("exit 0");
        // A web URL is passed on as written, with its percent escape kept.
        EXPECT_TRUE(openWithDesktop(QUrl(QStringLiteral("https://example.org/hilfe/Seite%20A.html"))));
        EXPECT_EQ(opener.opened(), "https://example.org/hilfe/Seite%20A.html\n");
    }
    {
        testsupport::ScopedOpener none({});
        EXPECT_FALSE(openWithDesktop(QUrl::fromLocalFile(document))) << "a desktop without any opener";
    }
    // A viewer that stays until the test lets it close.
    const QString release = documents.filePath(QStringLiteral("release"));
    const QString closed = documents.filePath(QStringLiteral("viewer-closed"));
    // This opener loops until the release file exists and then writes the closed marker.
    // openWithDesktop therefore returns while the opener is still running.
    testsupport::ScopedOpener viewer("while [ ! -e '" + QFile::encodeName(release) + "' ]; do /bin/sleep 0.1; done; echo closed > '"
                                     + QFile::encodeName(closed) + "'");
    EXPECT_TRUE(openWithDesktop(QUrl::fromLocalFile(document))) << "still running after the wait: the viewer";
    EXPECT_FALSE(QFile::exists(closed)) << "not waited for to its end";
    // Creating the release file lets the viewer finish. The test polls up to 30 seconds for the
    // marker, which shows the viewer was not killed.
    testsupport::writeFile(release, "");
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(closed) && timer.elapsed() < 30000)
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(closed)) << "left to run to its end";
}
