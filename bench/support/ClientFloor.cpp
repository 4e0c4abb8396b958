/*
 * Measures the lowest cost of running statements through the C client library alone. The
 * constructor acquires the library and opens one connection, which every fetch reuses; the
 * destructor closes it. fetch stores each whole result, walks every field of every row, and counts
 * the rows. It then writes a sum of the bytes it read into a volatile, so those reads stay in the
 * program.
 */
#include "ClientFloor.h"

#include "BenchServer.h"

#include "platform/db/ClientApi.h"

namespace bench {

namespace {

// What the fetch read, kept where the compiler cannot drop the reads.
volatile size_t fetchedBytes = 0;

} // namespace

ClientFloor::ClientFloor(const Server& server, const QString& database)
{
    QString error;
    m_library = platform::ClientLibrary::acquire(QString(), &error);
    if (!m_library)
        throw platform::DbError(error);
    const platform::ClientApi* api = m_library->api();
    m_mysql = api->mysql_init(nullptr);
    if (!m_mysql)
        throw platform::DbError(QStringLiteral("mysql_init failed"));
    // Set before connecting so the session uses utf8mb4.
    api->mysql_options(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = server.host.toUtf8(), user = server.user.toUtf8(), password = server.password.toUtf8(),
                     name = database.toUtf8();
    if (!api->mysql_real_connect(m_mysql, host.constData(), user.constData(), password.constData(), name.constData(),
                                 unsigned(server.port), nullptr, 0)) {
        const QString text = QString::fromUtf8(api->mysql_error(m_mysql));
        // The error text is copied before the handle is closed. The close happens here because a
        // destructor does not run when its constructor throws.
        api->mysql_close(m_mysql);
        throw platform::DbError(text);
    }
}

ClientFloor::~ClientFloor()
{
    m_library->api()->mysql_close(m_mysql);
}

std::vector<qint64> ClientFloor::fetch(const QStringList& statements)
{
    const platform::ClientApi* api = m_library->api();
    std::vector<qint64> rows;
    size_t bytes = 0;
    for (const QString& statement : statements) {
        const QByteArray sql = statement.toUtf8();
        MYSQL_RES* result = nullptr;
        // Every statement must return a result set: mysql_store_result gives null for one that
        // returns none, such as an update, and that throws.
        if (api->mysql_real_query(m_mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0
            || !(result = api->mysql_store_result(m_mysql)))
            throw platform::DbError(QString::fromUtf8(api->mysql_error(m_mysql)));
        const unsigned fields = api->mysql_num_fields(result);
        qint64 count = 0;
        while (MYSQL_ROW row = api->mysql_fetch_row(result)) {
            const unsigned long* lengths = api->mysql_fetch_lengths(result);
            for (unsigned f = 0; f < fields; ++f)
                if (row[f])
                    bytes += lengths[f] ? size_t(static_cast<unsigned char>(row[f][lengths[f] - 1])) + 1 : 1;
            ++count;
        }
        api->mysql_free_result(result);
        rows.push_back(count);
    }
    // Storing into the volatile keeps the byte reads from being dropped.
    fetchedBytes = bytes;
    return rows;
}

} // namespace bench
