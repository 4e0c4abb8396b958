#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>

#include <memory>

// A fresh database on the private test server, created from db/schema.sql and dropped
// again by the destructor (or drop()). Server from the environment:
// KARVEX_TEST_DB_HOST / _PORT / _USER / _PASSWORD (127.0.0.1, 33306, root, "").
//
//   class InboxTest : public ::testing::Test {
//   protected:
//       static void SetUpTestSuite() { db = std::make_unique<TestDatabase>("InboxTest"); }
//       static void TearDownTestSuite() { db.reset(); }
//       static std::unique_ptr<TestDatabase> db;
//   };
//   ... db->connection() is connected to the new database.
//
// Failures (server not reachable, schema error) throw platform::DbError; inside a test
// they fail it with the server's text.
class TestDatabase {
public:
    // suite: a readable part of the database's name ("karvex_t_<suite>_<pid>_<n>").
    // loadSchema false: an empty database.
    explicit TestDatabase(const QString& suite, bool loadSchema = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return name_; }
    platform::Connection& connection() { return *connection_; }

    // A second, independent connection to the same database (caller owns it).
    std::unique_ptr<platform::Connection> newConnection() const;
    // Settings of the test server, for code that builds its own connection (DBConfig).
    static QString host();
    static int port();
    static QString user();
    static QString password();
    static QString schemaFile();

    // Raw SQL on this database's connection.
    void exec(const QString& sql);
    QVariant scalar(const QString& sql); // first column of the first row; invalid when none
    // Runs every statement of a script text (statements end with ";", see splitSqlScript).
    void execScript(const QString& script);
    // Empties every table but dbversion (counters reset); cheaper than a new database between tests.
    void clearTables();

    void drop();

private:
    QString name_;
    std::unique_ptr<platform::Connection> connection_;
    bool dropped_ = false;
};

// Splits a SQL script into statements at ";" outside strings and comments; comments are
// dropped, empty statements skipped.
QStringList splitSqlScript(const QString& script);
