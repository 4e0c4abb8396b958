#include "platform/db/Connection.h"

#include "platform/db/ConnectionSession.h"
#include "platform/db/DbTexts.h"
#include "platform/db/Query.h"

#include <errmsg.h>

#include <algorithm>

namespace platform {

DbError::DbError(const QString& message, int errorNumber, const QString& sqlState)
    : std::runtime_error(message.toStdString()), message_(message), errorNumber_(errorNumber), sqlState_(sqlState)
{
}

FilterError::FilterError(const QString& message, int position) : DataSetError(message), position_(position)
{
}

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

bool isConflict(int errorNumber, const QString& sqlState)
{
    return errorNumber == 1213 || sqlState == QLatin1String("40001");
}

DbError transactionLost()
{
    return DbError(dbtexts::rsdbtransactionlost.text(), CR_SERVER_LOST);
}

bool isSetStatement(const QByteArray& sql)
{
    const QByteArray head = sql.trimmed().left(4).toLower();
    return head.size() == 4 && head.startsWith("set") && (QChar::isSpace(uchar(head[3])) || head[3] == '@');
}

} // namespace

Connection::Session::~Session()
{
    if (mysql)
        api->mysql_close(mysql);
}

void Connection::Session::throwError() const
{
    const int number = int(api->mysql_errno(mysql));
    const QString text = QString::fromUtf8(api->mysql_error(mysql));
    const QString state = QString::fromLatin1(api->mysql_sqlstate(mysql));
    throw owner->noteError(number, text, state);
}

void Connection::Session::query(const QByteArray& sql) const
{
    if (!alive)
        throw DbError(dbtexts::rsdbnotconnected.text(), CR_SERVER_GONE_ERROR);
    if (api->mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        throwError();
}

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

void Connection::Session::appendEscaped(QByteArray& out, const char* data, qsizetype size) const
{
    const qsizetype start = out.size();
    out.resize(start + 2 * size + 1);
    const unsigned long n = api->mysql_real_escape_string(mysql, out.data() + start, data, static_cast<unsigned long>(size));
    out.resize(start + qsizetype(n));
}

Connection::Connection() = default;

Connection::~Connection()
{
    disconnect();
    for (DataSet* dataSet : std::vector<DataSet*>(dataSets_)) {
        if (auto* query = dynamic_cast<Query*>(dataSet))
            query->setConnection(nullptr);
    }
}

void Connection::connect()
{
    disconnect();
    openSession();
}

void Connection::openSession()
{
    session_.reset();
    QString error;
    auto library = ClientLibrary::acquire(libraryLocation_, &error);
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
    api->mysql_options(session->mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    unsigned int noLocalFiles = 0;
    api->mysql_options(session->mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
    // Rows with big blobs (report PDFs) must not be refused on our side; the server's own limit stays.
    unsigned long maxPacket = 1024ul * 1024ul * 1024ul;
    api->mysql_options(session->mysql, MYSQL_OPT_MAX_ALLOWED_PACKET, &maxPacket);
    if (connectTimeout_ > 0) {
        unsigned int timeout = unsigned(connectTimeout_);
        api->mysql_options(session->mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    }
    const QByteArray host = host_.toUtf8();
    const QByteArray user = user_.toUtf8();
    const QByteArray password = password_.toUtf8();
    const QByteArray database = database_.toUtf8();
    if (!api->mysql_real_connect(session->mysql, host.isEmpty() ? nullptr : host.constData(), user.constData(),
                                 password.constData(), database.isEmpty() ? nullptr : database.constData(),
                                 unsigned(std::max(port_, 0)), nullptr, CLIENT_MULTI_RESULTS)) {
        const int number = int(api->mysql_errno(session->mysql));
        const QString text = QString::fromUtf8(api->mysql_error(session->mysql));
        throw DbError(text, number, QString::fromLatin1(api->mysql_sqlstate(session->mysql)));
    }
    if (api->mysql_autocommit(session->mysql, 1)) {
        const int number = int(api->mysql_errno(session->mysql));
        throw DbError(QString::fromUtf8(api->mysql_error(session->mysql)), number);
    }
    session->alive = true;
    session_ = std::move(session);
    try {
        session_->maxPacket = session_->firstRow("select @@max_allowed_packet").value(0).toULongLong();
    } catch (const DbError&) {
        session_.reset();
        reconnectPending_ = false;
        throw;
    }
}

void Connection::disconnect()
{
    for (DataSet* dataSet : std::vector<DataSet*>(dataSets_))
        dataSet->close();
    session_.reset();
    reconnectPending_ = false;
    sessionState_ = {};
    transaction_ = TransactionState::None;
}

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

Connection::Session* Connection::sessionForStatement(StatementKind kind)
{
    if (transaction_ == TransactionState::Lost || transaction_ == TransactionState::Aborted) {
        if (kind == StatementKind::Rollback) {
            const bool lost = transaction_ == TransactionState::Lost;
            transaction_ = TransactionState::None;
            // A lost transaction is gone with its session; the next statement reconnects.
            if (lost)
                return nullptr;
        } else if (transaction_ == TransactionState::Lost) {
            throw transactionLost();
        } else {
            throw abortError_;
        }
    }
    if (connected())
        return session_.get();
    if (!reconnectPending_)
        throw DbError(dbtexts::rsdbnotconnected.text(), CR_SERVER_GONE_ERROR);
    reconnectPending_ = false; // one attempt
    try {
        openSession();
        restoreSessionState();
    } catch (const DbError& e) {
        session_.reset();
        reconnectPending_ = false;
        throw DbError(dbtexts::rsdbreconnectfailed.text().arg(e.message()), e.errorNumber(), e.sqlState());
    }
    return session_.get();
}

void Connection::restoreSessionState()
{
    if (sessionState_.names.isEmpty())
        return;
    QString sql = QStringLiteral("SET SESSION ");
    for (qsizetype i = 0; i < sessionState_.names.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += sessionState_.names[i] + QStringLiteral(" = ")
             + (sessionState_.nulls[size_t(i)] ? QStringLiteral("NULL") : quote(sessionState_.values[i]));
    }
    session_->query(sql.toUtf8());
    session_->drainResults();
}

void Connection::statementDone(const QByteArray& sql, StatementKind kind)
{
    if (kind == StatementKind::Begin)
        transaction_ = TransactionState::Open;
    else if (kind == StatementKind::Commit || kind == StatementKind::Rollback)
        transaction_ = TransactionState::None;
    if (!connected() || !isSetStatement(sql))
        return;
    SessionState state;
    QString select = QStringLiteral("select ");
    for (const char* name : keptSessionVariables) {
        state.names.append(QString::fromLatin1(name));
        select += (state.names.size() > 1 ? QStringLiteral(", @@session.") : QStringLiteral("@@session.")) + QString::fromLatin1(name);
    }
    state.values = session_->firstRow(select.toUtf8(), &state.nulls);
    if (state.values.size() == state.names.size())
        sessionState_ = std::move(state);
}

bool Connection::connected() const
{
    return session_ && session_->alive;
}

DbError Connection::noteError(int errorNumber, const QString& message, const QString& sqlState)
{
    const bool lost = isLostConnectionError(errorNumber);
    if (session_ && session_->alive && lost) {
        session_->alive = false;
        reconnectPending_ = true;
    }
    if (transaction_ == TransactionState::Open && lost) {
        transaction_ = TransactionState::Lost;
        return DbError(dbtexts::rsdbtransactionlost.text(), errorNumber, sqlState);
    }
    if (transaction_ == TransactionState::Open && isConflict(errorNumber, sqlState)) {
        // The server rolled the whole transaction back; what follows would run in autocommit.
        transaction_ = TransactionState::Aborted;
        abortError_ = DbError(message, errorNumber, sqlState);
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
    if (query.fieldCount() == 0 || query.isEmpty())
        return {};
    return query.field(0).asVariant();
}

quint64 Connection::lastInsertId() const
{
    return connected() ? quint64(session_->api->mysql_insert_id(session_->mysql)) : 0;
}

unsigned long Connection::connectionId() const
{
    return session_ ? session_->api->mysql_thread_id(session_->mysql) : 0;
}

QString Connection::serverVersion() const
{
    return session_ ? QString::fromUtf8(session_->api->mysql_get_server_info(session_->mysql)) : QString();
}

QString Connection::quote(const QString& text) const
{
    if (!connected())
        return quoteSqlText(text);
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 8);
    out.append('\'');
    session_->appendEscaped(out, utf8.constData(), utf8.size());
    out.append('\'');
    return QString::fromUtf8(out);
}

void Connection::registerDataSet(DataSet* dataSet)
{
    if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end())
        dataSets_.push_back(dataSet);
}

void Connection::unregisterDataSet(DataSet* dataSet)
{
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), dataSet), dataSets_.end());
}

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
