#include "TestPaths.h"
#include "CoreFixture.h"

#include "core/karvex_mainsys_config.h"

#include "support/ScriptedInteraction.h"

#include <QFileInfo>
#include <QProcess>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A port on 127.0.0.1 that nothing listens on at the moment.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

// The developer scripts that start the program against the private server.
class RunScript : public CoreFixture {
protected:
    struct Result {
        int exitCode = -1;
        QString output;
    };
    // `environment` is set on top of the test's own.
    static Result script(const QString& name, const QStringList& args, const QMap<QString, QString>& environment = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KARVEX_BUILD_DIR", QStringLiteral(KARVEX_PROGRAM_DIR "/.."));
        for (auto it = environment.begin(); it != environment.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KARVEX_SOURCE_DIR "/scripts/") + name, args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
    }
    // A server of scripts/dbserver.sh in a folder of its own on a free port, started by `start()`
    // and stopped at the end of the test. Its environment's temporary folder (TMPDIR) is one of
    // the test's too, so that a server that took it could not touch the machine's /tmp.
    class PrivateServer {
    public:
        PrivateServer() : m_port(QString::number(freePort())) {}
        ~PrivateServer()
        {
            if (m_started)
                script("dbserver.sh", {"stop"}, environment());
        }
        Result start()
        {
            m_started = true;
            return script("dbserver.sh", {"start"}, environment());
        }
        // Another call of the script on the same folder; `port` as its KARVEX_DB_PORT.
        Result run(const QString& command, const QString& port) const
        {
            QMap<QString, QString> env = environment();
            env.insert("KARVEX_DB_PORT", port);
            return script("dbserver.sh", {command}, env);
        }
        // The first value the server gives for the statement, read through its socket.
        QString value(const QString& sql) const
        {
            QProcess client;
            client.start("mariadb", {"--no-defaults", "-uroot", "--socket=" + folder() + "/mysqld.sock", "-N", "-e", sql});
            EXPECT_TRUE(client.waitForFinished(30000));
            return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
        }
        QString folder() const { return m_folder.path(); }
        QString sharedTemp() const { return m_sharedTemp.path(); }
        const QString& port() const { return m_port; }

    private:
        QMap<QString, QString> environment() const
        {
            return {{"KARVEX_DB_DIR", folder()}, {"KARVEX_DB_PORT", m_port}, {"TMPDIR", sharedTemp()}};
        }
        QTemporaryDir m_folder;
        QTemporaryDir m_sharedTemp;
        QString m_port;
        bool m_started = false;
    };

    int portInServerSettings(const QString& folder)
    {
        AppConfig.ConfigDir = folder + u'/';
        EXPECT_TRUE(LoadInstallationSettings(AppConfig.ConfigDir));
        testsupport::ScriptedInteraction ui;
        EXPECT_TRUE(ReadModuleConfig());
        return DBConfig.Port;
    }
};

TEST_F(RunScript, ServerSettingsAreWrittenAgainOnlyWhenThePortChanged)
{
    const QString folder = programDir_ + "bin/inc";
    const mode_t umask = ::umask(022);
    Result first = script("serversettings.sh", {folder, "33401"});
    ::umask(umask);
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    EXPECT_EQ(QFile::permissions(folder + "/installation.cfg") & 0xF0FF, ownerOnly);
    EXPECT_EQ(QFile::permissions(folder + "/dbdmod.src") & 0xF0FF, ownerOnly);
    EXPECT_TRUE(first.output.contains("written")) << first.output.toStdString();
    EXPECT_EQ(portInServerSettings(folder), 33401);
    const QByteArray installation = readFile(folder + "/installation.cfg");
    const QByteArray settings = readFile(folder + "/dbdmod.src");

    Result same = script("serversettings.sh", {folder, "33401"});
    ASSERT_EQ(same.exitCode, 0);
    EXPECT_EQ(same.output, "");
    EXPECT_EQ(readFile(folder + "/dbdmod.src"), settings);

    // A wider old file is replaced by an owner-only one.
    ASSERT_TRUE(QFile::setPermissions(folder + "/dbdmod.src", ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    Result changed = script("serversettings.sh", {folder, "33402"});
    ASSERT_EQ(changed.exitCode, 0);
    EXPECT_EQ(QFile::permissions(folder + "/dbdmod.src") & 0xF0FF, ownerOnly);
    EXPECT_TRUE(changed.output.contains("33402")) << changed.output.toStdString();
    EXPECT_EQ(portInServerSettings(folder), 33402);
    EXPECT_EQ(readFile(folder + "/installation.cfg"), installation);  // the pass phrases stay
}

TEST_F(RunScript, ServerStatusNamesThePortTheServerListensOn)
{
    PrivateServer server;
    ASSERT_NE(server.port(), "0");
    const Result started = server.start();
    ASSERT_EQ(started.exitCode, 0) << started.output.toStdString();

    const Result status = server.run("status", "1");
    ASSERT_EQ(status.exitCode, 0) << status.output.toStdString();
    EXPECT_TRUE(status.output.contains("on port " + server.port())) << status.output.toStdString();
    EXPECT_TRUE(status.output.contains("-P" + server.port())) << status.output.toStdString();
}

// A MariaDB start deletes every "#sql" file in its temporary folder: the private server has one
// of its own, so the files of another server in the shared one stay.
TEST_F(RunScript, ServerStartLeavesTheTemporaryFilesOfOtherServersAlone)
{
    PrivateServer server;
    ASSERT_NE(server.port(), "0");
    const QStringList others = {"#sql-temptable-5c2a-7-1f.MAI", "#sql-temptable-5c2a-7-1f.MAD", "#sql-alter-5c2a-3.frm"};
    for (const QString& name : others)
        writeFile(server.sharedTemp() + u'/' + name, "in use");

    const Result started = server.start();
    ASSERT_EQ(started.exitCode, 0) << started.output.toStdString();
    for (const QString& name : others)
        EXPECT_EQ(readFile(server.sharedTemp() + u'/' + name).toStdString(), "in use") << name.toStdString();
    const QString own = QFileInfo(server.folder() + "/tmp").canonicalFilePath();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(QFileInfo(server.value("select @@tmpdir")).canonicalFilePath().toStdString(), own.toStdString());
}

}  // namespace
