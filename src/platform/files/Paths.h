#pragma once

#include <QString>

namespace platform {

// Folders are returned with a trailing "/". Paths are built with "/".

// The folder of the running executable; setProgramFolder overrides it (tests),
// an empty path returns to the executable's folder.
QString programFolder();
void setProgramFolder(const QString& path);

// The configuration folder: "inc/" of the program folder.
QString configFolder();

// Appends "/" unless the path already ends with "/" (an empty path stays empty).
QString includeTrailingPathDelimiter(const QString& path);
// Removes trailing "/" (but keeps a lone "/").
QString excludeTrailingPathDelimiter(const QString& path);
// Joins with exactly one "/" between the parts; an empty part adds nothing.
QString joinPath(const QString& a, const QString& b);
QString joinPath(const QString& a, const QString& b, const QString& c);

// Special folders, from QStandardPaths unless overridden (tests); each with a
// trailing "/". An empty override returns to QStandardPaths. The environment
// variables KARVEX_LOCALAPPDATA, KARVEX_DOCUMENTS and KARVEX_PICTURES, when
// set and not empty, override as well (the setter wins over them).
enum class SpecialFolder { LocalAppData, Documents, Pictures };
QString specialFolder(SpecialFolder which);
void setSpecialFolder(SpecialFolder which, const QString& path);
inline QString localAppDataFolder() { return specialFolder(SpecialFolder::LocalAppData); }
inline QString documentsFolder() { return specialFolder(SpecialFolder::Documents); }
inline QString picturesFolder() { return specialFolder(SpecialFolder::Pictures); }
// The folder itself when it exists, else its nearest existing parent; empty for an
// empty path. A file dialog started in a missing folder would open in the
// working folder instead (a fresh home has no "Documents" or "Pictures" yet).
QString nearestExistingFolder(const QString& folder);

// The login name of the process owner (the "Windows user name"); empty when
// the system knows no name for the user id. setUserName overrides it (tests);
// an empty name returns to the system's.
QString windowsUserName();
void setUserName(const QString& name);

// The file-system type of the mount holding the path, as the kernel names it
// in /proc/self/mountinfo ("ext4", "nfs4", "cifs", "fuse.sshfs"); empty when unknown.
QString fileSystemType(const QString& path);
// True when the path lies on a network file system: NFS, SMB/SMB2/CIFS, AFS,
// Ceph, 9p, or a FUSE file system known to be remote (sshfs, rclone, davfs, ...).
bool isNetworkPath(const QString& path);

} // namespace platform
