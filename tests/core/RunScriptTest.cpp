#include "TestPaths.h"
#include "CoreFixture.h"

#include "core/karvex_mainsys_config.h"

#include "support/ScriptedInteraction.h"

#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

namespace {

// The developer scripts that start the program against the private server.
class RunScript : public CoreFixture {
protected:
    struct Result {
        int exitCode = -1;
        QString output;
    };
    static Result script(const QString& name, const QStringList& args, const QString& dbPort = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KARVEX_BUILD_DIR", QStringLiteral(KARVEX_PROGRAM_DIR "/.."));
        if (!dbPort.isEmpty())
            env.insert("KARVEX_DB_PORT", dbPort);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KARVEX_SOURCE_DIR "/scripts/") + name, args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
    }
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
    const QString listening = QString::number(TestDatabase::port());
    const Result status = script("dbserver.sh", {"status"}, "1");
    ASSERT_EQ(status.exitCode, 0) << status.output.toStdString();
    EXPECT_TRUE(status.output.contains("on port " + listening)) << status.output.toStdString();
    EXPECT_TRUE(status.output.contains("-P" + listening)) << status.output.toStdString();
}

}  // namespace
