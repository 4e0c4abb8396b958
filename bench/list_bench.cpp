// Opens the installations page's two lists on 10,000 installations with 20 rows each (the
// installations query with its counts, and the rows query as the detail of it), and the inspections
// page's four lists on 20,000 inspections of another site with 5 installations and 3 staff each
// (date range over all of them), and times the mariadb command-line client running the same
// statements in the same run for comparison.
//
//   list_bench [benchmark options]      (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD)
#include "inspections/umaintabanlagen.h"
#include "inspections/umaintabkontrollen.h"

#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <limits>

using platform::Connection;
using platform::DbError;
using platform::Query;

namespace {

constexpr int Installations = 10000;
constexpr int RowsPerInstallation = 20;
constexpr int Site = 1;
constexpr int Inspections = 20000;
constexpr int InstallationsPerInspection = 5;
constexpr int StaffPerInspection = 3;
constexpr int InspectionSite = 2;
const QDate From(2010, 1, 1);
const QDate To(2030, 12, 31);

QString env(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

struct Server {
    QString host = env("KARVEX_TEST_DB_HOST", "127.0.0.1");
    int port = env("KARVEX_TEST_DB_PORT", env("KARVEX_DB_PORT", "33306")).toInt();
    QString user = env("KARVEX_TEST_DB_USER", "root");
    QString password = qEnvironmentVariable("KARVEX_TEST_DB_PASSWORD");

    void configure(Connection& c, const QString& database) const
    {
        c.setHostName(host);
        c.setPort(port);
        c.setUser(user);
        c.setPassword(password);
        c.setDatabase(database);
    }
};

const Server server;
QString database;
Connection* connection = nullptr;
QString clientSql;  // both statements with the site in place
QString inspectionsClientSql;  // the four statements of the inspections page
// Best time of an iteration of each benchmark, in milliseconds.
double bestProgram = std::numeric_limits<double>::max();
double bestClient = std::numeric_limits<double>::max();
double bestInspectionsProgram = std::numeric_limits<double>::max();
double bestInspectionsClient = std::numeric_limits<double>::max();

void loadSchema(Connection& c)
{
    QFile schema(QStringLiteral(KARVEX_SCHEMA_FILE));
    if (!schema.open(QIODevice::ReadOnly))
        throw DbError("cannot read " + schema.fileName());
    for (const QString& statement : QString::fromUtf8(schema.readAll()).split(QRegularExpression(";\\s*\\n"))) {
        const QStringList lines = statement.split('\n');
        if (!std::all_of(lines.begin(), lines.end(), [](const QString& l) {
                return l.trimmed().isEmpty() || l.trimmed().startsWith("--");
            }))
            c.exec(statement);
    }
}

// Installations with names in no particular order, a due date on most, a short RTF description on
// every tenth; 20 rows each; a closed inspection for every tenth installation.
void fill(Connection& c)
{
    const QString rtf = c.quote(QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Regalanlage mit "
                                               "Fachboden und Palettenregal, Pr\\'fcfung j\\'e4hrlich.\\par}"));
    const int batch = 500;
    for (int start = 1; start <= Installations; start += batch) {
        QString sql = QStringLiteral("insert into anlagen (id, locid, bezeichnung, asystem, firstrow, lastrow, gaprow, firstbay, "
                                     "lastbay, gapbay, incbay, bins, highlevel, hu_date, hu_lastdate, description, plaintext) values ");
        for (int id = start; id < start + batch && id <= Installations; ++id) {
            if (id > start)
                sql += u',';
            sql += QStringLiteral("(%1, %2, 'Halle %3 Regal %4', 'Palettenregal', 1, %5, 1, 10, 19, 1, 3, 3, 4, %6, %7, %8, %9)")
                       .arg(id)
                       .arg(Site)
                       .arg((id * 7919) % 97)
                       .arg(id)
                       .arg(RowsPerInstallation)
                       .arg(id % 5 ? QStringLiteral("'2027-%1-28 23:59:59'").arg(id % 12 + 1) : QStringLiteral("NULL"))
                       .arg(id % 3 ? QStringLiteral("'2025-%1-28 23:59:59'").arg(id % 12 + 1) : QStringLiteral("NULL"))
                       .arg(id % 10 ? QStringLiteral("NULL") : rtf)
                       .arg(id % 10 ? QStringLiteral("NULL") : QStringLiteral("'Regalanlage mit Fachboden'"));
        }
        c.exec(sql);
    }
    for (int start = 1; start <= Installations; start += batch) {
        QString sql = QStringLiteral("insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay, rowbincount) values ");
        for (int id = start; id < start + batch && id <= Installations; ++id)
            for (int row = 1; row <= RowsPerInstallation; ++row) {
                if (id > start || row > 1)
                    sql += u',';
                sql += QStringLiteral("(%1, %2, 10, 19, 48)").arg(id).arg(row);
            }
        c.exec(sql);
    }
    QString inspections = QStringLiteral("insert into kontrollen (id, locid, typ, status) values ");
    QString covered = QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values ");
    for (int id = 1; id <= Installations / 10; ++id) {
        inspections += QStringLiteral("%1(%2, %3, %4, 2)").arg(id > 1 ? "," : "").arg(id).arg(Site).arg(id % 2);
        covered += QStringLiteral("%1(%2, %3)").arg(id > 1 ? "," : "").arg(id).arg(id * 10);
    }
    c.exec(inspections);
    c.exec(covered);
}

// 20,000 inspections of the other site over twelve years, most closed with a small stored report,
// every fifth with remarks; 5 installations (of 2,000) and 3 staff (of 60) each; an order for
// every tenth.
void fillInspections(Connection& c)
{
    const int firstInstallation = Installations + 1;
    const int installations = 2000;
    const int staff = 60;
    const int firstUser = 1000;
    const int firstKid = 100000;  // after the installations' inspections
    QString sql = QStringLiteral("insert into anlagen (id, locid, bezeichnung) values ");
    for (int i = 0; i < installations; ++i)
        sql += QStringLiteral("%1(%2, %3, 'Lager %4 Regal %5')").arg(i ? "," : "").arg(firstInstallation + i).arg(InspectionSite).arg(i % 9).arg(i);
    c.exec(sql);
    sql = QStringLiteral("insert into users (id, locid, login, vorname, nachname, account) values ");
    for (int u = 1; u <= staff; ++u)
        sql += QStringLiteral("%1(%2, %3, 'pruefer%2', 'Vorname%2', 'Nachname%2', 1)").arg(u > 1 ? "," : "").arg(firstUser + u).arg(InspectionSite);
    c.exec(sql);
    const QString report = c.quote(QStringLiteral("%PDF-1.4 ") + QString(1000, u'x'));
    const QString remarks = c.quote(QStringLiteral("{\\rtf1\\ansi Regale gepr\\'fcft, keine M\\'e4ngel.\\par}"));
    const int batch = 1000;
    for (int start = 1; start <= Inspections; start += batch) {
        QString k = QStringLiteral("insert into kontrollen (id, locid, start, datum, typ, status, osva, firma, firmam, anmerkung, plaintext, fanlage) values ");
        QString ka = QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id, hu_date, hu_lastdate) values ");
        QString ku = QStringLiteral("insert into kontrollusers (kontroll_id, users_id, validity, expert, datum) values ");
        QString m = QStringLiteral("insert into mandate (locid, kontroll_id, anlage_id, bauteil_id, partbezeichnung, risiko, status, emptying, erstellt_date) values ");
        bool firstOrder = true;
        for (int id = start; id < start + batch && id <= Inspections; ++id) {
            const bool sep = id > start;
            const int status = id % 50 == 0 ? id % 3 - 1 : 2;
            const bool external = id % 4 == 0;
            k += QStringLiteral("%1(%2, %3, date_add('2014-01-01', interval %4 hour), date_add('2014-01-01', interval %5 hour), %6, %7, 1, %8, %9, %10, %11, %12)")
                     .arg(sep ? "," : "")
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
            for (int i = 0; i < InstallationsPerInspection; ++i)
                ka += QStringLiteral("%1(%2, %3, '2027-05-31', '2026-05-31')")
                          .arg(sep || i ? "," : "")
                          .arg(firstKid + id)
                          .arg(firstInstallation + (id * 7 + i * 311) % installations);
            for (int i = 0; i < StaffPerInspection; ++i)
                ku += QStringLiteral("%1(%2, %3, %4, %5, now())")
                          .arg(sep || i ? "," : "")
                          .arg(firstKid + id)
                          .arg(firstUser + 1 + (id + i * 17) % staff)
                          .arg(id % 7 ? 1 : 0)
                          .arg(i == 0 ? 1 : 0);
            if (id % 10 == 0) {
                m += QStringLiteral("%1(%2, %3, %4, -1, 'Stütze', %5, %6, 2, now())")
                         .arg(firstOrder ? "" : ",")
                         .arg(InspectionSite)
                         .arg(firstKid + id)
                         .arg(firstInstallation + id % installations)
                         .arg(id % 3 + 1)
                         .arg(id % 6);
                firstOrder = false;
            }
        }
        c.exec(k);
        c.exec(ka);
        c.exec(ku);
        if (!firstOrder)
            c.exec(m);
    }
}

void BM_ProgramOpensTheInspections(benchmark::State& state)
{
    Query list(connection), anlagen(connection), users(connection), orders(connection);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        OpenKontrollenLists({list, anlagen, users, orders}, From, To, std::nullopt);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        bestInspectionsProgram = std::min(bestInspectionsProgram, ms);
    }
    if (list.recordCount() != Inspections || anlagen.recordCount() != InstallationsPerInspection)
        state.SkipWithError("the lists are not what was filled in");
    state.counters["inspections"] = list.recordCount();
}

// The two lists as the page opens them.
void openLists(Query& anlagen, Query& rows)
{
    rows.setMasterLink(nullptr, {}, {});
    anlagen.close();
    rows.close();
    SetAnlagenListSql(anlagen);
    anlagen.setParam(QStringLiteral("locid"), Site);
    SetAnlagenRowsSql(rows);
    rows.setParam(QStringLiteral("locid"), Site);
    rows.open();
    rows.setMasterLink(&anlagen, QStringLiteral("aid"), QStringLiteral("anlagen_id"));
    anlagen.open();
}

void BM_ProgramOpensTheLists(benchmark::State& state)
{
    Query anlagen(connection);
    Query rows(connection);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        openLists(anlagen, rows);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        bestProgram = std::min(bestProgram, ms);
    }
    if (anlagen.recordCount() != Installations || rows.recordCount() != RowsPerInstallation)
        state.SkipWithError("the lists are not what was filled in");
    state.counters["installations"] = anlagen.recordCount();
}

// The mariadb command-line client running the statements, output thrown away.
void runClient(benchmark::State& state, const QString& sql, double& best)
{
    QStringList args = {"--no-defaults", "-u" + server.user, "-h" + server.host, "-P" + QString::number(server.port)};
    if (!server.password.isEmpty())
        args.append("-p" + server.password);
    args << database << "-e" << sql;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("mariadb"), args);
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError("mariadb client failed");
            break;
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        best = std::min(best, ms);
    }
}

void BM_MariadbClientRunsTheSameSql(benchmark::State& state)
{
    runClient(state, clientSql, bestClient);
}

void BM_MariadbClientRunsTheInspectionsSql(benchmark::State& state)
{
    runClient(state, inspectionsClientSql, bestInspectionsClient);
}

BENCHMARK(BM_MariadbClientRunsTheSameSql)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProgramOpensTheLists)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MariadbClientRunsTheInspectionsSql)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProgramOpensTheInspections)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    database = QStringLiteral("karvex_listbench_%1").arg(QCoreApplication::applicationPid());
    Connection admin;
    int code = 0;
    try {
        server.configure(admin, QString());
        admin.connect();
        admin.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(database));
        Connection c;
        server.configure(c, database);
        c.connect();
        loadSchema(c);
        QElapsedTimer fillTimer;
        fillTimer.start();
        fill(c);
        std::printf("filled %d installations with %d rows each in %.0f ms\n", Installations, RowsPerInstallation,
                    double(fillTimer.elapsed()));
        Query anlagen(&c);
        Query rows(&c);
        SetAnlagenListSql(anlagen);
        anlagen.setParam(QStringLiteral("locid"), Site);
        SetAnlagenRowsSql(rows);
        rows.setParam(QStringLiteral("locid"), Site);
        clientSql = anlagen.expandedSql() + QStringLiteral(";\n") + rows.expandedSql() + u';';
        fillInspections(c);
        AppConfig.LocationId = InspectionSite;
        {
            Query list(&c), kontrollAnlagen(&c), users(&c), orders(&c);
            OpenKontrollenLists({list, kontrollAnlagen, users, orders}, From, To, std::nullopt);  // warms the buffer pool
            for (Query* q : {&list, &kontrollAnlagen, &users, &orders})
                inspectionsClientSql += q->expandedSql() + QStringLiteral(";\n");
        }
        connection = &c;
        openLists(anlagen, rows);  // warms the server's buffer pool
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (bestClient < std::numeric_limits<double>::max() && bestProgram < std::numeric_limits<double>::max())
            std::printf("best of each: program %.1f ms, mariadb client %.1f ms, ratio %.2f\n", bestProgram, bestClient,
                        bestProgram / bestClient);
        if (bestInspectionsClient < std::numeric_limits<double>::max()
            && bestInspectionsProgram < std::numeric_limits<double>::max())
            std::printf("inspections, best of each: program %.1f ms, mariadb client %.1f ms, ratio %.2f\n",
                        bestInspectionsProgram, bestInspectionsClient, bestInspectionsProgram / bestInspectionsClient);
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
