/*
 * Runs the program's start-up in two phases and defines the global records that other subsystems
 * read. LoadConfigAndConnect goes first: language, restore of an interrupted update, the hidden
 * inc folder, installation settings, the config file, a database connection when the settings are
 * complete, then the developer parameter. Any failure either returns early or calls
 * interaction().requestEnd(). StartMainSystem comes after it and does its database-dependent steps
 * only with a live connection. The restore helpers turn journal results into one message, cutting
 * long lists to a screenful.
 */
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
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

using platform::interaction;

// AppConfig.ConfigDir is empty until LoadConfigAndConnect sets it, and ConfigFilePath builds on
// it.
TAppConfig AppConfig;
TDBConfig DBConfig;
TUser CurrentUser;
TFilter ListFilter;
TMailSystem MailSettings;
// Command-line arguments: entry 0 is taken as the program file, and the "lang=" and "developer="
// entries are scanned by the config and developer-mode code.
QStringList StartParameters;

namespace {

// Removes ONLY_FULL_GROUP_BY from this connection's sql_mode, so grouped queries may select
// columns outside their GROUP BY. It is a session setting, so it is run right after the connection
// is made.
constexpr const char* SessionStatement = "SET SESSION sql_mode=(SELECT REPLACE(@@sql_mode,\"ONLY_FULL_GROUP_BY\",\"\"))";

const QString lineBreak = QStringLiteral("\n\r");

// Step 7: no usable connection settings. False when the program is to end.
bool askForConnectionSettings()
{
    interaction().information(rssetupdatabasefirst);
    // With a super-admin password stored, only someone who knows it reaches the connection form; a
    // wrong entry ends the program.
    if (!AppConfig.SuperAdminPassword.isEmpty()) {
        if (InputSuperAdminPassword() != AppConfig.SuperAdminPassword) {
            interaction().error(rspasswordmismatch.text() + u'.' + lineBreak + rsaccessdeniedprogramends.text());
            interaction().requestEnd();
            return false;
        }
        ShowDBConnectForm();
        // False also when the connection form itself asked the program to end.
        return !interaction().endRequested();
    }
    // Without a stored password nobody can be checked, so the only offer is deleting the config
    // file; the preset answer is No.
    const bool remove = interaction().message({platform::MessageKind::Error, {},
                                               rssuperadminpasswordremoved.text() + u'.' + lineBreak
                                                   + rsaccessdeniedforsecurity.text() + lineBreak
                                                   + rsdeleteunusableconfig.text(),
                                               platform::MessageButtons::YesNo, platform::Answer::No})
                        == platform::Answer::Yes;
    if (remove) {
        QFile::remove(ConfigFilePath());
        // The confirmation appears only if the file is really gone; a failed remove shows nothing,
        // and the program ends either way.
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

// The users folder sits under the program's inc folder, unless the program runs from a network
// path. Then it goes under the local app-data folder named by AppName, e.g.
// <localAppData>/<AppName>/inc/.users/, so AppName must be set first, as StartMainSystem does.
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
    // The trailing slash lets callers append file names directly.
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

namespace {

// At most 20 lines of a list go into a message box, each at most 300 characters.
constexpr int ScreenfulLines = 20;
constexpr int LineWidth = 300;

// A path or reason read from a file on disk can be of any length: its middle goes.
QString shortLine(const QString& line)
{
    // Keeps 150 characters from each end around " … ". A 400-character path becomes its first 150
    // and last 150 characters; a line of exactly 300 stays whole.
    return line.size() <= LineWidth ? line : line.left(LineWidth / 2) + QStringLiteral(" … ") + line.right(LineWidth / 2);
}

}  // namespace

QString ScreenfulList(const QString& heading, const QStringList& lines)
{
    // Only a list too long for the box is logged in full, so the cut loses nothing from the log.
    if (lines.size() > ScreenfulLines)
        qWarning().noquote() << heading + u'\n' + lines.join(u'\n');
    QStringList shown;
    for (qsizetype i = 0; i < lines.size() && i < ScreenfulLines; ++i)
        shown << shortLine(lines[i]);
    // E.g. 25 lines: 20 are shown, then rsandmore with 5.
    if (lines.size() > ScreenfulLines)
        shown << rsandmore.text().arg(lines.size() - ScreenfulLines);
    return shown.join(u'\n');
}

TRestoreReport DescribeRestore(const std::vector<platform::InterruptedPlacement>& found, bool namingSpent)
{
    TRestoreReport report;
    QStringList paragraphs;
    // Each journal gets at most one paragraph, chosen in this order: unreadable, untrusted, files
    // not put back, then a plain report of what was put back.
    for (const platform::InterruptedPlacement& journal : found) {
        // journalLeft is set for every journal, including those skipped below for having nothing
        // to say.
        report.journalLeft = report.journalLeft || journal.left();
        const QString problem = shortLine(journal.problem);
        QString paragraph;
        if (journal.unreadable) {
            paragraph = rsupdatejournalunreadable.text().arg(journal.journal, problem);
        } else if (journal.untrusted) {
            paragraph = rsupdatejournalnottrusted.text().arg(journal.journal, problem);
        } else if (!journal.failures.isEmpty()) {
            paragraph = rsupdatenotputback.text() + u'\n' + ScreenfulList(rsupdatenotputback.text() + u' ' + journal.journal, journal.failures)
                        + u'\n' + rsupdatejournalkept.text().arg(journal.journal);
        } else {
            // Nothing put back: the folder was as the update left it, so there was no reset to speak of.
            if (journal.restored > 0)
                paragraph = rsupdateputback.text().arg(journal.restored).arg(journal.journal);
            // A journal that stays is named only if files were put back this time or namingSpent
            // is set. With restored 0 and namingSpent false the paragraph stays empty and the
            // journal is skipped.
            if (!journal.stays.isEmpty() && (journal.restored > 0 || namingSpent)) {
                if (!paragraph.isEmpty())
                    paragraph += u'\n';
                paragraph += rsupdatejournalstays.text().arg(journal.journal, journal.stays);
            }
            if (paragraph.isEmpty())
                continue;
        }
        // trouble counts left() only for journals that produced a paragraph, so a skipped journal
        // can set journalLeft without setting trouble.
        report.trouble = report.trouble || journal.left();
        paragraphs << paragraph;
    }
    report.text = paragraphs.join(QStringLiteral("\n\n"));
    return report;
}

void RestoreInterruptedUpdate()
{
    const QString programFolder = platform::programFolder();
    const QStringList left = platform::LeftPlacementJournals(programFolder);
    // Nothing left by an update on disk: return without touching the lock.
    if (left.isEmpty() && platform::LeftStagingFolders(programFolder).isEmpty()
        && platform::UntrustedStagingFolders(programFolder).isEmpty())
        return;
    // The restore goes on only if this lock in the program's inc/ folder is acquired.
    const platform::UpdateLock running(programFolder + QStringLiteral("inc/"));
    if (!running.acquired()) {
        // An update in progress, or a lock this user cannot take: the journals stay, and are named;
        // staging folders alone stay for a later start.
        const QString reason = running.heldElsewhere() ? rsupdatelockheld.text() : running.problem();
        // Without the lock only journals are reported; leftover staging folders remain without a
        // message.
        if (!left.isEmpty())
            interaction().error(rsupdatejournallocked.text().arg(left.join(QStringLiteral(", ")), reason));
        return;
    }
    // Untrusted staging folders are named in an error before the left staging folders are removed.
    if (const QStringList untrusted = platform::UntrustedStagingFolders(programFolder); !untrusted.isEmpty())
        interaction().error(rsupdatestagingnottrusted.text() + u'\n'
                            + ScreenfulList(rsupdatestagingnottrusted.text(), untrusted));
    if (const QStringList kept = platform::RemoveLeftStagingFolders(programFolder); !kept.isEmpty())
        interaction().error(rsupdatestagingkept.text() + u'\n' + ScreenfulList(rsupdatestagingkept.text(), kept));
    // With namingSpent false, a journal that stays with nothing put back is not mentioned at
    // start-up.
    const TRestoreReport report = DescribeRestore(platform::RestoreInterruptedPlacements(programFolder), false);
    if (report.text.isEmpty())
        return;
    // Error box when something is left for the user to look at, otherwise an information box.
    if (report.trouble)
        interaction().error(report.text);
    else
        interaction().information(report.text);
}

void LoadConfigAndConnect()
{
    // SetupLanguage runs here before the config file is read, and again in StartMainSystem.
    SetupLanguage();
    RestoreInterruptedUpdate();  // before anything else reads the program folder
    const QString configDir = platform::programFolder() + QStringLiteral("inc");
    // Creates and hides inc if absent; ConfigDir gets a trailing slash because ConfigFilePath
    // appends the file name directly.
    platform::forceDirectories(configDir);
    HidePath(configDir);
    AppConfig.ConfigDir = configDir + u'/';
    // Too-open secret files are listed in a warning, but start-up continues.
    if (const QStringList wide = RestrictSecretFiles(AppConfig.ConfigDir); !wide.isEmpty())
        interaction().warning(rssecretfilesopen.text() + u'\n' + wide.join(u'\n'));
    // A missing key, an unwritten file and an unreadable file each get their own text, plus the
    // file and the key when known; then the program ends.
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
    // DbModFile says a module file supplies the server settings; ReadConfig and the first write
    // then skip the server keys of the INI.
    AppConfig.DbModFile = QFile::exists(AppConfig.ConfigDir + QLatin1String(ModuleConfigFileName));
    // The first start creates the config file; declining to give a location ends start-up here.
    if (!QFile::exists(ConfigFilePath()) && !CreateDefaultConfig())
        return;
    if (!ReadConfig())
        return;
    // Connects only with server, port and database all set; otherwise the user is asked, and a
    // false answer stops start-up before the developer parameter.
    if (!DBConfig.Server.isEmpty() && DBConfig.Port != 0 && !DBConfig.Datenbank.isEmpty())
        DataModul->ConnectDatabase();
    else if (!askForConnectionSettings())
        return;
    // The session statement needs a live connection, which neither path above guarantees.
    if (DataModul->connected())
        runSessionStatement();
    ApplyDeveloperParameter();
}

void ApplyDeveloperParameter()
{
    // Reset first, so a run without a matching argument leaves developer mode off.
    session().setDeveloperMode(false);
    bool asked = false;
    for (const QString& parameter : StartParameters) {
        // Any argument containing "developer=" counts; the text after its first "=" is taken as
        // the system id.
        if (!parameter.contains(QLatin1String("developer=")) || !DataModul->connected())
            continue;
        const QString systemId = parameter.mid(parameter.indexOf(u'=') + 1);
        platform::Query developerSite(&DataModul->ZConnection);
        developerSite.sql().add(QStringLiteral("select id, systemid, standort, std"));
        developerSite.sql().add(QStringLiteral("from standorte"));
        // Only a site with that system id and std = 1 qualifies; no row moves on to the next
        // argument.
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
        // A wrong or missing super-admin password ends the scan with developer mode off.
        if (!CurrentUser.SuperAdmin)
            return;
        session().setDeveloperMode(true);
        // Site and system id change only when the developer site differs from the configured one;
        // with several matching arguments the last one wins.
        if (developerSite.fieldByName(QStringLiteral("systemid")).asString() != AppConfig.SystemID) {
            session().setSite(developerSite.fieldByName(QStringLiteral("id")).asInteger());
            AppConfig.SystemID = developerSite.fieldByName(QStringLiteral("systemid")).asString();
            AppConfig.Standort = developerSite.fieldByName(QStringLiteral("standort")).asString();
        }
    }
}

void StartMainSystem()
{
    // The program name comes from argument 0, or from the executable path without one;
    // setupUsersFolder below depends on it.
    AppConfig.AppName = ProgramNameFromFile(StartParameters.value(0, QCoreApplication::applicationFilePath()));
    setupUsersFolder();
    ReadProgramVersion();
    // Without a connection, only the name, users folder and version are set.
    if (!DataModul->connected())
        return;
    // DBVersion is the greatest of the dotted versions stored in appversion.
    AppConfig.DBVersion = GreatestVersionOf(QStringLiteral("select appv.DBVersion from appversion appv where DBVersion LIKE '%.%' "));
    SetupLanguage();
    SetupHelp();
    SetupLocation();
    RunStartupHousekeeping();
    AutoLoginWindowsUser();
}
