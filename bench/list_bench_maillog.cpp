// Opens the mail log page's list on 200,000 mails of the site within the date range (and 5,000 of
// another site), with subjects, bodies and attachment names, and times the mariadb command-line
// client running the same statement in the same run for comparison.
//
//   list_bench_maillog [benchmark options]    (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD)
#include "list_bench_support.h"

#include "documents/uMainTabMailLog.h"

#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>

using listbench::fillTable;
using platform::Connection;
using platform::DbError;
using platform::Query;

namespace {

constexpr int Mails = 200000;
constexpr int OtherSiteMails = 5000;
constexpr int Site = 1;
const QDate From(2026, 1, 1);
const QDate To(2026, 12, 31);

const listbench::Server server;
QString database;
Connection* connection = nullptr;
QString clientSql;
double bestProgram = std::numeric_limits<double>::max();
double bestClient = std::numeric_limits<double>::max();

QString mailRow(int id, int locid)
{
    static const char* const contexts[] = {"neu", "update", "storniert", "intern", "extern"};
    static const int codes[] = {1000, 1100, 1500};
    const QDate day = From.addDays(id % 365);
    return QStringLiteral("%1, %2, %3, %4, '%5', 'Karvex-Tool: Eingang [neu ID.%4] Grüße', "
                          "'Karvex-Tool: Eingang [ID.%4]\\n\\r\\n\\rSchadensmeldung an Regal %6, Fach %7. "
                          "Bitte prüfen und die Reparatur einplanen.\\n\\r\\n\\rMit freundlichen Grüßen\\n\\rWerk Süd', "
                          "'eingang@werk-sued.de', 'Jürgen Müller', 'Instandhaltung', 'Karvex-Tool 1.0.0', "
                          "'Schadensmeldung-[ID.%4].pdf', '%8', '%9:%10:00'")
        .arg(id).arg(locid).arg(codes[id % 3]).arg(id * 7 % 90000).arg(QLatin1String(contexts[id % 5]))
        .arg(id % 40).arg(id % 12).arg(day.toString(Qt::ISODate)).arg(id % 24).arg(id % 60, 2, 10, QLatin1Char('0'));
}

void fill(Connection& c)
{
    const QString head = QStringLiteral("insert into maillog (id, locid, func, sqlid, context, subject, mail, mailadresse, "
                                        "username, usergroup, tool, files_attached, senddate, sendtime) values ");
    fillTable(c, head, Mails, [](int i) { return mailRow(i, Site); });
    fillTable(c, head, OtherSiteMails, [](int i) { return mailRow(i, Site + 1); });
}

void openList(Query& q)
{
    SetMailLogSql(q, false);
    q.setParam(QStringLiteral("inbox"), QStringLiteral("Eingang"));
    q.setParam(QStringLiteral("audits"), QStringLiteral("Kontrollen"));
    q.setParam(QStringLiteral("status"), QStringLiteral("Meldungen"));
    q.setParam(QStringLiteral("locid"), Site);
    q.paramByName(QStringLiteral("von")).setAsDate(From);
    q.paramByName(QStringLiteral("bis")).setAsDate(To);
    q.open();
}

void BM_ProgramOpensTheMailLog(benchmark::State& state)
{
    Query log(connection);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        openList(log);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        bestProgram = std::min(bestProgram, ms);
    }
    if (log.recordCount() != Mails)
        state.SkipWithError("the list is not what was filled in");
    state.counters["mails"] = log.recordCount();
}

void BM_MariadbClientRunsTheSameSql(benchmark::State& state)
{
    listbench::runClient(state, server, database, clientSql, bestClient);
}

BENCHMARK(BM_MariadbClientRunsTheSameSql)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProgramOpensTheMailLog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    database = QStringLiteral("karvex_maillogbench_%1").arg(QCoreApplication::applicationPid());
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
        std::printf("filled %d mails of the site and %d of another in %.0f ms\n", Mails, OtherSiteMails,
                    double(fillTimer.elapsed()));
        Query log(&c);
        openList(log);  // warms the server's buffer pool
        clientSql = log.expandedSql() + u';';
        connection = &c;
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
