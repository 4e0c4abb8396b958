#pragma once

#include <QString>
#include <QStringList>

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

// Gives the staged file `mode`, syncs it, renames it to `target` (which must
// lie in the same folder and may not be a link or a folder) and syncs the
// folder. False with the reason, the staged file then stays a temporary.
bool PlaceStaged(QTemporaryFile& staged, const QString& target, int mode, QString* failure);

// The same for a staged file given by its path (in a folder of the same file system).
bool PlaceFile(const QString& staged, const QString& target, int mode, QString* failure);

// Puts a backup made by KeepBackup back at `target`, replacing what stands there; the backup is
// gone afterwards. False with the reason.
bool RestoreBackup(const QString& backup, const QString& target, QString* failure);

// What the placing of an update changed, so that all of it can be undone: the files placed (with
// their backups) and the folders made, in order.
struct PlacementJournal {
    struct Placed {
        QString target;
        QString backup;  // empty: the file was new
    };
    std::vector<Placed> placed;
    QStringList madeFolders;

    // Puts every replaced file back from its backup, removes the new ones and the folders made,
    // last first; the journal is empty afterwards.
    void undo();
};

} // namespace platform
