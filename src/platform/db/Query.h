#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace platform {

class Query;

// A named parameter of a statement (":locid"). A parameter that was never given a value is
// an error when the statement runs; NULL is a value given by clear() or an invalid QVariant.
class Param {
public:
    explicit Param(const QString& name) : m_name(name) {}
    const QString& name() const { return m_name; }
    const QVariant& value() const { return m_value; }
    void setValue(const QVariant& value) { m_value = value; m_assigned = true; }
    void setAsString(const QString& v) { setValue(v); }
    void setAsInteger(qint64 v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsBoolean(bool v) { setValue(v); }
    void setAsDateTime(const QDateTime& v) { setValue(v); }
    void setAsDate(const QDate& v) { setValue(v); }
    void setAsTime(const QTime& v) { setValue(v); }
    void setAsBlob(const QByteArray& v) { setValue(v); } // sent as bytes
    void clear() { setValue(QVariant()); }               // NULL
    bool isNull() const { return m_value.isNull(); }
    bool isAssigned() const { return m_assigned; }

private:
    QString m_name;
    QVariant m_value;
    bool m_assigned = false;
};

// The statement text of a query, set line by line: q.sql().clear(); q.sql().add("select ...");
// Lines are joined with line feeds. Changing the text closes the query.
class SqlLines {
public:
    void clear();
    void add(const QString& line);
    SqlLines& operator<<(const QString& line) { add(line); return *this; }
    void setText(const QString& text);
    QString text() const { return m_lines.join(QLatin1Char('\n')); }
    const QStringList& lines() const { return m_lines; }
    int count() const { return int(m_lines.size()); }

private:
    friend class Query;
    explicit SqlLines(Query* query) : m_query(query) {}
    Query* m_query;
    QStringList m_lines;
};

// A statement on a connection, with its result rows held in memory (see DataSet).
//
// Parameters: ":name" in the text (letters, digits, "_"; names without regard to case);
// one name may occur several times and takes one value. A ':' inside quoted strings,
// identifiers, comments, or in ":=" and "::" is not a parameter. Values are sent as
// literals escaped by the client library (texts; QByteArray as binary strings), as numbers,
// as 'yyyy-MM-dd hh:mm:ss' (QDateTime), 'yyyy-MM-dd' (QDate), 'hh:mm:ss' (QTime),
// bool as 1/0, and NULL for a null or invalid value; they never change what the statement
// does. Before anything is sent, DataSetError refuses a parameter that was never set (naming
// it), a NaN or an infinity, and a statement longer than the server's max_allowed_packet
// (naming both sizes). The server keeps no sign of zero in its number columns (-0.0 reads
// back as 0).
//
// Results come back typed: integers, floats, texts (UTF-8), blobs as exact bytes,
// DATETIME/DATE/TIME as QDateTime/QDate/QTime with zero dates read as NULL.
//
// open() runs a statement that returns rows; execSql() runs any statement and drains
// all results it sends. Both throw DbError with the server's text on failure.
class Query : public DataSet {
public:
    explicit Query(Connection* connection = nullptr);
    Query(Connection* connection, const QString& sql);
    ~Query() override;

    void setConnection(Connection* connection);
    Connection* connection() const { return m_connection; }

    SqlLines& sql() { return m_sql; }
    const SqlLines& sql() const { return m_sql; }
    void setSql(const QString& text) { m_sql.setText(text); }

    // Parameters of the current text, in order of first appearance.
    int paramCount() const;
    Param& param(int index);
    Param& paramByName(const QString& name);  // throws DataSetError when the text has none such
    Param* findParam(const QString& name);
    void setParam(const QString& name, const QVariant& value) { paramByName(name).setValue(value); }
    QStringList paramNames() const;

    // open() on an open query does nothing (close() first to run it again).
    void open() override;
    void execSql();
    void refresh() override;

    quint64 rowsAffected() const { return m_rowsAffected; }
    quint64 lastInsertId() const;

    // The statement as sent to the server, parameters in place (for error texts and tests).
    QString expandedSql() const;

private:
    friend class SqlLines;
    void textChanged();
    void parse() const;
    void checkParams() const; // every parameter was given a value, else DataSetError
    QByteArray buildStatement() const;
    void run(bool wantRows);

    Connection* m_connection = nullptr;
    SqlLines m_sql;
    mutable bool m_parsed = false;
    mutable std::vector<QByteArray> m_pieces;  // text between parameters (UTF-8)
    mutable std::vector<int> m_pieceParam;     // parameter index after each piece but the last
    mutable std::vector<Param> m_params;
    quint64 m_rowsAffected = 0;
};

} // namespace platform
