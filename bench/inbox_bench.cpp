// Opens the damage report list (OpenData_Inbox with its joins and code texts) on 100,000 reports,
// against the client library's floor and the mariadb command-line client running the same
// statement in the same run.
//
//   inbox_bench   (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD; KARVEX_BENCH_ROUNDS rounds;
//                  KARVEX_BENCH_SMOKE=1: 300 reports, one round)
#include "support/BenchServer.h"
#include "support/Guarded.h"
#include "support/Rounds.h"

#include "repairs/InboxList.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"

#include <QApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <memory>

using platform::Connection;
using platform::DbError;

namespace {

// 100,000 reports, or 300 in a smoke run; the fill inserts this many and the summary line prints
// it beside the listed count.
const int Reports = bench::sized(100000, 300);

// Global so that main and the count lambda handed to timeLists read the same ZQuery_Inbox after
// OpenData_Inbox. It is made inside the guarded block, after QApplication exists, and reset before
// main returns; otherwise a global's destructor would run only after the application object is
// gone.
std::unique_ptr<TDataModul> data;

// Installations, rows, parts, groups, users and inspections for the joins, then the reports.
void fill(Connection& c)
{
    // A fixed seed, so every run inserts the same reports and the timings of different runs
    // compare like with like.
    QRandomGenerator rng(4711);
    // The rows for the list's joins come first; the callbacks take a 1-based index, so the 50
    // installations are Halle 1 to Halle 50.
    bench::insertRows(c, "insert into anlagen (locid, bezeichnung, bins, highlevel, incbay, gapbay) values ", 50,
                      [](int i) { return QStringLiteral("(1, 'Halle %1', 3, 6, 1, 1)").arg(i); });
    // Row i belongs to installation (i-1)%50+1, so the 400 rows fall eight to each installation;
    // row 51 goes to installation 1 again.
    bench::insertRows(c, "insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay) values ", 400,
                      [](int i) { return QStringLiteral("(%1, %2, 1, 40)").arg((i - 1) % 50 + 1).arg(i); });
    bench::insertRows(c, "insert into teilegroups (locid, bezeichnung) values ", 40, [](int i) { return QStringLiteral("(1, 'Gruppe %1')").arg(i); });
    // Part i falls in group i%40+1: part 40 in group 1, part 39 in group 40.
    bench::insertRows(c, "insert into teile (locid, bezeichnung, partgroup, public) values ", 300,
                      [](int i) { return QStringLiteral("(1, 'Bauteil %1 Stütze', %2, 1)").arg(i).arg(i % 40 + 1); });
    // Every seventh user (user7, user14, …) has neither first nor last name, so NULL names occur
    // among the joined users.
    bench::insertRows(c, "insert into users (locid, login, vorname, nachname, account) values ", 60, [](int i) {
        return i % 7 == 0 ? QStringLiteral("(1, 'user%1', NULL, NULL, 1)").arg(i)
                          : QStringLiteral("(1, 'user%1', 'Vor%1', 'Nach%1', 1)").arg(i);
    });
    // 500 inspections alternating between typ 0 and typ 1; the reports below refer to kontroll_id
    // 1 to 500.
    bench::insertRows(c, "insert into kontrollen (locid, start, typ, status) values ", 500,
                      [](int i) { return QStringLiteral("(1, '2024-01-01', %1, 1)").arg(i % 2); });
    bench::insertRows(c, "insert into inbox (locid, anlage_id, row_id, bay_index, level, position, bincount, group_id, bauteil_id, "
                         "partbezeichnung, ticket, risiko, emptying, plaintext, kontroll_id, erstellt_date, erstellt_user, "
                         "laststatus_date, laststatus_user, status, del_flag) values ",
                      Reports, [&](int n) {
                          const int i = n - 1;
                          // Levels A to F only, and bins 1 to 39 with the next bin beside them.
                          const QChar level = QChar('A' + int(rng.bounded(6)));
                          const int bin = int(rng.bounded(1, 40));
                          // QString::arg fills every occurrence of the lowest marker, so %4 and %9
                          // each fill two places: level C with bin 12 gives level 'C' and position
                          // 'C12 C13', report 5 gives 'frei 5' and 'T-5'. One report in ten has
                          // bauteil_id -1 and one in ten no risk, a third no inspection, half no
                          // last-status date, a quarter status 0 and an eighth del_flag 1.
                          return QStringLiteral("(1, %1, %2, %3, '%4', '%4%5 %4%6', 2, %7, %8, 'frei %9', 'T-%9', %10, %11, %12, %13, "
                                                   "'2024-03-%14 10:%15', %16, %17, %18, %19, %20)")
                                        .arg(rng.bounded(1, 51))
                                        .arg(rng.bounded(1, 401))
                                        .arg(rng.bounded(0, 40))
                                        .arg(level)
                                        .arg(bin)
                                        .arg(bin + 1)
                                        .arg(rng.bounded(1, 41))
                                        .arg(rng.bounded(10) == 0 ? -1 : int(rng.bounded(1, 301)))
                                        .arg(i)
                                        .arg(rng.bounded(10) == 0 ? QStringLiteral("NULL") : QString::number(rng.bounded(1, 4)))
                                        .arg(rng.bounded(0, 4))
                                        .arg(c.quote(QStringLiteral("Anfahrschaden am Rahmen, Stütze %1 verbogen").arg(i)))
                                        .arg(rng.bounded(3) == 0 ? QStringLiteral("NULL") : QString::number(rng.bounded(1, 501)))
                                        .arg(rng.bounded(1, 29), 2, 10, QChar('0'))
                                        .arg(rng.bounded(0, 60), 2, 10, QChar('0'))
                                        .arg(rng.bounded(1, 61))
                                        .arg(rng.bounded(2) ? QStringLiteral("'2024-04-01 09:00'") : QStringLiteral("NULL"))
                                        .arg(rng.bounded(1, 61))
                                        .arg(rng.bounded(4) == 0 ? 0 : -1)
                                        .arg(rng.bounded(8) == 0 ? 1 : 0);
                      });
}

}  // namespace

int main(int argc, char** argv)
{
    // Set only when the caller chose no platform, so QApplication starts without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rc = bench::runGuarded([&] {
        const bench::Server server;
        const bench::ScratchDatabase database(server, QStringLiteral("karvex_inboxbench"));
        data = std::make_unique<TDataModul>();
        // The data module's own connection goes to the scratch database; a false result ends the
        // run with an error.
        if (!OpenDatabaseConnection(data->ZConnection, QStringLiteral("MySQL"), server.host, server.port, database.name(),
                                    server.user, server.password))
            throw DbError("no connection");
        bench::loadSchema(data->ZConnection);
        fill(data->ZConnection);
        // A verifier after an explicit login: every new and postponed report of the site.
        AppConfig.LocationId = 1;
        CurrentUser.Id = 1;
        CurrentUser.LoggedIn = true;
        CurrentUser.rinbox = 1;
        // The first open, before any timing: it also leaves the statement with its parameters
        // filled in, which the reference clients then run.
        OpenData_Inbox();
        const QString listSql = data->ZQuery_Inbox.expandedSql();
        std::printf("reports: %d, listed: %d, fields: %d\n", Reports, data->ZQuery_Inbox.recordCount(),
                    data->ZQuery_Inbox.fieldCount());

        // One entry: its name, the statements for the reference clients, the open to time, and the
        // row count read after each open.
        bench::timeLists(server, database.name(), {{"OpenData_Inbox", {listSql}, [] { OpenData_Inbox(); }, [] {
                                                        return std::vector<qint64>{data->ZQuery_Inbox.recordCount()};
                                                    }}});
        // Closed, disconnected and released inside the block, while the server and scratch
        // database objects still exist.
        data->ZQuery_Inbox.close();
        data->ZConnection.disconnect();
        data.reset();
        return 0;
    });
    // Does nothing after a normal run; if the block ended before its own reset, the module still
    // goes before the QApplication does.
    data.reset();
    return rc;
}
