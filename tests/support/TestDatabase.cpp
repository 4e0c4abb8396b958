/*
 * Creates a uniquely named database on the test server for each TestDatabase, fills it from the
 * schema script and drops it again when done. Every connection comes from makeConnection, which
 * reads the environment-backed settings, so the server-level admin connection and the per-database
 * connections share host, port, user and password. The constructor and drop() run their CREATE and
 * DROP statements over a connection with no database, then work over one owned connection.
 * splitSqlScript cuts a script into statements, which execScript sends one at a time.
 */
#include "TestPaths.h"
#include "TestDatabase.h"

#include "platform/db/Query.h"

#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <unistd.h>

namespace {

// A variable that is set but empty counts as unset, so an empty KARVEX_TEST_DB_HOST still gives
// 127.0.0.1.
QString env(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// An empty database name gives the server-level connection used for CREATE and DROP DATABASE.
std::unique_ptr<platform::Connection> makeConnection(const QString& database)
{
    auto c = std::make_unique<platform::Connection>();
    c->setHostName(TestDatabase::host());
    c->setPort(TestDatabase::port());
    c->setUser(TestDatabase::user());
    c->setPassword(TestDatabase::password());
    c->setDatabase(database);
    c->connect();
    return c;
}

QString backticked(const QString& name)
{
    // Our own generated names only ([a-z0-9_]).
    return QLatin1Char('`') + name + QLatin1Char('`');
}

} // namespace

QString TestDatabase::host() { return env("KARVEX_TEST_DB_HOST", QStringLiteral("127.0.0.1")); }
// A value that is not a number gives 0 from toInt.
int TestDatabase::port() { return env("KARVEX_TEST_DB_PORT", QStringLiteral("33306")).toInt(); }
QString TestDatabase::user() { return env("KARVEX_TEST_DB_USER", QStringLiteral("root")); }
// Has no fallback; when unset the password is empty.
QString TestDatabase::password() { return qEnvironmentVariable("KARVEX_TEST_DB_PASSWORD"); }
QString TestDatabase::schemaFile() { return QStringLiteral(KARVEX_SCHEMA_FILE); }

TestDatabase::TestDatabase(const QString& suite, bool loadSchema)
{
    // The counter is shared by all instances in the process and the pid separates processes. Suite
    // "Inbox-Test" in process 4242, as its first database, gives "karvex_t_inbox_test_4242_1".
    static std::atomic<int> counter{0};
    QString part = suite.toLower();
    // Runs after toLower, so any other character, such as a non-ASCII letter or a hyphen, becomes
    // "_".
    part.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    part.truncate(30);
    name_ = QStringLiteral("karvex_t_%1_%2_%3").arg(part).arg(qint64(getpid())).arg(++counter);

    {
        // The admin connection lives only in this block, so it is closed before the working
        // connection opens.
        auto admin = makeConnection(QString());
        // Removes any leftover database with the same name before it is created again.
        admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(backticked(name_)));
        admin->exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(backticked(name_)));
    }
    connection_ = makeConnection(name_);
    if (loadSchema) {
        QFile file(schemaFile());
        if (!file.open(QIODevice::ReadOnly))
            throw platform::DbError(QStringLiteral("cannot read %1").arg(schemaFile()));
        // The schema is read as UTF-8 and run one statement at a time.
        execScript(QString::fromUtf8(file.readAll()));
    }
}

TestDatabase::~TestDatabase()
{
    drop();
}

std::unique_ptr<platform::Connection> TestDatabase::newConnection() const
{
    return makeConnection(name_);
}

void TestDatabase::exec(const QString& sql)
{
    connection_->exec(sql);
}

QVariant TestDatabase::scalar(const QString& sql)
{
    return connection_->scalar(sql);
}

void TestDatabase::execScript(const QString& script)
{
    for (const QString& statement : splitSqlScript(script))
        connection_->exec(statement);
}

void TestDatabase::clearTables()
{
    // All table names are read before the first TRUNCATE runs on the same connection.
    platform::Query tables(connection_.get());
    tables.setSql(QStringLiteral("select table_name from information_schema.tables where table_schema = database()"));
    tables.open();
    QStringList names;
    for (; !tables.eof(); tables.next())
        names.append(tables.field(0).asString());
    for (const QString& t : names)
        if (t != QLatin1String("dbversion"))
            connection_->exec(QStringLiteral("TRUNCATE TABLE %1").arg(backticked(t)));
}

void TestDatabase::drop()
{
    if (dropped_ || name_.isEmpty())
        return;
    // Set before the attempt, so a failed drop is not retried, and the destructor's call after an
    // explicit drop() does nothing.
    dropped_ = true;
    try {
        // Replaces a missing or disconnected working connection with a server-level one.
        if (!connection_ || !connection_->connected())
            connection_ = makeConnection(QString());
        connection_->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(backticked(name_)));
    } catch (const platform::DbError& e) {
        qWarning("TestDatabase: could not drop %s: %s", qPrintable(name_), qPrintable(e.message()));
    }
    connection_.reset();
}

// Example: "insert into t values ('a;b'); -- c\nselect 1" gives "insert into t values ('a;b')" and
// "select 1".
QStringList splitSqlScript(const QString& script)
{
    QStringList out;
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;
    auto flush = [&] {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            out.append(s);
        current.clear();
    };
    while (i < n) {
        const QChar c = script.at(i);
        // Copies a quoted section as it is, quotes included. A backslash skips the next character
        // except inside backticks, and a doubled quote character stays inside the section. An
        // unclosed quote runs to the end.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const qsizetype start = i++;
            while (i < n) {
                if (script.at(i) == QLatin1Char('\\') && c != QLatin1Char('`')) {
                    i += 2;
                    continue;
                }
                if (script.at(i) == c) {
                    if (i + 1 < n && script.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            current.append(script.mid(start, i - start));
            continue;
        }
        // "--" starts a comment only before whitespace or at the end, so "5--3" stays as it is.
        // The newline itself is kept.
        if ((c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')
             && (i + 2 >= n || script.at(i + 2).isSpace()))
            || c == QLatin1Char('#')) {
            while (i < n && script.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current.append(QLatin1Char(' '));
            continue;
        }
        if (c == QLatin1Char(';')) {
            flush();
            ++i;
            continue;
        }
        current.append(c);
        ++i;
    }
    // Keeps a last statement that has no closing ";".
    flush();
    return out;
}
