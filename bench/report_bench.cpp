// Report engine against drawing the same texts straight onto a PDF.
//
//   report_bench [benchmark options]
//
// For 1,000 and 10,000 master rows with two text columns each: the engine's
// prepare and PDF export, and a reference that writes the same texts with
// QPdfWriter at fixed positions, without any layout. Prints the ratio of the
// two per row count (the goal is at most 2); with --benchmark_repetitions the
// ratio of the medians.

#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportText.h"

#include "report_bench_orders.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>

using namespace platform::report;

namespace {

constexpr double RowHeight = 6.0;  // mm
constexpr double Left = 15.0;
constexpr double Top = 15.0;
constexpr double Bottom = 282.0;

QString firstColumn(int row)
{
    return QStringLiteral("Regal %1, Ebene %2").arg(row).arg(row % 7 + 1);
}

QString secondColumn(int row)
{
    return QStringLiteral("Stütze verbogen, Prüfung Nr. %1").arg(row * 13);
}

MemoryDataSource rows(int count)
{
    MemoryDataSource source(QStringLiteral("Liste"), {QStringLiteral("Ort"), QStringLiteral("Befund")});
    for (int i = 1; i <= count; ++i)
        source.appendRow({firstColumn(i), secondColumn(i)});
    return source;
}

ReportTemplate listTemplate()
{
    ReportTemplate t;
    t.page.margins = QMarginsF(Left, Top, 15, 297 - Bottom);
    Band& data = t.addBand(BandKind::MasterData);
    data.height = RowHeight;
    for (auto [name, x, w] : {std::tuple{"Ort", 0.0, 70.0}, std::tuple{"Befund", 70.0, 110.0}}) {
        ReportObject o;
        o.name = QString::fromLatin1(name);
        o.text = QStringLiteral("[%1]").arg(o.name);
        o.rect = QRectF(x, 0, w, RowHeight);
        data.objects.append(o);
    }
    return t;
}

void BM_EnginePrepareAndPdf(benchmark::State& state)
{
    MemoryDataSource source = rows(int(state.range(0)));
    const ReportTemplate t = listTemplate();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("engine.pdf"));
    int pages = 0;
    for (auto _ : state) {
        PreparedReport prepared;
        PrepareOptions options;
        if (!prepareReport(t, {&source}, {}, options, prepared)) {
            state.SkipWithError("prepare failed");
            return;
        }
        QString error;
        if (!exportPdf(prepared, path, &error)) {
            state.SkipWithError("export failed");
            return;
        }
        pages = prepared.pageCount();
    }
    state.counters["pages"] = pages;
}

void BM_DirectPdf(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("direct.pdf"));
    TextStyle style;
    const QFont font = reportFont(style);
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(path);
        writer.setResolution(int(ReferenceDpi));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.setFont(font);
        const double px = writer.resolution() / MmPerInch;
        const double ascent = QFontMetricsF(font).ascent();
        double y = Top;
        pages = 1;
        for (int row = 1; row <= count; ++row) {
            if (y + RowHeight > Bottom) {
                writer.newPage();
                y = Top;
                ++pages;
            }
            painter.drawText(QPointF((Left + TextPadding) * px, (y + TextPadding) * px + ascent), firstColumn(row));
            painter.drawText(QPointF((Left + 70 + TextPadding) * px, (y + TextPadding) * px + ascent),
                             secondColumn(row));
            y += RowHeight;
        }
        painter.end();
    }
    state.counters["pages"] = pages;
}

BENCHMARK(BM_EnginePrepareAndPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Keeps the real time of each run to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    std::set<std::string> medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // With --benchmark_repetitions the median stands for the name.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            if (run.run_type == Run::RT_Aggregate || !medians.count(run.run_name.str()))
                times[run.run_name.str()] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate)
                medians.insert(run.run_name.str());
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* rowsArg : {"1000", "10000"}) {
        const auto engine = reporter.times.find(std::string("BM_EnginePrepareAndPdf/") + rowsArg);
        const auto direct = reporter.times.find(std::string("BM_DirectPdf/") + rowsArg);
        if (engine != reporter.times.end() && direct != reporter.times.end() && direct->second > 0)
            std::printf("%s rows: engine / direct = %.2f (goal <= 2)\n", rowsArg, engine->second / direct->second);
    }
    orderlist::printRatio(reporter.times);
    benchmark::Shutdown();
    return 0;
}
