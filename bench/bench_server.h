#pragma once
// What the list benchmarks share: the test server, a scratch database with the schema, the
// mariadb command-line client as the reference, and a reporter that keeps each run's time.

#include "platform/db/Connection.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <map>
#include <string>

namespace bench {

inline QString env(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// The server of KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD.
struct Server {
    QString host = env("KARVEX_TEST_DB_HOST", "127.0.0.1");
    int port = env("KARVEX_TEST_DB_PORT", env("KARVEX_DB_PORT", "33306")).toInt();
    QString user = env("KARVEX_TEST_DB_USER", "root");
    QString password = qEnvironmentVariable("KARVEX_TEST_DB_PASSWORD");

    // A connection to the server without a database.
    void configure(platform::Connection& c) const
    {
        c.setHostName(host);
        c.setPort(port);
        c.setUser(user);
        c.setPassword(password);
    }
    void exec(const QString& statement) const
    {
        platform::Connection c;
        configure(c);
        c.connect();
        c.exec(statement);
    }
    // Runs the statements with the mariadb client, its output thrown away; false when it failed.
    bool runClient(const QString& database, const QString& sql) const
    {
        QStringList args = {"--no-defaults", "-u" + user, "-h" + host, "-P" + QString::number(port)};
        if (!password.isEmpty())
            args.append("-p" + password);
        args << database << "-e" << sql;
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start("mariadb", args);
        return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

inline void createSchema(platform::Connection& c)
{
    QFile schema(QStringLiteral(KARVEX_SCHEMA_FILE));
    if (!schema.open(QIODevice::ReadOnly))
        throw platform::DbError("cannot read " + schema.fileName());
    for (const QString& statement : QString::fromUtf8(schema.readAll()).split(QRegularExpression(";\\s*\\n"))) {
        const QStringList lines = statement.split('\n');
        if (!std::all_of(lines.begin(), lines.end(), [](const QString& l) { return l.trimmed().isEmpty() || l.trimmed().startsWith("--"); }))
            c.exec(statement);
    }
}

// Keeps the real time of each run (the median with repetitions) to print a ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            times[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of the first benchmark over the second's; 0 when either did not run.
    double ratio(const std::string& measured, const std::string& reference) const
    {
        const auto m = times.find(measured + "/real_time");
        const auto r = times.find(reference + "/real_time");
        return m != times.end() && r != times.end() && r->second > 0 ? m->second / r->second : 0;
    }
};

}  // namespace bench
