/*
 * Builds the per-test world for the updater tests. It makes a temporary program folder holding the
 * copied Updrift binary and its translation files, a key pair made once per suite by the signing
 * script, and a Python HTTP server serving the published folder. SetUpTestSuite must run before
 * publisherKey, foreignKey or sign, since they read the suite's key folder. SetUp lays out
 * prog/inc/, prog/lang/ and site/updates/ under a fresh root and points the platform's program
 * folder at inc/. Tests then publish, sign, start the server, run the tool in-process or as a
 * child process, and inspect the files and the server's request log.
 */
#include "TestPaths.h"
#include "UpdriftFixture.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include "platform/files/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QListWidget>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Shared by every test of the suite: created in SetUpTestSuite and deleted in TearDownTestSuite,
// so the keys are generated once per suite rather than per test.
QTemporaryDir* keyFolder = nullptr;
// Taken from the UpdateKey= line that the genkey run prints; it stays empty if no such line
// appears, which SetUpTestSuite asserts against.
QString updateKeyText;

const QString sourceDir = QStringLiteral(KARVEX_SOURCE_DIR);

// Runs scripts/sign-update.sh under bash with up to 60 seconds to finish. A non-zero exit fails
// the current test and reports the script's stderr, but whatever stdout was produced is still
// returned.
QString runScript(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{sourceDir + QStringLiteral("/scripts/sign-update.sh")} + arguments);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// MultilineOption lets ^ and $ match at every line, so the key line may sit anywhere in the
// output; for example "x\nUpdateKey=abc\n" yields "abc", and no match yields an empty string.
QString updateKeyOf(const QString& output)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^UpdateKey=(\\S+)$"), QRegularExpression::MultilineOption).match(output);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// workFolder must end with a slash, because the file names are appended to it directly.
UpdateServer::UpdateServer(const QString& root, const QString& workFolder)
    : m_root(root), m_rulesFile(workFolder + QStringLiteral("rules.json")),
      m_logFile(workFolder + QStringLiteral("requests.log"))
{
}

// A server that is still running is killed and briefly waited for, so it does not outlive the
// test.
UpdateServer::~UpdateServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Starts the Python server and reads stdout until the first newline appears, 90 seconds pass or
// the process exits; that line must contain "PORT <n>". Without a match m_port stays 0 and false
// is returned. Stderr is forwarded, so server errors appear in the test output.
bool UpdateServer::start(const QString& certificate, const QString& key)
{
    QStringList args{sourceDir + QStringLiteral("/tests/updater/update_server.py"), QStringLiteral("--directory"), m_root,
                     QStringLiteral("--rules"), m_rulesFile, QStringLiteral("--log"), m_logFile};
    if (!certificate.isEmpty())
        args << QStringLiteral("--cert") << certificate << QStringLiteral("--key") << key;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("python3"), args);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains('\n') && clock.elapsed() < 90000 && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
    }
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("PORT (\\d+)")).match(QString::fromUtf8(out));
    m_port = m.hasMatch() ? m.captured(1).toInt() : 0;
    return m_port > 0;
}

QString UpdateServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void UpdateServer::setRules(const QJsonObject& rules)
{
    // Overwrites the file handed to the server as --rules; how update_server.py reads it is up to
    // that script.
    testsupport::writeFile(m_rulesFile, QJsonDocument(rules).toJson());
}

// One entry per non-empty line of the server's log; a log that does not exist yet yields an empty
// list.
QStringList UpdateServer::requests() const
{
    QFile f(m_logFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Polls the log every 20 ms until at least count lines exist or 30 seconds pass, then returns
// whatever is logged, so callers must still check the size.
QStringList UpdateServer::waitForRequests(int count) const
{
    QElapsedTimer clock;
    clock.start();
    QStringList logged = requests();
    while (logged.size() < count && clock.elapsed() < 30000) {
        QThread::msleep(20);
        logged = requests();
    }
    return logged;
}

// Two key pairs: the publisher's, whose printed update key goes into each test's installation.cfg,
// and a foreign one for signatures that must be refused. The assert comes after both script runs.
void UpdriftTest::SetUpTestSuite()
{
    keyFolder = new QTemporaryDir;
    updateKeyText = updateKeyOf(runScript({QStringLiteral("genkey"), publisherKey()}));
    runScript({QStringLiteral("genkey"), foreignKey()});
    ASSERT_FALSE(updateKeyText.isEmpty());
}

void UpdriftTest::TearDownTestSuite()
{
    delete keyFolder;
    keyFolder = nullptr;
}

// Valid only between SetUpTestSuite and TearDownTestSuite; outside that span keyFolder is null.
QString UpdriftTest::publisherKey()
{
    return keyFolder->filePath(QStringLiteral("publisher.pem"));
}

QString UpdriftTest::publisherUpdateKey()
{
    return updateKeyText;
}

QString UpdriftTest::foreignKey()
{
    return keyFolder->filePath(QStringLiteral("foreign.pem"));
}

// A fresh temporary root per test, removed when m_root is destroyed. The built binary is copied
// into inc/ and given the owner-execute bit so runProcess and startProcess can launch it. The two
// .po files go to prog/lang/, one level above the tool folder. Installation gets the publisher's
// key; tests wanting another key call writeInstallation again.
void UpdriftTest::SetUp()
{
    m_root = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_root->isValid());
    ASSERT_TRUE(QDir().mkpath(inc()));
    ASSERT_TRUE(QDir().mkpath(published()));
    ASSERT_TRUE(QDir().mkpath(programFolder() + QStringLiteral("lang")));
    const QString tool = inc() + QStringLiteral("Updrift");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KARVEX_PROGRAM_DIR "/inc/Updrift"), tool));
    QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner);
    for (const char* po : {"Updrift.en.po", "platform_update.en.po"})
        ASSERT_TRUE(QFile::copy(sourceDir + QStringLiteral("/lang/") + QLatin1String(po),
                                programFolder() + QStringLiteral("lang/") + QLatin1String(po)));
    writeInstallation(publisherUpdateKey());
    // In-process runs of the tool resolve their files against this test's inc/; TearDown clears
    // the setting again.
    platform::setProgramFolder(inc());
}

void UpdriftTest::TearDown()
{
    platform::setProgramFolder({});
}

// Parent folders are created first, so a path like inc/backup/Tool.exe works on an empty tree.
void UpdriftTest::put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    testsupport::writeFile(path, content);
}

bool UpdriftTest::isExecutable(const QString& path)
{
    return QFileInfo(path).permission(QFile::ExeOwner);
}

// Binding to port 0 on loopback lets the system pick a free port, which getsockname reads back.
// The socket is closed before returning, so the port is free at that moment but not held.
int UpdriftTest::unusedPort()
{
    // A port the system hands out for a moment and takes back.
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(probe, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
    close(probe);
    return ntohs(address.sin_port);
}

void UpdriftTest::publish(const QString& name, const QByteArray& content)
{
    put(published() + name, content);
}

void UpdriftTest::sign(qint64 release, const QString& expires, const QString& key)
{
    // Runs the script's sign mode over the whole published folder with the release number and the
    // expiry date as given.
    runScript({QStringLiteral("sign"), key, published(), QString::number(release), expires});
}

void UpdriftTest::signBytes(const QString& name, const QString& key)
{
    // Signs the file's raw bytes with openssl pkeyutl -rawin into <name>.sig beside it, without
    // the script, so a test can sign any content it likes.
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"), {"pkeyutl", "-sign", "-rawin", "-inkey", key, "-in",
                                                            published() + name, "-out", published() + name + ".sig"}),
              0);
}

void UpdriftTest::writeSettings(const QString& homepage, const QString& language)
{
    // config.cfg always gets the fixed [Anwendung] section; a Sprache line is added only for a
    // non-empty language, followed by the [Service] Homepage the tool downloads from.
    QByteArray text = "[Anwendung]\nStandort=Lager 1\n";
    if (!language.isEmpty())
        text += "Sprache=" + language.toUtf8() + "\n";
    text += "\n[Service]\nHomepage=" + homepage.toUtf8() + "\n";
    put(inc() + QStringLiteral("config.cfg"), text);
}

void UpdriftTest::writeInstallation(const QString& updateKey)
{
    // Replaces installation.cfg with a single UpdateKey entry.
    put(inc() + QStringLiteral("installation.cfg"), "[Installation]\nUpdateKey=" + updateKey.toUtf8() + "\n");
}

UpdateServer& UpdriftTest::startServer()
{
    // The server's root is the test root's site/ folder, so files in published() are served under
    // /updates/; rules.json and requests.log go into the test root. Homepage then points at the
    // server, and the rewrite drops any language set before.
    m_server = std::make_unique<UpdateServer>(root() + QStringLiteral("site"), root());
    EXPECT_TRUE(m_server->start());
    writeSettings(m_server->address());
    return *m_server;
}

ToolRun UpdriftTest::runTool(const QStringList& arguments, const QStringList& messages, const DownloadLimits& limits)
{
    // The scripted messages are set up before the form is built, because the form's constructor
    // performs the whole run. The results are read from the form before it is destroyed when this
    // function returns.
    testsupport::ScriptedInteraction ui;
    for (const QString& text : messages)
        ui.expectMessage(text);
    TSDIAppForm form(arguments, limits);
    ToolRun run;
    run.ended = ui.ended();
    for (int i = 0; i < form.ListBox1->count(); ++i)
        run.listed << form.ListBox1->item(i)->text();
    run.refusals = form.refusals();
    run.descriptionFailure = form.lastFailure();
    return run;
}

ToolRun UpdriftTest::runUpdate(const QString& version, const QString& keep, const QStringList& messages,
                               const DownloadLimits& limits)
{
    return runTool({QStringLiteral("config.cfg"), QStringLiteral("update"), QStringLiteral("_"), version, keep,
                    QStringLiteral("xxx")},
                   messages, limits);
}

namespace {

void startTool(QProcess& p, const QString& program, const QString& folder, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(QString::fromLatin1(proxy));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForStarted(10000));
}

} // namespace

std::unique_ptr<QProcess> UpdriftTest::startProcess()
{
    // The caller owns the returned process and decides when it ends.
    auto p = std::make_unique<QProcess>();
    startTool(*p, inc() + QStringLiteral("Updrift"), root(), {"config.cfg", "update", "_", "2.9.0", "0", "xxx"});
    return p;
}

ProcessRun UpdriftTest::runProcess(const QStringList& arguments, int timeoutMs)
{
    QProcess p;
    startTool(p, inc() + QStringLiteral("Updrift"), root(), arguments);
    ProcessRun run;
    // On time-out the process is killed and exitCode keeps its default of -1, as it also does
    // after a crash; stdout is read only once the process has ended.
    run.endedByItself = p.waitForFinished(timeoutMs);
    if (!run.endedByItself) {
        p.kill();
        p.waitForFinished(10000);
    } else {
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    run.output = QString::fromUtf8(p.readAllStandardOutput());
    return run;
}

QStringList UpdriftTest::programTree() const
{
    QStringList entries;
    // Hidden and system entries are listed too, so dot-files show up. Folders get a trailing
    // slash, as in "inc/updates/", and sorting makes the result independent of directory order.
    QDirIterator it(programFolder(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(programFolder());
    while (it.hasNext()) {
        const QString path = it.next();
        entries << base.relativeFilePath(path) + (QFileInfo(path).isDir() ? QStringLiteral("/") : QString());
    }
    entries.sort();
    return entries;
}
