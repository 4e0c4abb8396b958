// Times the launch of the program to its first paint of the connected main window with the
// automatic login done, against the launch of an empty Qt main window that opens one database
// connection and paints, in the same run. The goal is at most 1.5 times the empty window.
//
// Both are processes started from here: a copy of the program built from src/app/main.cpp whose
// loop ends at the main window's first paint, and the empty window (bench/startup/). The program
// runs in a program folder of its own whose site and Windows user exist (a second start).
//
//   startup_bench [benchmark options]   (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD;
//                                        QT_QPA_PLATFORM offscreen unless set, e.g. xcb under Xvfb)

#include "core/InstallationSettings.h"
#include "core/karvex_mainsys.h"

#include "platform/files/Paths.h"

#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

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

// Launches the program and waits for its end; false when it failed or ran into its time-out.
bool launch(const QString& path, const QString& window)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KARVEX_BENCH_WINDOW"), window);
    environment.insert(QStringLiteral("KARVEX_BENCH_DATABASE"), installation->db.name());
    process.setProcessEnvironment(environment);
    process.start(path, {});
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void BM_ProgramStart(benchmark::State& state)
{
    for (auto _ : state)
        if (!launch(installation->program, QStringLiteral("Karvex_MainForm"))) {
            state.SkipWithError("the program did not reach its painted main window");
            break;
        }
    // The automatic login of the Windows user stamped his row.
    if (installation->db.scalar(QStringLiteral("select count(*) from users where lastlogin is not null")).toInt() != 1)
        state.SkipWithError("the program did not log the Windows user in");
}

void BM_EmptyWindowWithConnection(benchmark::State& state)
{
    for (auto _ : state)
        if (!launch(installation->emptyWindow, QStringLiteral("EmptyWindow"))) {
            state.SkipWithError("the empty window did not connect and paint");
            break;
        }
}

BENCHMARK(BM_ProgramStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_EmptyWindowWithConnection)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Keeps each benchmark's real time per iteration for the ratio printed at the end.
class TimeKeeper : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> milliseconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                milliseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Installation setup;
    installation = &setup;
    TimeKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double program = reporter.milliseconds["BM_ProgramStart"];
    const double empty = reporter.milliseconds["BM_EmptyWindowWithConnection"];
    if (program > 0 && empty > 0)
        std::printf("program start / empty window = %.2f (goal <= 1.5)\n", program / empty);
    installation = nullptr;
    benchmark::Shutdown();
    return 0;
}
