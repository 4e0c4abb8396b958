#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

// What one run of the real Updrift binary did.
struct ToolRun {
    int exitCode = -1;
    bool endedByItself = false;  // the process ended without being closed
    bool waitingForUser = false; // the window stayed open after the run
    QStringList messages;        // texts of the message boxes, in order
    QString output;              // standard output as it came
};

// tests/updater/update_server.py on 127.0.0.1, serving a folder.
class UpdateServer {
public:
    UpdateServer(const QString& root, const QString& workFolder);
    ~UpdateServer();

    // With a certificate and key it speaks TLS.
    bool start(const QString& certificate = {}, const QString& key = {});
    int port() const { return port_; }
    QString address() const; // "http://127.0.0.1:<port>"
    // Misbehaviour per request path, see update_server.py.
    void setRules(const QJsonObject& rules);
    QStringList requests() const;

private:
    QString root_;
    QString rulesFile_;
    QString logFile_;
    QProcess process_;
    int port_ = 0;
};

// A program folder of its own for each test, with the Updrift binary copied
// into its "inc/", and an update folder to publish from.
class UpdriftTest : public ::testing::Test {
public:
    static void writeFile(const QString& path, const QByteArray& content);
    static QByteArray readFile(const QString& path);
    static bool isExecutable(const QString& path);
    // A port on 127.0.0.1 that nobody listens on.
    static int unusedPort();

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // The publisher's key pair (made with scripts/sign-update.sh) and one nobody trusts.
    static QString publisherKey();
    static QString publisherUpdateKey(); // Base64 of the raw public key
    static QString foreignKey();

    QString root() const { return root_->path() + u'/'; }
    QString programFolder() const { return root() + QStringLiteral("prog/"); }
    QString inc() const { return programFolder() + QStringLiteral("inc/"); }
    QString updates() const { return inc() + QStringLiteral("updates/"); }
    QString published() const { return root() + QStringLiteral("site/updates/"); }

    // A file on the update server; sign() then signs every published file.
    void publish(const QString& name, const QByteArray& content);
    void sign(const QString& key = publisherKey());
    // Signs one published file with the given key.
    void signOne(const QString& name, const QString& key);
    // Overwrites one signature with the publisher key's signature of other bytes.
    void signWrongly(const QString& name);

    void writeSettings(const QString& homepage, const QString& language = {});
    void writeInstallation(const QString& updateKey);

    // Starts the server on published()'s parent folder; Homepage points to it.
    UpdateServer& startServer();
    UpdateServer& server() { return *server_; }

    ToolRun runTool(const QStringList& arguments, const QProcessEnvironment& extra = {});
    // "config.cfg update _ <version> <keep> xxx", as the main program starts it.
    ToolRun runUpdate(const QString& version = QStringLiteral("2.9.0"), const QString& keep = QStringLiteral("0"),
                      const QProcessEnvironment& extra = {});

    // Every file and folder below the program folder, relative, sorted ("inc/updates/").
    QStringList programTree() const;

private:
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<UpdateServer> server_;
};
