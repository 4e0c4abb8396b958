// Opens the mail log page's list on 200,000 mails of the site within the date range (and 5,000 of
// another site), with subjects, bodies and attachment names, against the client library's floor
// and the mariadb command-line client running the same statement in the same run.
//
//   list_bench_maillog     (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD; KARVEX_BENCH_ROUNDS rounds;
//                           KARVEX_BENCH_SMOKE=1: 300 mails, one round)
#include "support/BenchServer.h"
#include "support/Guarded.h"
#include "support/Rounds.h"

#include "documents/uMainTabMailLog.h"

#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

#include <cstdio>

using platform::Connection;
using platform::DbError;
using platform::Query;

namespace {

// Fills a scratch database with mail log rows for the site and for a second site, opens the mail
// log list once to warm the server and to check it returns exactly the site's mails, then hands
// the statement and a reopen callback to bench::timeLists. Counts take the first number normally
// and the second in the smoke run.
const int Mails = bench::sized(200000, 300);
const int OtherSiteMails = bench::sized(5000, 50);
constexpr int Site = 1;
const QDate From(2026, 1, 1);
const QDate To(2026, 12, 31);

// Every column derives from id; e.g. id 400 gives func 1100 (400 % 3 = 1), sqlid 2800, context
// "neu", day 2026-02-05 (offset 35) and time 16:40:00. Offsets stay below 365, so every day lies
// within From..To.
QString mailRow(int id, int locid)
{
    static const char* const contexts[] = {"neu", "update", "storniert", "intern", "extern"};
    static const int codes[] = {1000, 1100, 1500};
    const QDate day = From.addDays(id % 365);
    // %4 recurs in subject, body and attachment name; the doubled backslashes leave \n and \r
    // escapes for the server to read inside the quoted strings.
    return QStringLiteral("(%1, %2, %3, %4, '%5', 'Karvex-Tool: Eingang [neu ID.%4] Grüße', "
                          "'Karvex-Tool: Eingang [ID.%4]\\n\\r\\n\\rSchadensmeldung an Regal %6, Fach %7. "
                          "Bitte prüfen und die Reparatur einplanen.\\n\\r\\n\\rMit freundlichen Grüßen\\n\\rWerk Süd', "
                          "'eingang@werk-sued.de', 'Jürgen Müller', 'Instandhaltung', 'Karvex-Tool 1.0.0', "
                          "'Schadensmeldung-[ID.%4].pdf', '%8', '%9:%10:00')")
        .arg(id).arg(locid).arg(codes[id % 3]).arg(id * 7 % 90000).arg(QLatin1String(contexts[id % 5]))
        .arg(id % 40).arg(id % 12).arg(day.toString(Qt::ISODate)).arg(id % 24).arg(id % 60, 2, 10, QLatin1Char('0'));
}

void fill(Connection& c)
{
    const QString head = QStringLiteral("insert into maillog (id, locid, func, sqlid, context, subject, mail, mailadresse, "
                                        "username, usergroup, tool, files_attached, senddate, sendtime) values ");
    // The other site's rows differ only in locid, so the list's locid parameter alone must keep
    // them out.
    bench::insertRows(c, head, Mails, [](int i) { return mailRow(i, Site); });
    bench::insertRows(c, head, OtherSiteMails, [](int i) { return mailRow(i, Site + 1); });
}

void openList(Query& q)
{
    // The statement is set before the parameters are bound; the range spans all of 2026, like
    // every generated senddate.
    SetMailLogSql(q, false);
    q.setParam(QStringLiteral("inbox"), QStringLiteral("Eingang"));
    q.setParam(QStringLiteral("audits"), QStringLiteral("Kontrollen"));
    q.setParam(QStringLiteral("status"), QStringLiteral("Meldungen"));
    q.setParam(QStringLiteral("locid"), Site);
    q.paramByName(QStringLiteral("von")).setAsDate(From);
    q.paramByName(QStringLiteral("bis")).setAsDate(To);
    q.open();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int code = bench::runGuarded([&] {
        const bench::Server server;
        const bench::ScratchDatabase database(server, QStringLiteral("karvex_maillogbench"));
        Connection c;
        database.connectWithSchema(c);
        QElapsedTimer fillTimer;
        fillTimer.start();
        fill(c);
        std::printf("filled %d mails of the site and %d of another in %.0f ms\n", Mails, OtherSiteMails,
                    double(fillTimer.elapsed()));
        Query log(&c);
        openList(log);  // warms the server's buffer pool
        // Each site mail lies in the range and no other-site mail carries the site's locid, so any
        // count but Mails means a wrong filter or fill, and it throws before any timing.
        if (log.recordCount() != Mails)
            throw DbError(QStringLiteral("the list is not what was filled in"));
        // The expanded SQL, with parameters filled in, is what the mariadb client runs; the reopen
        // lambda reuses the same Query, and the last lambda reports its row count.
        bench::timeLists(server, database.name(), {{"mail log list", {log.expandedSql()}, [&] { openList(log); }, [&] {
                                                        return std::vector<qint64>{log.recordCount()};
                                                    }}});
        return 0;
    });
    return code;
}
