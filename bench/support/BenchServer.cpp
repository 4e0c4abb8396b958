/*
 * Gives benchmarks the test server and a database of their own. Server holds the connection
 * settings read from the environment and uses them to configure connections, run one-off
 * statements, or start the mariadb command-line client. ScratchDatabase creates its database when
 * constructed and drops it when destroyed. connectWithSchema has to run before any rows go in,
 * because it is what loads the tables. insertRows then fills those tables with multi-row inserts.
 */
#include "BenchServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace bench {

// An empty value falls back just as an unset variable does.
QString env(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

void Server::configure(platform::Connection& c, const QString& database) const
{
    c.setHostName(host);
    c.setPort(port);
    c.setUser(user);
    c.setPassword(password);
    c.setDatabase(database);
}

// The connection lives only for this call and gets no database, so statements like CREATE DATABASE
// or DROP DATABASE run with no database selected.
void Server::exec(const QString& statement) const
{
    platform::Connection c;
    configure(c);
    c.connect();
    c.exec(statement);
}

namespace {

// Runs the mariadb client on the statements with the extra options; its output goes to `output`,
// or is thrown away when that is null.
void startClient(const Server& server, const QString& database, const QString& sql, const QStringList& options,
                 QByteArray* output)
{
    // --no-defaults stops the client from reading option files. The password is joined to -p with
    // no space, and it is passed only when one is set.
    QStringList args = {"--no-defaults", "-u" + server.user, "-h" + server.host, "-P" + QString::number(server.port)};
    if (!server.password.isEmpty())
        args.append("-p" + server.password);
    args << options << database << "-e" << sql;
    QProcess p;
    if (!output)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("mariadb"), args);
    // Waits at most ten minutes (600000 ms). A timeout, a crash or a nonzero exit code all throw,
    // with the client's stderr as the message.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw platform::DbError(QStringLiteral("mariadb client failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    if (output)
        *output = p.readAllStandardOutput();
}

} // namespace

void Server::runClient(const QString& database, const QString& sql) const
{
    startClient(*this, database, sql, {}, nullptr);
}

qint64 Server::clientRowCount(const QString& database, const QString& sql) const
{
    // Batch mode without column names: a line a row (line breaks in values come escaped).
    QByteArray output;
    startClient(*this, database, sql, {QStringLiteral("--batch"), QStringLiteral("--skip-column-names")}, &output);
    // Each printed row ends in a newline, so three rows count 3. Rows of all result sets add up,
    // and a statement with no result adds nothing.
    return output.count('\n');
}

void loadSchema(platform::Connection& c)
{
    QFile schema(QStringLiteral(KARVEX_SCHEMA_FILE));
    if (!schema.open(QIODevice::ReadOnly))
        throw platform::DbError("cannot read " + schema.fileName());
    // The statements end at a ";" at the end of a line.
    for (const QString& statement : QString::fromUtf8(schema.readAll()).split(QRegularExpression(";\\s*\\n"))) {
        // A piece made only of blank lines and "--" lines is skipped, such as the tail after the
        // last ";". A piece with any other line runs whole, its comment lines included.
        const QStringList lines = statement.split('\n');
        if (!std::all_of(lines.begin(), lines.end(), [](const QString& l) {
                return l.trimmed().isEmpty() || l.trimmed().startsWith("--");
            }))
            c.exec(statement);
    }
}

// m_server is a reference, so the Server must outlive this object. The process id in the name
// keeps parallel runs apart; for example, prefix "x" and pid 4242 give "x_4242".
ScratchDatabase::ScratchDatabase(const Server& server, const QString& prefix)
    : m_server(server), m_name(QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid()))
{
    m_server.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(m_name));
}

ScratchDatabase::~ScratchDatabase()
{
    try {
        // A failed drop is swallowed so the destructor never throws, not even while unwinding from
        // runGuarded.
        m_server.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
    } catch (const platform::DbError&) {
    }
}

void ScratchDatabase::connectWithSchema(platform::Connection& c) const
{
    m_server.configure(c, m_name);
    c.connect();
    loadSchema(c);
}

void insertRows(platform::Connection& c, const QString& head, int count, const std::function<QString(int)>& row)
{
    const int batch = 2000;
    // With count 4500 this sends three statements, holding rows 1–2000, 2001–4000 and 4001–4500. A
    // count of 0 sends nothing. Commas go only between rows.
    for (int start = 1; start <= count; start += batch) {
        QString sql = head;
        for (int i = start; i < start + batch && i <= count; ++i) {
            if (i > start)
                sql += u',';
            sql += row(i);
        }
        c.exec(sql);
    }
}

} // namespace bench
