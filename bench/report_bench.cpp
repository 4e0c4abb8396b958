// Report engine on the real database against drawing the same texts straight onto a PDF.
//
//   report_bench [--full]   (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD; KARVEX_BENCH_ROUNDS
//                            rounds, 5 by default; KARVEX_BENCH_SMOKE=1: 100 and 300 orders, one round)
//
// Orders with 3 parts each, for 1,000, 10,000 and 100,000 orders, as a list with "Seite X von Y"
// in the page footer, in interleaved rounds (each contender once a round, the order rotating; the
// medians of the times and of the peak memories):
//   engine, master link  prepare and PDF export, the parts query linked to the orders query
//                        through the data layer's master link
//   engine, after-scroll the same with the parts query opened again for each order by the
//                        orders' after-scroll, as the data module's lists do (at 100,000 orders only
//                        with --full)
//   engine, memory       the same rows from memory: the engine's own share
//   direct               the same texts written with QPdfWriter at fixed places, no layout
// Prints engine / direct per order count (goal at most 1.5 at every size) and the time per order
// of each kind against its time at the smallest count (linear: about 1). The peak memory is the
// most the process held during a run above what it held before it. Every contender must give the
// same page count (exits 1 otherwise).
// Then the starter template "Auftrags Liste" against the same texts drawn directly, and a text of
// 10,000 and of 100,000 characters without a blank wrapped into a 5 mm column, in turns as well.

#include "platform/db/Query.h"
#include "platform/report/ReportDataSetSource.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportText.h"

#include "report_bench_orders.h"

#include "support/BenchServer.h"
#include "support/Guarded.h"
#include "support/Rounds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <optional>
#include <vector>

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

// The connection to the bench database, set by main.
Connection* connection = nullptr;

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
    const int count = bench::sized(MaxOrders, 300);
    for (int start = 1; start <= count; start += batch) {
        QString orders = "insert into mandate (id, partbezeichnung, erstellt_date) values ";
        QString parts = "insert into mandatparts (mandat_id, part_id, menge) values ";
        for (int id = start; id < start + batch && id <= count; ++id) {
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
    auto q = std::make_unique<Query>(connection);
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

// The orders and their parts through the data layer's master link, opened.
struct LinkedQueries {
    std::unique_ptr<Query> orders;
    std::unique_ptr<Query> parts;

    explicit LinkedQueries(int count) : orders(ordersQuery(count)), parts(std::make_unique<Query>(connection))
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

// The orders with the parts query opened again for each order by the orders' after-scroll.
struct ScrolledQueries {
    std::unique_ptr<Query> orders;
    Query parts{connection};

    explicit ScrolledQueries(int count) : orders(ordersQuery(count))
    {
        parts.setName("ZQuery_MandatePartList");
        parts.sql().add(PartsSelect);
        parts.sql().add("where mp.mandat_id = :mid order by mp.id");
        orders->setAfterScroll([this](platform::DataSet& master) {
            parts.close();
            parts.setParam("mid", master.fieldByName("id").asInteger());
            parts.open();
        });
        orders->open();
    }
};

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
    Query parts(connection);
    parts.sql().add(PartsSelect);
    parts.sql().add("where mp.mandat_id <= :n order by mp.mandat_id, mp.id");
    parts.setParam("n", count);
    texts.parts.resize(texts.orders.size());
    for (parts.open(); !parts.eof(); parts.next())
        texts.parts[parts.fieldByName("mandat_id").asInteger() - 1].append(
            parts.fieldByName("bezeichnung").asString() + " x " + parts.fieldByName("menge").asString());
    return texts;
}

// The same orders and parts in memory, the parts refilled for each order.
struct MemoryRows {
    MemoryDataSource orders{"ZQuery_Mandate", {"id", "partbezeichnung", "erstellt_date"}};
    MemoryDataSource parts{"ZQuery_MandatePartList", {"bezeichnung", "menge"}};

    explicit MemoryRows(int count)
    {
        for (int i = 0; i < count; ++i)
            orders.appendRow({i + 1, QStringLiteral("Stütze verbogen in Regal %1").arg((i + 1) % 97),
                              QDate(2024, (i + 1) % 12 + 1, (i + 1) % 28 + 1)});
        orders.afterScroll = [this](MemoryDataSource& m) {
            static const char* const names[] = {"Stütze", "Traverse", "Sicherungsbolzen"};
            const int id = m.value("id")->toInt();
            parts = MemoryDataSource("ZQuery_MandatePartList", {"bezeichnung", "menge"});
            for (int p = 0; p < PartsPerOrder; ++p)
                parts.appendRow({QString::fromUtf8(names[p]), (id + p) % 9 + 1});
        };
    }
};

// The report from memory; the page count, or -1 with the reason in `error`.
int memoryReport(MemoryRows& rows, const QString& path, QString* error)
{
    const ReportTemplate t = listTemplate();
    PreparedReport prepared;
    if (!prepareReport(t, {&rows.orders, {&rows.parts}}, {}, PrepareOptions{}, prepared, error) || !exportPdf(prepared, path, error))
        return -1;
    return prepared.pageCount();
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One contender of the report rounds: what `prepare` sets up (untimed) the run uses; the peak
// memory counts from the end of the preparation to the end of the run.
struct ReportContender {
    const char* name;
    std::function<void()> prepare;
    std::function<int()> run;  // the page count, -1 on failure
    std::function<void()> release;
    std::vector<double> peaks = {};
    int pages = 0;
    double ms = 0;
};

// Interleaved rounds of the contenders; false (with the reason on stderr) when one failed or the
// page counts differ.
bool reportRounds(std::vector<ReportContender>& contenders, int rounds)
{
    std::optional<PeakMemory> peak;
    bool failed = false;
    std::vector<bench::Contender> timed;
    for (ReportContender& c : contenders)
        timed.push_back({[&c, &failed] {
                             c.pages = c.run();
                             failed = failed || c.pages < 0;
                         },
                         [&c, &peak] {
                             c.prepare();
                             peak.emplace();
                         },
                         [&c, &peak] {
                             c.peaks.push_back(peak->mb());
                             c.release();
                         }});
    const std::vector<double> ms = bench::interleavedMedians(timed, rounds);
    for (size_t i = 0; i < contenders.size(); ++i) {
        contenders[i].ms = ms[i];
        if (contenders[i].pages != contenders.front().pages) {
            std::fprintf(stderr, "%s: %d pages, %s: %d\n", contenders.front().name, contenders.front().pages,
                         contenders[i].name, contenders[i].pages);
            failed = true;
        }
    }
    return !failed;
}

// Engine kinds and direct drawing for `count` orders; the contenders with their medians, or
// nothing when one failed.
std::optional<std::vector<ReportContender>> compareReports(int count, bool afterScroll, int rounds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    std::unique_ptr<LinkedQueries> linked;
    std::unique_ptr<ScrolledQueries> scrolled;
    std::unique_ptr<MemoryRows> memory;
    std::optional<Texts> texts;
    QString error;
    const auto engine = [&](platform::DataSet& orders, platform::DataSet& parts) {
        const int pages = engineReport(orders, parts, path, &error);
        if (pages < 0)
            std::fprintf(stderr, "engine: %s\n", qPrintable(error));
        return pages;
    };
    std::vector<ReportContender> contenders;
    contenders.push_back({"engine, master link", [&] { linked = std::make_unique<LinkedQueries>(count); },
                          [&] { return engine(*linked->orders, *linked->parts); }, [&] { linked.reset(); }});
    if (afterScroll)
        contenders.push_back({"engine, after-scroll", [&] { scrolled = std::make_unique<ScrolledQueries>(count); },
                              [&] { return engine(*scrolled->orders, scrolled->parts); }, [&] { scrolled.reset(); }});
    contenders.push_back({"engine, memory", [&] { memory = std::make_unique<MemoryRows>(count); },
                          [&] {
                              const int pages = memoryReport(*memory, path, &error);
                              if (pages < 0)
                                  std::fprintf(stderr, "engine from memory: %s\n", qPrintable(error));
                              return pages;
                          },
                          [&] { memory.reset(); }});
    // The texts are read before each run's timing starts, as the engine's queries are opened before its own.
    contenders.push_back({"direct", [&] { texts = readTexts(count); },
                          [&] {
                              const int pages = directPageCount(*texts);
                              directPdf(*texts, pages, path);
                              return pages;
                          },
                          [&] { texts.reset(); }});
    if (!reportRounds(contenders, rounds))
        return std::nullopt;
    return contenders;
}

// A text without blanks wrapped into a 5 mm column; the line count.
qsizetype wrapUnbroken(const QString& text)
{
    TextStyle style;
    style.wordWrap = true;
    return layoutLines(text, style, 5 - 2 * TextPadding).size();
}

// Every comparison on the filled database; 0 when each gave what it should.
int compareAll(bool full)
{
    const std::vector<int> counts = bench::smoke() ? std::vector<int>{100, 300} : std::vector<int>{1000, 10000, MaxOrders};
    const int rounds = bench::benchRounds();
    int rc = 0;
    std::printf("medians of %d interleaved rounds; times in ms, peak memory in MB\n", rounds);
    std::printf("%8s %6s  %-21s %10s %8s %8s %14s\n", "orders", "pages", "contender", "ms", "peak_MB", "/direct",
                "per order x1st");
    std::vector<std::vector<ReportContender>> results;
    for (const int n : counts) {
        std::optional<std::vector<ReportContender>> r = compareReports(n, n != MaxOrders || full, rounds);
        if (!r) {
            rc = 1;
            break;
        }
        const double direct = r->back().ms;
        for (const ReportContender& c : *r) {
            double perOrder = 0;
            for (const ReportContender& first : results.empty() ? *r : results.front())
                if (std::strcmp(first.name, c.name) == 0 && first.ms > 0)
                    perOrder = c.ms / first.ms * counts.front() / n;
            std::printf("%8d %6d  %-21s %10.1f %8.1f %8.2f %14.2f\n", n, c.pages, c.name, c.ms, median(c.peaks),
                        direct > 0 ? c.ms / direct : 0.0, perOrder);
        }
        std::printf("%8d orders: engine (master link) / direct = %.2f (goal <= 1.5)\n", n,
                    direct > 0 ? r->front().ms / direct : 0.0);
        std::fflush(stdout);
        results.push_back(std::move(*r));
    }

    if (rc == 0) {
        orderlist::TemplateList list;
        int templatePages = 0, directPages = 0;
        const std::vector<double> ms = bench::interleavedMedians(
            {{[&] { templatePages = list.templateAndPdf(); }}, {[&] { directPages = list.directPdf(); }}}, rounds);
        bench::printAgainstPeer("repair order list (\"Auftrags Liste\", 1,000 orders; goal <= 2)", "template", ms[0],
                                "direct", ms[1], rounds);
        if (templatePages <= 0 || directPages <= 0) {
            std::fprintf(stderr, "repair order list: %s\n", qPrintable(list.error));
            rc = 1;
        }
    }

    const int shortText = bench::sized(10000, 1000);
    QString text;
    for (int i = 0; i < 10 * shortText; ++i)
        text += QChar(u'a' + i % 26);
    qsizetype shortLines = 0, longLines = 0;
    const std::vector<double> wrap = bench::interleavedMedians(
        {{[&] { shortLines = wrapUnbroken(text.left(shortText)); }}, {[&] { longLines = wrapUnbroken(text); }}}, rounds);
    std::printf("wrapping %d characters against %d: %.1f times the time (linear: 10), %lld and %lld lines\n",
                10 * shortText, shortText, wrap[0] > 0 ? wrap[1] / wrap[0] : 0.0, qint64(longLines), qint64(shortLines));
    if (shortLines <= 1 || longLines < 10 * (shortLines - 1)) {
        std::fprintf(stderr, "an unbroken text was not wrapped at the column\n");
        rc = 1;
    }
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bool full = false;
    for (int i = 1; i < argc; ++i)
        full = full || std::strcmp(argv[i], "--full") == 0;
    QGuiApplication app(argc, argv);
    const int rc = bench::runGuarded([full] {
        const bench::Server server;
        const bench::ScratchDatabase database(server, QStringLiteral("karvex_bench_report"));
        Connection c;
        database.connectWithSchema(c);
        connection = &c;
        fill(c);
        return compareAll(full);
    });
    connection = nullptr;
    return rc;
}
