#pragma once

// What every benchmark against the database shares: the test server, a database of its own with
// the tables of db/schema.sql, and rows inserted in batches.

#include "platform/db/Connection.h"

#include <QString>

#include <functional>

namespace bench {

QString env(const char* name, const QString& fallback);

// The server of KARVEX_TEST_DB_HOST, _PORT (else KARVEX_DB_PORT), _USER and _PASSWORD.
struct Server {
    QString host = env("KARVEX_TEST_DB_HOST", "127.0.0.1");
    int port = env("KARVEX_TEST_DB_PORT", env("KARVEX_DB_PORT", "33306")).toInt();
    QString user = env("KARVEX_TEST_DB_USER", "root");
    QString password = qEnvironmentVariable("KARVEX_TEST_DB_PASSWORD");

    // Empty `database`: a connection to the server alone.
    void configure(platform::Connection& c, const QString& database = QString()) const;
    // Runs one statement on a connection of its own without a database.
    void exec(const QString& statement) const;
    // Runs the statements with the mariadb command-line client, its output thrown away; throws
    // DbError when it fails.
    void runClient(const QString& database, const QString& sql) const;
    // The rows the mariadb client prints for the statements (all result sets together).
    qint64 clientRowCount(const QString& database, const QString& sql) const;
};

// Creates the tables of db/schema.sql on the connection's database.
void loadSchema(platform::Connection& c);

// A database of the benchmark's own on the server ("<prefix>_<process id>"), made empty by the
// constructor (throws DbError) and dropped by the destructor.
class ScratchDatabase {
public:
    ScratchDatabase(const Server& server, const QString& prefix);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const QString& name() const { return m_name; }
    // Connects `c` to the database and makes the tables of the schema there.
    void connectWithSchema(platform::Connection& c) const;

private:
    const Server& m_server;
    QString m_name;
};

// Inserts `count` rows, 2,000 a statement: `head` is "insert into t (...) values ", `row(i)` gives
// row i (from 1) with its parentheses.
void insertRows(platform::Connection& c, const QString& head, int count, const std::function<QString(int)>& row);

} // namespace bench
