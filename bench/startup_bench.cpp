// Times the launch of the program to its first paint of the connected main window with the
// automatic login done, against the launch of an empty Qt main window that opens one database
// connection and paints, in interleaved rounds of the same run (medians). The first paint is the
// time each process reports itself; the time to its exit is printed beside it. The goal is at most
// 1.5 times the empty window to the first paint.
//
// Both are processes started from here: a copy of the program built from src/app/main.cpp whose
// loop ends at the main window's first paint, and the empty window (bench/startup/). The program
// runs in a program folder of its own whose site and Windows user exist (a second start).
//
//   startup_bench   (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD; KARVEX_BENCH_ROUNDS rounds,
//                    15 by default, one with KARVEX_BENCH_SMOKE=1; QT_QPA_PLATFORM offscreen unless set,
//                    e.g. xcb under Xvfb)
//
// With KARVEX_BENCH_CALLGRIND=<folder> it runs one start of each under valgrind's callgrind instead
// of the timed rounds, writes program.callgrind.1 and empty.callgrind.1 (to the first paint) and
// program.callgrind and empty.callgrind (from there to the exit) and prints the instruction counts (callgrind_annotate --inclusive=yes on
// the files shows where they go).

#include "core/InstallationSettings.h"
#include "core/karvex_mainsys.h"

#include "platform/files/Paths.h"

#include "support/Guarded.h"
#include "support/Rounds.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* SystemId = "SysBench0001";

struct Installation {
    QTemporaryDir dir;
    TestDatabase db{QStringLiteral("startup_bench")};
    QString program;
    QString emptyWindow;

    Installation()
    {
        const QString folder = dir.path() + u'/';
        const QString built = QCoreApplication::applicationDirPath() + u'/';
        program = folder + QStringLiteral("Karvex-Tool");
        emptyWindow = built + QStringLiteral("startup_bench_empty");
        QFile::copy(built + QStringLiteral("startup_bench_program"), program);
        QDir().mkpath(folder + QStringLiteral("inc"));
        QDir().mkpath(folder + QStringLiteral("lang"));
        for (const QString& po : QDir(QStringLiteral(KARVEX_SOURCE_DIR "/lang")).entryList({QStringLiteral("*.po")}))
            QFile::copy(QStringLiteral(KARVEX_SOURCE_DIR "/lang/") + po, folder + QStringLiteral("lang/") + po);
        LoadInstallationSettings(folder + QStringLiteral("inc/"));  // the pass phrases the program reads
        db.exec(QStringLiteral("insert into standorte (systemid, standort, std) values ('%1', 'Werk', 1)").arg(SystemId));
        db.exec(QStringLiteral("insert into users (locid, login, account, disact) select id, '%1', 1, 0 from standorte")
                    .arg(platform::windowsUserName()));
        const QByteArray config =
            "[Anwendung]\nAdmin=" + EncryptText(QStringLiteral("123456")).toLatin1() + "\nSystem=" + SystemId
            + "\nStandort=Werk\nSprache=de\nHilfe=online\n[Server]\nProtokoll=MySQL\nServer="
            + TestDatabase::host().toUtf8() + "\nZeitzone=0:00\nPort=" + QByteArray::number(TestDatabase::port())
            + "\nDatenbank=" + db.name().toUtf8() + "\nUser=" + EncryptText(TestDatabase::user()).toLatin1()
            + "\nPasswort=" + EncryptText(TestDatabase::password()).toLatin1() + "\n";
        testsupport::writeFile(folder + QStringLiteral("inc/config.cfg"), config);
    }
};

Installation* installation = nullptr;

// One start of a contender: from the launch to its first paint (as the process itself reports
// it) and to its exit, in milliseconds; negative when it failed or ran into its time-out.
struct Start {
    double firstPaint = -1;
    double exit = -1;
};

double millisecondsSince(std::chrono::system_clock::time_point from, long long microsecondsSinceEpoch)
{
    const auto since = std::chrono::microseconds(microsecondsSinceEpoch) - from.time_since_epoch();
    return double(std::chrono::duration_cast<std::chrono::microseconds>(since).count()) / 1000.0;
}

Start launch(const QString& path, const QString& window, const QString& callgrindOut = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KARVEX_BENCH_WINDOW"), window);
    environment.insert(QStringLiteral("KARVEX_BENCH_DATABASE"), installation->db.name());
    process.setProcessEnvironment(environment);
    const auto launched = std::chrono::system_clock::now();
    if (callgrindOut.isEmpty())
        process.start(path, {});
    else
        // The first part (file.1) ends where the first paint ends the loop, the last (file) at the exit.
        process.start(QStringLiteral("valgrind"), {QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=") + callgrindOut,
                                                   QStringLiteral("--dump-before=QCoreApplication::exit*"), path});
    if (!process.waitForFinished(callgrindOut.isEmpty() ? 10000 : 300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const auto ended = std::chrono::system_clock::now();
    Start start;
    start.exit = double(std::chrono::duration_cast<std::chrono::microseconds>(ended - launched).count()) / 1000.0;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (line.startsWith("first-paint "))
            start.firstPaint = millisecondsSince(launched, line.mid(12).toLongLong());
    return start;
}

// The instruction count callgrind wrote into its "totals:" line, -1 when there is none.
long long callgrindTotal(const QString& file)
{
    QFile out(file);
    if (!out.open(QIODevice::ReadOnly))
        return -1;
    while (!out.atEnd()) {
        const QByteArray line = out.readLine().trimmed();
        if (line.startsWith("totals:") || line.startsWith("summary:"))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// One start of each under callgrind; false when one did not reach its painted window.
bool countInstructions(const QString& folder)
{
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/program.callgrind");
    const QString empty = folder + QStringLiteral("/empty.callgrind");
    if (launch(installation->program, QStringLiteral("Karvex_MainForm"), program).firstPaint < 0
        || launch(installation->emptyWindow, QStringLiteral("EmptyWindow"), empty).firstPaint < 0) {
        std::fprintf(stderr, "a start under callgrind did not reach its painted window\n");
        return false;
    }
    const long long p1 = callgrindTotal(program + QStringLiteral(".1")), e1 = callgrindTotal(empty + QStringLiteral(".1"));
    const long long p = p1 + callgrindTotal(program), e = e1 + callgrindTotal(empty);
    std::printf("instructions (callgrind, %s), program / empty window:\n  to the first paint: %lld / %lld = %.2f\n"
                "  to the exit:        %lld / %lld = %.2f\n",
                qgetenv("QT_QPA_PLATFORM").constData(), p1, e1, double(p1) / double(e1), p, e, double(p) / double(e));
    return p1 > 0 && e1 > 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? -1 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const int rc = bench::runGuarded([] {
        const int rounds = bench::benchRounds(15);
        Installation setup;
        installation = &setup;
        // A start of each first, so both run from a warm file cache; then interleaved rounds.
        launch(setup.program, QStringLiteral("Karvex_MainForm"));
        launch(setup.emptyWindow, QStringLiteral("EmptyWindow"));
        if (const QString folder = qEnvironmentVariable("KARVEX_BENCH_CALLGRIND"); !folder.isEmpty()) {
            return countInstructions(folder) ? 0 : 1;
        }
        std::vector<double> programPaint, programExit, emptyPaint, emptyExit;
        for (int round = 0; round < rounds; ++round) {
            // The two take turns: every other round the empty window starts first.
            Start program, empty;
            if (round % 2) {
                empty = launch(setup.emptyWindow, QStringLiteral("EmptyWindow"));
                program = launch(setup.program, QStringLiteral("Karvex_MainForm"));
            } else {
                program = launch(setup.program, QStringLiteral("Karvex_MainForm"));
                empty = launch(setup.emptyWindow, QStringLiteral("EmptyWindow"));
            }
            if (program.firstPaint < 0 || empty.firstPaint < 0) {
                std::fprintf(stderr, "%s did not reach its painted window\n", program.firstPaint < 0 ? "the program" : "the empty window");
                return 1;
            }
            programPaint.push_back(program.firstPaint);
            programExit.push_back(program.exit);
            emptyPaint.push_back(empty.firstPaint);
            emptyExit.push_back(empty.exit);
        }
        // The automatic login of the Windows user stamped his row.
        if (setup.db.scalar(QStringLiteral("select count(*) from users where lastlogin is not null")).toInt() != 1) {
            std::fprintf(stderr, "the program did not log the Windows user in\n");
            return 1;
        }
        const double pp = median(programPaint), ep = median(emptyPaint), px = median(programExit), ex = median(emptyExit);
        std::printf("%d interleaved rounds (%s), medians in ms:\n", rounds, qgetenv("QT_QPA_PLATFORM").constData());
        std::printf("  to the first paint: program %.1f, empty window %.1f, program / empty window = %.2f (goal <= 1.5)\n", pp, ep, pp / ep);
        std::printf("  to the exit:        program %.1f, empty window %.1f, program / empty window = %.2f\n", px, ex, px / ex);
        return 0;
    });
    installation = nullptr;
    return rc;
}
