#pragma once

#include "platform/db/DbError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace platform {

class ClientLibrary;
class DataSet;

// One session with a MariaDB/MySQL server.
//
// Character set utf8mb4; autocommit is on, so every statement commits on its own.
// Errors are thrown as DbError (see DbError.h) carrying the server's error text and
// number: connect() on a failed connect or a client library that cannot be loaded,
// exec() and the queries on a failed statement.
//
// A lost session (the server went away, the session was killed, or the server refused an
// oversized packet and dropped it): the statement that found it throws the library's text and
// is never sent again; connected() is false from then on. The next statement reconnects once
// with the same settings and the session state the program set (sql_mode, lc_time_names, the
// character set of SET NAMES, time_zone: read back after each SET statement) before it runs;
// data sets opened on the connection keep their rows. When that reconnect fails the statement
// throws rsdbreconnectfailed with the server's text, and the connection stays closed until
// connect() is called.
//
// A session lost inside a transaction (after "start transaction" or "begin", before "commit" or
// "rollback") loses the transaction: that statement, every later one and the commit throw
// rsdbtransactionlost and nothing is sent, until the caller rolls back; the rollback sends nothing,
// and only the statement after it reconnects. So no statement of a transaction ever runs in
// autocommit on a new session. A deadlock or cluster conflict (1213 / SQLSTATE 40001) inside a
// transaction likewise ends it on the server: later statements and the commit throw the same
// conflict until the rollback, so the caller can only run the transaction again from its start.
//
// Statements run one at a time (no multi-statement texts); a trailing ";" is allowed.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Settings, used by the next connect(). The protocol is informational ("mysql-5").
    void setProtocol(const QString& protocol) { m_protocol = protocol; }
    const QString& protocol() const { return m_protocol; }
    void setHostName(const QString& host) { m_host = host; }
    const QString& hostName() const { return m_host; }
    void setPort(int port) { m_port = port; } // 0: the library's default (3306)
    int port() const { return m_port; }
    void setDatabase(const QString& database) { m_database = database; } // takes effect at the next connect()
    const QString& database() const { return m_database; }
    void setUser(const QString& user) { m_user = user; }
    const QString& user() const { return m_user; }
    void setPassword(const QString& password) { m_password = password; }
    const QString& password() const { return m_password; }
    // Path of the client library; empty: the system's (ClientLibrary::systemLibraryName()).
    void setLibraryLocation(const QString& path) { m_libraryLocation = path; }
    const QString& libraryLocation() const { return m_libraryLocation; }
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; } // 0: the library's default
    int connectTimeout() const { return m_connectTimeout; }

    // Opens the session (closing an open one first). Throws DbError on failure; the
    // connection then stays closed.
    void connect();
    // Closes the session and every data set that was opened on it.
    void disconnect();
    bool connected() const;

    // Runs one statement and drains every result it sends (rows included).
    // Returns the affected-row count of the statement.
    quint64 exec(const QString& sql);
    // Runs a statement and returns the first column of its first row (invalid QVariant
    // when there is none). For look-ups such as "SELECT LAST_INSERT_ID()".
    QVariant scalar(const QString& sql);

    // Of the last statement on this session.
    quint64 lastInsertId() const;
    quint64 affectedRows() const { return m_affectedRows; }

    unsigned long connectionId() const; // the server's id of this session (for KILL)
    // Inside an explicit transaction (started and not yet committed or rolled back).
    bool inTransaction() const { return m_transaction != TransactionState::None; }
    QString serverVersion() const;

    // A SQL string literal for text: quoted, and escaped by the client library for this
    // session's character set and sql_mode. For texts that must enter SQL as text (status
    // words in case expressions); values of statements go through query parameters.
    // Without a session this falls back to quoteSqlText().
    QString quote(const QString& text) const;

    // Internal to the data layer.
    struct Session;
    Session* session() const { return m_session.get(); }
    // How a statement moves the transaction state.
    enum class StatementKind { Other, Begin, Commit, Rollback };
    static StatementKind statementKind(const QByteArray& sql);
    // The session for the next statement: the live one, else the one reconnect after a loss.
    // Throws DbError when there is none, or while a lost or aborted transaction waits for its
    // rollback; nullptr for that rollback, which is not sent.
    Session* sessionForStatement(StatementKind kind = StatementKind::Other);
    // After a statement ran: a SET statement may have changed the session state to keep, a
    // transaction statement the transaction state.
    void statementDone(const QByteArray& sql, StatementKind kind = StatementKind::Other);
    void registerDataSet(DataSet* dataSet);
    void unregisterDataSet(DataSet* dataSet);
    // Marks the session dead after a lost-connection error, the transaction lost or aborted.
    // Returns the error to throw in place of the server's (empty message: the server's).
    DbError noteError(int errorNumber, const QString& message, const QString& sqlState);
    void setAffectedRows(quint64 n) { m_affectedRows = n; }

private:
    // The state a reconnect restores, as read from the session after the program set it.
    struct SessionState {
        QStringList names;
        QStringList values;
        std::vector<bool> nulls;
    };
    void openSession();
    void restoreSessionState();

    QString m_protocol = QStringLiteral("mysql-5");
    QString m_host;
    int m_port = 0;
    QString m_database;
    QString m_user;
    QString m_password;
    QString m_libraryLocation;
    int m_connectTimeout = 0;
    quint64 m_affectedRows = 0;
    std::unique_ptr<Session> m_session;
    std::vector<DataSet*> m_dataSets;
    bool m_reconnectPending = false;
    SessionState m_sessionState;
    enum class TransactionState { None, Open, Lost, Aborted };
    TransactionState m_transaction = TransactionState::None;
    DbError m_abortError{QString()};
};

// A SQL string literal for text, without a session: single quotes, with quote, backslash,
// NUL, CR, LF and Ctrl-Z escaped. Right for the server's default sql_mode, and never
// able to end the literal early under any sql_mode. Identifiers are never built from input.
QString quoteSqlText(const QString& text);

} // namespace platform
