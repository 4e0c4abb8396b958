// Opens the parts page's list on 20,000 parts named by 100,000 repair orders (each with one booked
// part) and 10,000 damage reports, with its per-part counts, and times the mariadb command-line
// client running the same statement in the same run for comparison.
//
//   list_bench_parts [benchmark options]      (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD)
#include "list_bench_support.h"

#include "repairs/uMainTabParts.h"

#include "platform/db/Query.h"

#include <QCoreApplication>

#include <cstdio>

using platform::Connection;
using platform::DbError;
using platform::Query;
using listbench::fillTable;

namespace {

constexpr int Parts = 20000;
constexpr int Orders = 100000;
constexpr int Reports = 10000;
constexpr int Site = 1;

const listbench::Server server;
QString database;
Connection* connection = nullptr;
QString clientSql;
double bestProgram = std::numeric_limits<double>::max();
double bestClient = std::numeric_limits<double>::max();

void fill(Connection& c)
{
    c.exec(QStringLiteral("insert into teilegroups (id, locid, bezeichnung) values (1, 1, 'Rahmen'), (2, 1, 'Träger')"));
    c.exec(QStringLiteral("insert into lieferanten (id, locid, name) values (1, 1, 'Nord'), (2, 1, 'Süd'), (3, 1, 'Ost')"));
    fillTable(c, QStringLiteral("insert into teile (id, locid, bezeichnung, kurztext, hersteller_nr, lagerort, bestand, "
                                "lieferant_id, partgroup, public, expert) values "),
              Parts, [](int i) {
                  return QStringLiteral("%1, %2, 'Teil %3', 'kurz', 'HN-%1', 'Regal %4', %5, %6, %7, %8, 0")
                      .arg(i).arg(Site).arg((i * 7919) % Parts).arg(i % 50).arg(i % 40 - 5).arg(i % 3 + 1).arg(i % 2 + 1).arg(i % 4 ? 1 : 0);
              });
    fillTable(c, QStringLiteral("insert into mandate (id, locid, vlist, bauteil_id, status, repdone) values "), Orders,
              [](int i) {
                  return QStringLiteral("%1, %2, 1, %3, %4, %5").arg(i).arg(Site).arg((i * 31) % Parts + 1).arg(i % 6).arg(i % 6 >= 4 ? 1 : 0);
              });
    fillTable(c, QStringLiteral("insert into mandatparts (mandat_id, part_id, menge) values "), Orders,
              [](int i) { return QStringLiteral("%1, %2, %3").arg(i).arg((i * 17) % Parts + 1).arg(i % 5 + 1); });
    fillTable(c, QStringLiteral("insert into inbox (locid, bauteil_id) values "), Reports,
              [](int i) { return QStringLiteral("%1, %2").arg(Site).arg((i * 13) % Parts + 1); });
}

void openList(Query& q)
{
    SetPartsListSql(q, 0, false);
    q.setParam(QStringLiteral("locid"), Site);
    q.open();
}

void BM_ProgramOpensThePartsList(benchmark::State& state)
{
    Query parts(connection);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        openList(parts);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        bestProgram = std::min(bestProgram, ms);
    }
    if (parts.recordCount() != Parts)
        state.SkipWithError("the list is not what was filled in");
    state.counters["parts"] = parts.recordCount();
}

void BM_MariadbClientRunsTheSameSql(benchmark::State& state)
{
    listbench::runClient(state, server, database, clientSql, bestClient);
}

BENCHMARK(BM_MariadbClientRunsTheSameSql)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProgramOpensThePartsList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    database = QStringLiteral("karvex_partsbench_%1").arg(QCoreApplication::applicationPid());
    Connection admin;
    int code = 0;
    try {
        server.configure(admin, QString());
        admin.connect();
        admin.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(database));
        Connection c;
        server.configure(c, database);
        c.connect();
        listbench::loadSchema(c);
        QElapsedTimer fillTimer;
        fillTimer.start();
        fill(c);
        std::printf("filled %d parts, %d orders with one booking each and %d reports in %.0f ms\n", Parts, Orders, Reports,
                    double(fillTimer.elapsed()));
        Query parts(&c);
        SetPartsListSql(parts, 0, false);
        parts.setParam(QStringLiteral("locid"), Site);
        clientSql = parts.expandedSql() + u';';
        connection = &c;
        openList(parts);  // warms the server's buffer pool
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (bestClient < std::numeric_limits<double>::max() && bestProgram < std::numeric_limits<double>::max())
            std::printf("best of each: program %.1f ms, mariadb client %.1f ms, ratio %.2f\n", bestProgram, bestClient,
                        bestProgram / bestClient);
        connection = nullptr;
    } catch (const DbError& e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(e.message()));
        code = 1;
    }
    try {
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
    } catch (const DbError&) {
    }
    return code;
}
