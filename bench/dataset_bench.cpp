// Opens, filters, sorts and searches 100,000 damage-report rows in a Query, and times the
// mariadb command-line client fetching the same rows in the same run for comparison.
//
//   dataset_bench [rows]      (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD)
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

using platform::Connection;
using platform::DbError;
using platform::LocateOption;
using platform::Query;

namespace {

QString env(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

struct Server {
    QString host = env("KARVEX_TEST_DB_HOST", "127.0.0.1");
    int port = env("KARVEX_TEST_DB_PORT", "33306").toInt();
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

// Best of n runs, in milliseconds.
double bestOf(int n, const std::function<void()>& run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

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
    const int batch = 1000;
    for (int start = 0; start < rows; start += batch) {
        QString sql = QStringLiteral(
            "insert into inbox (locid, anlage_id, row_id, bay_index, level, position, bins, bincount, group_id, bauteil_id,"
            " partbezeichnung, ticket, risiko, emptying, plaintext, kontroll_id, erstellt_date, erstellt_user,"
            " laststatus_date, laststatus_user, status, del_flag) values ");
        for (int i = start; i < std::min(rows, start + batch); ++i) {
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
            if (i > start)
                sql += ',';
            sql += QStringLiteral("(1, %1, %2, %3, '%4', '%5', %6, 2, %7, %8, %9, 'T-%10', %11, %12, %13, %14, %15, %16, %17, %18, %19, 0)")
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
        }
        c.exec(sql);
    }
}

const char* const listSql =
    "select i.id as ibid, i.locid, i.anlage_id, i.row_id, i.bay_index, i.level, i.position, i.bins, i.bincount,"
    " i.group_id, i.bauteil_id, i.partbezeichnung, i.ticket, i.risiko, i.emptying, i.plaintext, i.kontroll_id,"
    " i.erstellt_date, i.erstellt_user, i.laststatus_date, i.laststatus_user, i.status, i.del_flag,"
    " case i.risiko when 1 then 'Grün' when 2 then 'Orange' when 3 then 'Rot' else '' end as Risiko_SetText"
    " from inbox i where i.locid = :locid";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // texts sort as the program's
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const Server server;
    const QString database = QStringLiteral("karvex_bench_%1").arg(QCoreApplication::applicationPid());

    try {
        Connection admin;
        server.configure(admin, QString());
        admin.connect();
        admin.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(database));

        Connection c;
        server.configure(c, database);
        c.connect();
        QFile schema(QStringLiteral(KARVEX_SCHEMA_FILE));
        if (!schema.open(QIODevice::ReadOnly))
            throw DbError("cannot read " + schema.fileName());
        // The schema's statements end at a ";" at the end of a line.
        for (const QString& statement : QString::fromUtf8(schema.readAll()).split(QRegularExpression(";\\s*\\n"))) {
            const QStringList lines = statement.split('\n');
            const bool onlyComments = std::all_of(lines.begin(), lines.end(), [](const QString& l) {
                return l.trimmed().isEmpty() || l.trimmed().startsWith("--");
            });
            if (!onlyComments)
                c.exec(statement);
        }

        QElapsedTimer fillTimer;
        fillTimer.start();
        fill(c, rows);
        std::printf("filled %d inbox rows in %.0f ms\n", rows, double(fillTimer.elapsed()));

        // The client gets the same statement with the parameter in place.
        QString sql = QString::fromUtf8(listSql);
        sql.replace(":locid", "1");
        QStringList args = {"--no-defaults", "-u" + server.user, "-h" + server.host, "-P" + QString::number(server.port)};
        if (!server.password.isEmpty())
            args.append("-p" + server.password);
        args << database << "-e" << sql;
        auto runClient = [&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start("mariadb", args);
            if (!p.waitForFinished(120000) || p.exitCode() != 0)
                throw DbError("mariadb client failed: " + QString::fromLocal8Bit(p.readAllStandardError()));
        };
        runClient(); // warm the server's buffer pool
        const double client = bestOf(3, runClient);

        Query q(&c);
        q.setSql(QString::fromUtf8(listSql));
        q.setParam("locid", 1);
        const double open = bestOf(3, [&] {
            q.close();
            q.open();
        });
        const double connectOpen = bestOf(3, [&] {
            Connection fresh;
            server.configure(fresh, database);
            fresh.connect();
            Query f(&fresh, QString::fromUtf8(listSql));
            f.setParam("locid", 1);
            f.open();
        });
        std::printf("records: %d, fields: %d\n", q.recordCount(), q.fieldCount());
        std::printf("mariadb client (process, connect, fetch, print to /dev/null): %8.1f ms\n", client);
        std::printf("Query connect + open:                                      %8.1f ms  ratio %.2f\n", connectOpen, connectOpen / client);
        std::printf("Query open on an open connection:                          %8.1f ms  ratio %.2f\n", open, open / client);

        const char* filter = "risiko = 3 and plaintext LIKE '*abc*'";
        q.setFilter(QString::fromUtf8(filter));
        const double filterMs = bestOf(3, [&] {
            q.setFiltered(false);
            q.setFiltered(true);
        });
        std::printf("filter \"%s\": %d rows, %.1f ms (switching on, best of 3)\n", filter, q.recordCount(), filterMs);
        const double compileMs = bestOf(3, [&] { q.setFilter(QString::fromUtf8("risiko = 2 or kontroll_id > 250 and level <> 'B'")); });
        std::printf("filter \"risiko = 2 or kontroll_id > 250 and level <> 'B'\": %d rows, %.1f ms (set while on)\n",
                    q.recordCount(), compileMs);
        q.setFiltered(false);

        for (const char* spec : {"risiko DESC, erstellt_date", "ibid DESC", "partbezeichnung", "position", "plaintext"}) {
            const double ms = bestOf(3, [&] {
                q.setSortedFields(QString());
                q.setSortedFields(QString::fromUtf8(spec));
            });
            std::printf("sort \"%s\": %.1f ms\n", spec, ms);
        }
        q.setSortedFields(QString());

        q.last();
        const qint64 lastId = q.fieldByName("ibid").asInt64();
        q.first();
        const double locateId = bestOf(3, [&] {
            q.first();
            if (!q.locate("ibid", lastId))
                throw DbError("locate failed");
        });
        std::printf("locate ibid (last row): %.2f ms\n", locateId);
        const double locateText = bestOf(3, [&] {
            q.first();
            q.locate("partbezeichnung", "bauteil 299", LocateOption::CaseInsensitive | LocateOption::PartialKey);
        });
        std::printf("locate partbezeichnung partial, ignoring case: %.2f ms\n", locateText);
        const double refresh = bestOf(3, [&] { q.refresh(); });
        std::printf("refresh (re-read, find the key again): %.1f ms\n", refresh);

        q.close();
        c.disconnect();
        admin.exec(QStringLiteral("DROP DATABASE `%1`").arg(database));
    } catch (const DbError& e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(e.message()));
        Connection cleanup;
        server.configure(cleanup, QString());
        try {
            cleanup.connect();
            cleanup.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
        } catch (const DbError&) {
        }
        return 1;
    }
    return 0;
}
