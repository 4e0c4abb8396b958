/*
 * Checks that the make_dbdmod tool, run as a separate process, writes an installation file and a
 * data module settings file that the program's own loaders read back with the values given on its
 * command line. The first test also checks that both files are owner-only and that a second run
 * keeps an existing installation.cfg byte for byte. The second test checks exit code 2 for a
 * non-numeric port and for too few arguments, and that no dbdmod.src is written.
 */
#include "TestPaths.h"
#include "CoreFixture.h"

#include "support/ScriptedInteraction.h"

#include <QProcess>

#include <sys/stat.h>

namespace {

// The installation tool and the program agree: what the tool writes, the program reads.
class MakeDbdmodTest : public CoreFixture {
protected:
    static QString tool() { return QStringLiteral(KARVEX_PROGRAM_DIR "/../tools/make_dbdmod"); }
    // Waits up to 30 seconds; a run that does not finish in time fails the expectation, and the
    // exit code is still returned.
    int run(const QStringList& args)
    {
        QProcess process;
        process.start(tool(), args);
        EXPECT_TRUE(process.waitForFinished(30000));
        return process.exitCode();
    }
};

TEST_F(MakeDbdmodTest, WritesServerSettingsTheProgramReads)
{
    ASSERT_TRUE(QFile::exists(tool())) << tool().toStdString();
    const QString folder = programDir_ + "fresh/inc";
    // With umask 022 a plain new file would be readable by group and others, so the owner-only
    // checks below test what the tool sets itself; the previous mask is restored right after the
    // run.
    const mode_t umask = ::umask(022);
    ASSERT_EQ(run({folder, "127.0.0.1", "33306", "karvex", "karvex", "pa=ss wört"}), 0);
    ::umask(umask);
    // Both hold secrets: owner-only in a fresh folder.
    EXPECT_EQ(QFile::permissions(folder + "/installation.cfg") & 0x0FFF, QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QFile::permissions(folder + "/dbdmod.src") & 0x0FFF, QFile::ReadUser | QFile::WriteUser);

    AppConfig.ConfigDir = folder + u'/';
    AppConfig.DbModFile = true;
    ASSERT_TRUE(LoadInstallationSettings(AppConfig.ConfigDir));
    // The pass phrase read from installation.cfg must be 33 characters long.
    EXPECT_EQ(InstallationSettings.PassPhrase2.size(), 33);
    testsupport::ScriptedInteraction ui;
    ASSERT_TRUE(ReadModuleConfig());
    EXPECT_EQ(DBConfig.Protokoll, "MySQL");
    EXPECT_EQ(DBConfig.Server, "127.0.0.1");
    EXPECT_EQ(DBConfig.Port, 33306);
    EXPECT_EQ(DBConfig.Zeitzone, "0:00");
    EXPECT_EQ(DBConfig.Datenbank, "karvex");
    EXPECT_EQ(DBConfig.User, "karvex");
    EXPECT_EQ(DBConfig.Passwort, QString::fromUtf8("pa=ss wört"));

    // An existing installation file is used, not replaced.
    const QByteArray installation = readFile(folder + "/installation.cfg");
    // The second run passes other server values; only installation.cfg is compared afterwards.
    ASSERT_EQ(run({folder, "db.local", "3306", "k", "u", "p"}), 0);
    EXPECT_EQ(readFile(folder + "/installation.cfg"), installation);
}

TEST_F(MakeDbdmodTest, RefusesABadPortAndWritesNothing)
{
    const QString folder = programDir_ + "bad/inc";
    EXPECT_EQ(run({folder, "127.0.0.1", "33x06", "karvex", "karvex", "karvex"}), 2);
    EXPECT_EQ(run({folder, "127.0.0.1"}), 2);
    EXPECT_FALSE(QFile::exists(folder + "/dbdmod.src"));
}

}  // namespace
