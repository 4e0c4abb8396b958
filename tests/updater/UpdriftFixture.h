#pragma once

#include "updater/SDIMAIN.h"
#include "updater/UrlDownload.h"

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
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

// What one run of the tool's window did.
struct ToolRun {
    bool ended = false;   // the run asked for the end of the tool; otherwise the window waits for the user
    QStringList listed;   // the lines of ListBox1 after the run
    QList<TSDIAppForm::Refusal> refusals;
    QString descriptionFailure; // why the description did not arrive
};

// What one run of the real Updrift binary did.
struct ProcessRun {
    bool endedByItself = false; // the process ended without being killed
    int exitCode = -1;
    QString output;             // standard output
};

// tests/updater/update_server.py on 127.0.0.1, serving a folder.
class UpdateServer {
public:
    UpdateServer(const QString& root, const QString& workFolder);
    ~UpdateServer();

    // With a certificate and key it speaks TLS.
    bool start(const QString& certificate = {}, const QString& key = {});
    int port() const { return m_port; }
    QString address() const; // "http://127.0.0.1:<port>"
    // Misbehaviour per request path, see update_server.py.
    void setRules(const QJsonObject& rules);
    QStringList requests() const;
    // The requests once at least `count` are logged (the server logs after the client left), or
    // after five seconds.
    QStringList waitForRequests(int count) const;

private:
    QString m_root;
    QString m_rulesFile;
    QString m_logFile;
    QProcess m_process;
    int m_port = 0;
};

// A program folder of its own for each test (the tool folder is its "inc/"), and an update folder
// to publish from. The tool runs in-process with the tool folder set to "inc/"; the real binary is
// copied there for the runs that need a process.
class UpdriftTest : public ::testing::Test {
public:
    // Writes the file, creating its folder.
    static void put(const QString& path, const QByteArray& content);
    static bool isExecutable(const QString& path);
    // A port on 127.0.0.1 that nobody listens on.
    static int unusedPort();

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The publisher's key pair (made with scripts/sign-update.sh) and one nobody trusts.
    static QString publisherKey();
    static QString publisherUpdateKey(); // Base64 of the raw public key
    static QString foreignKey();

    QString root() const { return m_root->path() + u'/'; }
    QString programFolder() const { return root() + QStringLiteral("prog/"); }
    QString inc() const { return programFolder() + QStringLiteral("inc/"); }
    QString updates() const { return inc() + QStringLiteral("updates/"); }
    QString published() const { return root() + QStringLiteral("site/updates/"); }

    // A file on the update server; sign() then writes the manifest of the published update.cfg
    // and signs it (scripts/sign-update.sh).
    void publish(const QString& name, const QByteArray& content);
    void sign(qint64 release = 1, const QString& expires = QStringLiteral("2099-12-31"),
              const QString& key = publisherKey());
    // Signs a published file as it stands, as a publisher's key signs any bytes.
    void signBytes(const QString& name, const QString& key = publisherKey());

    void writeSettings(const QString& homepage, const QString& language = {});
    void writeInstallation(const QString& updateKey);

    // Starts the server on published()'s parent folder; Homepage points to it.
    UpdateServer& startServer();
    UpdateServer& server() { return *m_server; }

    // Creates the tool's window with these arguments; the messages it shows must be exactly these.
    ToolRun runTool(const QStringList& arguments, const QStringList& messages = {}, const DownloadLimits& limits = {});
    // "config.cfg update _ <version> <keep> xxx", as the main program starts it.
    ToolRun runUpdate(const QString& version = QStringLiteral("2.9.0"), const QString& keep = QStringLiteral("0"),
                      const QStringList& messages = {}, const DownloadLimits& limits = {});
    // The real binary with these arguments, killed after the time-out.
    ProcessRun runProcess(const QStringList& arguments, int timeoutMs = 60000);
    // The real binary started as the main program starts it, left running.
    std::unique_ptr<QProcess> startProcess();

    // Every file and folder below the program folder, relative, sorted ("inc/updates/").
    QStringList programTree() const;

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<UpdateServer> m_server;
};
