#include "UpdriftFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>

namespace {

QTemporaryDir* keyFolder = nullptr;
QString updateKeyText;

const QString sourceDir = QStringLiteral(KARVEX_SOURCE_DIR);

QString runScript(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{sourceDir + QStringLiteral("/scripts/sign-update.sh")} + arguments);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString updateKeyOf(const QString& output)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^UpdateKey=(\\S+)$"), QRegularExpression::MultilineOption).match(output);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString unescaped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

UpdateServer::UpdateServer(const QString& root, const QString& workFolder)
    : root_(root), rulesFile_(workFolder + QStringLiteral("rules.json")),
      logFile_(workFolder + QStringLiteral("requests.log"))
{
}

UpdateServer::~UpdateServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool UpdateServer::start(const QString& certificate, const QString& key)
{
    QStringList args{sourceDir + QStringLiteral("/tests/updater/update_server.py"), QStringLiteral("--directory"), root_,
                     QStringLiteral("--rules"), rulesFile_, QStringLiteral("--log"), logFile_};
    if (!certificate.isEmpty())
        args << QStringLiteral("--cert") << certificate << QStringLiteral("--key") << key;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("python3"), args);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains('\n') && clock.elapsed() < 20000 && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(200);
        out += process_.readAllStandardOutput();
    }
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("PORT (\\d+)")).match(QString::fromUtf8(out));
    port_ = m.hasMatch() ? m.captured(1).toInt() : 0;
    return port_ > 0;
}

QString UpdateServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void UpdateServer::setRules(const QJsonObject& rules)
{
    UpdriftTest::writeFile(rulesFile_, QJsonDocument(rules).toJson());
}

QStringList UpdateServer::requests() const
{
    QFile f(logFile_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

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

void UpdriftTest::SetUp()
{
    root_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(root_->isValid());
    ASSERT_TRUE(QDir().mkpath(inc()));
    ASSERT_TRUE(QDir().mkpath(published()));
    ASSERT_TRUE(QDir().mkpath(programFolder() + QStringLiteral("lang")));
    const QString tool = inc() + QStringLiteral("Updrift");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KARVEX_PROGRAM_DIR "/inc/Updrift"), tool));
    QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner);
    ASSERT_TRUE(QFile::copy(sourceDir + QStringLiteral("/lang/Updrift.en.po"),
                            programFolder() + QStringLiteral("lang/Updrift.en.po")));
    writeInstallation(publisherUpdateKey());
}

void UpdriftTest::writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

QByteArray UpdriftTest::readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool UpdriftTest::isExecutable(const QString& path)
{
    return QFileInfo(path).permission(QFile::ExeOwner);
}

int UpdriftTest::unusedPort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    return probe.serverPort();
}

void UpdriftTest::publish(const QString& name, const QByteArray& content)
{
    writeFile(published() + name, content);
}

void UpdriftTest::sign(const QString& key)
{
    runScript({QStringLiteral("sign"), key, published()});
}

void UpdriftTest::signOne(const QString& name, const QString& key)
{
    QTemporaryDir other;
    writeFile(other.filePath(name), readFile(published() + name));
    runScript({QStringLiteral("sign"), key, other.path()});
    writeFile(published() + name + QStringLiteral(".sig"), readFile(other.filePath(name + QStringLiteral(".sig"))));
}

void UpdriftTest::signWrongly(const QString& name)
{
    QTemporaryDir other;
    writeFile(other.filePath(name), readFile(published() + name) + "tampered");
    runScript({QStringLiteral("sign"), publisherKey(), other.path()});
    writeFile(published() + name + QStringLiteral(".sig"), readFile(other.filePath(name + QStringLiteral(".sig"))));
}

void UpdriftTest::writeSettings(const QString& homepage, const QString& language)
{
    QByteArray text = "[Anwendung]\nStandort=Lager 1\n";
    if (!language.isEmpty())
        text += "Sprache=" + language.toUtf8() + "\n";
    text += "\n[Service]\nHomepage=" + homepage.toUtf8() + "\n";
    writeFile(inc() + QStringLiteral("config.cfg"), text);
}

void UpdriftTest::writeInstallation(const QString& updateKey)
{
    writeFile(inc() + QStringLiteral("installation.cfg"), "[Installation]\nUpdateKey=" + updateKey.toUtf8() + "\n");
}

UpdateServer& UpdriftTest::startServer()
{
    server_ = std::make_unique<UpdateServer>(root() + QStringLiteral("site"), root());
    EXPECT_TRUE(server_->start());
    writeSettings(server_->address());
    return *server_;
}

ToolRun UpdriftTest::runTool(const QStringList& arguments, const QProcessEnvironment& extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(QString::fromLatin1(proxy));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("UPDRIFT_AUTOCLOSE_MESSAGES"), QStringLiteral("1"));
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));

    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(root());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(inc() + QStringLiteral("Updrift"), arguments);
    EXPECT_TRUE(p.waitForStarted(10000));

    ToolRun run;
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 90000) {
        const bool finished = p.waitForFinished(50);
        out += p.readAllStandardOutput();
        if (finished || p.state() == QProcess::NotRunning) {
            run.endedByItself = true;
            break;
        }
        if (out.contains("UPDRIFT-WAITING\n")) {
            run.waitingForUser = true;
            break;
        }
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(10000);
    } else {
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    out += p.readAllStandardOutput();
    run.output = QString::fromUtf8(out);
    const QRegularExpression message(QStringLiteral("^UPDRIFT-MESSAGE \\w+: (.*)$"), QRegularExpression::MultilineOption);
    for (auto it = message.globalMatch(run.output); it.hasNext();)
        run.messages << unescaped(it.next().captured(1));
    return run;
}

ToolRun UpdriftTest::runUpdate(const QString& version, const QString& keep, const QProcessEnvironment& extra)
{
    return runTool({QStringLiteral("config.cfg"), QStringLiteral("update"), QStringLiteral("_"), version, keep,
                    QStringLiteral("xxx")},
                   extra);
}

QStringList UpdriftTest::programTree() const
{
    QStringList entries;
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
