#include "core/karvex_mainsys.h"

#include "core/DBConnect.h"
#include "core/Housekeeping.h"
#include "core/InstallationSettings.h"
#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_location.h"
#include "core/karvex_mainsys_resstrings.h"
#include "core/karvex_mainsys_session.h"
#include "core/Session.h"
#include "core/vinfo.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/ui/Interaction.h"
#include "platform/update/UpdateLock.h"
#include "platform/update/UpdatePlacement.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

using platform::interaction;

TAppConfig AppConfig;
TDBConfig DBConfig;
TUser CurrentUser;
TFilter ListFilter;
TMailSystem MailSettings;
QStringList StartParameters;

namespace {

constexpr const char* SessionStatement = "SET SESSION sql_mode=(SELECT REPLACE(@@sql_mode,\"ONLY_FULL_GROUP_BY\",\"\"))";

const QString lineBreak = QStringLiteral("\n\r");

// Step 7: no usable connection settings. False when the program is to end.
bool askForConnectionSettings()
{
    interaction().information(rssetupdatabasefirst);
    if (!AppConfig.SuperAdminPassword.isEmpty()) {
        if (InputSuperAdminPassword() != AppConfig.SuperAdminPassword) {
            interaction().error(rspasswordmismatch.text() + u'.' + lineBreak + rsaccessdeniedprogramends.text());
            interaction().requestEnd();
            return false;
        }
        ShowDBConnectForm();
        return !interaction().endRequested();
    }
    const bool remove = interaction().message({platform::MessageKind::Error, {},
                                               rssuperadminpasswordremoved.text() + u'.' + lineBreak
                                                   + rsaccessdeniedforsecurity.text() + lineBreak
                                                   + rsdeleteunusableconfig.text(),
                                               platform::MessageButtons::YesNo, platform::Answer::No})
                        == platform::Answer::Yes;
    if (remove) {
        QFile::remove(ConfigFilePath());
        if (!QFile::exists(ConfigFilePath()))
            interaction().information(rsconfigdeleted);
    }
    interaction().requestEnd();
    return false;
}

void runSessionStatement()
{
    platform::Query sessionMode(&DataModul->ZConnection);
    sessionMode.sql().add(QLatin1String(SessionStatement));
    sessionMode.execSql();
}

void setupUsersFolder()
{
    QString base = platform::programFolder() + QStringLiteral("inc");
    if (IsNetworkPath(platform::programFolder())) {
        base = platform::localAppDataFolder() + AppConfig.AppName + QStringLiteral("/inc");
        platform::forceDirectories(base);
        HidePath(base);
    }
    const QString users = base + QStringLiteral("/.users");
    platform::forceDirectories(users);
    HidePath(users);
    AppConfig.UsersDir = users + u'/';
}

}  // namespace

QString ProgramVersionText()
{
    TVersionInfo info;
    info.LoadVersionResource();
    const auto& v = info.FileVersion();
    return QString::asprintf("%d.%d.%d", v[0], v[1], v[2]);
}

void ReadProgramVersion()
{
    AppConfig.AppVersion = ProgramVersionText();
}

void RestoreInterruptedUpdate()
{
    const QString programFolder = platform::programFolder();
    const QString left = platform::LeftPlacementJournal(programFolder);
    if (left.isEmpty() && platform::LeftStagingFolders(programFolder).isEmpty())
        return;
    const platform::UpdateLock running(programFolder + QStringLiteral("inc/"));
    if (!running.acquired()) {
        // An update in progress, or a folder this user cannot lock: the journal stays, and is named;
        // staging folders alone stay for a later start.
        const QString reason = running.error() == EWOULDBLOCK ? rsupdatelockheld.text()
                                                              : QString::fromLocal8Bit(std::strerror(running.error()));
        if (!left.isEmpty())
            interaction().error(rsupdatejournallocked.text().arg(left, reason));
        return;
    }
    if (const QStringList kept = platform::RemoveLeftStagingFolders(programFolder); !kept.isEmpty())
        interaction().error(rsupdatestagingkept.text() + u'\n' + kept.join(u'\n'));
    const platform::InterruptedPlacement found = platform::RestoreInterruptedPlacement(programFolder);
    if (found.journal.isEmpty())
        return;
    if (found.unreadable)
        interaction().error(rsupdatejournalunreadable.text().arg(found.journal, found.problem));
    else if (found.untrusted)
        interaction().error(rsupdatejournalnottrusted.text().arg(found.journal, found.problem));
    else if (!found.failures.isEmpty())
        interaction().error(rsupdatenotputback.text() + u'\n' + found.failures.join(u'\n') + u'\n'
                            + rsupdatejournalkept.text().arg(found.journal));
    else
        interaction().information(rsupdateputback.text().arg(found.restored));
}

void LoadConfigAndConnect()
{
    SetupLanguage();
    RestoreInterruptedUpdate();  // before anything else reads the program folder
    const QString configDir = platform::programFolder() + QStringLiteral("inc");
    platform::forceDirectories(configDir);
    HidePath(configDir);
    AppConfig.ConfigDir = configDir + u'/';
    if (const QStringList wide = RestrictSecretFiles(AppConfig.ConfigDir); !wide.isEmpty())
        interaction().warning(rssecretfilesopen.text() + u'\n' + wide.join(u'\n'));
    if (TInstallationProblem problem; !LoadInstallationSettings(AppConfig.ConfigDir, &problem)) {
        QString text = problem.kind == TInstallationProblem::KeyMissing ? rsinstallationkeymissing.text()
                       : problem.kind == TInstallationProblem::NotWritten ? rsinstallationnotwritten.text()
                                                                           : rsinstallationnotreadable.text();
        text += QStringLiteral(": ") + problem.file;
        if (!problem.key.isEmpty())
            text += QStringLiteral(", ") + problem.key;
        interaction().error(text + u'\n' + rsprogramwillend.text());
        interaction().requestEnd();
        return;
    }
    AppConfig.DbModFile = QFile::exists(AppConfig.ConfigDir + QLatin1String(ModuleConfigFileName));
    if (!QFile::exists(ConfigFilePath()) && !CreateDefaultConfig())
        return;
    if (!ReadConfig())
        return;
    if (!DBConfig.Server.isEmpty() && DBConfig.Port != 0 && !DBConfig.Datenbank.isEmpty())
        DataModul->ConnectDatabase();
    else if (!askForConnectionSettings())
        return;
    if (DataModul->connected())
        runSessionStatement();
    ApplyDeveloperParameter();
}

void ApplyDeveloperParameter()
{
    session().setDeveloperMode(false);
    bool asked = false;
    for (const QString& parameter : StartParameters) {
        if (!parameter.contains(QLatin1String("developer=")) || !DataModul->connected())
            continue;
        const QString systemId = parameter.mid(parameter.indexOf(u'=') + 1);
        platform::Query developerSite(&DataModul->ZConnection);
        developerSite.sql().add(QStringLiteral("select id, systemid, standort, std"));
        developerSite.sql().add(QStringLiteral("from standorte"));
        developerSite.sql().add(QStringLiteral("where systemid = :ParSysID and std = 1"));
        developerSite.paramByName(QStringLiteral("ParSysID")).setAsString(systemId);
        developerSite.open();
        if (developerSite.isEmpty())
            continue;
        // Developer mode makes the Windows user an administrator: only after the super-admin
        // password, asked once.
        if (!CurrentUser.SuperAdmin && !asked) {
            asked = true;
            AskSuperAdminPassword();
        }
        if (!CurrentUser.SuperAdmin)
            return;
        session().setDeveloperMode(true);
        if (developerSite.fieldByName(QStringLiteral("systemid")).asString() != AppConfig.SystemID) {
            session().setSite(developerSite.fieldByName(QStringLiteral("id")).asInteger());
            AppConfig.SystemID = developerSite.fieldByName(QStringLiteral("systemid")).asString();
            AppConfig.Standort = developerSite.fieldByName(QStringLiteral("standort")).asString();
        }
    }
}

void StartMainSystem()
{
    AppConfig.AppName = ProgramNameFromFile(StartParameters.value(0, QCoreApplication::applicationFilePath()));
    setupUsersFolder();
    ReadProgramVersion();
    if (!DataModul->connected())
        return;
    AppConfig.DBVersion = GreatestVersionOf(QStringLiteral("select appv.DBVersion from appversion appv where DBVersion LIKE '%.%' "));
    SetupLanguage();
    SetupHelp();
    SetupLocation();
    RunStartupHousekeeping();
    AutoLoginWindowsUser();
}
