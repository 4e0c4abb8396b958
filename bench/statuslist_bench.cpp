// Closes a repair-done report list of 500 to 5,000 orders (each order with two booked parts out of
// 50), as the report lists page does it, and for comparison the same changes as four set-based
// statements in one transaction on the same connection (the least the server has to do).
//
//   statuslist_bench [benchmark options]      (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD)
#include "repairs/uMainTabRepMeldeList.h"

#include "platform/db/Query.h"

#include "support/BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>

#include <algorithm>
#include <cstdio>
#include <limits>

using platform::Connection;
using platform::DbError;
using platform::Query;

namespace {

constexpr int Site = 1;
constexpr int User = 1;
constexpr int Parts = 50;
constexpr int Stock = 1000000;

const bench::Server server;
Connection* connection = nullptr;
// Best time of an iteration by benchmark and size, in milliseconds.
QMap<QString, QMap<int, double>> best;

// One installation with a row, the parts, and 5,000 repaired orders with two booked parts each.
void fill(Connection& c, int orders)
{
    c.exec(QStringLiteral("insert into anlagen (id, locid, bezeichnung) values (1, %1, 'Halle 1')").arg(Site));
    c.exec(QStringLiteral("insert into anlagenrows (id, anlagen_id, rowname) values (1, 1, 1)"));
    QString parts = QStringLiteral("insert into teile (id, locid, bezeichnung, bestand) values ");
    for (int p = 1; p <= Parts; ++p)
        parts += QStringLiteral("%1(%2, %3, 'Teil %2', %4)").arg(p > 1 ? "," : "").arg(p).arg(Site).arg(Stock);
    c.exec(parts);
    const int batch = 500;
    for (int start = 1; start <= orders; start += batch) {
        QString sql = QStringLiteral("insert into mandate (id, locid, anlage_id, row_id, level, position, vlist, status, emptying) values ");
        QString booked = QStringLiteral("insert into mandatparts (mandat_id, part_id, menge) values ");
        for (int id = start; id < start + batch && id <= orders; ++id) {
            sql += QStringLiteral("%1(%2, %3, 1, 1, 'A', 'A%2', 1, 4, %4)").arg(id > start ? "," : "").arg(id).arg(Site).arg(id % 3 + 1);
            booked += QStringLiteral("%1(%2, %3, 1), (%2, %4, 2)").arg(id > start ? "," : "").arg(id).arg(id % Parts + 1).arg((id * 7) % Parts + 1);
        }
        c.exec(sql);
        c.exec(booked);
    }
}

// An open repair-done list with the first n orders, those orders repaired again and the stock full.
int openList(Connection& c, int n)
{
    c.exec(QStringLiteral("delete from statuslistentry"));
    c.exec(QStringLiteral("delete from statuslisten"));
    c.exec(QStringLiteral("update mandate set status = 4, repdone = 0, emptying = id % 3 + 1"));
    c.exec(QStringLiteral("update teile set bestand = %1").arg(Stock));
    c.exec(QStringLiteral("insert into statuslisten (id, locid, typ, status, erstellt_date, update_date, update_user) "
                          "values (1, %1, 4, 0, now(), now(), %2)").arg(Site).arg(User));
    c.exec(QStringLiteral("insert into statuslistentry (statuslist_id, mandat_id) select 1, id from mandate where id <= %1").arg(n));
    return 1;
}

bool closedCorrectly(Connection& c, int n)
{
    const int released = c.scalar(QStringLiteral("select count(*) from mandate where status = 5 and repdone = 1")).toInt();
    const qint64 booked = qint64(Parts) * Stock - c.scalar(QStringLiteral("select sum(bestand) from teile")).toLongLong();
    return released == n && booked == qint64(n) * 3;
}

void record(const char* name, int n, double ms)
{
    double& b = best[QLatin1String(name)][n];
    b = b == 0 ? ms : std::min(b, ms);
}

void BM_ProgramClosesTheList(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const int slid = openList(*connection, n);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const StatusListClose result = CloseStatusList(*connection, Site, User, slid);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        record("program", n, ms);
        if (result != StatusListClose::Closed || !closedCorrectly(*connection, n)) {
            state.SkipWithError("the list was not closed as expected");
            break;
        }
    }
    state.counters["orders"] = n;
}

void BM_SetBasedStatements(benchmark::State& state)
{
    const int n = int(state.range(0));
    Connection& c = *connection;
    for (auto _ : state) {
        state.PauseTiming();
        openList(c, n);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        c.exec(QStringLiteral("start transaction"));
        c.exec(QStringLiteral("update mandate m join statuslistentry sle on sle.mandat_id = m.id set m.status = 5, "
                              "m.emptying = if(m.emptying in (2, 3), 3, m.emptying), m.repdone = 1, m.laststatus_date = now(), "
                              "m.laststatus_user = %1 where sle.statuslist_id = 1").arg(User));
        c.exec(QStringLiteral("update statuslisten set status = 1, update_date = now(), update_user = %1 where id = 1").arg(User));
        c.exec(QStringLiteral("update teile t join (select mp.part_id, sum(mp.menge) total from statuslistentry sle "
                              "join mandatparts mp on mp.mandat_id = sle.mandat_id where sle.statuslist_id = 1 group by mp.part_id) s "
                              "on s.part_id = t.id set t.bestand = t.bestand - s.total"));
        c.exec(QStringLiteral("update statuslistentry set status = 1 where statuslist_id = 1"));
        c.exec(QStringLiteral("commit"));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        record("set-based", n, ms);
        if (!closedCorrectly(c, n)) {
            state.SkipWithError("the statements did not close the list");
            break;
        }
    }
    state.counters["orders"] = n;
}

BENCHMARK(BM_SetBasedStatements)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProgramClosesTheList)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QString database = QStringLiteral("karvex_statuslistbench_%1").arg(QCoreApplication::applicationPid());
    Connection admin;
    int code = 0;
    try {
        server.configure(admin, QString());
        admin.connect();
        admin.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(database));
        Connection c;
        server.configure(c, database);
        c.connect();
        bench::loadSchema(c);
        fill(c, 5000);
        connection = &c;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        const QMap<int, double> program = best.value(QStringLiteral("program"));
        const QMap<int, double> setBased = best.value(QStringLiteral("set-based"));
        for (auto it = program.begin(); it != program.end(); ++it)
            std::printf("%5d orders: program %.1f ms (%.1f us an order), set-based %.1f ms, ratio %.1f\n", it.key(), it.value(),
                        it.value() * 1000 / it.key(), setBased.value(it.key()), it.value() / setBased.value(it.key(), 1));
        if (program.contains(500) && program.contains(5000))
            std::printf("growth from 500 to 5000 orders: x%.1f (linear: x10)\n", program[5000] / program[500]);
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
