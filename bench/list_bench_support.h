#pragma once
// What the list benchmarks share: the test server from the environment, a database made from
// db/schema.sql, and the mariadb command-line client timed on the same statements.

#include "support/BenchDatabase.h"

#include "platform/db/Connection.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace listbench {

using bench::loadSchema;
using bench::Server;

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
