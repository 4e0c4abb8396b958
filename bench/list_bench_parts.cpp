// Opens the parts page's list on 20,000 parts named by 100,000 repair orders (each with one booked
// part) and 10,000 damage reports, with its per-part counts, against the client library's floor and
// the mariadb command-line client running the same statement in the same run.
//
//   list_bench_parts       (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD; KARVEX_BENCH_ROUNDS rounds;
//                           KARVEX_BENCH_SMOKE=1: 200 parts, 1,000 orders, one round)
#include "support/BenchServer.h"
#include "support/Guarded.h"
#include "support/Rounds.h"

#include "repairs/uMainTabParts.h"

#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using platform::Connection;
using platform::DbError;
using platform::Query;

namespace {

// Fills a scratch database with parts, repair orders that each book one part, and damage reports,
// opens the parts list once to warm the server and to check it has one row per part, then times
// reopening it against the mariadb client through bench::timeLists. Counts take the first number
// normally and the second in the smoke run.
const int Parts = bench::sized(20000, 200);
const int Orders = bench::sized(100000, 1000);
const int Reports = bench::sized(10000, 100);
constexpr int Site = 1;

void fill(Connection& c)
{
    // Group ids 1 and 2 and supplier ids 1 to 3 are the only values the parts below refer to.
    c.exec(QStringLiteral("insert into teilegroups (id, locid, bezeichnung) values (1, 1, 'Rahmen'), (2, 1, 'Träger')"));
    c.exec(QStringLiteral("insert into lieferanten (id, locid, name) values (1, 1, 'Nord'), (2, 1, 'Süd'), (3, 1, 'Ost')"));
    bench::insertRows(c, QStringLiteral("insert into teile (id, locid, bezeichnung, kurztext, hersteller_nr, lagerort, bestand, "
                                        "lieferant_id, partgroup, public, expert) values "),
                      Parts, [](int i) {
                          // Names use (i * 7919) % Parts so name order differs from id order, e.g.
                          // i = 3 with 20,000 parts gives 'Teil 3757'; stock i % 40 - 5 runs from
                          // -5 to 34, and every fourth part gets public 0.
                          return QStringLiteral("(%1, %2, 'Teil %3', 'kurz', 'HN-%1', 'Regal %4', %5, %6, %7, %8, 0)")
                              .arg(i).arg(Site).arg((i * 7919) % Parts).arg(i % 50).arg(i % 40 - 5).arg(i % 3 + 1).arg(i % 2 + 1).arg(i % 4 ? 1 : 0);
                      });
    bench::insertRows(c, QStringLiteral("insert into mandate (id, locid, vlist, bauteil_id, status, repdone) values "), Orders,
                      [](int i) {
                          // Each order points at part (i * 31) % Parts + 1, always within
                          // 1..Parts; repdone is 1 only for status 4 and 5.
                          return QStringLiteral("(%1, %2, 1, %3, %4, %5)").arg(i).arg(Site).arg((i * 31) % Parts + 1).arg(i % 6).arg(i % 6 >= 4 ? 1 : 0);
                      });
    // One booking per order, with mandat_id equal to the order's i and a quantity from 1 to 5.
    bench::insertRows(c, QStringLiteral("insert into mandatparts (mandat_id, part_id, menge) values "), Orders,
                      [](int i) { return QStringLiteral("(%1, %2, %3)").arg(i).arg((i * 17) % Parts + 1).arg(i % 5 + 1); });
    // Reports spread over the parts by (i * 13) % Parts + 1, giving the list's per-part report
    // counts something to count.
    bench::insertRows(c, QStringLiteral("insert into inbox (locid, bauteil_id) values "), Reports,
                      [](int i) { return QStringLiteral("(%1, %2)").arg(Site).arg((i * 13) % Parts + 1); });
}

void openList(Query& q)
{
    SetPartsListSql(q, 0, false);
    q.setParam(QStringLiteral("locid"), Site);
    q.open();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int code = bench::runGuarded([&] {
        const bench::Server server;
        const bench::ScratchDatabase database(server, QStringLiteral("karvex_partsbench"));
        Connection c;
        database.connectWithSchema(c);
        QElapsedTimer fillTimer;
        fillTimer.start();
        fill(c);
        std::printf("filled %d parts, %d orders with one booking each and %d reports in %.0f ms\n", Parts, Orders, Reports,
                    double(fillTimer.elapsed()));
        Query parts(&c);
        openList(parts);  // warms the server's buffer pool
        // The joined orders and reports must neither multiply nor drop rows: the list must hold
        // exactly one row per part before any timing.
        if (parts.recordCount() != Parts)
            throw DbError(QStringLiteral("the list is not what was filled in"));
        bench::timeLists(server, database.name(), {{"parts list", {parts.expandedSql()}, [&] { openList(parts); }, [&] {
                                                        return std::vector<qint64>{parts.recordCount()};
                                                    }}});
        return 0;
    });
    return code;
}
