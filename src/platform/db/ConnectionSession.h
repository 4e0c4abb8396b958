#pragma once

// Internal to the data layer: the live session behind a Connection.
#include "platform/db/ClientApi.h"
#include "platform/db/ClientLibrary.h"
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <vector>

namespace platform {

struct Connection::Session {
    Connection* owner = nullptr;
    std::shared_ptr<const ClientLibrary> library;
    const ClientApi* api = nullptr;
    MYSQL* mysql = nullptr;
    bool alive = false;
    quint64 maxPacket = 0; // the server's max_allowed_packet (0: not known)

    ~Session();
    // Throws the session's current error (server text and number).
    [[noreturn]] void throwError() const;
    // Sends one statement; throws on failure.
    void query(const QByteArray& sql) const;
    // Reads and drops whatever results the server still sends for the last statement.
    void drainResults() const;
    // Appends text escaped for a string literal (without the quotes).
    void appendEscaped(QByteArray& out, const char* data, qsizetype size) const;
    // The first row of a statement's result, each value as text (empty when NULL, see nulls).
    QStringList firstRow(const QByteArray& sql, std::vector<bool>* nulls = nullptr) const;
};

// Errors the client reports when the session is gone.
bool isLostConnectionError(int errorNumber);

} // namespace platform
