// The reference of the start-up bench: an empty Qt main window that opens one database
// connection (settings from the environment) and ends at its first paint.

#include "platform/db/Connection.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::Connection connection;
    connection.setHostName(qEnvironmentVariable("KARVEX_TEST_DB_HOST", QStringLiteral("127.0.0.1")));
    connection.setPort(qEnvironmentVariable("KARVEX_TEST_DB_PORT", QStringLiteral("33306")).toInt());
    connection.setUser(qEnvironmentVariable("KARVEX_TEST_DB_USER", QStringLiteral("root")));
    connection.setPassword(qEnvironmentVariable("KARVEX_TEST_DB_PASSWORD"));
    connection.setDatabase(qEnvironmentVariable("KARVEX_BENCH_DATABASE"));
    try {
        connection.connect();
    } catch (const std::exception&) {
        return 2;
    }
    QMainWindow window;
    window.setObjectName(QStringLiteral("EmptyWindow"));
    window.show();
    return app.exec();
}
