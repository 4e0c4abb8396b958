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
    explicit Param(const QString& name) : name_(name) {}
    const QString& name() const { return name_; }
    const QVariant& value() const { return value_; }
    void setValue(const QVariant& value) { value_ = value; assigned_ = true; }
    void setAsString(const QString& v) { setValue(v); }
    void setAsInteger(qint64 v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsBoolean(bool v) { setValue(v); }
    void setAsDateTime(const QDateTime& v) { setValue(v); }
    void setAsDate(const QDate& v) { setValue(v); }
    void setAsTime(const QTime& v) { setValue(v); }
    void setAsBlob(const QByteArray& v) { setValue(v); } // sent as bytes
    void clear() { setValue(QVariant()); }               // NULL
    bool isNull() const { return value_.isNull(); }
    bool isAssigned() const { return assigned_; }

private:
    QString name_;
    QVariant value_;
    bool assigned_ = false;
};

// The statement text of a query, set line by line: q.sql().clear(); q.sql().add("select ...");
// Lines are joined with line feeds. Changing the text closes the query.
class SqlLines {
public:
    void clear();
    void add(const QString& line);
    SqlLines& operator<<(const QString& line) { add(line); return *this; }
    void setText(const QString& text);
    QString text() const { return lines_.join(QLatin1Char('\n')); }
    const QStringList& lines() const { return lines_; }
    int count() const { return int(lines_.size()); }

private:
    friend class Query;
    explicit SqlLines(Query* query) : query_(query) {}
    Query* query_;
    QStringList lines_;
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
    Connection* connection() const { return connection_; }

    SqlLines& sql() { return sql_; }
    const SqlLines& sql() const { return sql_; }
    void setSql(const QString& text) { sql_.setText(text); }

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

    quint64 rowsAffected() const { return rowsAffected_; }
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

    Connection* connection_ = nullptr;
    SqlLines sql_;
    mutable bool parsed_ = false;
    mutable std::vector<QByteArray> pieces_;  // text between parameters (UTF-8)
    mutable std::vector<int> pieceParam_;     // parameter index after each piece but the last
    mutable std::vector<Param> params_;
    quint64 rowsAffected_ = 0;
};

} // namespace platform
