// Opens the repair orders list of the repairs page (OpenMandates: the orders with their joins,
// list state and code texts, and the booked parts and list entries linked to it) on 100,000
// orders with 2 list entries and 2 different booked parts each, against the client library's floor
// and the mariadb command-line client running the same three statements in the same run.
//
//   orders_bench   (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD; KARVEX_BENCH_ROUNDS rounds;
//                   KARVEX_BENCH_ORDERS orders instead of 100,000; KARVEX_BENCH_SMOKE=1: 300 orders, one round)
#include "support/BenchServer.h"
#include "support/Guarded.h"
#include "support/Rounds.h"

#include "repairs/uMainTabReparatur.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"

#include <QApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <memory>

using platform::Connection;
using platform::DbError;

namespace {

const int Orders = bench::sized("KARVEX_BENCH_ORDERS", 100000, 300);
const int Lists = bench::sized(1000, 20);  // each of 2 * Orders / Lists entries

std::unique_ptr<TDataModul> data;
uMainTabReparatur* tab = nullptr;

// Installations, rows, parts, groups, users and inspections for the joins; the orders; two
// bookings of two different parts and two list entries per order.
void fill(Connection& c)
{
    QRandomGenerator rng(4711);
    bench::insertRows(c, "insert into anlagen (locid, bezeichnung, bins, highlevel, incbay, gapbay) values ", 50,
                      [](int i) { return QStringLiteral("(1, 'Hochregal %1', 3, 6, 1, 1)").arg(i); });
    bench::insertRows(c, "insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay) values ", 400,
                      [](int i) { return QStringLiteral("(%1, %2, 1, 40)").arg((i - 1) % 50 + 1).arg(i); });
    bench::insertRows(c, "insert into teilegroups (locid, bezeichnung) values ", 40, [](int i) { return QStringLiteral("(1, 'Gruppe %1')").arg(i); });
    bench::insertRows(c, "insert into teile (locid, bezeichnung, partgroup, bestand, public) values ", 300,
                      [](int i) { return QStringLiteral("(1, 'Traverse %1', %2, 20, 1)").arg(i).arg(i % 40 + 1); });
    bench::insertRows(c, "insert into users (locid, login, vorname, nachname, account) values ", 60, [](int i) {
        return i % 7 == 0 ? QStringLiteral("(1, 'user%1', NULL, NULL, 1)").arg(i)
                          : QStringLiteral("(1, 'user%1', 'Vor%1', 'Nach%1', 1)").arg(i);
    });
    bench::insertRows(c, "insert into kontrollen (locid, start, typ, status) values ", 500,
                      [](int i) { return QStringLiteral("(1, '2024-01-01', %1, %2)").arg(i % 2).arg(i % 3); });
    bench::insertRows(c, "insert into mandate (locid, anlage_id, row_id, bay_index, level, position, bins, bincount, group_id, bauteil_id,"
                      " partbezeichnung, ticket, risiko, emptying, plaintext, kontroll_id, erstellt_date, erstellt_user,"
                      " laststatus_date, laststatus_user, vlist, status, repdone) values ",
                      Orders, [&](int i) {
                          const QChar level = QChar('A' + int(rng.bounded(6)));
                          const int bin = int(rng.bounded(1, 40));
                          return QStringLiteral("(1, %1, %2, %3, '%4', '%4%5', '%4%5\\n%4%6', 2, %7, %8, 'frei %9', 'T-%9', %10, %11, %12,"
                                                " %13, '2024-03-%14 10:%15', %16, %17, %18, %19, %20, %21)")
                              .arg(rng.bounded(1, 51))
                              .arg(rng.bounded(1, 401))
                              .arg(rng.bounded(0, 40))
                              .arg(level)
                              .arg(bin)
                              .arg(bin + 1)
                              .arg(rng.bounded(1, 41))
                              .arg(rng.bounded(10) == 0 ? -1 : int(rng.bounded(1, 301)))
                              .arg(i)
                              .arg(rng.bounded(1, 4))
                              .arg(rng.bounded(0, 4))
                              .arg(c.quote(QStringLiteral("Anfahrschaden am Rahmen, Stütze %1 verbogen").arg(i)))
                              .arg(rng.bounded(3) == 0 ? QStringLiteral("NULL") : QString::number(rng.bounded(1, 501)))
                              .arg(rng.bounded(1, 29), 2, 10, QChar('0'))
                              .arg(rng.bounded(0, 60), 2, 10, QChar('0'))
                              .arg(rng.bounded(1, 61))
                              .arg(rng.bounded(2) ? QStringLiteral("'2024-04-01 09:00'") : QStringLiteral("NULL"))
                              .arg(rng.bounded(1, 61))
                              .arg(rng.bounded(4) == 0 ? 0 : 1)
                              .arg(rng.bounded(-1, 6))
                              .arg(rng.bounded(8) == 0 ? 1 : 0);
                      });
    // A part is booked once per order: the second booking's part is the first one's moved on by 1 to 299.
    int firstPart = 0;
    bench::insertRows(c, "insert into mandatparts (mandat_id, part_id, menge) values ", 2 * Orders, [&](int i) {
        const int part = i % 2 ? (firstPart = int(rng.bounded(1, 301))) : (firstPart - 1 + int(rng.bounded(1, 300))) % 300 + 1;
        return QStringLiteral("(%1, %2, %3)").arg((i + 1) / 2).arg(part).arg(rng.bounded(1, 9));
    });
    // One open list per type (the schema holds no more), the others reported.
    bench::insertRows(c, "insert into statuslisten (locid, typ, status, erstellt_date, update_date, update_user) values ", Lists, [&](int i) {
        return QStringLiteral("(1, %1, %2, '2024-05-01 08:00', '2024-05-%3 12:00', 1)").arg(i % 5).arg(i < 5 ? 0 : 1).arg(i % 28 + 1, 2, 10, QChar('0'));
    });
    // Each order on two lists: one of the first half and one of the second.
    bench::insertRows(c, "insert into statuslistentry (statuslist_id, mandat_id, status) values ", 2 * Orders, [&](int i) {
        const int order = (i + 1) / 2;
        const int list = (order % (Lists / 2)) + 1 + (i % 2) * (Lists / 2);
        return QStringLiteral("(%1, %2, %3)").arg(list).arg(order).arg(rng.bounded(2));
    });
}

QStringList allStatements()
{
    return {data->ZQuery_Mandate.expandedSql(), data->ZQuery_MandatePartList.expandedSql(),
            data->ZQuery_MandateMeldeList.expandedSql()};
}

// The rows of the three lists; the details lose their link for the count, the next open links them again.
std::vector<qint64> allRows()
{
    std::vector<qint64> rows = {data->ZQuery_Mandate.recordCount()};
    for (platform::Query* detail : {&data->ZQuery_MandatePartList, &data->ZQuery_MandateMeldeList}) {
        detail->setMasterLink(nullptr, {}, {});
        rows.push_back(detail->recordCount());
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::unique_ptr<TKarvex_MainForm> form;
    const int rc = bench::runGuarded([&] {
        const bench::Server server;
        const bench::ScratchDatabase database(server, QStringLiteral("karvex_ordersbench"));
        data = std::make_unique<TDataModul>();
        if (!OpenDatabaseConnection(data->ZConnection, QStringLiteral("MySQL"), server.host, server.port, database.name(),
                                    server.user, server.password))
            throw DbError("no connection");
        bench::loadSchema(data->ZConnection);
        fill(data->ZConnection);
        // An editor of the site, all orders in the default sort of the page.
        AppConfig.LocationId = 1;
        CurrentUser.Id = 1;
        CurrentUser.LoggedIn = true;
        CurrentUser.rrepe = 1;
        form = std::make_unique<TKarvex_MainForm>();
        tab = new uMainTabReparatur(*form);
        tab->ShowMandateTab();
        const QStringList statements = allStatements();
        std::printf("orders: %d, listed: %d; the first order's bookings: %d, list entries: %d\n", Orders,
                    data->ZQuery_Mandate.recordCount(), data->ZQuery_MandatePartList.recordCount(),
                    data->ZQuery_MandateMeldeList.recordCount());

        if (data->ZQuery_Mandate.recordCount() != Orders || data->ZQuery_MandatePartList.recordCount() != 2)
            throw DbError(QStringLiteral("the orders list is not what was filled in"));
        bench::timeLists(server, database.name(), {{"OpenMandates", statements, [] { tab->OpenMandates(); }, allRows}});
        form.reset();
        data->ZConnection.disconnect();
        data.reset();
        return 0;
    });
    form.reset();
    data.reset();
    return rc;
}
