#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

// Every failure of the data layer is thrown as a DbError (or one of its kinds below).
// message() is the text to show: for a failed connect or statement it is the server's
// (or the client library's) own error text; errorNumber() its code (0 for our own errors).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int errorNumber = 0, const QString& sqlState = {});
    const QString& message() const { return m_message; }
    int errorNumber() const { return m_errorNumber; }
    const QString& sqlState() const { return m_sqlState; }

private:
    QString m_message;
    int m_errorNumber = 0;
    QString m_sqlState;
};

// Misuse of a data set: an unknown field or parameter, a data set that is not open,
// a statement that returns no rows given to open().
class DataSetError : public DbError {
public:
    using DbError::DbError;
};

// A filter text that cannot be used: a syntax error or an unknown field. The data set
// keeps the filter it had before.
class FilterError : public DataSetError {
public:
    FilterError(const QString& message, int position);
    int position() const { return m_position; } // character offset in the filter text, -1 when unknown

private:
    int m_position = -1;
};

} // namespace platform
