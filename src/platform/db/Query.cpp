/*
 * Runs SQL text through a MySQL client session and makes the result a data set. Edits to the
 * SqlLines call textChanged, which closes the query and marks the text unparsed. parse() then
 * lazily splits the UTF-8 text into literal pieces and :name parameter slots, keeping values
 * already assigned to parameters of the same name. buildStatement() joins the pieces with each
 * parameter written as an SQL literal. run() picks a session by statement kind and sends the
 * statement, then either discards any rows or reads all rows into a RowStore, with field
 * definitions from the result metadata.
 */
#include "platform/db/Query.h"

#include "platform/db/CellValue.h"
#include "platform/db/ConnectionSession.h"
#include "platform/db/DbTexts.h"
#include "platform/db/RowStore.h"

#include <cmath>
#include <memory>

namespace platform {

namespace {

bool isIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isIdentChar(char c)
{
    return isIdentStart(c) || (c >= '0' && c <= '9');
}

FieldType fieldTypeOf(const MYSQL_FIELD& f)
{
    // 63 is MySQL's binary character set, so a BLOB column with it becomes Blob and any other
    // becomes Memo.
    const bool binary = f.charsetnr == 63;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return FieldType::Integer;
    case MYSQL_TYPE_LONG:
        // An unsigned 32-bit value can exceed the signed int range, so it is read as LargeInt.
        return (f.flags & UNSIGNED_FLAG) ? FieldType::LargeInt : FieldType::Integer;
    case MYSQL_TYPE_LONGLONG:
        return FieldType::LargeInt;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return FieldType::Float;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return FieldType::Date;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        return FieldType::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
        return FieldType::DateTime;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        return binary ? FieldType::Blob : FieldType::Memo;
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
        return FieldType::Blob;
    case MYSQL_TYPE_JSON:
        return FieldType::Memo;
    default:
        return binary ? FieldType::Blob : FieldType::String;
    }
}

FieldDef fieldDefOf(const MYSQL_FIELD& f)
{
    FieldDef d;
    d.name = QString::fromUtf8(f.name, int(f.name_length));
    d.tableName = QString::fromUtf8(f.org_table, int(f.org_table_length));
    d.type = fieldTypeOf(f);
    // f.length counts bytes; dividing by 4 gives characters (160 bytes give 40), clamped to the
    // int range.
    const int chars = int(std::min<unsigned long>(f.length / 4, 0x7fffffff));
    switch (d.type) {
    case FieldType::String:
        d.size = chars;
        d.displayWidth = std::min(chars, 255);
        break;
    case FieldType::Memo:
        d.size = 0;
        d.displayWidth = 50;
        break;
    case FieldType::Blob:
        d.size = int(std::min<unsigned long>(f.length, 0x7fffffff));
        d.displayWidth = 6;
        break;
    case FieldType::Date:
        d.displayWidth = 10;
        break;
    case FieldType::DateTime:
        d.displayWidth = 16;
        break;
    case FieldType::Time:
        d.displayWidth = 8;
        break;
    default:
        // Numbers show as wide as their byte length, capped at 40.
        d.displayWidth = int(std::min<unsigned long>(f.length, 40));
        break;
    }
    return d;
}

struct ResultDeleter {
    const ClientApi* api;
    // The result is freed through the same ClientApi table that produced it.
    void operator()(MYSQL_RES* r) const { api->mysql_free_result(r); }
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultDeleter>;

void appendHex(QByteArray& out, const QByteArray& bytes)
{
    // Hex literal form: bytes 0x0a 0xff become X'0aff'.
    out.append("X'");
    out.append(bytes.toHex());
    out.append('\'');
}

// Bytes as a binary string literal, escaped by the client library: about their own size on the
// wire (hex would double it against the server's max_allowed_packet).
void appendBinary(QByteArray& out, const Connection::Session* session, const QByteArray& bytes)
{
    // Without a connected session there is no client library to escape with, so hex is used.
    if (!session) {
        appendHex(out, bytes);
        return;
    }
    out.append("_binary'");
    session->appendEscaped(out, bytes.constData(), bytes.size());
    out.append('\'');
}

} // namespace

// ---------------------------------------------------------------- SqlLines

void SqlLines::clear()
{
    m_lines.clear();
    // textChanged closes the query and forces the text to be parsed again.
    m_query->textChanged();
}

void SqlLines::add(const QString& line)
{
    m_lines.append(line);
    m_query->textChanged();
}

void SqlLines::setText(const QString& text)
{
    m_lines = text.split(QLatin1Char('\n'));
    // Splitting an empty text yields one empty line; clearing makes it zero lines.
    if (text.isEmpty())
        m_lines.clear();
    m_query->textChanged();
}

// ---------------------------------------------------------------- Query

Query::Query(Connection* connection) : m_sql(this)
{
    setName(QStringLiteral("Query"));
    setConnection(connection);
}

Query::Query(Connection* connection, const QString& sql) : Query(connection)
{
    setSql(sql);
}

Query::~Query()
{
    // The query is closed before it is unregistered, so the connection no longer lists it.
    close();
    if (m_connection)
        m_connection->unregisterDataSet(this);
}

void Query::setConnection(Connection* connection)
{
    if (connection == m_connection)
        return;
    // Switching connections closes the query first, then moves its registration from the old
    // connection to the new one.
    close();
    if (m_connection)
        m_connection->unregisterDataSet(this);
    m_connection = connection;
    if (m_connection)
        m_connection->registerDataSet(this);
}

void Query::textChanged()
{
    close();
    m_parsed = false;
}

void Query::parse() const
{
    if (m_parsed)
        return;
    // The previous parameters are kept only to copy assigned values to same-named parameters of
    // the new text.
    std::vector<Param> old = std::move(m_params);
    m_params.clear();
    m_pieces.clear();
    m_pieceParam.clear();
    const QByteArray s = m_sql.text().toUtf8();
    const qsizetype n = s.size();
    qsizetype i = 0;
    qsizetype pieceStart = 0;
    auto skipToLineEnd = [&] {
        while (i < n && s[i] != '\n')
            ++i;
    };
    while (i < n) {
        const char c = s[i];
        // A quoted text or identifier is skipped whole, so a colon inside it is no parameter. A
        // backslash skips two bytes except inside backticks, and a doubled quote stays inside. An
        // unterminated quote runs to the end.
        if (c == '\'' || c == '"' || c == '`') {
            ++i;
            while (i < n) {
                if (s[i] == '\\' && c != '`') {
                    i += 2;
                    continue;
                }
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        // "--" starts a comment only before whitespace, a control byte or the end, so "5--3" stays
        // arithmetic.
        if (c == '-' && i + 1 < n && s[i + 1] == '-' && (i + 2 >= n || static_cast<unsigned char>(s[i + 2]) <= ' ')) {
            skipToLineEnd();
            continue;
        }
        if (c == '#') {
            skipToLineEnd();
            continue;
        }
        // An unterminated block comment swallows the rest of the text.
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const qsizetype end = s.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == ':') {
            // "::" and ":=" are skipped as pairs, so ":=" is no parameter and "::x" is not read as
            // ":x".
            if (i + 1 < n && (s[i + 1] == ':' || s[i + 1] == '=')) {
                i += 2;
                continue;
            }
            if (i + 1 < n && isIdentStart(s[i + 1])) {
                qsizetype j = i + 1;
                while (j < n && isIdentChar(s[j]))
                    ++j;
                const QString name = QString::fromUtf8(s.constData() + i + 1, j - i - 1);
                int index = -1;
                // Names compare without regard to case, so ":Id" and ":id" share one slot and one
                // value.
                for (size_t k = 0; k < m_params.size(); ++k)
                    if (m_params[k].name().compare(name, Qt::CaseInsensitive) == 0)
                        index = int(k);
                if (index < 0) {
                    index = int(m_params.size());
                    m_params.emplace_back(name);
                    for (const Param& p : old)
                        if (p.isAssigned() && p.name().compare(name, Qt::CaseInsensitive) == 0)
                            m_params.back().setValue(p.value());
                }
                // The text before the colon becomes a piece; m_pieceParam[k] is the parameter
                // after piece k, so there is always one more piece than parameter slots.
                m_pieces.push_back(s.mid(pieceStart, i - pieceStart));
                m_pieceParam.push_back(index);
                i = j;
                pieceStart = j;
                continue;
            }
        }
        ++i;
    }
    QByteArray tail = s.mid(pieceStart);
    // A statement may end with ";" (one statement per call; the server would take it for a second).
    qsizetype end = tail.size();
    while (end > 0 && (static_cast<unsigned char>(tail[end - 1]) <= ' ' || tail[end - 1] == ';'))
        --end;
    // Trailing whitespace and semicolons go only when a ';' is among them: "SELECT 1 ;\n" becomes
    // "SELECT 1", while "SELECT 1\n" stays unchanged.
    if (end < tail.size() && tail.mid(end).contains(';'))
        tail.truncate(end);
    m_pieces.push_back(tail);
    m_parsed = true;
}

int Query::paramCount() const
{
    parse();
    return int(m_params.size());
}

Param& Query::param(int index)
{
    parse();
    // at() throws std::out_of_range for an index outside the parameters.
    return m_params.at(size_t(index));
}

Param* Query::findParam(const QString& name)
{
    parse();
    for (Param& p : m_params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param& Query::paramByName(const QString& name)
{
    Param* p = findParam(name);
    if (!p)
        throw DataSetError(dbtexts::rsdbparamnotfound.text().arg(this->name(), name));
    return *p;
}

QStringList Query::paramNames() const
{
    parse();
    QStringList names;
    for (const Param& p : m_params)
        names.append(p.name());
    return names;
}

void Query::checkParams() const
{
    parse();
    for (const Param& p : m_params)
        if (!p.isAssigned())
            throw DataSetError(dbtexts::rsdbparamnotset.text().arg(name(), p.name()));
}

QByteArray Query::buildStatement() const
{
    checkParams();
    // Literals are escaped by the session only while connected; otherwise they are quoted without
    // the client library.
    const Connection::Session* session = m_connection && m_connection->connected() ? m_connection->session() : nullptr;
    qsizetype total = 0;
    for (const QByteArray& piece : m_pieces)
        total += piece.size();
    QByteArray out;
    // Reserves the literal text plus about 16 bytes per parameter value.
    out.reserve(total + 16 * qsizetype(m_pieceParam.size()));
    for (size_t k = 0; k < m_pieces.size(); ++k) {
        out.append(m_pieces[k]);
        // The last piece has no parameter after it.
        if (k >= m_pieceParam.size())
            break;
        const Param& p = m_params[size_t(m_pieceParam[k])];
        const QVariant& v = p.value();
        // An invalid or null value becomes NULL.
        if (!v.isValid() || v.isNull()) {
            out.append("NULL");
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            out.append(v.toBool() ? "1" : "0");
            break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::SChar:
        case QMetaType::Char:
            out.append(QByteArray::number(v.toLongLong()));
            break;
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar:
            out.append(QByteArray::number(v.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            // Infinity and NaN have no SQL literal, so they throw instead of being sent.
            if (!std::isfinite(d))
                throw DataSetError(dbtexts::rsdbnotfinite.text().arg(p.name(), QString::number(d)));
            out.append(cell::numberText(d));
            break;
        }
        case QMetaType::QByteArray:
            appendBinary(out, session, v.toByteArray());
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            if (!dt.isValid()) {
                out.append("NULL");
                break;
            }
            // In the format, '' writes a single quote, so the value comes out quoted; milliseconds
            // appear only when they are nonzero.
            const QString f = dt.time().msec() ? QStringLiteral("''yyyy-MM-dd hh:mm:ss.zzz''") : QStringLiteral("''yyyy-MM-dd hh:mm:ss''");
            out.append(dt.toString(f).toLatin1());
            break;
        }
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            out.append(d.isValid() ? d.toString(QStringLiteral("''yyyy-MM-dd''")).toLatin1() : QByteArray("NULL"));
            break;
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            const QString f = t.msec() ? QStringLiteral("''hh:mm:ss.zzz''") : QStringLiteral("''hh:mm:ss''");
            out.append(t.isValid() ? t.toString(f).toLatin1() : QByteArray("NULL"));
            break;
        }
        default: {
            // Other types pass only when they convert to a string; anything else throws.
            if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QChar && !v.canConvert<QString>())
                throw DataSetError(dbtexts::rsdbbadparam.text().arg(p.name()));
            const QByteArray text = v.toString().toUtf8();
            if (session) {
                out.append('\'');
                session->appendEscaped(out, text.constData(), text.size());
                out.append('\'');
            } else {
                out.append(quoteSqlText(v.toString()).toUtf8());
            }
            break;
        }
        }
    }
    return out;
}

QString Query::expandedSql() const
{
    return QString::fromUtf8(buildStatement());
}

void Query::run(bool wantRows)
{
    if (!m_connection)
        throw DbError(dbtexts::rsdbnoconnection.text().arg(name()));
    checkParams(); // before a lost session is reconnected for it
    // The statement kind is read from the first piece, the text before the first parameter.
    const Connection::StatementKind kind = Connection::statementKind(m_pieces.empty() ? QByteArray() : m_pieces.front());
    const Connection::Session* session = m_connection->sessionForStatement(kind);
    if (!session) {
        // The rollback of a transaction lost with its session: nothing to send.
        m_rowsAffected = 0;
        m_connection->setAffectedRows(0);
        return;
    }
    const ClientApi* api = session->api;
    MYSQL* mysql = session->mysql;

    const QByteArray sql = buildStatement();
    // The server drops the session rather than take a packet (command byte and text) of its limit.
    if (session->maxPacket > 0 && quint64(sql.size()) + 1 >= session->maxPacket)
        throw DataSetError(dbtexts::rsdbtoolarge.text().arg(name(), QString::number(sql.size()),
                                                            QString::number(session->maxPacket),
                                                            QString::number(session->maxPacket - 2)));
    session->query(sql);
    // mysql_use_result streams rows, which must all be read before the session can take another
    // command.
    ResultPtr result(api->mysql_use_result(mysql), ResultDeleter{api});
    if (!result) {
        // No result while the server reports columns means reading the result failed.
        if (api->mysql_field_count(mysql) != 0)
            session->throwError();
        m_rowsAffected = quint64(api->mysql_affected_rows(mysql));
        m_connection->setAffectedRows(m_rowsAffected);
        session->drainResults();
        m_connection->statementDone(sql, kind);
        // The statement has already run and been reported when a statement without rows is opened.
        if (wantRows)
            throw DataSetError(dbtexts::rsdbnoresultset.text().arg(name()));
        return;
    }
    if (!wantRows) {
        // fetch_row returns null both at the end and on error, so the error is checked after the
        // loop.
        while (api->mysql_fetch_row(result.get())) {
        }
        const bool failed = api->mysql_errno(mysql) != 0;
        // The result is freed before the error is raised and before further results are drained.
        result.reset();
        if (failed)
            session->throwError();
        m_rowsAffected = 0;
        m_connection->setAffectedRows(0);
        session->drainResults();
        return;
    }

    const unsigned int columns = api->mysql_num_fields(result.get());
    std::vector<FieldDef> defs;
    defs.reserve(columns);
    for (unsigned int i = 0; i < columns; ++i)
        defs.push_back(fieldDefOf(*api->mysql_fetch_field_direct(result.get(), i)));
    auto rows = std::make_unique<RowStore>(int(columns));
    while (MYSQL_ROW row = api->mysql_fetch_row(result.get()))
        rows->appendRow(row, api->mysql_fetch_lengths(result.get()));
    const bool failed = api->mysql_errno(mysql) != 0;
    result.reset();
    if (failed)
        session->throwError();
    session->drainResults();
    // For a statement with rows, the affected count is the number of rows read.
    m_rowsAffected = quint64(rows->rowCount());

    // An open query has its rows and fields replaced; a closed one is opened with them.
    if (active())
        installRefreshed(std::move(defs), std::move(rows));
    else
        installOpened(std::move(defs), std::move(rows));
}

void Query::open()
{
    if (active())
        return;
    run(true);
}

void Query::execSql()
{
    run(false);
}

void Query::refresh()
{
    if (!active())
        throw DataSetError(dbtexts::rsdbnotopen.text().arg(name()));
    run(true);
}

quint64 Query::lastInsertId() const
{
    // Without a connection there is no insert id, so 0 is returned.
    return m_connection ? m_connection->lastInsertId() : 0;
}

} // namespace platform
