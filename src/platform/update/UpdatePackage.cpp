#include "platform/update/UpdatePackage.h"

#include "platform/update/UpdatePlacement.h"
#include "platform/update/UpdateStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QTemporaryFile>

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace platform {

namespace {

struct ArchiveCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

Archive openArchive(const QString& zipPath, QString* problem)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        *problem = rspackageunreadable.text().arg(QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
    }
    return Archive(za);
}

bool isInside(const QString& canonicalRoot, const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && (canonical == canonicalRoot || canonical.startsWith(canonicalRoot + u'/'));
}

// Walks the folders of `relative` below the canonical root: a link on the way must lead to a
// folder inside the root, anything else there must be a folder. Missing folders are made when
// `create` is set, else the walk ends at the first one missing. False with the reason.
bool walkFolders(const QString& root, const QString& relative, const QString& entryPath, bool create,
                 QString* failure)
{
    QString folder = root;
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
        folder += u'/' + part;
        const QFileInfo info(folder);
        if (info.isSymLink()) {
            if (!info.isDir() || !isInside(root, folder)) {
                *failure = rsentryoutside.text().arg(entryPath);
                return false;
            }
            continue;
        }
        if (info.exists()) {
            if (!info.isDir()) {
                *failure = rsnotwritten.text().arg(folder);
                return false;
            }
            continue;
        }
        if (!create)
            return true;
        if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0) {
            *failure = rsnotwritten.text().arg(folder);
            return false;
        }
    }
    return true;
}

QString folderOf(const PackageEntry& entry)
{
    if (entry.directory)
        return entry.path;
    const qsizetype slash = entry.path.lastIndexOf(u'/');
    return slash < 0 ? QString() : entry.path.left(slash);
}

// Writes the entry whole into a new temporary in `folder` and closes it (it is reopened to be
// placed, so a large package does not hold a descriptor per file).
std::unique_ptr<QTemporaryFile> stageEntry(zip_t* za, const PackageEntry& entry, const QString& folder,
                                           QString* failure)
{
    auto staged = std::make_unique<QTemporaryFile>(folder + QStringLiteral(".unpack-XXXXXX"));
    if (!staged->open()) {
        *failure = rsnotwritten.text().arg(staged->errorString());
        return nullptr;
    }
    zip_file_t* zf = zip_fopen_index(za, entry.index, 0);
    if (!zf) {
        *failure = rspackageunreadable.text().arg(QString::fromUtf8(zip_strerror(za)));
        return nullptr;
    }
    qint64 written = 0;
    char block[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(zf, block, sizeof block);
        if (n < 0) {
            *failure = rspackageunreadable.text().arg(QString::fromUtf8(zip_file_strerror(zf)));
            zip_fclose(zf);
            return nullptr;
        }
        if (n == 0)
            break;
        written += n;
        if (written > entry.size || staged->write(block, n) != n) {
            *failure = written > entry.size ? rsentrysize.text().arg(entry.path).arg(entry.size)
                                            : rsnotwritten.text().arg(staged->errorString());
            zip_fclose(zf);
            return nullptr;
        }
    }
    zip_fclose(zf);
    if (written != entry.size) {
        *failure = rsentrysize.text().arg(entry.path).arg(entry.size);
        return nullptr;
    }
    if (!staged->flush() || ::fsync(staged->handle()) != 0) {
        *failure = rsnotwritten.text().arg(staged->errorString());
        return nullptr;
    }
    staged->close();
    return staged;
}

} // namespace

QString PackagePath(const QString& entryName)
{
    if (entryName.isEmpty() || entryName.startsWith(u'/') || entryName.contains(u'\\'))
        return {};
    if (entryName.size() >= 2 && entryName[1] == u':' && entryName[0].isLetter())
        return {};
    for (const QChar c : entryName)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    QString path = entryName;
    if (path.endsWith(u'/'))
        path.chop(1);
    const QStringList parts = path.split(u'/');
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.size() > 255)
            return {};
    return path;
}

std::optional<QList<PackageEntry>> CheckPackage(const QString& zipPath, const PackageLimits& limits, QString* problem)
{
    const Archive za = openArchive(zipPath, problem);
    if (!za)
        return std::nullopt;
    QList<PackageEntry> entries;
    QSet<QString> seen;
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
            *problem = rspackageunreadable.text().arg(QString::fromUtf8(zip_strerror(za.get())));
            return std::nullopt;
        }
        const QString name = QString::fromUtf8(st.name);
        PackageEntry entry;
        entry.index = zip_uint64_t(i);
        entry.path = PackagePath(name);
        entry.directory = name.endsWith(u'/');
        if (entry.path.isEmpty()) {
            *problem = rsentryunsafe.text().arg(name);
            return std::nullopt;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za.get(), entry.index, 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX) {
            const mode_t mode = mode_t(attributes >> 16);
            if (S_ISLNK(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode)) {
                *problem = rsentrylink.text().arg(name);
                return std::nullopt;
            }
            entry.directory = entry.directory || S_ISDIR(mode);
            entry.executable = (mode & 0111) != 0;
        }
        if (seen.contains(entry.path)) {
            *problem = rsentrytwice.text().arg(name);
            return std::nullopt;
        }
        seen.insert(entry.path);
        entry.size = qint64(st.size);
        if (st.size > zip_uint64_t(limits.maxEntryBytes)) {
            *problem = rsentrytoolarge.text().arg(name).arg(limits.maxEntryBytes);
            return std::nullopt;
        }
        if (entry.size > limits.ratioFloorBytes && entry.size / qMax<qint64>(qint64(st.comp_size), 1) > limits.maxRatio) {
            *problem = rsentrycompressed.text().arg(name);
            return std::nullopt;
        }
        total += entry.size;
        if (total > limits.maxTotalBytes) {
            *problem = rspackagetoolarge.text().arg(limits.maxTotalBytes);
            return std::nullopt;
        }
        entries.append(entry);
    }
    return entries;
}

bool UnpackPackage(const QString& zipPath, const QString& targetFolder, const QString& backupFolder,
                   const PackageLimits& limits, QString* failure)
{
    const auto entries = CheckPackage(zipPath, limits, failure);
    if (!entries)
        return false;
    const QString root = QFileInfo(targetFolder).canonicalFilePath();
    if (root.isEmpty()) {
        *failure = rsnotwritten.text().arg(targetFolder);
        return false;
    }
    // Nothing is written while a place is taken by a link or a folder, or a folder leads outside.
    for (const PackageEntry& entry : *entries) {
        const QString target = root + u'/' + entry.path;
        if (!walkFolders(root, folderOf(entry), entry.path, false, failure))
            return false;
        if (!entry.directory && IsSymbolicLink(target)) {
            *failure = rsentrylink.text().arg(entry.path);
            return false;
        }
        if (!entry.directory && QFileInfo(target).isDir()) {
            *failure = rsnotwritten.text().arg(target);
            return false;
        }
    }

    const Archive za = openArchive(zipPath, failure);
    if (!za)
        return false;
    struct Staged {
        QString target;
        QString relativeFolder;
        bool executable = false;
        std::unique_ptr<QTemporaryFile> file;
    };
    std::vector<Staged> staged;
    for (const PackageEntry& entry : *entries) {
        const QString relativeFolder = folderOf(entry);
        if (!walkFolders(root, relativeFolder, entry.path, true, failure))
            return false;
        if (entry.directory)
            continue;
        const QString target = root + u'/' + entry.path;
        auto file = stageEntry(za.get(), entry, QFileInfo(target).absolutePath() + u'/', failure);
        if (!file)
            return false;
        staged.push_back({target, relativeFolder, entry.executable, std::move(file)});
    }

    for (Staged& s : staged) {
        if (QFileInfo::exists(s.target)) {
            const QString backups = QDir::cleanPath(backupFolder + u'/' + s.relativeFolder);
            if (!QDir().mkpath(backups)) {
                *failure = rsbackupfailed.text().arg(backups, rsnotwritten.text().arg(backups));
                return false;
            }
            if (KeepBackup(s.target, backups, failure).isEmpty())
                return false;
        }
        if (!s.file->open() || !PlaceStaged(*s.file, s.target, PlacementMode(s.target, s.executable), failure))
            return false;
    }
    return true;
}

} // namespace platform
