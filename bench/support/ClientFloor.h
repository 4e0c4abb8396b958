#pragma once

// The least a list's open can cost: the client library alone, on a connection made once, runs each
// statement (mysql_real_query, mysql_store_result) and fetches every field of every row, keeping
// nothing.

#include "platform/db/ClientLibrary.h"

#include <QStringList>

#include <memory>
#include <vector>

struct st_mysql;

namespace bench {

struct Server;

class ClientFloor {
public:
    // Connects to `database` of the server; throws DbError when it cannot.
    ClientFloor(const Server& server, const QString& database);
    ~ClientFloor();
    ClientFloor(const ClientFloor&) = delete;
    ClientFloor& operator=(const ClientFloor&) = delete;

    // Runs the statements one after another and gives the rows of each; throws DbError when one fails.
    std::vector<qint64> fetch(const QStringList& statements);

private:
    std::shared_ptr<const platform::ClientLibrary> m_library;
    st_mysql* m_mysql = nullptr;
};

} // namespace bench
