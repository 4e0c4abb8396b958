#pragma once

#include <QString>

namespace platform {

// A file (or folder) the program wrote earlier and now reads back or acts on (an update journal, the
// update lock, a staging folder) is trusted only when it is what the program made: opened without
// following a link and without blocking (a FIFO or a device never holds the start), and then a
// regular file (a folder), owned by the user the program runs as or by root, that neither its group
// nor others may write.
enum class OwnKind { File, Folder };

// Opens `name` of the folder `folderFd` (AT_FDCWD: `name` is a path) read-only and checks it. The
// descriptor, or -1: errno ENOENT when nothing has the name (`problem` then stays empty), else why it
// is not trusted in `problem`. `create`: a missing file is made (mode 0644 whatever the umask).
int OpenOwnAt(int folderFd, const QByteArray& name, OwnKind kind, QString* problem, bool create = false);
int OpenOwn(const QString& path, OwnKind kind, QString* problem, bool create = false);

// Why the file `fd` is not one of the program's own, or empty when it is.
QString NotOwnReason(int fd, OwnKind kind);

} // namespace platform
