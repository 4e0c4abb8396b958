// The damage-report list in a Query against its references, in one run, on 100,000 and on
// 1,000,000 rows: the mariadb command-line client and the bare client library (the floor) fetch
// the same statement; Query opens it, reads every cell as a grid would, filters and sorts it.
// A contains-pattern on the texts with umlauts runs beside the same on their ASCII spelling.
//
//   dataset_bench [benchmark options]   (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD;
//                                        KARVEX_BENCH_ROWS="100000,1000000" sets the sizes,
//                                        KARVEX_BENCH_ROUNDS the rounds against the client;
//                                        KARVEX_BENCH_SMOKE=1: 300 rows, one round, one iteration)
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "platform/db/TextCollation.h"

#include "support/BenchServer.h"
#include "support/ClientFloor.h"
#include "support/Guarded.h"
#include "support/Rounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

using platform::Connection;
using platform::DbError;
using platform::Query;
using bench::env;

namespace {

const char* const words[] = {"Stütze", "verbogen", "Traverse", "abgerissen", "Anfahrschaden", "Riss", "Schweißnaht",
                             "Sicherungsstift", "fehlt", "Bodenanker", "locker", "Palette", "eingedrückt", "Rahmen",
                             "abc", "Lagerplatz", "gesperrt", "prüfen", "Austausch", "dringend", "Regal", "Fach"};

QString sentence(QRandomGenerator& rng, int minWords, int maxWords)
{
    QStringList out;
    const int n = int(rng.bounded(minWords, maxWords + 1));
    for (int i = 0; i < n; ++i)
        out.append(QString::fromUtf8(words[rng.bounded(int(std::size(words)))]));
    return out.join(' ');
}

void fill(Connection& c, int rows)
{
    QRandomGenerator rng(4711);
    QStringList parts;
    for (int p = 0; p < 300; ++p)
        parts.append(QStringLiteral("Bauteil %1 %2").arg(p, 3, 10, QChar('0')).arg(sentence(rng, 1, 2)));
    bench::insertRows(c, QStringLiteral("insert into inbox (locid, anlage_id, row_id, bay_index, level, position, bins, bincount,"
                                        " group_id, bauteil_id, partbezeichnung, ticket, risiko, emptying, plaintext, kontroll_id,"
                                        " erstellt_date, erstellt_user, laststatus_date, laststatus_user, status, del_flag) values "),
                      rows, [&](int n) {
        const int i = n - 1;
        const QChar level = QChar('A' + int(rng.bounded(26)));
        const int bin = int(rng.bounded(1, 60));
        const QString position = QStringLiteral("%1%2 %1%3").arg(level).arg(bin).arg(bin + 1);
        const QString risiko = rng.bounded(10) == 0 ? QStringLiteral("NULL") : QString::number(rng.bounded(1, 4));
        const QString kontroll = rng.bounded(3) == 0 ? QStringLiteral("NULL") : QString::number(rng.bounded(1, 500));
        const QString created = QStringLiteral("'2024-%1-%2 %3:%4:00'")
                                    .arg(rng.bounded(1, 13), 2, 10, QChar('0'))
                                    .arg(rng.bounded(1, 29), 2, 10, QChar('0'))
                                    .arg(rng.bounded(0, 24), 2, 10, QChar('0'))
                                    .arg(rng.bounded(0, 60), 2, 10, QChar('0'));
        return QStringLiteral("(1, %1, %2, %3, '%4', '%5', %6, 2, %7, %8, %9, 'T-%10', %11, %12, %13, %14, %15, %16, %17, %18, %19, 0)")
                   .arg(rng.bounded(1, 51))
                   .arg(rng.bounded(1, 400))
                   .arg(rng.bounded(0, 30))
                   .arg(level)
                   .arg(position)
                   .arg(rng.bounded(5) == 0 ? c.quote(position + "\r\n") : QStringLiteral("NULL"))
                   .arg(rng.bounded(1, 40))
                   .arg(rng.bounded(1, 300))
                   .arg(c.quote(parts[int(rng.bounded(parts.size()))]))
                   .arg(100000 + i)
                   .arg(risiko)
                   .arg(rng.bounded(0, 4))
                   .arg(c.quote(sentence(rng, 8, 30)))
                   .arg(kontroll)
                   .arg(created)
                   .arg(rng.bounded(1, 60))
                   .arg(rng.bounded(2) ? created : QStringLiteral("NULL"))
                   .arg(rng.bounded(1, 60))
                   .arg(rng.bounded(4) == 0 ? 1 : -1);
    });
}

// The list as the damage-report tab reads it, and the texts once more in ASCII spelling.
const char* const listSql =
    "select i.id as ibid, i.locid, i.anlage_id, i.row_id, i.bay_index, i.level, i.position, i.bins, i.bincount,"
    " i.group_id, i.bauteil_id, i.partbezeichnung, i.ticket, i.risiko, i.emptying, i.plaintext, i.kontroll_id,"
    " i.erstellt_date, i.erstellt_user, i.laststatus_date, i.laststatus_user, i.status, i.del_flag,"
    " case i.risiko when 1 then 'Grün' when 2 then 'Orange' when 3 then 'Rot' else '' end as Risiko_SetText,"
    " replace(replace(i.plaintext, 'ü', 'ue'), 'ß', 'ss') as plaintext_ascii"
    " from inbox i where i.locid = :locid";

const char* const filters[] = {
    "risiko = 3 and plaintext LIKE '*abc*'",
    "risiko = 2 or kontroll_id > 250 and level <> 'B'",
    "plaintext LIKE '*sicherungsstift*'",
    "plaintext_ascii LIKE '*sicherungsstift*'",
    "plaintext LIKE '*schweißnaht*'",
    "plaintext_ascii LIKE '*schweissnaht*'",
    "plaintext LIKE '*STÜTZE*'",
    "plaintext_ascii LIKE '*STUETZE*'",
    "partbezeichnung LIKE '*bauteil 1?? riss*'",
    "erstellt_date >= '01.06.2024' and laststatus_date is null",
    "ticket LIKE '*1234*' or position LIKE 'b1*'",
};

const char* const sorts[] = {"risiko DESC, erstellt_date", "ibid DESC", "partbezeichnung", "position", "plaintext"};

// One filled database, opened once as a Query.
struct Dataset {
    bench::Server server;
    int rows = 0;
    std::unique_ptr<bench::ScratchDatabase> database;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Query> list;
    std::unique_ptr<platform::MemDataset> columns; // the sort columns, made at the first use
    QString clientSql;
    // Medians of the rounds against the client (ms): the mariadb client, the client library alone
    // (the floor) and Query's open.
    double client = -1, floor = -1, open = -1;

    void create(int count)
    {
        rows = count;
        database = std::make_unique<bench::ScratchDatabase>(server, QStringLiteral("karvex_bench_%1").arg(count));
        connection = std::make_unique<Connection>();
        database->connectWithSchema(*connection);
        QElapsedTimer timer;
        timer.start();
        fill(*connection, count);
        std::fprintf(stderr, "filled %d inbox rows in %.0f ms\n", count, double(timer.elapsed()));
        list = std::make_unique<Query>(connection.get(), QString::fromUtf8(listSql));
        list->setParam("locid", 1);
        list->open();
        clientSql = QString::fromUtf8(listSql).replace(":locid", "1");
    }

    void drop()
    {
        list.reset();
        connection.reset();
        database.reset();
    }
};

std::map<int, Dataset> datasets;

// The mariadb client, the client library alone and Query's open of the same statement, in turns;
// all three must give the rows that were filled in.
void timeAgainstTheClient(Dataset& d)
{
    bench::ClientFloor floor(d.server, d.database->name());
    const QStringList statements = {d.clientSql};
    qint64 floorRows = -1;
    const int rounds = bench::benchRounds();
    const std::vector<double> ms = bench::interleavedMedians(
        {{[&d] { d.server.runClient(d.database->name(), d.clientSql); }},
         {[&] { floorRows = floor.fetch(statements).front(); }},
         {[&d] {
             d.list->close();
             d.list->open();
         }}},
        rounds);
    const qint64 clientRows = d.server.clientRowCount(d.database->name(), d.clientSql);
    if (floorRows != d.rows || clientRows != d.rows || d.list->recordCount() != d.rows)
        throw DbError(QStringLiteral("rows of %1: program %2, client library %3, mariadb client %4")
                          .arg(d.rows).arg(d.list->recordCount()).arg(floorRows).arg(clientRows));
    d.client = ms[0];
    d.floor = ms[1];
    d.open = ms[2];
}

// Every cell as a grid asks for it: its display text.
size_t readCells(const Query& q, const std::vector<int>& fields)
{
    size_t chars = 0;
    for (int r = 0; r < q.recordCount(); ++r)
        for (const int f : fields)
            chars += size_t(q.displayTextAt(r, f).size());
    return chars;
}

std::vector<int> allFields(const Query& q)
{
    std::vector<int> fields(size_t(q.fieldCount()));
    for (int f = 0; f < q.fieldCount(); ++f)
        fields[size_t(f)] = f;
    return fields;
}

void runOpenAndRead(benchmark::State& state, Dataset& d)
{
    for (auto _ : state) {
        d.list->close();
        d.list->open();
        benchmark::DoNotOptimize(readCells(*d.list, allFields(*d.list)));
    }
}

void runRead(benchmark::State& state, Dataset& d, const QStringList& names)
{
    std::vector<int> fields = allFields(*d.list);
    if (!names.isEmpty()) {
        fields.clear();
        for (const QString& name : names)
            fields.push_back(d.list->fieldIndex(name));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(readCells(*d.list, fields));
}

void runFilter(benchmark::State& state, Dataset& d, const QString& filter)
{
    Query& q = *d.list;
    q.setFiltered(false);
    q.setFilter(filter);
    for (auto _ : state) {
        q.setFiltered(false);
        q.setFiltered(true);
    }
    state.counters["records"] = q.recordCount();
    q.setFiltered(false);
    q.setFilter(QString());
}

// The order of the stored rows that a stable sort by `spec` gives with the plain comparisons:
// texts by TextCollation::compare, numbers by value, times as QDateTime compares them, NULL first
// (last when descending). Each cell is read once before the sort (a QDateTime read consults the
// time zone): the sort compares what the reads gave.
std::vector<int> referenceOrder(const platform::DataSet& ds, const QString& spec)
{
    std::vector<int> order(size_t(ds.recordCount()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = ds.storedRow(int(i));
    std::sort(order.begin(), order.end());
    const size_t stored = order.empty() ? 0 : size_t(order.back()) + 1;
    enum class Kind { Number, Float, Text };
    struct Key {
        Kind kind;
        bool ascending;
        std::vector<char> null;
        std::vector<qint64> number; // integers; times as milliseconds since the epoch, invalid ones first
        std::vector<double> real;
        std::vector<std::string> text;
    };
    std::vector<Key> keys;
    for (const QString& part : spec.split(',', Qt::SkipEmptyParts)) {
        const QStringList words = part.trimmed().split(' ', Qt::SkipEmptyParts);
        const int field = ds.fieldIndex(words.first());
        const platform::FieldType type = ds.field(field).dataType();
        Key& k = keys.emplace_back();
        k.ascending = !(words.size() > 1 && words[1].compare("desc", Qt::CaseInsensitive) == 0);
        k.null.assign(stored, 0);
        switch (type) {
        case platform::FieldType::Integer:
        case platform::FieldType::LargeInt:
        case platform::FieldType::Date:
        case platform::FieldType::Time:
        case platform::FieldType::DateTime:
            k.kind = Kind::Number;
            k.number.assign(stored, 0);
            break;
        case platform::FieldType::Float:
            k.kind = Kind::Float;
            k.real.assign(stored, 0);
            break;
        default:
            k.kind = Kind::Text;
            k.text.resize(stored);
        }
        for (const int row : order) {
            if ((k.null[size_t(row)] = ds.cellIsNull(row, field)))
                continue;
            if (k.kind == Kind::Float) {
                k.real[size_t(row)] = ds.cellDouble(row, field);
            } else if (k.kind == Kind::Text) {
                k.text[size_t(row)] = ds.cellString(row, field).toUtf8().toStdString();
            } else if (type == platform::FieldType::Integer || type == platform::FieldType::LargeInt) {
                k.number[size_t(row)] = ds.cellInt64(row, field);
            } else {
                const QDateTime t = ds.cellDateTime(row, field);
                k.number[size_t(row)] = t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
            }
        }
    }
    auto compareCells = [](const Key& k, size_t a, size_t b) {
        if (k.null[a] || k.null[b])
            return int(k.null[b]) - int(k.null[a]);
        switch (k.kind) {
        case Kind::Number:
            return k.number[a] < k.number[b] ? -1 : k.number[a] > k.number[b];
        case Kind::Float:
            return k.real[a] < k.real[b] ? -1 : k.real[a] > k.real[b];
        case Kind::Text:
            break;
        }
        return platform::TextCollation::compare(k.text[a], k.text[b]);
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const Key& k : keys)
            if (const int c = compareCells(k, size_t(a), size_t(b)))
                return k.ascending ? c < 0 : c > 0;
        return false;
    });
    return order;
}

bool sortedAsReference(const platform::DataSet& ds, const QString& spec)
{
    const std::vector<int> expected = referenceOrder(ds, spec);
    for (size_t i = 0; i < expected.size(); ++i)
        if (ds.storedRow(int(i)) != expected[i])
            return false;
    return true;
}

// The sort columns of the list in memory, for sorting them as after a change of the rows.
std::unique_ptr<platform::MemDataset> sortColumns(const Query& q)
{
    auto copy = std::make_unique<platform::MemDataset>();
    QList<int> fields;
    for (const char* spec : sorts)
        for (const QString& part : QString::fromUtf8(spec).split(',', Qt::SkipEmptyParts)) {
            const int field = q.fieldIndex(part.trimmed().split(' ').first());
            if (!fields.contains(field)) {
                fields.append(field);
                copy->addField(q.field(field).fieldName(), q.field(field).dataType(), q.field(field).size());
            }
        }
    copy->open();
    for (int row = 0; row < q.recordCount(); ++row) {
        QVariantList values;
        for (const int field : fields)
            values.append(q.cellVariant(q.storedRow(row), field));
        copy->appendRecord(values);
    }
    return copy;
}

// Sorting again by a column whose rows are unchanged: its order of values is kept. The first sort,
// which orders the values, runs before the timing (else one round of a large list would be it).
void runSort(benchmark::State& state, Dataset& d, const QString& spec)
{
    Query& q = *d.list;
    q.setSortedFields(spec);
    for (auto _ : state) {
        q.setSortedFields(QString());
        q.setSortedFields(spec);
    }
    if (!sortedAsReference(q, spec))
        state.SkipWithError("the order differs from the reference sort");
    q.setSortedFields(QString());
}

// The first sort after the rows changed (one cell written): every value is ordered anew.
void runFirstSort(benchmark::State& state, Dataset& d, const QString& spec)
{
    if (!d.columns)
        d.columns = sortColumns(*d.list);
    platform::MemDataset& m = *d.columns;
    for (auto _ : state) {
        m.setSortedFields(QString());
        m.setCellValue(0, 0, m.cellVariant(0, 0));
        m.setSortedFields(spec);
    }
    if (!sortedAsReference(m, spec))
        state.SkipWithError("the order differs from the reference sort");
    m.setSortedFields(QString());
}

// Keeps the time of each run for the summary at the end: the real time where the server works
// too, this process's CPU time for the work in memory (the machine may be busy with others).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times; // milliseconds
    int errors = 0;                      // runs that stopped with an error (a sort not as the reference)
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                ++errors;
            else if (run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name] = run.run_name.time_type.empty() ? run.GetAdjustedCPUTime()
                                                                                     : run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const
    {
        const auto it = times.find(name);
        return it == times.end() ? -1 : it->second;
    }
};

std::string nameOf(const char* what, int rows, const QString& detail = QString())
{
    QString name = QStringLiteral("%1/%2").arg(QString::fromLatin1(what)).arg(rows);
    if (!detail.isEmpty())
        name += QLatin1Char('/') + detail;
    return name.toStdString();
}

enum class Clock { Real, Cpu };

// The rounds of a benchmark take minTime seconds at least: a sort of a million rows takes a good
// part of a second, so it gets more, that its figure is not one round's.
template <typename Fn>
void add(const std::string& name, Clock clock, Fn fn, double minTime = 0.2)
{
    auto* b = benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond);
    if (bench::smoke())
        b->Iterations(1);
    else
        b->MinTime(minTime);
    if (clock == Clock::Real)
        b->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // texts sort as the program's
    benchmark::Initialize(&argc, argv);
    QList<int> sizes;
    const QString defaultSizes = bench::smoke() ? QStringLiteral("300") : QStringLiteral("100000,1000000");
    for (const QString& s : env("KARVEX_BENCH_ROWS", defaultSizes).split(',', Qt::SkipEmptyParts))
        sizes.append(std::max(1, s.trimmed().toInt()));

    RatioReporter reporter;
    const int rc = bench::runGuarded([&] {
        for (const int rows : sizes) {
            Dataset& d = datasets[rows];
            d.create(rows);
            timeAgainstTheClient(d);
            add(nameOf("open+read", rows), Clock::Real, [&d](benchmark::State& s) { runOpenAndRead(s, d); });
            add(nameOf("read", rows), Clock::Cpu, [&d](benchmark::State& s) { runRead(s, d, {}); });
            add(nameOf("read", rows, "datetimes"), Clock::Cpu, [&d](benchmark::State& s) { runRead(s, d, {"erstellt_date", "laststatus_date"}); });
            add(nameOf("read", rows, "integers"), Clock::Cpu, [&d](benchmark::State& s) { runRead(s, d, {"ibid", "bauteil_id"}); });
            for (const char* f : filters) {
                const QString filter = QString::fromUtf8(f);
                add(nameOf("filter", rows, filter), Clock::Cpu, [&d, filter](benchmark::State& s) { runFilter(s, d, filter); });
            }
            for (const char* spec : sorts) {
                const QString sort = QString::fromUtf8(spec);
                add(nameOf("sort", rows, sort), Clock::Cpu, [&d, sort](benchmark::State& s) { runSort(s, d, sort); }, 1.0);
                add(nameOf("first sort", rows, sort), Clock::Cpu, [&d, sort](benchmark::State& s) { runFirstSort(s, d, sort); }, 1.0);
            }
        }
        benchmark::RunSpecifiedBenchmarks(&reporter);

        for (const int rows : sizes) {
            const Dataset& d = datasets[rows];
            const double floor = d.floor;
            const double open = d.open;
            std::printf("\n%d rows (ms, real time with the server, CPU time in memory; goal: each filter and sort\n"
                        "<= 30 at 100,000 rows, each sort <= 400 at 1,000,000, every cell <= 2 x open)\n", rows);
            std::printf("  mariadb client %.1f, client library alone (floor) %.1f (medians of %d interleaved rounds with open)\n",
                        d.client, floor, bench::benchRounds());
            std::printf("  Query open %.1f (%.2f x floor, %.2f x mariadb client), open + every cell %.1f, every cell %.1f (%.2f x open)\n",
                        open, open / floor, open / d.client, reporter.time(nameOf("open+read", rows)), reporter.time(nameOf("read", rows)),
                        reporter.time(nameOf("read", rows)) / open);
            std::printf("  two date-time columns %.1f, two integer columns %.1f\n",
                        reporter.time(nameOf("read", rows, "datetimes")), reporter.time(nameOf("read", rows, "integers")));
            for (size_t i = 0; i < std::size(filters); ++i) {
                const QString filter = QString::fromUtf8(filters[i]);
                std::printf("  filter %-55s %8.1f", qPrintable(filter), reporter.time(nameOf("filter", rows, filter)));
                if (filter.startsWith("plaintext LIKE") && i + 1 < std::size(filters)) {
                    const double ascii = reporter.time(nameOf("filter", rows, QString::fromUtf8(filters[i + 1])));
                    std::printf("   (%.2f x the same on ASCII texts)", reporter.time(nameOf("filter", rows, filter)) / ascii);
                }
                std::printf("\n");
            }
            std::printf("  sorts (again on unchanged rows / first after a change of the rows):\n");
            for (const char* spec : sorts)
                std::printf("  sort %-57s %8.1f %8.1f\n", spec, reporter.time(nameOf("sort", rows, QString::fromUtf8(spec))),
                            reporter.time(nameOf("first sort", rows, QString::fromUtf8(spec))));
        }
        return reporter.errors ? 1 : 0;
    });
    for (auto& [rows, d] : datasets)
        d.drop();
    benchmark::Shutdown();
    return rc;
}
