#include "platform/update/UpdatePlacement.h"

#include "platform/text/AtomicFile.h"
#include "platform/update/UpdateStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <cerrno>
#include <optional>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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

bool isRealFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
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
        for (ssize_t done = 0; done < n && !error;) {
            const ssize_t w = ::write(out, block + done, size_t(n - done));
            if (w < 0 && errno != EINTR)
                error = errno;
            else if (w > 0)
                done += w;
        }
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
    struct stat st {};
    if (::lstat(native(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *failure = rsbackupfailed.text().arg(file, systemError(errno ? errno : EINVAL));
        return {};
    }
    const QString name = QFileInfo(file).fileName();
    for (int n = 0; n < 1000; ++n) {
        const QString backup = folder + u'/' + (n == 0 ? name : name + u'.' + QString::number(n));
        int error = ::link(native(file).constData(), native(backup).constData()) == 0 ? 0 : errno;
        if (error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP)
            error = copyNew(file, backup, int(st.st_mode & 0777));
        if (error == EEXIST)
            continue;
        if (error) {
            *failure = rsbackupfailed.text().arg(backup, systemError(error));
            return {};
        }
        syncFolder(folder);
        return backup;
    }
    *failure = rsbackupfailed.text().arg(folder + u'/' + name, systemError(EEXIST));
    return {};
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

bool RestoreBackup(const QString& backup, const QString& target, QString* failure)
{
    // A backup kept as a hard link of a target never replaced: rename would leave both names.
    struct stat kept {}, standing {};
    if (::lstat(native(backup).constData(), &kept) == 0 && ::lstat(native(target).constData(), &standing) == 0
        && kept.st_dev == standing.st_dev && kept.st_ino == standing.st_ino) {
        ::unlink(native(backup).constData());
        syncFolder(QFileInfo(backup).absolutePath());
        return true;
    }
    if (std::rename(native(backup).constData(), native(target).constData()) == 0) {
        syncFolder(QFileInfo(target).absolutePath());
        return true;
    }
    if (errno != EXDEV) {
        *failure = rsnotwritten.text().arg(target + QStringLiteral(": ") + systemError(errno));
        return false;
    }
    // A backup on another file system: copied beside the target and renamed over it.
    struct stat st {};
    ::lstat(native(backup).constData(), &st);
    QByteArray temporary = native(target + QStringLiteral(".restore-XXXXXX"));
    const int fd = ::mkstemp(temporary.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(temporary.constData());
    }
    const int error = fd < 0 ? errno : copyNew(backup, QFile::decodeName(temporary), int(st.st_mode & 0777));
    if (error || std::rename(temporary.constData(), native(target).constData()) != 0) {
        *failure = rsnotwritten.text().arg(target + QStringLiteral(": ") + systemError(error ? error : errno));
        ::unlink(temporary.constData());
        return false;
    }
    ::unlink(native(backup).constData());
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

namespace {

const QString JournalVersionKey = QStringLiteral("journal");
const QString PlacedKey = QStringLiteral("placed");
const QString TargetKey = QStringLiteral("target");
const QString BackupKey = QStringLiteral("backup");
const QString FoldersKey = QStringLiteral("madeFolders");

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

// The journal's entries, or nullopt with the reason when it is not one this program wrote.
std::optional<PlacementJournal> readJournal(const QString& path, QString* problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = file.errorString();
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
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

// Whether `path` names a place inside the folder `root`, as given or as resolved.
bool liesInside(const QString& path, const QString& root)
{
    const QString clean = QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(path) || clean != path)
        return false;
    const QString canonical = QFileInfo(root).canonicalFilePath();
    return clean.startsWith(QDir::cleanPath(root) + u'/') || (!canonical.isEmpty() && clean.startsWith(canonical + u'/'));
}

} // namespace

QStringList PlacementJournalPaths(const QString& root)
{
    const QFileInfo info(QDir::cleanPath(root));
    return {info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".placement"),
            info.absoluteFilePath() + QStringLiteral("/.placement")};
}

bool PlacementJournal::keepOnDisk(const QString& root, QString* failure)
{
    QString lastError;
    for (const QString& candidate : PlacementJournalPaths(root)) {
        if (IsSymbolicLink(candidate)) {
            lastError = rslinkrefused.text();
            continue;
        }
        file = candidate;
        if (save(&lastError))
            return true;
    }
    file.clear();
    *failure = rsjournalnotwritten.text().arg(lastError);
    return false;
}

bool PlacementJournal::notePlacing(const QString& target, const QString& backup, QString* failure)
{
    placed.push_back({target, backup});
    if (!save(failure))
        return false;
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
    QString error;
    if (!writeFileAtomic(file, journalText(*this), &error) || !syncFolder(QFileInfo(file).absolutePath())) {
        *failure = rsjournalnotwritten.text().arg(error.isEmpty() ? systemError(errno) : error);
        return false;
    }
    return true;
}

void PlacementJournal::finish()
{
    if (!file.isEmpty() && ::unlink(native(file).constData()) == 0)
        syncFolder(QFileInfo(file).absolutePath());
    placed.clear();
    madeFolders.clear();
}

QStringList PlacementJournal::undo()
{
    QStringList failures;
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        QString failure;
        struct stat st {};
        if (it->backup.isEmpty()) {
            if (::unlink(native(it->target).constData()) != 0 && errno != ENOENT)
                failures << it->target + QStringLiteral(": ") + systemError(errno);
        } else if (::lstat(native(it->backup).constData(), &st) != 0 && errno == ENOENT
                   && QFileInfo::exists(it->target)) {
            continue;  // put back already by an earlier run that was cut short itself
        } else if (!RestoreBackup(it->backup, it->target, &failure)) {
            failures << failure;
        }
    }
    for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it)
        ::rmdir(QFile::encodeName(*it).constData());
    if (failures.isEmpty())
        finish();
    placed.clear();
    madeFolders.clear();
    return failures;
}

InterruptedPlacement RestoreInterruptedPlacement(const QString& root)
{
    InterruptedPlacement found;
    const QString folder = QFileInfo(root).exists() ? QDir::cleanPath(root) : QString();
    for (const QString& candidate : PlacementJournalPaths(root)) {
        if (!QFileInfo::exists(candidate) && !IsSymbolicLink(candidate))
            continue;
        found.journal = candidate;
        if (IsSymbolicLink(candidate)) {
            found.unreadable = true;
            found.problem = rslinkrefused.text();
            return found;
        }
        auto journal = readJournal(candidate, &found.problem);
        if (journal && !folder.isEmpty()) {
            for (const PlacementJournal::Placed& p : journal->placed)
                if (!liesInside(p.target, folder) || (!p.backup.isEmpty() && !QDir::isAbsolutePath(p.backup)))
                    journal.reset();
            if (journal)
                for (const QString& made : journal->madeFolders)
                    if (!QDir::isAbsolutePath(made))
                        journal.reset();
            if (!journal)
                found.problem = rsjournalnotvalid.text();
        }
        if (!journal || folder.isEmpty()) {
            found.unreadable = true;
            if (found.problem.isEmpty())
                found.problem = rsnotwritten.text().arg(root);
            return found;
        }
        journal->file = candidate;
        found.restored = int(journal->placed.size());
        found.failures = journal->undo();
        found.restored -= int(found.failures.size());
        return found;
    }
    return found;
}

} // namespace platform
