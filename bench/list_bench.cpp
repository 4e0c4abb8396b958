// Opens the installations page's two lists on 10,000 installations with 20 rows each (the
// installations query with its counts, and the rows query as the detail of it), and the inspections
// page's four lists on 20,000 inspections of another site with 5 installations and 3 staff each
// (date range over all of them), against the client library's floor and the mariadb command-line
// client running the same statements in the same run.
//
//   list_bench     (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD; KARVEX_BENCH_ROUNDS rounds;
//                   KARVEX_BENCH_INSPECTIONS inspections instead of 20,000;
//                   KARVEX_BENCH_SMOKE=1: 200 installations and 300 inspections, one round)
#include "inspections/umaintabanlagen.h"
#include "inspections/umaintabkontrollen.h"

#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"

#include "support/BenchServer.h"
#include "support/Guarded.h"
#include "support/Rounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using platform::Connection;
using platform::DbError;
using platform::Query;

namespace {

// 10,000 installations, 200 in a smoke run; the check after the timed open expects exactly this
// many in the installations list.
const int Installations = bench::sized(10000, 200);
constexpr int RowsPerInstallation = 20;
constexpr int Site = 1;
// When the installations list must hold exactly this many rows, From and To must cover every
// filled date; a larger KARVEX_BENCH_INSPECTIONS stretches the dates further.
const int Inspections = bench::sized("KARVEX_BENCH_INSPECTIONS", 20000, 300);
constexpr int InstallationsPerInspection = 5;
constexpr int StaffPerInspection = 3;
// The inspections' installations and staff sit on a site of their own, so the installations list,
// opened with locid Site, still counts only Installations.
constexpr int InspectionSite = 2;
// Inspection dates begin at 2014-01-01 and advance five hours per id: 20,000 inspections end near
// 2025, well inside the range.
const QDate From(2010, 1, 1);
const QDate To(2099, 12, 31);  // wide enough for the dates of the largest fill

// Installations with names in no particular order, a due date on most, a short RTF description on
// every tenth; 20 rows each; a closed inspection for every tenth installation.
void fill(Connection& c)
{
    // One quoted RTF text shared by every tenth installation, quoted once instead of per row.
    const QString rtf = c.quote(QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Regalanlage mit "
                                               "Fachboden und Palettenregal, Pr\\'fcfung j\\'e4hrlich.\\par}"));
    // The ids are given explicitly so the rows, inspections and links below can refer to them by
    // arithmetic.
    bench::insertRows(c, QStringLiteral("insert into anlagen (id, locid, bezeichnung, asystem, firstrow, lastrow, gaprow, firstbay, "
                                        "lastbay, gapbay, incbay, bins, highlevel, hu_date, hu_lastdate, description, plaintext) values "),
                      Installations, [&](int id) {
                          // hu_date is NULL on every fifth installation and hu_lastdate on every
                          // third, the month being id%12+1: installation 7 is due 2027-08-28 and
                          // last checked 2025-08-28, installation 15 has neither.
                          return QStringLiteral("(%1, %2, 'Halle %3 Regal %4', 'Palettenregal', 1, %5, 1, 10, 19, 1, 3, 3, 4, %6, %7, %8, %9)")
                              .arg(id)
                              .arg(Site)
                              .arg((id * 7919) % 97)
                              .arg(id)
                              .arg(RowsPerInstallation)
                              .arg(id % 5 ? QStringLiteral("'2027-%1-28 23:59:59'").arg(id % 12 + 1) : QStringLiteral("NULL"))
                              .arg(id % 3 ? QStringLiteral("'2025-%1-28 23:59:59'").arg(id % 12 + 1) : QStringLiteral("NULL"))
                              .arg(id % 10 ? QStringLiteral("NULL") : rtf)
                              .arg(id % 10 ? QStringLiteral("NULL") : QStringLiteral("'Regalanlage mit Fachboden'"));
                      });
    // Row i belongs to installation (i-1)/20+1 and is named (i-1)%20+1: i=21 is row 1 of
    // installation 2, so each installation has rows 1 to 20 with bays 10 to 19.
    bench::insertRows(c, QStringLiteral("insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay, rowbincount) values "),
                      Installations * RowsPerInstallation, [](int i) {
                          return QStringLiteral("(%1, %2, 10, 19, 48)").arg((i - 1) / RowsPerInstallation + 1).arg((i - 1) % RowsPerInstallation + 1);
                      });
    // Inspections 1 to Installations/10 at Site, status 2 and typ alternating; inspection k is
    // linked below to installation 10k, so installations 10, 20, … have one each.
    bench::insertRows(c, QStringLiteral("insert into kontrollen (id, locid, typ, status) values "), Installations / 10,
                      [](int id) { return QStringLiteral("(%1, %2, %3, 2)").arg(id).arg(Site).arg(id % 2); });
    bench::insertRows(c, QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values "), Installations / 10,
                      [](int id) { return QStringLiteral("(%1, %2)").arg(id).arg(id * 10); });
}

// 20,000 inspections of the other site over twelve years, most closed with a small stored report,
// every fifth with remarks; 5 installations (of 2,000) and 3 staff (of 60) each; an order for
// every tenth.
void fillInspections(Connection& c)
{
    // The other site's installations take the ids after the first site's, from 10,001 in a full
    // run.
    const int firstInstallation = Installations + 1;
    // 2,000 installations, 100 in a smoke run; the links below wrap around them by modulo.
    const int installations = bench::sized(2000, 100);
    const int staff = 60;
    const int firstUser = 1000;
    const int firstKid = 100000;  // after the installations' inspections
    bench::insertRows(c, QStringLiteral("insert into anlagen (id, locid, bezeichnung) values "), installations, [&](int i) {
        return QStringLiteral("(%1, %2, 'Lager %3 Regal %4')").arg(firstInstallation + i - 1).arg(InspectionSite).arg((i - 1) % 9).arg(i - 1);
    });
    bench::insertRows(c, QStringLiteral("insert into users (id, locid, login, vorname, nachname, account) values "), staff, [&](int u) {
        return QStringLiteral("(%1, %2, 'pruefer%1', 'Vorname%1', 'Nachname%1', 1)").arg(firstUser + u).arg(InspectionSite);
    });
    // About a thousand characters, stored only on inspections with status 2.
    const QString report = c.quote(QStringLiteral("%PDF-1.4 ") + QString(1000, u'x'));
    const QString remarks = c.quote(QStringLiteral("{\\rtf1\\ansi Regale gepr\\'fcft, keine M\\'e4ngel.\\par}"));
    bench::insertRows(c, QStringLiteral("insert into kontrollen (id, locid, start, datum, typ, status, osva, firma, firmam, anmerkung, "
                                        "plaintext, fanlage) values "),
                      Inspections, [&](int id) {
                          // Every fiftieth inspection gets status id%3-1 instead of 2: id 50 gives
                          // 1, id 100 gives 0, id 150 gives -1.
                          const int status = id % 50 == 0 ? id % 3 - 1 : 2;
                          // Every fourth inspection is external (typ 1) with a company and two
                          // contact names on separate lines.
                          const bool external = id % 4 == 0;
                          // start lies id*5 hours after 2014-01-01, and datum 48 hours after
                          // start.
                          return QStringLiteral("(%1, %2, date_add('2014-01-01', interval %3 hour), date_add('2014-01-01', interval %4 hour), "
                                                "%5, %6, 1, %7, %8, %9, %10, %11)")
                              .arg(firstKid + id)
                              .arg(InspectionSite)
                              .arg(id * 5)
                              .arg(id * 5 + 48)
                              .arg(external ? 1 : 0)
                              .arg(status)
                              .arg(external ? QStringLiteral("'Regalprüf GmbH'") : QStringLiteral("NULL"))
                              .arg(external ? QStringLiteral("'Max Muster\\r\\nEva Beispiel'") : QStringLiteral("NULL"))
                              .arg(id % 5 ? QStringLiteral("NULL") : remarks)
                              .arg(id % 5 ? QStringLiteral("NULL") : QStringLiteral("'Regale geprüft, keine Mängel.'"))
                              .arg(status == 2 ? report : QStringLiteral("NULL"));
                      });
    bench::insertRows(c, QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id, hu_date, hu_lastdate) values "),
                      Inspections * InstallationsPerInspection, [&](int n) {
                          // Link n is the i-th installation of inspection (n-1)/5+1; the offsets
                          // of 311 keep the five distinct: with 2,000 installations inspection 1
                          // gets offsets 7, 318, 629, 940 and 1251 past the first installation,
                          // with 100 it gets 7, 18, 29, 40 and 51.
                          const int id = (n - 1) / InstallationsPerInspection + 1, i = (n - 1) % InstallationsPerInspection;
                          return QStringLiteral("(%1, %2, '2027-05-31', '2026-05-31')")
                              .arg(firstKid + id)
                              .arg(firstInstallation + (id * 7 + i * 311) % installations);
                      });
    bench::insertRows(c, QStringLiteral("insert into kontrollusers (kontroll_id, users_id, validity, expert, datum) values "),
                      Inspections * StaffPerInspection, [&](int n) {
                          // Three staff per inspection, 17 apart among the 60: inspection 1 gets
                          // users 1002, 1019 and 1036, the first of them as expert; every seventh
                          // inspection has validity 0.
                          const int id = (n - 1) / StaffPerInspection + 1, i = (n - 1) % StaffPerInspection;
                          return QStringLiteral("(%1, %2, %3, %4, now())")
                              .arg(firstKid + id)
                              .arg(firstUser + 1 + (id + i * 17) % staff)
                              .arg(id % 7 ? 1 : 0)
                              .arg(i == 0 ? 1 : 0);
                      });
    bench::insertRows(c, QStringLiteral("insert into mandate (locid, kontroll_id, anlage_id, bauteil_id, partbezeichnung, risiko, "
                                        "status, emptying, erstellt_date) values "),
                      Inspections / 10, [&](int n) {
                          // Orders for inspections 10, 20, … with risk id%3+1 and status id%6:
                          // inspection 10 gets risk 2 and status 4.
                          const int id = n * 10;
                          return QStringLiteral("(%1, %2, %3, -1, 'Stütze', %4, %5, 2, now())")
                              .arg(InspectionSite)
                              .arg(firstKid + id)
                              .arg(firstInstallation + id % installations)
                              .arg(id % 3 + 1)
                              .arg(id % 6);
                      });
}

// The four lists as the inspections page opens them.
void openInspections(Query& list, Query& anlagen, Query& users, Query& orders)
{
    OpenKontrollenLists({list, anlagen, users, orders}, From, To, std::nullopt);
}

// The two lists as the page opens them.
void openLists(Query& anlagen, Query& rows)
{
    // The link is dropped before the close and the new statements, set again only once rows is
    // open, and the master opens last.
    rows.setMasterLink(nullptr, {}, {});
    anlagen.close();
    rows.close();
    SetAnlagenListSql(anlagen);
    anlagen.setParam(QStringLiteral("locid"), Site);
    SetAnlagenRowsSql(rows);
    rows.setParam(QStringLiteral("locid"), Site);
    rows.open();
    // The master's aid matches the detail's anlagen_id; the check after the timed open expects the
    // 20 rows of one installation.
    rows.setMasterLink(&anlagen, QStringLiteral("aid"), QStringLiteral("anlagen_id"));
    anlagen.open();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int code = bench::runGuarded([&] {
        const bench::Server server;
        const bench::ScratchDatabase database(server, QStringLiteral("karvex_listbench"));
        Connection c;
        database.connectWithSchema(c);
        QElapsedTimer fillTimer;
        fillTimer.start();
        fill(c);
        std::printf("filled %d installations with %d rows each in %.0f ms\n", Installations, RowsPerInstallation,
                    double(fillTimer.elapsed()));
        fillInspections(c);
        // Set before the inspections lists open; the installations lists get Site through their
        // own locid parameter instead.
        AppConfig.LocationId = InspectionSite;
        Query anlagen(&c), rows(&c);
        openLists(anlagen, rows);  // warms the server's buffer pool
        Query list(&c), kontrollAnlagen(&c), users(&c), orders(&c);
        // Opened once before timing, so the expanded statements read below exist and carry the
        // parameters the lists used.
        openInspections(list, kontrollAnlagen, users, orders);

        // After the timed opens: the lists as filled in, the details of the current master; then
        // every detail row (the count drops the link, as the next open does).
        const auto allRows = [](Query& detail) {
            // Dropping the link here also leaves the detail unlinked for the next timed open, as
            // openLists does itself.
            detail.setMasterLink(nullptr, {}, {});
            return qint64(detail.recordCount());
        };
        bench::timeLists(server, database.name(),
                         {{"installations", {anlagen.expandedSql(), rows.expandedSql()}, [&] { openLists(anlagen, rows); },
                           [&]() -> std::vector<qint64> {
                               // Checked while rows is still linked: it must hold one
                               // installation's 20 rows, and anlagen every installation of Site.
                               if (anlagen.recordCount() != Installations || rows.recordCount() != RowsPerInstallation)
                                   throw DbError(QStringLiteral("the installations lists are not what was filled in"));
                               // anlagen is counted before allRows unlinks rows, since a braced
                               // list evaluates left to right; the second count is then every row
                               // filled in.
                               return {anlagen.recordCount(), allRows(rows)};
                           }},
                          {"inspections",
                           {list.expandedSql(), kontrollAnlagen.expandedSql(), users.expandedSql(), orders.expandedSql()},
                           [&] { openInspections(list, kontrollAnlagen, users, orders); },
                           [&]() -> std::vector<qint64> {
                               // The whole date range must list every inspection, and the detail
                               // of the current inspection its five installations.
                               if (list.recordCount() != Inspections || kontrollAnlagen.recordCount() != InstallationsPerInspection)
                                   throw DbError(QStringLiteral("the inspections lists are not what was filled in"));
                               return {list.recordCount(), allRows(kontrollAnlagen), allRows(users), allRows(orders)};
                           }}});
        return 0;
    });
    return code;
}
