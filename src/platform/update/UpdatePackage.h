#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

// Update packages: ZIP archives unpacked into a program folder.

// What a package may hold. More than `maxEntries` entries, an entry above `maxEntryBytes`, a
// package above `maxTotalBytes`, and an entry or the whole package larger than `ratioFloorBytes`
// that is more than `maxRatio` times its compressed size are refused (an archive that unpacks to
// far more than it is).
struct PackageLimits {
    qint64 maxEntries = 10000;
    qint64 maxEntryBytes = 512LL * 1024 * 1024;
    qint64 maxTotalBytes = 1024LL * 1024 * 1024;
    qint64 ratioFloorBytes = 1024LL * 1024;
    qint64 maxRatio = 200;
};

struct PackageEntry {
    QString path;            // relative, "/" separated, without a trailing "/"
    bool directory = false;
    bool executable = false; // the archive records a run bit
    qint64 size = 0;
    quint64 index = 0;       // in the archive
};

// The path an entry name gives inside the target folder, or empty when the name is not a plain
// relative path: empty, absolute, with a drive letter, a backslash, a control character, an
// empty, "." or ".." part. A trailing "/" (a folder) is dropped.
QString PackagePath(const QString& entryName);

// Reads the archive's directory and checks every entry before anything is written: plain paths,
// each path once, no links or devices, and the limits. The entries in archive order, or nothing
// with the reason in `problem`.
std::optional<QList<PackageEntry>> CheckPackage(const QString& zipPath, const PackageLimits& limits,
                                                QString* problem);

// Unpacks the checked package into `targetFolder`, creating its folders, so that the folder is
// afterwards either wholly as before or holds the whole package. The package is first unpacked
// into a staging folder beside the target folder (inside it where the file system differs), every
// file read whole with the bytes its entry declares and its checksum; a package refused there
// leaves the target folder untouched. Then each file is placed: an existing one is kept in
// `backupFolder` under the same relative path (see KeepBackup) and replaced by renaming the
// staged file over it. When a placement fails, every replaced file is put back from its backup,
// the new files and the folders made are removed; a journal beside the folder lets the next start
// do the same after a crash (RestoreInterruptedPlacement). A file keeps the permissions of the one it
// replaces. A link at a file's place, or a folder on the way that leads outside the target
// folder, refuses the package before anything is replaced. False with the reason in `failure`.
bool UnpackPackage(const QString& zipPath, const QString& targetFolder, const QString& backupFolder,
                   const PackageLimits& limits, QString* failure);

struct PlacementJournal;

// A folder for update files staged before they are placed into `root`: beside it on its file
// system, so that they can be renamed into place and a process cut short leaves nothing in the
// program folder; inside it only where that is not possible. Removed with its contents when the
// object goes, never through a link; one that a process cut short left is removed at the next start
// (RemoveLeftStagingFolders). path() is empty when no folder could be made.
class StagingFolder {
public:
    explicit StagingFolder(const QString& root);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// UnpackPackage in its two steps, for an update of several files that is placed only when every
// one of them could be unpacked: stage() checks the package and unpacks it into its staging folder
// (every refusal of UnpackPackage comes here, before anything is placed); place() then places its
// files, noting each in the journal, which the caller undoes when any step of the update fails.
// The staging folder goes with the object.
class StagedPackage {
public:
    static std::unique_ptr<StagedPackage> stage(const QString& zipPath, const QString& targetFolder,
                                                const PackageLimits& limits, QString* failure);
    ~StagedPackage();
    StagedPackage(const StagedPackage&) = delete;
    StagedPackage& operator=(const StagedPackage&) = delete;

    bool place(const QString& backupFolder, PlacementJournal& journal, QString* failure);
    const QString& root() const { return m_root; }

private:
    StagedPackage() = default;
    QString m_root;     // the target folder, canonical
    std::unique_ptr<StagingFolder> m_staging;
    QList<PackageEntry> m_entries;
};

} // namespace platform
