#pragma once

#include "platform/update/UpdatePackage.h"
#include "platform/update/VerifiedUpdate.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace platform {
class IniFile;
}

// What an installation run shows in its window: the log lines, the outcome and the progress of
// the database statements.
class UpdateRunView {
public:
    virtual ~UpdateRunView() = default;
    // The outcome line, in the colour given (empty: the default colour).
    virtual void ShowResult(const QString& text, const QString& color = {}) = 0;
    // The log shows these lines instead of its own.
    virtual void ShowLines(const QStringList& lines) = 0;
    virtual void AddLine(const QString& line) = 0;
    virtual QStringList Lines() const = 0;
    // The progress bar, shown, over `steps` statements; then `done` of them.
    virtual void ShowProgressRange(int steps) = 0;
    virtual void SetProgress(int done) = 0;
};

// Installing what the update tool fetched into the program folder (the folder of the running
// program; the configuration folder is its "inc/"):
//   inc/updates/update.cfg, update.cfg.sig   the signed description (see UpdateManifest.h)
//   inc/updates/updatelog.ini                the log the tool began; completed here
//   inc/<name>                               program files of newer versions
//   inc/updates/<name>                       extras
//   inc/.backup/                             the replaced program files, kept
// Nothing is placed, unpacked or executed unless the description's signature holds under the
// installation's UpdateKey and every file about to be used matches its manifest line.

struct UpdatePaths {
    QString programFolder;  // with trailing "/"
    QString configFolder;   // with trailing "/"
    QString updatesFolder() const { return configFolder + QStringLiteral("updates/"); }
    QString backupFolder() const { return configFolder + QStringLiteral(".backup/"); }
    QString description() const { return updatesFolder() + QStringLiteral("update.cfg"); }
    QString log() const { return updatesFolder() + QStringLiteral("updatelog.ini"); }
};
// The paths of this program.
UpdatePaths CurrentUpdatePaths();

// Why an update is not installed; the window shows it (nothing was placed or executed).
class UpdateRefused : public std::runtime_error {
public:
    explicit UpdateRefused(const QString& text);
    QString text() const { return QString::fromUtf8(what()); }
};

// The versions of section `Programm Update` newer than `current`, in file order, each once
// (versions that are no plain text are skipped, as the update tool skips them).
QStringList NewerProgramVersions(const platform::IniFile& description, const QString& current);
// The database versions of section `Datenbank Update` newer than `current`, in file order, each
// once; a line's version is the text after its first blank (the whole line without one).
QStringList NewerDatabaseVersions(const platform::IniFile& description, const QString& current);
// The statements of section "Database " + version: the value of each line, in file order.
QStringList DatabaseStatements(const platform::IniFile& description, const QString& version);

// "updatelog_" + version + "_" + the date as dd.mm.yyyy + ".log"; when that exists in the folder,
// the first free of "-2", "-3", ... before ".log".
QString CompletedLogName(const QString& folder, const QString& version, const QDate& date);

// The whole installation after the tool has ended with "update.cfg" present: the checks, then
// InstallProgramUpdate and InstallDatabaseUpdate on the verified description. Throws UpdateRefused
// when a check fails, and the platform's error (a std::exception) when a step fails.
void InstallFetchedUpdate(UpdateRunView& form);

// Moves the fetched program files of every newer version into the program folder (each existing
// one kept in the backup folder first), unpacks their ".zip" packages and the ".zip" extras there,
// logs and deletes the archives. Every file is checked and staged before the first is placed.
void InstallProgramUpdate(UpdateRunView& form, const platform::VerifiedDescription& description,
                          const UpdatePaths& paths);

// Unpacks the package into OutputPath, keeping replaced files in the backup folder; throws the
// reason, naming the package as `Name`, when it is refused or fails.
void UnzipFile(const QString& ZipFile, const QString& OutputPath, const QString& BackupFolder, const QString& Name);

// Runs the statements of every newer database version in order, stopping at the first failure;
// logs, writes the `appversion` row and shows the success text; renames the log.
void InstallDatabaseUpdate(UpdateRunView& form, const platform::VerifiedDescription& description,
                           const UpdatePaths& paths);
