#include "platform/update/UpdatePlacement.h"

#include "platform/update/OwnFile.h"
#include "platform/update/UpdateStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <cstdio>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QString PartSuffix = QStringLiteral(".part");

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A name that is taken by anything, a dangling link included.
bool pathTaken(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 || errno != ENOENT;
}

bool isRealFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes all of `data`; errno on failure.
int writeAll(int fd, const char* data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t w = ::write(fd, data + done, size - done);
        if (w < 0 && errno != EINTR)
            return errno;
        if (w > 0)
            done += size_t(w);
    }
    return 0;
}

// Copies `from` into a new file `to` (never an existing one) and syncs it; errno on failure.
int copyNew(const QString& from, const QString& to, int mode)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char block[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        error = writeAll(out, block, size_t(n));
        if (error)
            break;
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    ::close(out);
    ::close(in);
    if (error)
        ::unlink(native(to).constData());
    return error;
}

} // namespace

bool IsSymbolicLink(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

int PlacementMode(const QString& target, bool executable)
{
    struct stat st {};
    if (::lstat(native(target).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return executable ? 0755 : 0644;
    const int mode = int(st.st_mode & 0777);
    // An executable may run for whoever may read it.
    return executable ? mode | ((mode & 0444) >> 2) : mode;
}

QString FreeBackupName(const QString& file, const QString& backupFolder)
{
    const QString folder = backupFolder.endsWith(u'/') ? backupFolder.chopped(1) : backupFolder;
    const QString name = QFileInfo(file).fileName();
    for (int n = 0; n < 1000; ++n) {
        const QString backup = folder + u'/' + (n == 0 ? name : name + u'.' + QString::number(n));
        if (!pathTaken(backup) && !pathTaken(backup + PartSuffix))
            return backup;
    }
    return {};
}

bool MakeBackup(const QString& file, const QString& backup, QString* failure)
{
    struct stat st {};
    if (::lstat(native(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *failure = rsbackupfailed.text().arg(file, systemError(errno ? errno : EINVAL));
        return false;
    }
    int error = ::link(native(file).constData(), native(backup).constData()) == 0 ? 0 : errno;
    if (error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP) {
        // Copied under a name of its own first: the backup's name only ever holds a whole copy.
        const QString part = backup + PartSuffix;
        error = copyNew(file, part, int(st.st_mode & 0777));
        if (!error && std::rename(native(part).constData(), native(backup).constData()) != 0) {
            error = errno;
            ::unlink(native(part).constData());
        }
    }
    if (error) {
        *failure = rsbackupfailed.text().arg(backup, systemError(error));
        return false;
    }
    syncFolder(QFileInfo(backup).absolutePath());
    return true;
}

QString KeepBackup(const QString& file, const QString& backupFolder, QString* failure)
{
    const QString folder = backupFolder.endsWith(u'/') ? backupFolder.chopped(1) : backupFolder;
    if (!isRealFolder(folder)) {
        if (IsSymbolicLink(folder) || ::mkdir(native(folder).constData(), 0755) != 0 || !isRealFolder(folder)) {
            *failure = rsbackupfailed.text().arg(folder, IsSymbolicLink(folder) ? rslinkrefused.text()
                                                                                : systemError(errno));
            return {};
        }
    }
    const QString backup = FreeBackupName(file, folder);
    if (backup.isEmpty()) {
        *failure = rsbackupfailed.text().arg(folder + u'/' + QFileInfo(file).fileName(), systemError(EEXIST));
        return {};
    }
    return MakeBackup(file, backup, failure) ? backup : QString();
}

bool PlaceStaged(QTemporaryFile& staged, const QString& target, int mode, QString* failure)
{
    if (IsSymbolicLink(target)) {
        *failure = rslinkrefused.text();
        return false;
    }
    if (QFileInfo(target).isDir()) {
        *failure = rsnotwritten.text().arg(target);
        return false;
    }
    const int fd = staged.handle();
    if (!staged.flush() || fd < 0 || ::fchmod(fd, mode_t(mode)) != 0 || ::fsync(fd) != 0) {
        *failure = rsnotwritten.text().arg(systemError(errno));
        return false;
    }
    // rename() replaces the target in one step; QFile::rename would refuse an existing one.
    if (std::rename(native(staged.fileName()).constData(), native(target).constData()) != 0) {
        *failure = rsnotwritten.text().arg(systemError(errno));
        return false;
    }
    staged.setAutoRemove(false);
    if (!syncFolder(QFileInfo(target).absolutePath())) {
        *failure = rsnotwritten.text().arg(systemError(errno));
        return false;
    }
    return true;
}

bool PlaceFile(const QString& staged, const QString& target, int mode, QString* failure)
{
    if (IsSymbolicLink(target)) {
        *failure = rslinkrefused.text();
        return false;
    }
    if (QFileInfo(target).isDir()) {
        *failure = rsnotwritten.text().arg(target);
        return false;
    }
    const int fd = ::open(native(staged).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fchmod(fd, mode_t(mode)) != 0 || ::fsync(fd) != 0) {
        *failure = rsnotwritten.text().arg(systemError(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    if (std::rename(native(staged).constData(), native(target).constData()) != 0) {
        *failure = rsnotwritten.text().arg(target + QStringLiteral(": ") + systemError(errno));
        return false;
    }
    if (!syncFolder(QFileInfo(target).absolutePath())) {
        *failure = rsnotwritten.text().arg(systemError(errno));
        return false;
    }
    return true;
}

namespace {

const QString JournalVersionKey = QStringLiteral("journal");
const QString PlacedKey = QStringLiteral("placed");
const QString TargetKey = QStringLiteral("target");
const QString BackupKey = QStringLiteral("backup");
const QString FoldersKey = QStringLiteral("madeFolders");
const QString NewSuffix = QStringLiteral(".new");
const QString BackupFolderBelowRoot = QStringLiteral("inc/.backup");
constexpr qint64 MaxJournalBytes = 16 * 1024 * 1024;

QByteArray journalText(const PlacementJournal& journal)
{
    QJsonArray placed;
    for (const PlacementJournal::Placed& p : journal.placed)
        placed.append(QJsonObject{{TargetKey, p.target}, {BackupKey, p.backup}});
    return QJsonDocument(QJsonObject{{JournalVersionKey, 1},
                                     {PlacedKey, placed},
                                     {FoldersKey, QJsonArray::fromStringList(journal.madeFolders)}})
        .toJson();
}

// The entries of the journal open as `fd` (trusted as the program's own file), or nullopt with the
// reason when it is not one this program wrote. Closes `fd`.
std::optional<PlacementJournal> readJournal(int fd, QString* problem)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size > MaxJournalBytes) {
        *problem = rsjournalnotvalid.text();
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *problem = file.errorString();
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(MaxJournalBytes + 1), &error);
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || root.value(JournalVersionKey).toInt() != 1
        || !root.value(PlacedKey).isArray() || !root.value(FoldersKey).isArray()) {
        *problem = error.error != QJsonParseError::NoError ? error.errorString() : rsjournalnotvalid.text();
        return std::nullopt;
    }
    PlacementJournal journal;
    for (const QJsonValue& value : root.value(PlacedKey).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!entry.value(TargetKey).isString() || !entry.value(BackupKey).isString()) {
            *problem = rsjournalnotvalid.text();
            return std::nullopt;
        }
        journal.placed.push_back({entry.value(TargetKey).toString(), entry.value(BackupKey).toString()});
    }
    for (const QJsonValue& value : root.value(FoldersKey).toArray()) {
        if (!value.isString()) {
            *problem = rsjournalnotvalid.text();
            return std::nullopt;
        }
        journal.madeFolders << value.toString();
    }
    return journal;
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A name below the program folder, reached folder by folder without following a link.
struct Place {
    Fd folder;          // holds the name; none when a folder on the way is missing
    QByteArray name;
    bool exists = false;
    struct stat st {};  // of the name itself, when it exists
    bool link = false;  // a link on the way or at the name
};

Place resolve(int rootFd, const QString& relative)
{
    Place place;
    const QStringList parts = relative.split(u'/');
    Fd current(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray part = native(parts[i]);
        struct stat st {};
        if (::fstatat(current.get(), part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
            place.link = S_ISLNK(st.st_mode);
            return place;  // missing, or no folder: nothing can lie below it
        }
        Fd next(::openat(current.get(), part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            place.link = errno == ELOOP || errno == ENOTDIR;  // became a link since
            return place;
        }
        current = std::move(next);
    }
    place.name = native(parts.last());
    place.exists = ::fstatat(current.get(), place.name.constData(), &place.st, AT_SYMLINK_NOFOLLOW) == 0;
    place.link = place.exists && S_ISLNK(place.st.st_mode);
    place.folder = std::move(current);
    return place;
}

// The part of a journal's path below the folder (as given or resolved), or empty when the path is
// not a clean absolute path inside it.
QString below(const QString& path, const QStringList& roots)
{
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return {};
    for (const QString& root : roots)
        if (!root.isEmpty() && path.startsWith(root + u'/'))
            return path.mid(root.size() + 1);
    return {};
}

QString failureOf(const QString& path, int error)
{
    return path + QStringLiteral(": ") + systemError(error);
}

// Every place a journal names must lie inside the folder, reached without a link, and every backup
// inside the backup folder: else the reason it is not trusted.
QString untrustedIn(const PlacementJournal& journal, int rootFd, const QStringList& roots)
{
    const auto check = [&](const QString& path, bool backup) -> QString {
        const QString relative = below(path, roots);
        if (relative.isEmpty())
            return rsjournaloutside.text().arg(path);
        if (backup && !relative.startsWith(BackupFolderBelowRoot + u'/'))
            return rsjournalbackupoutside.text().arg(path);
        if (resolve(rootFd, relative).link)
            return rsjournallink.text().arg(path);
        return {};
    };
    for (const PlacementJournal::Placed& p : journal.placed) {
        if (QString problem = check(p.target, false); !problem.isEmpty())
            return problem;
        if (QString problem = p.backup.isEmpty() ? QString() : check(p.backup, true); !problem.isEmpty())
            return problem;
    }
    for (const QString& made : journal.madeFolders)
        if (QString problem = check(made, false); !problem.isEmpty())
            return problem;
    return {};
}

// Undoes what the journal names, last first, by names relative to the folder; the files that could not
// be put back. `changed` counts the files put back or removed (a backup of a file never replaced, or a
// folder made, is not one). A journal that is not trusted changes nothing and gives the reason in
// `untrusted`.
QStringList putBack(const PlacementJournal& journal, QString* untrusted, int* changed)
{
    const QString root = QDir::cleanPath(journal.root);
    const Fd rootFd(::open(native(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.get() < 0)
        return {failureOf(root, errno)};
    const QStringList roots{root, QFileInfo(root).canonicalFilePath()};
    *untrusted = untrustedIn(journal, rootFd.get(), roots);
    if (!untrusted->isEmpty())
        return {};
    QStringList failures;
    for (auto it = journal.placed.rbegin(); it != journal.placed.rend(); ++it) {
        const Place target = resolve(rootFd.get(), below(it->target, roots));
        if (target.link) {
            failures << it->target + QStringLiteral(": ") + rslinkrefused.text();  // a link put there since the check
            continue;
        }
        if (it->backup.isEmpty()) {
            if (!target.exists)
                continue;  // never placed, or removed already
            if (!S_ISREG(target.st.st_mode) || ::unlinkat(target.folder.get(), target.name.constData(), 0) != 0) {
                failures << failureOf(it->target, S_ISREG(target.st.st_mode) ? errno : EISDIR);
            } else {
                ::fsync(target.folder.get());
                ++*changed;
            }
            continue;
        }
        const Place backup = resolve(rootFd.get(), below(it->backup, roots));
        if (backup.link) {
            failures << it->backup + QStringLiteral(": ") + rslinkrefused.text();
            continue;
        }
        if (backup.folder.get() >= 0) {
            // A copy cut short before it took the backup's name.
            const QByteArray part = backup.name + native(PartSuffix);
            struct stat st {};
            if (::fstatat(backup.folder.get(), part.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
                && ::unlinkat(backup.folder.get(), part.constData(), 0) == 0)
                ::fsync(backup.folder.get());
        }
        if (!backup.exists) {
            if (!target.exists)
                failures << failureOf(it->backup, ENOENT);
            continue;  // not kept yet, or put back already
        }
        if (!S_ISREG(backup.st.st_mode)) {
            failures << failureOf(it->backup, EINVAL);
            continue;
        }
        // A backup kept as a hard link of a target never replaced: renaming would leave both names.
        const bool same = target.exists && target.st.st_dev == backup.st.st_dev && target.st.st_ino == backup.st.st_ino;
        if (!same && target.folder.get() < 0) {
            failures << failureOf(it->target, ENOENT);
            continue;
        }
        const int done = same ? ::unlinkat(backup.folder.get(), backup.name.constData(), 0)
                              : ::renameat(backup.folder.get(), backup.name.constData(), target.folder.get(),
                                           target.name.constData());
        if (done != 0) {
            failures << failureOf(it->target, errno);
            continue;
        }
        if (!same) {
            ::fsync(target.folder.get());
            ++*changed;
        }
        ::fsync(backup.folder.get());
    }
    for (auto it = journal.madeFolders.crbegin(); it != journal.madeFolders.crend(); ++it) {
        const Place made = resolve(rootFd.get(), below(*it, roots));
        if (made.link)
            failures << *it + QStringLiteral(": ") + rslinkrefused.text();
        if (made.link || !made.exists)
            continue;
        if (::unlinkat(made.folder.get(), made.name.constData(), AT_REMOVEDIR) != 0)
            failures << failureOf(*it, errno);
        else
            ::fsync(made.folder.get());
    }
    return failures;
}

// Removes the program's own file `path` (never through a link, never a folder) and syncs its folder.
// errno when it stays, 0 when it is gone.
int removeOwnFile(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (::unlink(native(path).constData()) != 0)
        return errno;
    syncFolder(QFileInfo(path).absolutePath());
    return 0;
}

// A journal written under its name of its own ("<journal>.new") and left there: removed when it is the
// program's own file, else reported as not trusted and kept.
void dropPartialJournal(const QString& partial, std::vector<InterruptedPlacement>* reported)
{
    QString problem;
    const int fd = OpenOwn(partial, OwnKind::File, &problem);
    if (fd < 0 && errno == ENOENT)
        return;
    if (fd >= 0)
        ::close(fd);
    InterruptedPlacement found;
    found.journal = partial;
    if (fd < 0) {
        found.untrusted = true;
        found.problem = problem;
    } else if (const int error = removeOwnFile(partial); error != 0) {
        found.stays = systemError(error);
    } else {
        return;
    }
    reported->push_back(found);
}

// The names in the folder `folderFd` but "." and "..". errno on failure.
int namesIn(int folderFd, std::vector<QByteArray>* names)
{
    const int listed = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        const int error = errno;
        if (listed >= 0)
            ::close(listed);
        return error;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->emplace_back(entry->d_name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    return error;
}

int removeTreeAt(int parentFd, const QByteArray& name);

// Removes the folder `name` of `parentFd`, open as `folderFd`, with everything in it, descriptor by
// descriptor: a link is unlinked as a link, never followed. errno of the first failure, 0 when the
// folder is gone.
int removeTreeThrough(int parentFd, const QByteArray& name, int folderFd)
{
    std::vector<QByteArray> entries;
    if (const int error = namesIn(folderFd, &entries); error != 0)
        return error;
    int failed = 0;
    for (const QByteArray& entry : entries) {
        struct stat st {};
        int error = ::fstatat(folderFd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
        if (!error)
            error = S_ISDIR(st.st_mode) ? removeTreeAt(folderFd, entry)
                                        : (::unlinkat(folderFd, entry.constData(), 0) == 0 ? 0 : errno);
        if (error != 0 && error != ENOENT && failed == 0)
            failed = error;  // gone meanwhile counts as removed
    }
    if (failed)
        return failed;
    return ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

int removeTreeAt(int parentFd, const QByteArray& name)
{
    const Fd folder(::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return errno;
    return removeTreeThrough(parentFd, name, folder.get());
}

// Calls `found` with the folder, the name, the open staging folder and its path of every staging
// folder left for `root` that is trusted, and `untrusted` with the path and the reason of every other
// name of the kind.
void forEachLeftStaging(const QString& root, const std::function<void(int, const QByteArray&, int, const QString&)>& found,
                        const std::function<void(const QString&, const QString&)>& untrusted = {})
{
    for (const QString& pattern : StagingFolderPatterns(root)) {
        const QFileInfo info(pattern);
        const QByteArray prefix = native(info.fileName()).chopped(6);
        const Fd folder(::open(native(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        std::vector<QByteArray> names;
        if (folder.get() < 0 || namesIn(folder.get(), &names) != 0)
            continue;
        for (const QByteArray& name : names) {
            const QByteArray filled = name.mid(prefix.size());
            const auto mkdtempFilled = [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            };
            if (!name.startsWith(prefix) || filled.size() != 6 || !std::all_of(filled.cbegin(), filled.cend(), mkdtempFilled))
                continue;
            const QString path = info.absolutePath() + u'/' + QFile::decodeName(name);
            QString problem;
            const int fd = OpenOwnAt(folder.get(), name, OwnKind::Folder, &problem);
            const int error = errno;
            const Fd staged(fd);
            if (staged.get() >= 0)
                found(folder.get(), name, staged.get(), path);
            else if (untrusted && error != ENOENT)
                untrusted(path, problem);
        }
    }
}

} // namespace

QString PlacementBackupFolder(const QString& root)
{
    return QDir::cleanPath(root) + u'/' + BackupFolderBelowRoot;
}

QStringList PlacementJournalPaths(const QString& root)
{
    const QFileInfo info(QDir::cleanPath(root));
    return {info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".placement"),
            info.absoluteFilePath() + QStringLiteral("/.placement")};
}

QStringList LeftPlacementJournals(const QString& root)
{
    QStringList left;
    for (const QString& path : PlacementJournalPaths(root))
        for (const QString& name : {path, path + NewSuffix})
            if (pathTaken(name))
                left << name;
    return left;
}

bool PlacementJournal::keepOnDisk(const QString& folder, QString* failure)
{
    const QStringList candidates = PlacementJournalPaths(folder);
    if (const QStringList left = LeftPlacementJournals(folder); !left.isEmpty()) {
        *failure = rsjournalleft.text().arg(left.join(QStringLiteral(", ")));
        return false;
    }
    root = QDir::cleanPath(folder);
    QString lastError;
    for (const QString& candidate : candidates) {
        file = candidate;
        if (save(&lastError))
            return true;
    }
    file.clear();
    *failure = rsjournalnotwritten.text().arg(lastError);
    return false;
}

bool PlacementJournal::makeFolders(const QString& path, QString* failure)
{
    QString folder;
    for (const QString& part : QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts)) {
        folder += u'/' + part;
        // A link is followed only above the folder the update goes into.
        const bool aboveRoot = root.isEmpty() || (root + u'/').startsWith(folder + u'/');
        if (isRealFolder(folder) || (aboveRoot && QFileInfo(folder).isDir()))
            continue;
        if (pathTaken(folder)) {
            *failure = rsnotwritten.text().arg(IsSymbolicLink(folder) ? folder + QStringLiteral(": ") + rslinkrefused.text()
                                                                      : folder);
            return false;
        }
        // Noted first: a restore removes it even when the process ends right after it is made.
        madeFolders << folder;
        if (!save(failure))
            return false;
        if (::mkdir(native(folder).constData(), 0755) != 0) {
            *failure = rsnotwritten.text().arg(failureOf(folder, errno));
            return false;
        }
        syncFolder(QFileInfo(folder).absolutePath());
    }
    return true;
}

bool PlacementJournal::notePlacing(const QString& target, const QString& backupFolder, QString* failure)
{
    QString backup;
    if (pathTaken(target)) {
        const QString folder = QDir::cleanPath(backupFolder);
        const QString relative = below(folder + QStringLiteral("/-"), {root, QFileInfo(root).canonicalFilePath()});
        if (!file.isEmpty() && !relative.startsWith(BackupFolderBelowRoot + u'/')) {
            *failure = rsbackupfailed.text().arg(folder, rsjournalbackupoutside.text().arg(folder));
            return false;
        }
        if (!makeFolders(folder, failure))
            return false;
        backup = FreeBackupName(target, folder);
        if (backup.isEmpty()) {
            *failure = rsbackupfailed.text().arg(target, systemError(EEXIST));
            return false;
        }
    }
    // Noted before the backup is made and before the file is replaced.
    placed.push_back({target, backup});
    if (!save(failure))
        return false;
    if (!backup.isEmpty() && !MakeBackup(target, backup, failure)) {
        placed.pop_back();  // nothing of it was made
        QString ignored;
        save(&ignored);
        return false;
    }
    if (beforePlacing)
        beforePlacing();
    return true;
}

void PlacementJournal::notPlaced()
{
    if (placed.empty())
        return;
    if (!placed.back().backup.isEmpty())
        ::unlink(native(placed.back().backup).constData());
    placed.pop_back();
    QString ignored;
    save(&ignored);  // were it not written, the next start would only put the same old file back
}

bool PlacementJournal::save(QString* failure)
{
    if (file.isEmpty())
        return true;
    // Written whole under a name of its own and renamed over the journal: it holds the old or the new notes.
    const QByteArray text = journalText(*this);
    const QByteArray next = native(file + NewSuffix);
    // Never an existing name (a FIFO or another user's file put there would be written into), and
    // 0644 whatever the umask, so that the next start trusts it.
    const int fd = ::open(next.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    int error = fd < 0 ? errno : (::fchmod(fd, 0644) == 0 ? 0 : errno);
    if (!error)
        error = writeAll(fd, text.constData(), size_t(text.size()));
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!error && std::rename(next.constData(), native(file).constData()) != 0)
        error = errno;
    if (!error && !syncFolder(QFileInfo(file).absolutePath()))
        error = errno;
    if (error) {
        if (fd >= 0)
            ::unlink(next.constData());
        *failure = rsjournalnotwritten.text().arg(systemError(error));
        return false;
    }
    return true;
}

void PlacementJournal::finish()
{
    if (!file.isEmpty())
        removeOwnFile(file);
    placed.clear();
    madeFolders.clear();
}

QStringList PlacementJournal::undo()
{
    QString untrusted;
    int changed = 0;
    QStringList failures = putBack(*this, &untrusted, &changed);
    if (!untrusted.isEmpty())
        failures << untrusted;
    if (failures.isEmpty())
        finish();
    placed.clear();
    madeFolders.clear();
    return failures;
}

std::vector<InterruptedPlacement> RestoreInterruptedPlacements(const QString& root)
{
    std::vector<InterruptedPlacement> reported;
    struct Readable {
        InterruptedPlacement found;
        PlacementJournal journal;
        struct timespec written {};
    };
    std::vector<Readable> readable;
    for (const QString& candidate : PlacementJournalPaths(root)) {
        QString problem;
        const int fd = OpenOwn(candidate, OwnKind::File, &problem);
        if (fd < 0 && errno == ENOENT) {
            dropPartialJournal(candidate + NewSuffix, &reported);  // a first journal cut short: nothing was changed yet
            continue;
        }
        InterruptedPlacement found;
        found.journal = candidate;
        if (fd < 0) {
            found.untrusted = true;
            found.problem = problem;
            reported.push_back(found);
            continue;
        }
        struct stat st {};
        ::fstat(fd, &st);
        auto journal = readJournal(fd, &found.problem);
        if (!journal) {
            found.unreadable = true;
            reported.push_back(found);
            continue;
        }
        readable.push_back({found, std::move(*journal), st.st_mtim});
    }
    // The later placement first: it may have replaced a file the earlier one placed.
    std::stable_sort(readable.begin(), readable.end(), [](const Readable& a, const Readable& b) {
        return std::pair(a.written.tv_sec, a.written.tv_nsec) > std::pair(b.written.tv_sec, b.written.tv_nsec);
    });
    for (Readable& r : readable) {
        InterruptedPlacement& found = r.found;
        r.journal.root = QDir::cleanPath(root);
        r.journal.file = found.journal;
        found.failures = putBack(r.journal, &found.problem, &found.restored);
        if (!found.problem.isEmpty()) {
            found.untrusted = true;
        } else if (found.failures.isEmpty()) {
            dropPartialJournal(found.journal + NewSuffix, &reported);
            if (const int error = removeOwnFile(found.journal); error != 0)
                found.stays = systemError(error);
        }
        reported.push_back(found);
    }
    return reported;
}

QStringList StagingFolderPatterns(const QString& root)
{
    const QFileInfo info(QDir::cleanPath(root));
    return {info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".unpack-XXXXXX"),
            info.absoluteFilePath() + QStringLiteral("/.unpack-XXXXXX")};
}

QStringList LeftStagingFolders(const QString& root)
{
    QStringList left;
    forEachLeftStaging(root, [&](int, const QByteArray&, int, const QString& path) { left << path; });
    return left;
}

QStringList UntrustedStagingFolders(const QString& root)
{
    QStringList untrusted;
    forEachLeftStaging(
        root, [](int, const QByteArray&, int, const QString&) {},
        [&](const QString& path, const QString& problem) { untrusted << path + QStringLiteral(" (") + problem + u')'; });
    return untrusted;
}

QStringList RemoveLeftStagingFolders(const QString& root)
{
    QStringList failures;
    forEachLeftStaging(root, [&](int folder, const QByteArray& name, int staged, const QString& path) {
        if (const int error = removeTreeThrough(folder, name, staged); error != 0)
            failures << failureOf(path, error);
        else
            ::fsync(folder);
    });
    return failures;
}

int RemoveFolderTree(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    const Fd folder(::open(native(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return errno;
    return removeTreeAt(folder.get(), native(info.fileName()));
}

} // namespace platform
