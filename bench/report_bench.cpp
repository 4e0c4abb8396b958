// Report engine on the real database against drawing the same texts straight onto a PDF.
//
//   report_bench [benchmark options]      (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD)
//
// Orders with 3 parts each, for 1,000, 10,000 and 100,000 orders, as a list with "Seite X von Y"
// in the page footer:
//   BM_EngineMasterLink  prepare and PDF export, the parts query linked to the orders query
//                        through the data layer's master link
//   BM_EngineAfterScroll the same with the parts query opened again for each order by the
//                        orders' after-scroll, as the data module's lists do
//   BM_EngineMemory      the same rows from memory: the engine's own share
//   BM_DirectPdf         the same texts written with QPdfWriter at fixed places, no layout
// At the end: engine / direct per order count (goal at most 1.5 at every size) and the time
// per order of each kind against its time at 1,000 orders (linear: about 1). The counter
// "peak_MB" is the most memory the process held during a run above what it held before it.
// BM_EngineAfterScroll at 100,000 orders runs only with --full.
// With --turns[=N] (N rounds, 5 when not given) only engine and direct drawing run, in turns
// (see inTurns), with the medians of their times and peak memories and the engine's peak memory
// per page.
// BM_WrapUnbroken wraps 10,000 and 100,000 characters without a blank into a 5 mm column.

#include "platform/db/Query.h"
#include "platform/report/ReportDataSetSource.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportText.h"

#include "report_bench_orders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <set>

using namespace platform::report;
using platform::Connection;
using platform::DbError;
using platform::Query;

namespace {

constexpr int MaxOrders = 100000;
constexpr int PartsPerOrder = 3;
constexpr double Left = 15.0;  // mm
constexpr double Top = 15.0;
constexpr double PageHeight = 297.0;
constexpr double Bottom = 15.0;
constexpr double OrderHeight = 6.0;
constexpr double PartHeight = 5.0;
constexpr double FooterHeight = 6.0;

QString env(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

struct Server {
    QString host = env("KARVEX_TEST_DB_HOST", "127.0.0.1");
    QString port = env("KARVEX_TEST_DB_PORT", "33306");
    QString user = env("KARVEX_TEST_DB_USER", "root");
    QString password = qEnvironmentVariable("KARVEX_TEST_DB_PASSWORD");
    QString database = QStringLiteral("karvex_bench_report_%1").arg(QCoreApplication::applicationPid());

    std::unique_ptr<Connection> connect(const QString& db) const
    {
        auto c = std::make_unique<Connection>();
        c->setHostName(host);
        c->setPort(port.toInt());
        c->setUser(user);
        c->setPassword(password);
        c->setDatabase(db);
        c->connect();
        return c;
    }

    // The schema through the command-line client, which reads the script as it stands.
    void loadSchema() const
    {
        QStringList args = {"--no-defaults", "-u" + user, "-h" + host, "-P" + port, database};
        if (!password.isEmpty())
            args.insert(1, "-p" + password);
        QProcess client;
        client.setStandardInputFile(QStringLiteral(KARVEX_SCHEMA_FILE));
        client.start(QStringLiteral("mariadb"), args);
        if (!client.waitForFinished(120000) || client.exitCode() != 0)
            throw DbError("schema: " + QString::fromLocal8Bit(client.readAllStandardError()));
    }
};

struct Data {
    Server server;
    std::unique_ptr<Connection> connection;
};

Data* data = nullptr;

// Resident memory of the process from /proc/self/status ("VmRSS", "VmHWM"), in MB.
double statusMb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The peak of the resident memory from here on, above what the process holds now. Freed memory
// that an earlier run left in the heap is given back first, so a run pays for all it needs.
class PeakMemory {
public:
    PeakMemory()
    {
        malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");  // resets the high-water mark
        m_base = statusMb("VmRSS:");
    }
    double mb() const { return statusMb("VmHWM:") - m_base; }

private:
    double m_base = 0;
};

void fill(Connection& c)
{
    c.exec("insert into teile (id, bezeichnung) values (1, 'Stütze'), (2, 'Traverse'), (3, 'Sicherungsbolzen')");
    const int batch = 2000;
    for (int start = 1; start <= MaxOrders; start += batch) {
        QString orders = "insert into mandate (id, partbezeichnung, erstellt_date) values ";
        QString parts = "insert into mandatparts (mandat_id, part_id, menge) values ";
        for (int id = start; id < start + batch && id <= MaxOrders; ++id) {
            if (id > start) {
                orders += ',';
                parts += ',';
            }
            orders += QStringLiteral("(%1, 'Stütze verbogen in Regal %2', '2024-%3-%4 08:00:00')")
                          .arg(id)
                          .arg(id % 97)
                          .arg(id % 12 + 1)
                          .arg(id % 28 + 1);
            for (int p = 0; p < PartsPerOrder; ++p)
                parts += QStringLiteral("%1(%2, %3, %4)").arg(p ? "," : "").arg(id).arg(p + 1).arg((id + p) % 9 + 1);
        }
        c.exec(orders);
        c.exec(parts);
    }
}

std::unique_ptr<Query> ordersQuery(int count)
{
    auto q = std::make_unique<Query>(data->connection.get());
    q->setName("ZQuery_Mandate");
    q->sql().add("select id, partbezeichnung, erstellt_date from mandate where id <= :n order by id");
    q->setParam("n", count);
    return q;
}

const char* const PartsSelect = "select mp.mandat_id, t.bezeichnung, mp.menge from mandatparts mp "
                                "join teile t on t.id = mp.part_id";

ReportTemplate listTemplate()
{
    ReportTemplate t;
    t.page.margins = QMarginsF(Left, Top, 15, Bottom);
    auto add = [&](BandKind kind, double height, const QString& content, double x) {
        Band& b = t.addBand(kind);
        b.height = height;
        ReportObject o;
        o.name = bandKindKey(kind);
        o.text = content;
        o.rect = QRectF(x, 0, 180 - x, height);
        b.objects.append(o);
    };
    add(BandKind::MasterData, OrderHeight, "[id]: [partbezeichnung] vom [erstellt_date:dd.mm.yyyy]", 0);
    add(BandKind::Detail1Data, PartHeight, "[bezeichnung] x [menge]", 10);
    add(BandKind::PageFooter, FooterHeight, "Seite [#Page] von [#Pages]", 0);
    return t;
}

// Prepares the list and writes it as PDF; the page count, or -1 with the reason in `error`.
int engineReport(platform::DataSet& orders, platform::DataSet& parts, const QString& path, QString* error)
{
    const ReportTemplate t = listTemplate();
    DataSetSource master(orders);
    DataSetSource detail(parts);
    PreparedReport prepared;
    if (!prepareReport(t, {&master, {&detail}}, {}, PrepareOptions{}, prepared, error)
        || !exportPdf(prepared, path, error))
        return -1;
    orderlist::keepPdf(path, QStringLiteral("list-%1.pdf").arg(orders.recordCount()));
    return prepared.pageCount();
}

void runEngine(benchmark::State& state, platform::DataSet& orders, platform::DataSet& parts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("engine.pdf"));
    int pages = 0;
    PeakMemory peak;
    for (auto _ : state) {
        QString error;
        pages = engineReport(orders, parts, path, &error);
        if (pages < 0) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peak.mb();
}

// The orders and their parts through the data layer's master link, opened.
struct LinkedQueries {
    std::unique_ptr<Query> orders;
    std::unique_ptr<Query> parts;

    explicit LinkedQueries(int count) : orders(ordersQuery(count)), parts(std::make_unique<Query>(data->connection.get()))
    {
        parts->setName("ZQuery_MandatePartList");
        parts->sql().add(PartsSelect);
        parts->sql().add("where mp.mandat_id <= :n order by mp.mandat_id, mp.id");
        parts->setParam("n", count);
        orders->open();
        parts->open();
        parts->setMasterLink(orders.get(), "id", "mandat_id");
    }
};

void BM_EngineMasterLink(benchmark::State& state)
{
    LinkedQueries queries(int(state.range(0)));
    runEngine(state, *queries.orders, *queries.parts);
}

void BM_EngineAfterScroll(benchmark::State& state)
{
    auto orders = ordersQuery(int(state.range(0)));
    Query parts(data->connection.get());
    parts.setName("ZQuery_MandatePartList");
    parts.sql().add(PartsSelect);
    parts.sql().add("where mp.mandat_id = :mid order by mp.id");
    orders->setAfterScroll([&parts](platform::DataSet& master) {
        parts.close();
        parts.setParam("mid", master.fieldByName("id").asInteger());
        parts.open();
    });
    orders->open();
    runEngine(state, *orders, parts);
}

// The texts the report shows, read once from the database.
struct Texts {
    QStringList orders;
    QList<QStringList> parts;
};

Texts readTexts(int count)
{
    Texts texts;
    auto orders = ordersQuery(count);
    orders->open();
    for (; !orders->eof(); orders->next())
        texts.orders.append(QStringLiteral("%1: %2 vom %3")
                                .arg(orders->fieldByName("id").asString(), orders->fieldByName("partbezeichnung").asString(),
                                     orders->fieldByName("erstellt_date").asDate().toString("dd.MM.yyyy")));
    Query parts(data->connection.get());
    parts.sql().add(PartsSelect);
    parts.sql().add("where mp.mandat_id <= :n order by mp.mandat_id, mp.id");
    parts.setParam("n", count);
    texts.parts.resize(texts.orders.size());
    for (parts.open(); !parts.eof(); parts.next())
        texts.parts[parts.fieldByName("mandat_id").asInteger() - 1].append(
            parts.fieldByName("bezeichnung").asString() + " x " + parts.fieldByName("menge").asString());
    return texts;
}

void BM_EngineMemory(benchmark::State& state)
{
    const Texts texts = readTexts(int(state.range(0)));
    MemoryDataSource orders("ZQuery_Mandate", {"id", "partbezeichnung", "erstellt_date"});
    for (int i = 0; i < texts.orders.size(); ++i)
        orders.appendRow({i + 1, QStringLiteral("Stütze verbogen in Regal %1").arg((i + 1) % 97),
                          QDate(2024, (i + 1) % 12 + 1, (i + 1) % 28 + 1)});
    MemoryDataSource parts("ZQuery_MandatePartList", {"bezeichnung", "menge"});
    const char* names[] = {"Stütze", "Traverse", "Sicherungsbolzen"};
    orders.afterScroll = [&](MemoryDataSource& m) {
        const int id = m.value("id")->toInt();
        parts = MemoryDataSource("ZQuery_MandatePartList", {"bezeichnung", "menge"});
        for (int p = 0; p < PartsPerOrder; ++p)
            parts.appendRow({QString::fromUtf8(names[p]), (id + p) % 9 + 1});
    };
    const ReportTemplate t = listTemplate();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("memory.pdf"));
    int pages = 0;
    PeakMemory peak;
    for (auto _ : state) {
        PreparedReport prepared;
        QString error;
        if (!prepareReport(t, {&orders, {&parts}}, {}, PrepareOptions{}, prepared, &error)
            || !exportPdf(prepared, path, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        pages = prepared.pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peak.mb();
}

// The footer's page count, placing the bands as the template does.
int directPageCount(const Texts& texts)
{
    const double limit = PageHeight - Bottom - FooterHeight;
    int pageCount = 1;
    double y = Top;
    for (const QStringList& parts : texts.parts)
        for (int band = 0; band <= parts.size(); ++band) {
            const double h = band == 0 ? OrderHeight : PartHeight;
            if (y + h > limit) {
                ++pageCount;
                y = Top;
            }
            y += h;
        }
    return pageCount;
}

// The same texts written with QPdfWriter at fixed places, with the heap setting the engine's
// export uses.
void directPdf(const Texts& texts, int pageCount, const QString& path)
{
    const KeepFreedMemory keep;
    const double limit = PageHeight - Bottom - FooterHeight;
    const QFont font = reportFont(TextStyle{});
    QPdfWriter writer(path);
    writer.setResolution(int(ReferenceDpi));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.setFont(font);
    const double px = writer.resolution() / MmPerInch;
    const double ascent = QFontMetricsF(font).ascent();
    int page = 1;
    auto draw = [&](double x, double y, const QString& text) {
        painter.drawText(QPointF((Left + x + TextPadding) * px, (y + TextPadding) * px + ascent), text);
    };
    auto footer = [&] { draw(0, limit, QStringLiteral("Seite %1 von %2").arg(page).arg(pageCount)); };
    double y = Top;
    for (int i = 0; i < texts.orders.size(); ++i) {
        for (int band = 0; band <= texts.parts[i].size(); ++band) {
            const double h = band == 0 ? OrderHeight : PartHeight;
            if (y + h > limit) {
                footer();
                writer.newPage();
                ++page;
                y = Top;
            }
            if (band == 0)
                draw(0, y, texts.orders[i]);
            else
                draw(10, y, texts.parts[i][band - 1]);
            y += h;
        }
    }
    footer();
    painter.end();
}

void BM_DirectPdf(benchmark::State& state)
{
    const Texts texts = readTexts(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("direct.pdf"));
    const int pageCount = directPageCount(texts);
    PeakMemory peak;
    for (auto _ : state)
        directPdf(texts, pageCount, path);
    state.counters["pages"] = pageCount;
    state.counters["peak_MB"] = peak.mb();
}

// Engine (master link) and direct drawing in turns, the engine first in even rounds and second
// in odd ones, so neither runs on a heap the other has warmed alone; the medians of the rounds.
// The texts of the direct drawing are read before each of its runs' timing starts, as the
// engine's queries are opened before its own.
struct Turns {
    double engineSeconds = 0;
    double directSeconds = 0;
    double enginePeakMb = 0;
    double directPeakMb = 0;
    int pages = 0;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<Turns> inTurns(int count, int rounds)
{
    QTemporaryDir dir;
    const QString enginePath = dir.filePath(QStringLiteral("engine.pdf"));
    const QString directPath = dir.filePath(QStringLiteral("direct.pdf"));
    QList<double> engineTimes, directTimes, enginePeaks, directPeaks;
    Turns turns;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool engine = (turn == 0) == (round % 2 == 0);
            if (engine) {
                LinkedQueries queries(count);
                const PeakMemory peak;
                QElapsedTimer timer;
                timer.start();
                QString error;
                turns.pages = engineReport(*queries.orders, *queries.parts, enginePath, &error);
                if (turns.pages < 0) {
                    std::fprintf(stderr, "engine: %s\n", qPrintable(error));
                    return std::nullopt;
                }
                engineTimes.append(timer.nsecsElapsed() / 1e9);
                enginePeaks.append(peak.mb());
            } else {
                const Texts texts = readTexts(count);
                const PeakMemory peak;
                QElapsedTimer timer;
                timer.start();
                directPdf(texts, directPageCount(texts), directPath);
                directTimes.append(timer.nsecsElapsed() / 1e9);
                directPeaks.append(peak.mb());
            }
        }
    }
    turns.engineSeconds = median(engineTimes);
    turns.directSeconds = median(directTimes);
    turns.enginePeakMb = median(enginePeaks);
    turns.directPeakMb = median(directPeaks);
    return turns;
}

// A text without blanks wrapped into a 5 mm column.
void BM_WrapUnbroken(benchmark::State& state)
{
    QString text;
    for (int i = 0; i < state.range(0); ++i)
        text += QChar(u'a' + i % 26);
    TextStyle style;
    style.wordWrap = true;
    qsizetype lines = 0;
    for (auto _ : state)
        lines = layoutLines(text, style, 5 - 2 * TextPadding).size();
    state.counters["lines"] = double(lines);
}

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

    double time(const std::string& name, int orders) const
    {
        const auto it = times.find(name + "/" + std::to_string(orders));
        return it == times.end() ? 0 : it->second;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bool full = false;
    int rounds = 0;
    for (int i = 1; i < argc;) {
        const bool isFull = std::strcmp(argv[i], "--full") == 0;
        const bool isTurns = std::strncmp(argv[i], "--turns", 7) == 0;
        if (!isFull && !isTurns) {
            ++i;
            continue;
        }
        full = full || isFull;
        if (isTurns)
            rounds = argv[i][7] == '=' ? std::max(1, std::atoi(argv[i] + 8)) : 5;
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
    }
    QGuiApplication app(argc, argv);
    Data bench;
    data = &bench;
    try {
        bench.server.connect(QString())->exec(
            QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(bench.server.database));
        bench.server.loadSchema();
        bench.connection = bench.server.connect(bench.server.database);
        fill(*bench.connection);
    } catch (const DbError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }

    const std::vector<int> counts = {1000, 10000, MaxOrders};
    if (rounds > 0) {
        std::printf("engine (master link) and direct drawing in turns, median of %d rounds\n", rounds);
        std::printf("%8s %6s %10s %10s %6s %12s %12s %10s\n", "orders", "pages", "engine_s", "direct_s", "ratio",
                    "engine_MB", "direct_MB", "KB/page");
        for (int n : counts) {
            const std::optional<Turns> t = inTurns(n, rounds);
            if (!t)
                return 1;
            std::printf("%8d %6d %10.3f %10.3f %6.2f %12.1f %12.1f %10.2f\n", n, t->pages, t->engineSeconds,
                        t->directSeconds, t->engineSeconds / t->directSeconds, t->enginePeakMb, t->directPeakMb,
                        t->enginePeakMb * 1024 / t->pages);
            std::fflush(stdout);
        }
    }
    for (int n : counts) {
        const bool big = n == MaxOrders && !full;
        benchmark::RegisterBenchmark("BM_EngineMasterLink", BM_EngineMasterLink)->Arg(n)->Unit(benchmark::kMillisecond);
        if (!big)
            benchmark::RegisterBenchmark("BM_EngineAfterScroll", BM_EngineAfterScroll)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_EngineMemory", BM_EngineMemory)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_DirectPdf", BM_DirectPdf)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_WrapUnbroken", BM_WrapUnbroken)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    if (rounds == 0)
        benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int n : counts) {
        const double direct = reporter.time("BM_DirectPdf", n);
        for (const char* kind : {"BM_EngineMasterLink", "BM_EngineAfterScroll", "BM_EngineMemory"}) {
            const double engine = reporter.time(kind, n);
            const double base = reporter.time(kind, counts.front());
            if (engine <= 0 || direct <= 0)
                continue;
            std::printf("%6d orders: %-21s / direct = %5.2f%s   time per order against 1,000 orders = %5.2f\n", n,
                        kind, engine / direct, " (goal <= 1.5)",
                        base > 0 ? engine / base * counts.front() / n : 0.0);
        }
    }
    orderlist::printRatio(reporter.times);
    const double wrap10k = reporter.time("BM_WrapUnbroken", 10000);
    const double wrap100k = reporter.time("BM_WrapUnbroken", 100000);
    if (wrap10k > 0 && wrap100k > 0)
        std::printf("wrapping 100,000 characters against 10,000: %.1f times the time (linear: 10)\n", wrap100k / wrap10k);
    benchmark::Shutdown();
    try {
        bench.connection.reset();
        bench.server.connect(QString())->exec(QStringLiteral("DROP DATABASE `%1`").arg(bench.server.database));
    } catch (const DbError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
    }
    return 0;
}
