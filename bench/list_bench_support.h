#pragma once
// What the list benchmarks share: the test server from the environment, a database made from
// db/schema.sql, and the mariadb command-line client timed on the same statements.

#include "platform/db/Connection.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace listbench {

inline QString env(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

struct Server {
    QString host = env("KARVEX_TEST_DB_HOST", "127.0.0.1");
    int port = env("KARVEX_TEST_DB_PORT", env("KARVEX_DB_PORT", "33306")).toInt();
    QString user = env("KARVEX_TEST_DB_USER", "root");
    QString password = qEnvironmentVariable("KARVEX_TEST_DB_PASSWORD");

    void configure(platform::Connection& c, const QString& database) const
    {
        c.setHostName(host);
        c.setPort(port);
        c.setUser(user);
        c.setPassword(password);
        c.setDatabase(database);
    }
};

inline void loadSchema(platform::Connection& c)
{
    QFile schema(QStringLiteral(KARVEX_SCHEMA_FILE));
    if (!schema.open(QIODevice::ReadOnly))
        throw platform::DbError("cannot read " + schema.fileName());
    for (const QString& statement : QString::fromUtf8(schema.readAll()).split(QRegularExpression(";\\s*\\n"))) {
        const QStringList lines = statement.split('\n');
        if (!std::all_of(lines.begin(), lines.end(), [](const QString& l) {
                return l.trimmed().isEmpty() || l.trimmed().startsWith("--");
            }))
            c.exec(statement);
    }
}

// Inserts `count` rows in batches; `row(i)` gives the values of row i (from 1).
template <typename Row>
void fillTable(platform::Connection& c, const QString& head, int count, Row row)
{
    const int batch = 2000;
    for (int start = 1; start <= count; start += batch) {
        QString sql = head;
        for (int i = start; i < start + batch && i <= count; ++i)
            sql += (i > start ? QStringLiteral(",(") : QStringLiteral("(")) + row(i) + u')';
        c.exec(sql);
    }
}

// Times the mariadb client running `sql` on the database; the best iteration goes into `best` (ms).
inline void runClient(benchmark::State& state, const Server& server, const QString& database, const QString& sql,
                      double& best)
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

}  // namespace listbench
