/*
 * Base fixture of the core tests. Each test gets a program folder inside its own temporary
 * directory, an installation file with known pass phrases and admin password, and reset global
 * records. SetUp points the platform's program folder, user name and local app-data folder there
 * before anything reads them, and TearDown clears them again, so no test sees another's folders.
 * The helpers replay the program's start-up, connect a data module to a suite's test database and
 * write encrypted server-settings lines.
 */
#pragma once

#include "core/Hooks.h"
#include "core/InstallationSettings.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"

#include "platform/files/Paths.h"
#include "platform/text/IniFile.h"
#include "platform/text/Translation.h"
#include "platform/ui/Interaction.h"

#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A program folder of its own in a temporary folder, an installation file with known settings and
// fresh configuration records for each test.
class CoreFixture : public ::testing::Test {
protected:
    static constexpr const char* Phrase1 = "Kx7#pLm2!qR9$wT4zV@";
    static constexpr const char* Phrase2 = "N3w$Phr4se-for-DBDMOD-lines_33chr";
    static constexpr const char* AdminPassword = "482913";

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Ends in a slash because every path below is appended to it directly.
        programDir_ = dir_.path() + u'/';
        platform::setProgramFolder(programDir_);
        platform::setUserName(QStringLiteral("tester"));
        platform::setSpecialFolder(platform::SpecialFolder::LocalAppData, programDir_ + QStringLiteral("appdata"));
        // The inc folder must exist before the installation file is written into it and read back
        // below.
        QDir().mkpath(incDir());
        writeInstallation(incDir());
        // Reset before the settings are loaded from the inc folder, so nothing of an earlier test
        // remains in them.
        AppConfig = TAppConfig{};
        DBConfig = TDBConfig{};
        CurrentUser = TUser{};
        MailSettings = TMailSystem{};
        InstallationSettings = TInstallationSettings{};
        // Only the program path, with no further start parameters.
        StartParameters = QStringList{programDir_ + QStringLiteral("Karvex-Tool")};
        AppConfig.ConfigDir = incDir();
        LoadInstallationSettings(incDir());
        platform::Translation::clear();
        hooks().clear();
    }

    void TearDown() override
    {
        platform::Translation::clear();
        platform::setProgramFolder(QString());
        platform::setUserName(QString());
        platform::setSpecialFolder(platform::SpecialFolder::LocalAppData, QString());
        StartParameters.clear();
        hooks().clear();
    }

    static void writeInstallation(const QString& folder, const QString& homepage = QStringLiteral("https://karvex.example"))
    {
        platform::IniFile ini(folder + QStringLiteral("installation.cfg"));
        ini.writeString("Installation", "PassPhrase1", QLatin1String(Phrase1));
        ini.writeString("Installation", "PassPhrase2", QLatin1String(Phrase2));
        ini.writeString("Installation", "DefaultAdminPassword", QLatin1String(AdminPassword));
        ini.writeString("Installation", "Homepage", homepage);
    }

    // The start-up steps of the program entry (src/app/main.cpp) up to the connection.
    static void connectLikeTheProgram()
    {
        RunGuarded(LoadConfigAndConnect);
        SetMainFormCaptions();
    }
    // All of them on a created window; false when the program is to end before its loop.
    static bool startLikeTheProgram(TKarvex_MainForm& form)
    {
        platform::Interaction& seam = platform::interaction();
        connectLikeTheProgram();
        // Checked after the connection and again after FormShow, since either step can ask the
        // program to end; the window is not shown when the connection has already asked for it.
        if (seam.endRequested())
            return false;
        form.show();
        form.FormShow();
        return !seam.endRequested();
    }

    // A fresh, emptied data module connected to the suite's test database.
    static std::unique_ptr<TDataModul> connectedDataModule(TestDatabase& db)
    {
        // The tables are emptied before connecting; when the connection cannot be opened the
        // result is null, which callers assert on.
        db.clearTables();
        auto data = std::make_unique<TDataModul>();
        if (!OpenDatabaseConnection(data->ZConnection, QStringLiteral("MySQL"), TestDatabase::host(), TestDatabase::port(),
                                    db.name(), TestDatabase::user(), TestDatabase::password()))
            data.reset();
        return data;
    }

    QString incDir() const { return programDir_ + QStringLiteral("inc/"); }
    QString configPath() const { return incDir() + QStringLiteral("config.cfg"); }

    static QByteArray readFile(const QString& path) { return testsupport::readFile(path); }
    static void writeFile(const QString& path, const QByteArray& data) { testsupport::writeFile(path, data); }
    // The lines of a server-settings file, each "name=value" encrypted with pass phrase 2.
    static QByteArray moduleConfig(const QList<QPair<QString, QString>>& entries)
    {
        QByteArray out;
        for (const auto& [name, value] : entries)
            out += EncryptWithPassPhrase(Phrase2, name + u'=' + value).toLatin1() + "\r\n";
        return out;
    }

    QTemporaryDir dir_;
    QString programDir_;
};
