/*
 * Installs an update that the fetch tool left on disk: files and packages go into the program
 * folder, then SQL statements go to the database. InstallFetchedUpdate takes the update lock and
 * puts back any interrupted placement. It then loads the description verified with the update key
 * and runs InstallProgramUpdate before InstallDatabaseUpdate. The program part checks and stages
 * every fetched file before placing any, and journals each placement so that a failure undoes them
 * all. The database part runs the statements in order, keeps the update log, and records the run
 * in the appversion table.
 */
#include "admin/U_Updates.h"

#include "admin/U_Updates_resstrings.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"
#include "platform/files/Paths.h"
#include "platform/text/IniFile.h"
#include "platform/text/VersionCompare.h"
#include "platform/ui/Interaction.h"
#include "platform/update/UpdateLock.h"
#include "platform/update/UpdateNames.h"
#include "platform/update/UpdatePackage.h"
#include "platform/update/UpdatePlacement.h"
#include "platform/update/UpdateSignature.h"
#include "platform/update/UpdateStrings.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QSet>

#include <memory>
#include <vector>

using namespace UUpdatesTexts;

std::vector<const platform::ResourceString*> u_updates_ResourceStrings()
{
    return {U_UPDATES_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

const QString SettingsFileName = QStringLiteral("config.cfg");
const QString ExtrasSection = QStringLiteral("Extras");
// Appended to a package's name in the log, e.g. "a.zip ... unzip".
const QString UnzipSuffix = QStringLiteral(" ... unzip");
// A listed name ending in this is handled as a package: it is unpacked and placed rather than
// copied.
const QString PackageExtension = QStringLiteral(".zip");

QString dateText(const QDate& date)
{
    // Day first with a four-digit year; used in log values and in the name of the completed log.
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The lines of the file as they stand.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splits on LF and then strips a trailing CR from each line, so LF and CRLF files read the
    // same. A final newline leaves no empty last line, and an unreadable file gives an empty list.
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

void showLog(UpdateRunView& form, const platform::IniFile& log)
{
    if (log.exists())
        form.ShowLines(fileLines(log.fileName()));
}

void writeLog(platform::IniFile& log, const QString& section, const QString& key, const QString& value)
{
    // Any failed write throws with the file name and the IniFile's last error, which ends the
    // install at that step.
    if (!log.writeString(section, key, value))
        throw std::runtime_error(rslognotwritten.text().arg(log.fileName(), log.lastError()).toStdString());
}

bool pathExists(const QString& path)
{
    // QFileInfo::exists follows links, so a dangling link would read as absent; the link test
    // counts it as present.
    return QFileInfo::exists(path) || platform::IsSymbolicLink(path);
}

[[noreturn]] void refuseFile(const QString& name, const QString& reason)
{
    // The name and reason are set into rsfilerefused, and that text is set into rsupdaterefused.
    throw UpdateRefused(rsupdaterefused.text().arg(rsfilerefused.text().arg(name, reason)));
}

// A fetched file about to be installed, staged in the program folder once it matched its line.
struct FetchedFile {
    QString section;  // the version that lists it, or "Extras"
    QString name;
    QString source;   // where the tool put it
    // The copy that matched its manifest entry, in the staging folder; it stays as long as this
    // FetchedFile lives.
    std::unique_ptr<QTemporaryFile> staged;
    std::unique_ptr<platform::StagedPackage> unpacked;  // a package, unpacked beside the program folder
    // Decided by the name's extension alone.
    bool package() const { return name.endsWith(PackageExtension); }
};

// Restores the cursor however the routine ends.
struct WaitCursor {
    // Override cursors stack, so each one set here is taken off once by the destructor, even when
    // the routine throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

UpdateRefused::UpdateRefused(const QString& text) : std::runtime_error(text.toStdString()) {}

UpdatePaths CurrentUpdatePaths()
{
    UpdatePaths paths;
    paths.programFolder = platform::programFolder();
    // An empty ConfigDir falls back to the platform's config folder.
    paths.configFolder = AppConfig.ConfigDir.isEmpty() ? platform::configFolder() : AppConfig.ConfigDir;
    return paths;
}

QStringList NewerProgramVersions(const platform::IniFile& description, const QString& current)
{
    QStringList newer;
    // Keeps plain version texts newer than current, each once, in their listed order; with current
    // 2.1 the values 2.2, 2.0, 2.2, 3.0 give 2.2 and 3.0.
    for (const QString& version : platform::SectionValues(description, QStringLiteral("Programm Update")))
        if (platform::IsPlainVersionText(version) && !newer.contains(version)
            && platform::isNewerVersion(version, current))
            newer << version;
    return newer;
}

QStringList NewerDatabaseVersions(const platform::IniFile& description, const QString& current)
{
    QStringList newer;
    for (const QString& line : description.readSectionRaw(QStringLiteral("Datenbank Update"))) {
        // A line with a blank keeps what follows its first blank, trimmed, so "Version 4.2" gives
        // "4.2"; a line without a blank is taken whole.
        const qsizetype blank = line.indexOf(u' ');
        const QString version = blank < 0 ? line : line.mid(blank + 1).trimmed();
        if (!newer.contains(version) && platform::isNewerVersion(version, current))
            newer << version;
    }
    return newer;
}

QStringList DatabaseStatements(const platform::IniFile& description, const QString& version)
{
    QStringList statements;
    // Every line counts, also one whose key stands twice.
    for (const QString& line : description.readSectionRaw(QStringLiteral("Database ") + version)) {
        // Everything after the first '=', trimmed, is the statement, so "sql1 = update t set a=1"
        // gives "update t set a=1". Lines without '=' are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0)
            statements << line.mid(eq + 1).trimmed();
    }
    return statements;
}

QString CompletedLogName(const QString& folder, const QString& version, const QDate& date)
{
    const QString stem = QStringLiteral("updatelog_") + version + u'_' + dateText(date);
    QString name = stem + QStringLiteral(".log");
    // Counts up from 2 until the name is free: if updatelog_V_D.log and updatelog_V_D-2.log exist,
    // it returns updatelog_V_D-3.log, without the folder.
    for (int n = 2; pathExists(folder + name); ++n)
        name = stem + u'-' + QString::number(n) + QStringLiteral(".log");
    return name;
}

void InstallFetchedUpdate(UpdateRunView& form)
{
    const UpdatePaths paths = CurrentUpdatePaths();
    const QByteArray key = platform::LoadUpdateKey(paths.configFolder);
    // Without a key nothing can be verified, so the update stops before it takes the lock.
    if (key.isEmpty())
        throw UpdateRefused(rsupdatekeymissing);
    // The tool takes the same lock while it fetches.
    const platform::UpdateLock lock(paths.configFolder);
    if (!lock.acquired())
        throw UpdateRefused(lock.heldElsewhere() ? rsupdaterunning.text() : rsupdatelockrefused.text().arg(lock.problem()));
    // What an update cut short left is put back first, as a start does; a journal that stays (not
    // trusted, not readable, not all put back, or not removable) stops the update, named with what to do.
    const TRestoreReport restore = DescribeRestore(platform::RestoreInterruptedPlacements(paths.programFolder), true);
    if (restore.journalLeft)
        throw UpdateRefused(rsupdaterefused.text().arg(rsjournalsfirst.text()) + u'\n' + restore.text);
    // A restore that completed is reported but does not stop the update.
    if (!restore.text.isEmpty())
        platform::interaction().information(restore.text);
    QString problem;
    // A linked updates folder is refused before anything in it is read; the description is then
    // not loaded, and problem carries the reason.
    if (platform::IsSymbolicLink(platform::excludeTrailingPathDelimiter(paths.updatesFolder())))
        problem = platform::rslinkrefused.text();
    const auto description = problem.isEmpty()
                                 ? platform::LoadVerifiedDescription(paths.updatesFolder(), key, QDate::currentDate(), &problem)
                                 : std::nullopt;
    if (!description)
        throw UpdateRefused(rsupdaterefused.text().arg(rsdescriptionrefused.text().arg(problem)));
    // Any failure in the program part throws, so the database part runs only after every file and
    // package was placed.
    InstallProgramUpdate(form, *description, paths);
    InstallDatabaseUpdate(form, *description, paths);
}

void UnzipFile(const QString& ZipFile, const QString& OutputPath, const QString& BackupFolder, const QString& Name)
{
    QString failure;
    // Uses the default PackageLimits; the package name and the reason go into the message.
    if (!platform::UnpackPackage(ZipFile, OutputPath, BackupFolder, platform::PackageLimits{}, &failure))
        throw std::runtime_error(rspackagerefused.text().arg(Name, failure).toStdString());
}

void InstallProgramUpdate(UpdateRunView& form, const platform::VerifiedDescription& description, const UpdatePaths& paths)
{
    platform::IniFile log(paths.log());
    showLog(form, log);
    const platform::IniFile& cfg = *description.ini;
    // lastNewer, the last newer version in listed order, is the key under which the program
    // packages are logged.
    const QStringList newer = NewerProgramVersions(cfg, AppConfig.AppVersion);
    const QString lastNewer = newer.isEmpty() ? QString() : newer.last();
    // Whatever DuplicateKeyIn reports for the newer sections and Extras refuses the whole update,
    // with that text in the message.
    if (const QString twice = platform::DuplicateKeyIn(description, newer + QStringList{ExtrasSection}); !twice.isEmpty())
        throw UpdateRefused(rsupdaterefused.text().arg(rsdescriptionrefused.text().arg(twice)));

    // Staged beside the program folder, so that a run cut short leaves nothing in it; goes after the files.
    const platform::StagingFolder staging(paths.programFolder);
    // What the tool fetched: the files of the newer versions, then the packages among the extras.
    std::vector<FetchedFile> programFiles;
    std::vector<FetchedFile> extras;
    // A name listed by several newer versions is taken once, from the first of them in order, and
    // matched against that section's manifest entry.
    QSet<QString> listed;
    const auto plan = [&](std::vector<FetchedFile>& into, const QString& section, const QString& name,
                          const QString& folder) {
        // Each listed name is checked, also one that was not fetched. A name missing from the
        // folder is skipped, not refused; program files come from configFolder and extras from
        // updatesFolder.
        if (!platform::IsPlainUpdateName(name, SettingsFileName))
            refuseFile(name, platform::rsbadname);
        if (pathExists(folder + name))
            into.push_back({section, name, folder + name, nullptr, nullptr});
    };
    for (const QString& version : newer)
        for (const QString& name : platform::SectionValues(cfg, version))
            if (!listed.contains(name)) {
                listed.insert(name);
                plan(programFiles, version, name, paths.configFolder);
            }
    for (const QString& name : platform::SectionValues(cfg, ExtrasSection))
        if (name.endsWith(PackageExtension))
            plan(extras, ExtrasSection, name, paths.updatesFolder());

    // Every file matches its line, and every package is unpacked and checked, before the first is
    // placed.
    for (auto* files : {&programFiles, &extras})
        for (FetchedFile& file : *files) {
            const platform::ManifestEntry* entry = description.manifest.find(file.section, file.name);
            if (!entry)
                refuseFile(file.name, platform::rsnotlisted);
            QString problem;
            // An empty staging path means the staging folder could not be made; the refusal names
            // the first file to be staged.
            if (staging.path().isEmpty())
                refuseFile(file.name, platform::rsnotwritten.text().arg(paths.programFolder));
            file.staged = platform::StageVerifiedCopy(file.source, staging.path() + u'/', *entry, &problem);
            // A staged package that fails CheckPackage is dropped, so the single test below
            // refuses it with the package's problem.
            if (file.staged && file.package()
                && !platform::CheckPackage(file.staged->fileName(), platform::PackageLimits{}, &problem))
                file.staged.reset();
            if (!file.staged)
                refuseFile(file.name, problem);
        }
    // A second pass: every file is copied and checked before any package is unpacked beside the
    // program folder.
    for (auto* files : {&programFiles, &extras})
        for (FetchedFile& file : *files)
            if (file.package()) {
                QString failure;
                file.unpacked = platform::StagedPackage::stage(file.staged->fileName(), paths.programFolder,
                                                               platform::PackageLimits{}, &failure);
                if (!file.unpacked)
                    throw UpdateRefused(rspackagerefused.text().arg(file.name, failure));
            }

    // Then placed; when one step fails every file placed is put back, so the program folder is
    // wholly old or wholly new.
    platform::PlacementJournal journal;
    // The journal is on disk before the first placement, so a crash partway through can be put
    // back at the next start.
    if (QString failure; !journal.keepOnDisk(paths.programFolder, &failure))
        throw UpdateRefused(rsupdaterefused.text().arg(failure));
    const auto placePackage = [&](FetchedFile& file) {
        QString failure;
        if (!file.unpacked->place(paths.backupFolder(), journal, &failure))
            throw std::runtime_error(rspackagerefused.text().arg(file.name, failure).toStdString());
        form.AddLine(QStringLiteral("... unzip: ") + file.name);
    };
    try {
        for (FetchedFile& file : programFiles) {
            if (file.package()) {
                placePackage(file);
                continue;
            }
            const QString target = paths.programFolder + file.name;
            QString failure;
            const auto notPlaced = [&] {
                return std::runtime_error(rsfilenotplaced.text().arg(file.name, failure).toStdString());
            };
            // Noted first, with its backup: a crash from here on is put back at the next start.
            if (!journal.notePlacing(target, paths.backupFolder(), &failure))
                throw notPlaced();
            if (!platform::PlaceStaged(*file.staged, target,
                                       platform::PlacementMode(target, platform::IsExecutableFile(file.source)), &failure)) {
                journal.notPlaced();  // the target is still the old file
                throw notPlaced();
            }
        }
        for (FetchedFile& file : extras)
            placePackage(file);
    } catch (...) {
        // Puts back what the journal recorded, then passes the exception on to the caller.
        journal.undo();
        throw;
    }
    // Reached only when every program file and every extra package was placed.
    journal.finish();

    // Only program packages get a log line, under "Update" with key lastNewer. Each source that
    // was fetched is removed, and the result of the removal is not checked.
    for (const FetchedFile& file : programFiles) {
        if (file.package())
            writeLog(log, QStringLiteral("Update"), lastNewer, file.name + UnzipSuffix);
        QFile::remove(file.source);
    }
    int n = 0;
    for (const FetchedFile& file : extras) {
        // Extras get numbered keys unzip_1, unzip_2 and so on, in the order they were placed.
        writeLog(log, ExtrasSection, QStringLiteral("unzip_%1").arg(++n), file.name + UnzipSuffix);
        QFile::remove(file.source);
    }
}

void InstallDatabaseUpdate(UpdateRunView& form, const platform::VerifiedDescription& description, const UpdatePaths& paths)
{
    const WaitCursor cursor;
    platform::IniFile log(paths.log());
    showLog(form, log);
    const platform::IniFile& cfg = *description.ini;
    const QString programVersion = AppConfig.AppVersion;
    const QString databaseVersion = AppConfig.DBVersion;
    const QDate today = QDate::currentDate();

    // Versions newer than the database's, in listed order; their statements run in that same
    // order.
    const QStringList newer = NewerDatabaseVersions(cfg, databaseVersion);
    for (const QString& version : newer)
        form.AddLine(QStringLiteral("[Datenbank Update ") + version + u']');
    const QString lastNewer = newer.isEmpty() ? QString() : newer.last();

    struct Statement {
        QString section;
        int line = 0;
        QString sql;
    };
    std::vector<Statement> statements;
    // Every statement is logged under its version, numbered sql1, sql2 and so on within that
    // version, before any of them runs.
    for (const QString& version : newer) {
        int j = 0;
        for (const QString& sql : DatabaseStatements(cfg, version)) {
            statements.push_back({QStringLiteral("Database ") + version, ++j, sql});
            writeLog(log, QStringLiteral("Datenbank Update ") + version, QStringLiteral("sql%1").arg(j), sql);
            form.AddLine(sql);
        }
    }

    const QString section = QStringLiteral("UpdateLog");
    for (size_t k = 0; k < statements.size(); ++k) {
        form.ShowProgressRange(int(statements.size()));
        const Statement& s = statements[k];
        try {
            DataModul->ZConnection.exec(s.sql);
        } catch (const platform::DbError& e) {
            // What ran stays applied; the log says where the run stopped.
            writeLog(log, section, QStringLiteral("Fehler"),
                     QStringLiteral("%1 sql%2: %3").arg(s.section).arg(s.line).arg(e.message()));
            // The number is the statement's place within its section, so the message names, e.g.,
            // statement 3 of "Database 4.2".
            form.AddLine(rsstatementfailed.text().arg(s.line).arg(s.section, e.message()));
            throw;
        }
        // After each statement the UpdateLog section is rewritten with the same four values; with
        // no statements UpdateLog holds only the user.
        form.SetProgress(int(k + 1));
        writeLog(log, section, QStringLiteral("Programm"), programVersion);
        writeLog(log, section, QStringLiteral("Datenbank"), databaseVersion);
        writeLog(log, section, QStringLiteral("Datenbank Update"), lastNewer);
        writeLog(log, section, QStringLiteral("Datum"), dateText(today));
    }
    writeLog(log, section, QStringLiteral("Benutzer"), CurrentUser.Name);
    showLog(form, log);

    platform::Query insertAppVersion;
    insertAppVersion.setConnection(&DataModul->ZConnection);
    insertAppVersion.sql().add(QStringLiteral("insert into appversion (appversion, dbversion, lastuser, lastupdate, dbupdate)"));
    insertAppVersion.sql().add(QStringLiteral("values (:appversion, :dbversion, :LastUser, :lastupdate, :dbupdate)"));
    insertAppVersion.paramByName(QStringLiteral("appversion")).setAsString(QStringLiteral("Update"));
    // With no newer version, the stored database version stays the current one.
    insertAppVersion.paramByName(QStringLiteral("dbversion")).setAsString(lastNewer.isEmpty() ? databaseVersion : lastNewer);
    // A user id of 0 or below is stored as NULL.
    if (CurrentUser.Id > 0)
        insertAppVersion.paramByName(QStringLiteral("LastUser")).setAsInteger(CurrentUser.Id);
    else
        insertAppVersion.paramByName(QStringLiteral("LastUser")).clear();
    insertAppVersion.paramByName(QStringLiteral("lastupdate")).setAsDateTime(QDateTime::currentDateTime());
    insertAppVersion.paramByName(QStringLiteral("dbupdate"))
        .setAsString(QStringLiteral("Update: ") + dateText(today) + QStringLiteral("\n\r") + form.Lines().join(u'\n'));
    insertAppVersion.execSql();

    form.ShowResult(rsupdatesuccessful, QStringLiteral("#008000"));
    if (log.exists())
        QFile::rename(log.fileName(), paths.updatesFolder() + CompletedLogName(paths.updatesFolder(), programVersion, today));
}
