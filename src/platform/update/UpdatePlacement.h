#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QTemporaryFile;

namespace platform {

// Placing verified update files. A name is only ever
// replaced by renaming a synced temporary of the same folder over it, so it
// holds the old or the new file at every moment; nothing follows a symbolic
// link, and a backup never replaces an earlier one.

// True when the path itself is a symbolic link (dangling or not).
bool IsSymbolicLink(const QString& path);

// The permission bits a file placed at `target` gets: those of the file it
// replaces (an executable also runs for whoever may read it), else 0755 for an
// executable and 0644 for anything else.
int PlacementMode(const QString& target, bool executable);

// Keeps the regular file `file` in `backupFolder` (created when missing; it
// must not be a link) under its name, or, when that is taken, the first free
// of name.1, name.2, ...: as a hard link, or as a synced copy where links
// cannot be made. The backup's path, or empty with the reason in `failure`.
QString KeepBackup(const QString& file, const QString& backupFolder, QString* failure);

// The name KeepBackup gives a backup of `file` in `backupFolder` (empty when all are taken); its
// copy is written as the name followed by ".part" first, so that name is free as well.
QString FreeBackupName(const QString& file, const QString& backupFolder);

// Makes the backup `backup` (a free name, see FreeBackupName) of the regular file `file`. False with
// the reason.
bool MakeBackup(const QString& file, const QString& backup, QString* failure);

// Gives the staged file `mode`, syncs it, renames it to `target` (which must
// lie on the same file system and may not be a link or a folder) and syncs the
// folder. False with the reason, the staged file then stays a temporary.
bool PlaceStaged(QTemporaryFile& staged, const QString& target, int mode, QString* failure);

// The same for a staged file given by its path (in a folder of the same file system).
bool PlaceFile(const QString& staged, const QString& target, int mode, QString* failure);

// What the placing of an update changed, so that all of it can be undone: the files placed (with
// their backups) and the folders made, in order. Kept on disk (keepOnDisk) it survives a crash: every
// folder, backup and file is noted and the journal written and synced before it is made or replaced,
// and the journal is removed only after the last one, so a placement cut short at any moment is put
// back at the next start (RestoreInterruptedPlacement). The journal is replaced whole each time it is
// written (through "<journal>.new").
struct PlacementJournal {
    struct Placed {
        QString target;
        QString backup;  // empty: the file was new
    };
    std::vector<Placed> placed;
    QStringList madeFolders;
    QString root;  // the folder the update is placed into
    QString file;  // the journal on disk; empty: kept in memory only
    // Called after each file is noted and before it is replaced (lets a test stop the process there).
    std::function<void()> beforePlacing;

    // Keeps the journal on disk for an update placed into `folder`: beside the folder where the
    // folder above it can be written, else inside it. False with the reason when neither can, or
    // when the journal of an earlier placement is still left there.
    bool keepOnDisk(const QString& folder, QString* failure);
    // Creates the missing folders of the absolute `path`, each noted before it is made. False with
    // the reason (also when a link or a file stands on the way).
    bool makeFolders(const QString& path, QString* failure);
    // Notes a file about to be replaced (or placed new) and, when it exists, keeps its backup in
    // `backupFolder` (which must lie in the folder's backup folder), both noted before they are made.
    // False with the reason; the file must then not be replaced.
    bool notePlacing(const QString& target, const QString& backupFolder, QString* failure);
    // The file noted last could not be replaced and still holds the old one: its note and its
    // backup go.
    void notPlaced();
    // Writes the journal as it stands (atomically); true when kept in memory only.
    bool save(QString* failure);
    // The update is placed completely: the journal on disk is removed.
    void finish();
    // Puts every replaced file back from its backup, removes the new ones and the folders made,
    // last first; the journal is empty afterwards, and removed from disk when all went back.
    // The files that could not be put back, with the reasons.
    QStringList undo();
};

// The folder below `root` that holds the backups of its updates; a journal naming a backup elsewhere
// is not trusted.
QString PlacementBackupFolder(const QString& root);

// The places a journal of an update into `root` is kept, in the order they are tried.
QStringList PlacementJournalPaths(const QString& root);

// The journals left at those places, and those cut short while they were written; empty: none.
QStringList LeftPlacementJournals(const QString& root);

// Where an update into `root` stages its files (see StagingFolder), in the order tried: beside the
// folder, else inside it. Each a path whose last six "X" mkdtemp fills with letters and digits.
QStringList StagingFolderPatterns(const QString& root);

// The staging folders that updates into `root` cut short left: names StagingFolderPatterns gives,
// trusted as the program's own folders (see OwnFile.h).
QStringList LeftStagingFolders(const QString& root);

// The names StagingFolderPatterns gives that are not trusted as staging folders (a link, a file, a
// FIFO, another user's folder, one others may write), each "path (reason)": never touched.
QStringList UntrustedStagingFolders(const QString& root);

// Removes those folders with everything in them. Only under the update lock: a running update
// stages in a folder of the same name. The folders that could not be removed, with the reasons.
QStringList RemoveLeftStagingFolders(const QString& root);

// Removes the folder `path` with everything in it, reached descriptor by descriptor: a link at
// the path or inside it is never followed (inside, the link itself is removed). errno of the first
// failure, 0 when the folder is gone.
int RemoveFolderTree(const QString& path);

// What the look for an interrupted placement found at one of the journal's places.
struct InterruptedPlacement {
    QString journal;         // the journal found
    bool unreadable = false; // it could not be read: nothing was put back, the journal stays
    bool untrusted = false;  // it is not the program's own plain file (see OwnFile.h), or it names a
                             // place outside the folder or through a link: nothing was touched, the
                             // journal stays
    QString problem;         // why it could not be read or is not trusted
    int restored = 0;        // files put back or removed (0: the folder was as the update left it)
    QStringList failures;    // files that could not be put back (the journal then stays)
    QString stays;           // all was put back, but the journal could not be removed: why

    // The journal is still on disk.
    bool left() const { return unreadable || untrusted || !failures.isEmpty() || !stays.isEmpty(); }
};

// Puts back every file that an update into `root` placed before it was cut short (a crash, a
// killed process, a power cut) and removes its journal; run again after being cut short itself, it
// ends in the same folder. Each journal found is read only when trusted as the program's own plain
// file; every place it names is reached from `root` folder by folder without following a link, and
// must lie inside it (backups inside its backup folder); a journal naming anything else is not
// trusted and nothing is touched. With a journal at both places each is followed, the one written
// last first. One entry for every journal found (a journal cut short while it was written, that is
// the program's own, is removed without one); empty: none was left.
std::vector<InterruptedPlacement> RestoreInterruptedPlacements(const QString& root);

} // namespace platform
