/*
 * Runs one server session through the client library loaded at run time: openSession builds and
 * configures a Session, and the Session helpers send statements, read or drop their results and
 * escape text. sessionForStatement chooses the session for each statement, and statementDone
 * records what the statement changed. Every server error goes through noteError, which can mark
 * the session dead and set m_reconnectPending. The next sessionForStatement then reconnects once
 * and replays the session variables that statementDone saved. m_transaction blocks statements
 * after a lost or conflicting transaction until its rollback.
 */
#include "platform/db/Connection.h"

#include "platform/db/ConnectionSession.h"
#include "platform/db/DbTexts.h"
#include "platform/db/Query.h"

#include <errmsg.h>

#include <algorithm>

namespace platform {

DbError::DbError(const QString& message, int errorNumber, const QString& sqlState)
    : std::runtime_error(message.toStdString()), m_message(message), m_errorNumber(errorNumber), m_sqlState(sqlState)
{
}

FilterError::FilterError(const QString& message, int position) : DataSetError(message), m_position(position)
{
}

// A true result makes noteError mark the session dead and allow one reconnect.
bool isLostConnectionError(int errorNumber)
{
    // 1153: the server refused a packet over max_allowed_packet and closed the session;
    // 1927: the server's "Connection was killed"; 4031: the server closed an idle session.
    return errorNumber == CR_SERVER_GONE_ERROR || errorNumber == CR_SERVER_LOST || errorNumber == 1153
        || errorNumber == 1927 || errorNumber == 4031;
}

namespace {

// The session variables a reconnect restores.
const char* const keptSessionVariables[] = {"sql_mode", "lc_time_names", "character_set_client",
                                            "character_set_connection", "character_set_results",
                                            "collation_connection", "time_zone"};

// 1213 is the server's deadlock number; noteError acts on this only inside an open transaction.
bool isConflict(int errorNumber, const QString& sqlState)
{
    return errorNumber == 1213 || sqlState == QLatin1String("40001");
}

// It carries CR_SERVER_LOST, so isLostConnectionError still holds for its number.
DbError transactionLost()
{
    return DbError(dbtexts::rsdbtransactionlost.text(), CR_SERVER_LOST);
}

// "SET NAMES x" gives "set " and "set@v=1" gives "set@", both true; "settings" gives "sett" and a
// bare "set" gives only three bytes, both false.
bool isSetStatement(const QByteArray& sql)
{
    const QByteArray head = sql.trimmed().left(4).toLower();
    return head.size() == 4 && head.startsWith("set") && (QChar::isSpace(uchar(head[3])) || head[3] == '@');
}

} // namespace

// The library member is declared before mysql and is destroyed after this body, so mysql_close
// still points into loaded code.
Connection::Session::~Session()
{
    if (mysql)
        api->mysql_close(mysql);
}

// The error goes through noteError first, so the session and transaction state change before the
// throw; the message may be rsdbtransactionlost instead of the server's text.
void Connection::Session::throwError() const
{
    const int number = int(api->mysql_errno(mysql));
    const QString text = QString::fromUtf8(api->mysql_error(mysql));
    const QString state = QString::fromLatin1(api->mysql_sqlstate(mysql));
    throw owner->noteError(number, text, state);
}

// A dead session refuses without sending, so a statement that met a lost session is not sent again
// on it.
void Connection::Session::query(const QByteArray& sql) const
{
    if (!alive)
        throw DbError(dbtexts::rsdbnotconnected.text(), CR_SERVER_GONE_ERROR);
    if (api->mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        throwError();
}

// mysql_next_result gives -1 when no results are left, >0 on error and 0 for one more result. Each
// further row set is read to its end and freed; a null result while field_count is nonzero is a
// failed read.
void Connection::Session::drainResults() const
{
    for (;;) {
        const int status = api->mysql_next_result(mysql);
        if (status < 0)
            return;
        if (status > 0)
            throwError();
        if (MYSQL_RES* result = api->mysql_use_result(mysql)) {
            while (api->mysql_fetch_row(result)) {
            }
            const bool failed = api->mysql_errno(mysql) != 0;
            api->mysql_free_result(result);
            if (failed)
                throwError();
        } else if (api->mysql_field_count(mysql) != 0) {
            throwError();
        }
    }
}

// The whole result is stored but only the first row is used. A statement without a result set
// gives an empty list; a result with no rows gives one null string per column, with every nulls
// entry true.
QStringList Connection::Session::firstRow(const QByteArray& sql, std::vector<bool>* nulls) const
{
    query(sql);
    MYSQL_RES* result = api->mysql_store_result(mysql);
    if (!result) {
        if (api->mysql_field_count(mysql) != 0)
            throwError();
        return {};
    }
    const unsigned int columns = api->mysql_num_fields(result);
    MYSQL_ROW row = api->mysql_fetch_row(result);
    const unsigned long* lengths = row ? api->mysql_fetch_lengths(result) : nullptr;
    QStringList values;
    for (unsigned int i = 0; i < columns; ++i) {
        const bool null = !row || !row[i];
        values.append(null ? QString() : QString::fromUtf8(row[i], qsizetype(lengths[i])));
        if (nulls)
            nulls->push_back(null);
    }
    api->mysql_free_result(result);
    drainResults();
    return values;
}

// The client library needs room for 2*size+1 bytes; "a'b" (3 bytes) reserves 7 and is shrunk to
// the 4 bytes of a\'b.
void Connection::Session::appendEscaped(QByteArray& out, const char* data, qsizetype size) const
{
    const qsizetype start = out.size();
    out.resize(start + 2 * size + 1);
    const unsigned long n = api->mysql_real_escape_string(mysql, out.data() + start, data, static_cast<unsigned long>(size));
    out.resize(start + qsizetype(n));
}

Connection::Connection() = default;

// The loops use copies of m_dataSets so that changes to the list during close or setConnection
// cannot break iteration; Query data sets lose their pointer to this connection.
Connection::~Connection()
{
    disconnect();
    for (DataSet* dataSet : std::vector<DataSet*>(m_dataSets)) {
        if (auto* query = dynamic_cast<Query*>(dataSet))
            query->setConnection(nullptr);
    }
}

void Connection::connect()
{
    disconnect();
    openSession();
}

// Options must be set between mysql_init and mysql_real_connect. Until the move into m_session,
// any throw destroys the local Session, which closes the handle.
void Connection::openSession()
{
    m_session.reset();
    QString error;
    auto library = ClientLibrary::acquire(m_libraryLocation, &error);
    if (!library)
        throw DbError(error);
    auto session = std::make_unique<Session>();
    session->owner = this;
    session->library = library;
    session->api = library->api();
    const ClientApi* api = session->api;
    session->mysql = api->mysql_init(nullptr);
    if (!session->mysql)
        throw DbError(dbtexts::rsdbnotconnected.text());
    // Empty host or database become nullptr, so the library uses its defaults; a negative port is
    // clamped to 0.
    api->mysql_options(session->mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    unsigned int noLocalFiles = 0;
    api->mysql_options(session->mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
    // Rows with big blobs (report PDFs) must not be refused on our side; the server's own limit stays.
    unsigned long maxPacket = 1024ul * 1024ul * 1024ul;
    api->mysql_options(session->mysql, MYSQL_OPT_MAX_ALLOWED_PACKET, &maxPacket);
    if (m_connectTimeout > 0) {
        unsigned int timeout = unsigned(m_connectTimeout);
        api->mysql_options(session->mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    }
    const QByteArray host = m_host.toUtf8();
    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    const QByteArray database = m_database.toUtf8();
    if (!api->mysql_real_connect(session->mysql, host.isEmpty() ? nullptr : host.constData(), user.constData(),
                                 password.constData(), database.isEmpty() ? nullptr : database.constData(),
                                 unsigned(std::max(m_port, 0)), nullptr, CLIENT_MULTI_RESULTS)) {
        const int number = int(api->mysql_errno(session->mysql));
        const QString text = QString::fromUtf8(api->mysql_error(session->mysql));
        throw DbError(text, number, QString::fromLatin1(api->mysql_sqlstate(session->mysql)));
    }
    if (api->mysql_autocommit(session->mysql, 1)) {
        const int number = int(api->mysql_errno(session->mysql));
        throw DbError(QString::fromUtf8(api->mysql_error(session->mysql)), number);
    }
    // alive must be true before firstRow, because query refuses a dead session.
    session->alive = true;
    m_session = std::move(session);
    try {
        m_session->maxPacket = m_session->firstRow("select @@max_allowed_packet").value(0).toULongLong();
    } catch (const DbError&) {
        m_session.reset();
        m_reconnectPending = false;
        throw;
    }
}

// Saved session variables and transaction state are dropped, so a later connect restores nothing.
void Connection::disconnect()
{
    for (DataSet* dataSet : std::vector<DataSet*>(m_dataSets))
        dataSet->close();
    m_session.reset();
    m_reconnectPending = false;
    m_sessionState = {};
    m_transaction = TransactionState::None;
}

// "  COMMIT ; " simplifies to "commit ;", loses ';' and the space, and gives Commit; "start
// transaction read only" gives Begin by prefix.
Connection::StatementKind Connection::statementKind(const QByteArray& sql)
{
    QByteArray words = sql.simplified().toLower();
    if (words.endsWith(';'))
        words = words.chopped(1).trimmed();
    if (words.startsWith("start transaction") || words == "begin" || words == "begin work")
        return StatementKind::Begin;
    if (words == "commit" || words == "commit work")
        return StatementKind::Commit;
    if (words == "rollback" || words == "rollback work")
        return StatementKind::Rollback;
    return StatementKind::Other;
}

// The transaction check comes before the connection check, so a lost transaction throws instead of
// reconnecting. The rollback of an aborted transaction falls through and is sent on the live
// session.
Connection::Session* Connection::sessionForStatement(StatementKind kind)
{
    if (m_transaction == TransactionState::Lost || m_transaction == TransactionState::Aborted) {
        if (kind == StatementKind::Rollback) {
            const bool lost = m_transaction == TransactionState::Lost;
            m_transaction = TransactionState::None;
            // A lost transaction is gone with its session; the next statement reconnects.
            if (lost)
                return nullptr;
        } else if (m_transaction == TransactionState::Lost) {
            throw transactionLost();
        } else {
            throw m_abortError;
        }
    }
    if (connected())
        return m_session.get();
    if (!m_reconnectPending)
        throw DbError(dbtexts::rsdbnotconnected.text(), CR_SERVER_GONE_ERROR);
    // Cleared before the attempt, so a failed reconnect leaves the connection closed until
    // connect().
    m_reconnectPending = false; // one attempt
    try {
        openSession();
        restoreSessionState();
    } catch (const DbError& e) {
        m_session.reset();
        m_reconnectPending = false;
        throw DbError(dbtexts::rsdbreconnectfailed.text().arg(e.message()), e.errorNumber(), e.sqlState());
    }
    return m_session.get();
}

// Builds one statement such as "SET SESSION sql_mode = '...', time_zone = 'SYSTEM'"; quote already
// escapes with the new session, since m_session is set.
void Connection::restoreSessionState()
{
    if (m_sessionState.names.isEmpty())
        return;
    QString sql = QStringLiteral("SET SESSION ");
    for (qsizetype i = 0; i < m_sessionState.names.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += m_sessionState.names[i] + QStringLiteral(" = ")
             + (m_sessionState.nulls[size_t(i)] ? QStringLiteral("NULL") : quote(m_sessionState.values[i]));
    }
    m_session->query(sql.toUtf8());
    m_session->drainResults();
}

// After each successful SET, all seven kept variables are read back in one select. Only a complete
// row replaces m_sessionState, and a failed read throws and leaves the old state.
void Connection::statementDone(const QByteArray& sql, StatementKind kind)
{
    if (kind == StatementKind::Begin)
        m_transaction = TransactionState::Open;
    else if (kind == StatementKind::Commit || kind == StatementKind::Rollback)
        m_transaction = TransactionState::None;
    if (!connected() || !isSetStatement(sql))
        return;
    SessionState state;
    QString select = QStringLiteral("select ");
    for (const char* name : keptSessionVariables) {
        state.names.append(QString::fromLatin1(name));
        select += (state.names.size() > 1 ? QStringLiteral(", @@session.") : QStringLiteral("@@session.")) + QString::fromLatin1(name);
    }
    state.values = m_session->firstRow(select.toUtf8(), &state.nulls);
    if (state.values.size() == state.names.size())
        m_sessionState = std::move(state);
}

bool Connection::connected() const
{
    return m_session && m_session->alive;
}

// Only the first lost-connection error flips alive and allows a reconnect. A loss inside an open
// transaction is checked before a conflict and returns rsdbtransactionlost in place of the
// server's text.
DbError Connection::noteError(int errorNumber, const QString& message, const QString& sqlState)
{
    const bool lost = isLostConnectionError(errorNumber);
    if (m_session && m_session->alive && lost) {
        m_session->alive = false;
        m_reconnectPending = true;
    }
    if (m_transaction == TransactionState::Open && lost) {
        m_transaction = TransactionState::Lost;
        return DbError(dbtexts::rsdbtransactionlost.text(), errorNumber, sqlState);
    }
    if (m_transaction == TransactionState::Open && isConflict(errorNumber, sqlState)) {
        // The server rolled the whole transaction back; what follows would run in autocommit.
        m_transaction = TransactionState::Aborted;
        m_abortError = DbError(message, errorNumber, sqlState);
    }
    return DbError(message, errorNumber, sqlState);
}

quint64 Connection::exec(const QString& sql)
{
    Query query(this);
    query.setSql(sql);
    query.execSql();
    return query.rowsAffected();
}

QVariant Connection::scalar(const QString& sql)
{
    Query query(this);
    query.setSql(sql);
    query.open();
    // No columns or no rows gives an invalid QVariant.
    if (query.fieldCount() == 0 || query.isEmpty())
        return {};
    return query.field(0).asVariant();
}

// 0 without a live session; connectionId and serverVersion still answer from a dead session's
// handle.
quint64 Connection::lastInsertId() const
{
    return connected() ? quint64(m_session->api->mysql_insert_id(m_session->mysql)) : 0;
}

unsigned long Connection::connectionId() const
{
    return m_session ? m_session->api->mysql_thread_id(m_session->mysql) : 0;
}

QString Connection::serverVersion() const
{
    return m_session ? QString::fromUtf8(m_session->api->mysql_get_server_info(m_session->mysql)) : QString();
}

// With a live session the client library escapes for the session's character set; otherwise
// quoteSqlText is used.
QString Connection::quote(const QString& text) const
{
    if (!connected())
        return quoteSqlText(text);
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 8);
    out.append('\'');
    m_session->appendEscaped(out, utf8.constData(), utf8.size());
    out.append('\'');
    return QString::fromUtf8(out);
}

// Duplicates are ignored; unregister removes every copy of the pointer.
void Connection::registerDataSet(DataSet* dataSet)
{
    if (std::find(m_dataSets.begin(), m_dataSets.end(), dataSet) == m_dataSets.end())
        m_dataSets.push_back(dataSet);
}

void Connection::unregisterDataSet(DataSet* dataSet)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), dataSet), m_dataSets.end());
}

// A quote is doubled rather than backslashed, so O'Brien becomes 'O''Brien' and cannot end the
// literal even when backslashes are not escapes; a\b becomes 'a\\b'.
QString quoteSqlText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('\''));
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0: out.append(QLatin1String("\\0")); break;
        case '\n': out.append(QLatin1String("\\n")); break;
        case '\r': out.append(QLatin1String("\\r")); break;
        case 0x1a: out.append(QLatin1String("\\Z")); break;
        case '\\': out.append(QLatin1String("\\\\")); break;
        case '\'': out.append(QLatin1String("''")); break;
        default: out.append(c);
        }
    }
    out.append(QLatin1Char('\''));
    return out;
}

} // namespace platform
