/*
 * Finds the program's folders and the user's name, and tells which file system holds a path. The
 * program folder, the special folders and the user name each have a test override in one static
 * Overrides, read under its mutex. An empty override falls through to the default, which is
 * computed after the lock is released. Folders pass through asFolder, which makes them absolute
 * and cleaned, with a trailing "/". fileSystemType and isNetworkPath first climb from a possibly
 * missing path to its nearest existing ancestor. They then ask the kernel: the statx mount id
 * matched in /proc/self/mountinfo, or else the longest covering mount point.
 */
#include "platform/files/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

// One entry per SpecialFolder value, indexed by its number; an empty entry means not overridden.
struct Overrides {
    QMutex mutex;
    QString programFolder;
    QString userName;
    QString special[3];
};

Overrides& overrides()
{
    // A function-local static, created on first use, so the mutex exists before any getter locks
    // it.
    static Overrides o;
    return o;
}

QString asFolder(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // With working folder /home/u, "data//x/.." becomes "/home/u/data/"; an empty path stays empty
    // rather than becoming the working folder.
    return includeTrailingPathDelimiter(QDir::cleanPath(QDir(path).absolutePath()));
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without a QCoreApplication, the executable is found through the /proc/self/exe link.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

// The nearest existing folder or file of a path, so a path that does not
// exist yet is judged by where it would be created.
QString existingAncestor(const QString& path)
{
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(p)) {
        const QString parent = QFileInfo(p).absolutePath();
        // At the root the parent equals the path, which ends the climb even when nothing along it
        // exists.
        if (parent == p)
            break;
        p = parent;
    }
    return p;
}

// Undoes the octal escapes of /proc/self/mountinfo ("\040" for a blank).
QString unescapeMount(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash: "my\040disk" becomes "my disk", and a
        // backslash not followed by three octal digits is kept.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(c));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

struct MountEntry {
    int id = -1;
    QString mountPoint;
    QString fsType;
};

std::vector<MountEntry> readMountInfo()
{
    std::vector<MountEntry> mounts;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return mounts;
    // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields varies, so the type is found after the "-" separator
        // rather than at a fixed index.
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        MountEntry m;
        // Field 0 is the mount id and field 4 the mount point, both before any optional field.
        m.id = fields[0].toInt();
        m.mountPoint = unescapeMount(fields[4]);
        m.fsType = QString::fromUtf8(fields[dash + 1]);
        mounts.push_back(m);
    }
    return mounts;
}

int mountIdOf(const QString& path)
{
#ifdef STATX_MNT_ID
    struct statx sx {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_MNT_ID, &sx) == 0 &&
        (sx.stx_mask & STATX_MNT_ID))
        return static_cast<int>(sx.stx_mnt_id);
#endif
    return -1;
}

} // namespace

QString programFolder()
{
    Overrides& o = overrides();
    {
        QMutexLocker locker(&o.mutex);
        // The lock covers only the read; the default is computed unlocked and afresh on each call.
        if (!o.programFolder.isEmpty())
            return o.programFolder;
    }
    return asFolder(executableFolder());
}

void setProgramFolder(const QString& path)
{
    Overrides& o = overrides();
    QMutexLocker locker(&o.mutex);
    o.programFolder = asFolder(path);
}

QString configFolder()
{
    return programFolder() + QStringLiteral("inc/");
}

QString includeTrailingPathDelimiter(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString excludeTrailingPathDelimiter(const QString& path)
{
    QString p = path;
    // Stops at one character: "//" becomes "/", and "/a//" becomes "/a".
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString joinPath(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    QString tail = b;
    // Leading slashes of the second part are dropped, so joinPath("/x", "/y") gives "/x/y" rather
    // than "/y".
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    return includeTrailingPathDelimiter(a) + tail;
}

QString joinPath(const QString& a, const QString& b, const QString& c)
{
    return joinPath(joinPath(a, b), c);
}

QString specialFolder(SpecialFolder which)
{
    const int index = static_cast<int>(which);
    Overrides& o = overrides();
    {
        QMutexLocker locker(&o.mutex);
        if (!o.special[index].isEmpty())
            return o.special[index];
    }
    static const char* const envNames[] = {"KARVEX_LOCALAPPDATA", "KARVEX_DOCUMENTS", "KARVEX_PICTURES"};
    // Read on every call, after the setter's override and before QStandardPaths.
    const QString fromEnv = qEnvironmentVariable(envNames[index]);
    if (!fromEnv.isEmpty())
        return asFolder(fromEnv);
    static const QStandardPaths::StandardLocation locations[] = {
        QStandardPaths::GenericDataLocation, QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation};
    return asFolder(QStandardPaths::writableLocation(locations[index]));
}

QString nearestExistingFolder(const QString& folder)
{
    if (folder.isEmpty())
        return QString();
    QDir dir(QDir::cleanPath(QDir(folder).absolutePath()));
    // Climbs by appending "/.." until a folder exists, and stops at the root:
    // "/home/u/Documents/new" gives "/home/u/" when neither Documents nor new exists.
    while (!dir.exists() && !dir.isRoot())
        dir.setPath(QDir::cleanPath(dir.absolutePath() + QStringLiteral("/..")));
    return asFolder(dir.absolutePath());
}

void setSpecialFolder(SpecialFolder which, const QString& path)
{
    Overrides& o = overrides();
    QMutexLocker locker(&o.mutex);
    o.special[static_cast<int>(which)] = asFolder(path);
}

QString windowsUserName()
{
    Overrides& o = overrides();
    {
        QMutexLocker locker(&o.mutex);
        if (!o.userName.isEmpty())
            return o.userName;
    }
    // The account owning the process, never the environment: the name logs
    // the user in automatically.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may return -1; 16384 bytes are then the start, and the buffer doubles on ERANGE
    // while below 1 MiB.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* result = nullptr;
    while (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // result stays null when no entry exists for the id or the lookup fails, which gives an empty
    // name.
    return result ? QString::fromLocal8Bit(result->pw_name) : QString();
}

void setUserName(const QString& name)
{
    Overrides& o = overrides();
    QMutexLocker locker(&o.mutex);
    o.userName = name;
}

QString fileSystemType(const QString& path)
{
    const QString existing = existingAncestor(path);
    const std::vector<MountEntry> mounts = readMountInfo();
    const int id = mountIdOf(existing);
    // An exact mount id match wins; without one, the search falls through to mount points.
    if (id >= 0) {
        for (const MountEntry& m : mounts) {
            if (m.id == id)
                return m.fsType;
        }
    }
    // Without a mount id: the longest mount point above the path; the later of
    // equal ones is mounted over the earlier.
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    const MountEntry* best = nullptr;
    for (const MountEntry& m : mounts) {
        // "/" needs its own test because "/" + "/" never prefixes a path; the added "/" keeps
        // "/mnt/ab/x" from falling under "/mnt/a".
        const bool above = m.mountPoint == QLatin1String("/") || canonical == m.mountPoint ||
                           canonical.startsWith(m.mountPoint + QLatin1Char('/'));
        // The >= lets a later line with the same mount point replace an earlier one.
        if (above && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    }
    return best ? best->fsType : QString();
}

bool isNetworkPath(const QString& path)
{
    const QString existing = existingAncestor(path);
    struct statfs sf {};
    if (::statfs(QFile::encodeName(existing).constData(), &sf) == 0) {
        // Known network types answer directly. FUSE file systems share one statfs type, so they
        // are told apart by name below.
        switch (static_cast<unsigned long>(sf.f_type)) {
        case 0x6969:     // NFS
        case 0x517B:     // SMB
        case 0xFF534D42: // CIFS
        case 0xFE534D42: // SMB2
        case 0x5346414F: // AFS
        case 0x00C36400: // Ceph
        case 0x01021997: // 9p
        case 0x73757245: // Coda
        case 0x564C:     // NCP
            return true;
        default:
            break;
        }
    }
    const QString type = fileSystemType(existing);
    static const QStringList remote = {
        QStringLiteral("nfs"),          QStringLiteral("nfs4"),          QStringLiteral("cifs"),
        QStringLiteral("smb3"),         QStringLiteral("smbfs"),         QStringLiteral("afs"),
        QStringLiteral("ceph"),         QStringLiteral("9p"),            QStringLiteral("coda"),
        QStringLiteral("ncpfs"),        QStringLiteral("glusterfs"),     QStringLiteral("lustre"),
        QStringLiteral("davfs"),        QStringLiteral("fuse.sshfs"),    QStringLiteral("fuse.rclone"),
        QStringLiteral("fuse.s3fs"),    QStringLiteral("fuse.gcsfuse"),  QStringLiteral("fuse.glusterfs"),
        QStringLiteral("fuse.curlftpfs"), QStringLiteral("fuse.smbnetfs"), QStringLiteral("fuse.davfs2"),
        QStringLiteral("fuse.gvfsd-fuse"), QStringLiteral("fuse.cephfs"), QStringLiteral("fuse.ceph-fuse"),
        QStringLiteral("fuse.moosefs"), QStringLiteral("fuse.mfs"),     QStringLiteral("fuse.lizardfs")};
    // An exact, case-sensitive match on the kernel's type name, so an unlisted FUSE type counts as
    // local.
    return remote.contains(type);
}

} // namespace platform
