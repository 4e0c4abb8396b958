#pragma once

// The test server a benchmark fills its own database on, and the schema it loads there.

#include "platform/db/Connection.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace bench {

inline QString env(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// KARVEX_TEST_DB_HOST, _PORT (else KARVEX_DB_PORT), _USER and _PASSWORD.
struct Server {
    QString host = env("KARVEX_TEST_DB_HOST", "127.0.0.1");
    int port = env("KARVEX_TEST_DB_PORT", env("KARVEX_DB_PORT", "33306")).toInt();
    QString user = env("KARVEX_TEST_DB_USER", "root");
    QString password = qEnvironmentVariable("KARVEX_TEST_DB_PASSWORD");

    void configure(platform::Connection& c, const QString& database) const
    {
        c.setHostName(host);
        c.setPort(port);
        c.setUser(user);
        c.setPassword(password);
        c.setDatabase(database);
    }
};

// Creates the tables of db/schema.sql.
inline void loadSchema(platform::Connection& c)
{
    QFile schema(QStringLiteral(KARVEX_SCHEMA_FILE));
    if (!schema.open(QIODevice::ReadOnly))
        throw platform::DbError("cannot read " + schema.fileName());
    for (const QString& statement : QString::fromUtf8(schema.readAll()).split(QRegularExpression(";\\s*\\n"))) {
        const QStringList lines = statement.split('\n');
        if (!std::all_of(lines.begin(), lines.end(), [](const QString& l) {
                return l.trimmed().isEmpty() || l.trimmed().startsWith("--");
            }))
            c.exec(statement);
    }
}

}  // namespace bench
