/*
 * Checks, stages and places an update package given as a zip archive. CheckPackage reads only the
 * archive's directory and refuses unsafe names, links and devices, duplicate paths, and sizes or
 * compression ratios over the limits. StagedPackage::stage checks the target tree without writing,
 * then unpacks every entry into a staging folder on the target's device. place() then moves the
 * staged files in one by one, noting each in a PlacementJournal first. UnpackPackage runs these
 * steps and, when placement fails, has the journal undo them. The staging folder goes with the
 * StagedPackage.
 */
#include "platform/update/UpdatePackage.h"

#include "platform/update/UpdatePlacement.h"
#include "platform/update/UpdateStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <zip.h>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace platform {

namespace {

struct ArchiveCloser {
    // zip_discard closes the archive without writing anything back; the archive is only read.
    void operator()(zip_t* za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

Archive openArchive(const QString& zipPath, QString* problem)
{
    int code = 0;
    // ZIP_CHECKCONS asks libzip for extra consistency checks of the archive's structure on
    // opening.
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        zip_error_t error;
        // zip_open reports failure only as a code, which is turned into a message through a
        // zip_error_t.
        zip_error_init_with_code(&error, code);
        *problem = rspackageunreadable.text().arg(QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
    }
    return Archive(za);
}

bool isInside(const QString& canonicalRoot, const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The slash after the root keeps a sibling such as "/opt/tool2" from counting as inside
    // "/opt/tool". An empty canonical path, as for a broken link, counts as outside.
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
            // isDir follows the link, so a link to a folder within the root is accepted and the
            // walk goes on through it. A link to a file, a broken link or a link leading out is
            // refused.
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
        // Without `create`, a missing folder means nothing below it exists yet, so there is
        // nothing further to check.
        if (!create)
            return true;
        // Folders are made one level at a time, parent first, with mode 0755.
        if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0) {
            *failure = rsnotwritten.text().arg(folder);
            return false;
        }
    }
    return true;
}

QString folderOf(const PackageEntry& entry)
{
    // Examples: "a/b/c.txt" gives "a/b", "c.txt" gives an empty text (the root itself), and the
    // directory entry "a/b" gives itself.
    if (entry.directory)
        return entry.path;
    const qsizetype slash = entry.path.lastIndexOf(u'/');
    return slash < 0 ? QString() : entry.path.left(slash);
}

// Writes the entry whole into the new file `path` and syncs it; the entry must hold exactly the
// bytes it declares (its CRC is checked by the reader at its end).
bool stageEntry(zip_t* za, const PackageEntry& entry, const QString& path, QString* failure)
{
    // O_EXCL and O_NOFOLLOW refuse anything already at the path, a link included. Mode 0600 keeps
    // the staged copy private to the running user.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *failure = rsnotwritten.text().arg(path);
        return false;
    }
    zip_file_t* zf = zip_fopen_index(za, entry.index, 0);
    if (!zf) {
        ::close(fd);
        *failure = rspackageunreadable.text().arg(QString::fromUtf8(zip_strerror(za)));
        return false;
    }
    qint64 written = 0;
    bool ok = true;
    char block[64 * 1024];
    // Reading stops at the end of the data (n == 0) or on an error.
    while (ok) {
        const zip_int64_t n = zip_fread(zf, block, sizeof block);
        if (n < 0) {
            *failure = rspackageunreadable.text().arg(QString::fromUtf8(zip_file_strerror(zf)));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        written += n;
        // This is checked before writing, so an entry that yields more than it declares stops at
        // the first block over its size instead of going on filling the disk.
        if (written > entry.size) {
            *failure = rsentrysize.text().arg(entry.path).arg(entry.size);
            ok = false;
            break;
        }
        // write may take fewer bytes than asked: the loop resumes at `done`, and retries after
        // EINTR.
        for (zip_int64_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(fd, block + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                *failure = rsnotwritten.text().arg(path);
                ok = false;
            } else {
                done += w;
            }
        }
    }
    zip_fclose(zf);
    // A short entry is refused too, so the staged file must match the declared size exactly.
    if (ok && written != entry.size) {
        *failure = rsentrysize.text().arg(entry.path).arg(entry.size);
        ok = false;
    }
    // fsync comes before close, so the staged bytes are on disk before anything is placed from
    // them.
    if (ok && ::fsync(fd) != 0) {
        *failure = rsnotwritten.text().arg(path);
        ok = false;
    }
    ::close(fd);
    return ok;
}

} // namespace

QString PackagePath(const QString& entryName)
{
    // Empty names, absolute names and backslash-separated names are refused.
    if (entryName.isEmpty() || entryName.startsWith(u'/') || entryName.contains(u'\\'))
        return {};
    // A drive prefix such as "C:" is refused.
    if (entryName.size() >= 2 && entryName[1] == u':' && entryName[0].isLetter())
        return {};
    // Control characters, DEL included, are refused anywhere in the name.
    for (const QChar c : entryName)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    QString path = entryName;
    // One trailing slash marks a directory entry and is dropped: "docs/" gives "docs", while
    // "docs//" still ends in an empty part and is refused.
    if (path.endsWith(u'/'))
        path.chop(1);
    const QStringList parts = path.split(u'/');
    // Parts such as "." and "..", e.g. in "a/./b" or "a/../b", are refused, as are empty parts and
    // parts over 255 characters.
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
    qint64 totalCompressed = 0;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    // The count is tested before any entry is read, so an archive with too many entries is refused
    // without walking its directory.
    if (count > limits.maxEntries) {
        *problem = rspackagetoomanyentries.text().arg(limits.maxEntries);
        return std::nullopt;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The name and both sizes must be known, or the limits below could not be checked.
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
            *problem = rspackageunreadable.text().arg(QString::fromUtf8(zip_strerror(za.get())));
            return std::nullopt;
        }
        const QString name = QString::fromUtf8(st.name);
        PackageEntry entry;
        entry.index = zip_uint64_t(i);
        entry.path = PackagePath(name);
        // A trailing slash marks a directory here; a Unix mode below may mark one as well.
        entry.directory = name.endsWith(u'/');
        if (entry.path.isEmpty()) {
            *problem = rsentryunsafe.text().arg(name);
            return std::nullopt;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Unix archives keep st_mode in the upper 16 bits of the external attributes, so shifting
        // them down gives the mode. Attributes from other systems are not examined.
        if (zip_file_get_external_attributes(za.get(), entry.index, 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX) {
            const mode_t mode = mode_t(attributes >> 16);
            if (S_ISLNK(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode)) {
                *problem = rsentrylink.text().arg(name);
                return std::nullopt;
            }
            entry.directory = entry.directory || S_ISDIR(mode);
            // Any execute bit of owner, group or others marks the entry executable.
            entry.executable = (mode & 0111) != 0;
        }
        // Paths are compared after normalization, so the entries "docs" and "docs/" collide.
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
        // This is the integer ratio of unpacked to packed size, with a packed size of 0 taken as
        // 1. Example: 50000000 bytes packed into 50000 give 1000, which is refused when maxRatio
        // is lower. The test applies only above ratioFloorBytes, so small files that compress well
        // pass.
        if (entry.size > limits.ratioFloorBytes && entry.size / qMax<qint64>(qint64(st.comp_size), 1) > limits.maxRatio) {
            *problem = rsentrycompressed.text().arg(name);
            return std::nullopt;
        }
        total += entry.size;
        totalCompressed += qint64(st.comp_size);
        // The total is tested after each entry, so the loop stops at the first entry that pushes
        // it over.
        if (total > limits.maxTotalBytes) {
            *problem = rspackagetoolarge.text().arg(limits.maxTotalBytes);
            return std::nullopt;
        }
        entries.append(entry);
    }
    // Many entries each below the floor add up: the same rule for the whole package.
    if (total > limits.ratioFloorBytes && total / qMax<qint64>(totalCompressed, 1) > limits.maxRatio) {
        *problem = rspackagecompressed.text().arg(total).arg(totalCompressed);
        return std::nullopt;
    }
    return entries;
}

bool UnpackPackage(const QString& zipPath, const QString& targetFolder, const QString& backupFolder,
                   const PackageLimits& limits, QString* failure)
{
    // Nothing in the target tree changes until the whole package has been checked and staged.
    const auto package = StagedPackage::stage(zipPath, targetFolder, limits, failure);
    if (!package)
        return false;
    PlacementJournal journal;
    // If the journal cannot be kept on disk at the target root, the run stops before any file is
    // placed.
    if (!journal.keepOnDisk(package->root(), failure))
        return false;
    if (package->place(backupFolder, journal, failure)) {
        // On success the journal is finished and the placed files stay.
        journal.finish();
        return true;
    }
    // On failure the journal puts back what place() managed before it stopped.
    journal.undo();
    return false;
}

std::unique_ptr<StagedPackage> StagedPackage::stage(const QString& zipPath, const QString& targetFolder,
                                                    const PackageLimits& limits, QString* failure)
{
    auto entries = CheckPackage(zipPath, limits, failure);
    if (!entries)
        return nullptr;
    // The canonical root resolves links and "..", so the prefix tests in isInside compare like
    // with like. It is empty when the folder does not exist.
    const QString root = QFileInfo(targetFolder).canonicalFilePath();
    if (root.isEmpty()) {
        *failure = rsnotwritten.text().arg(targetFolder);
        return nullptr;
    }
    // Nothing is written while a place is taken by a link or a folder, or a folder leads outside.
    for (const PackageEntry& entry : *entries) {
        const QString target = root + u'/' + entry.path;
        // With create false, this pass only inspects the tree.
        if (!walkFolders(root, folderOf(entry), entry.path, false, failure))
            return nullptr;
        // A link at the place of a file is refused rather than written through.
        if (!entry.directory && IsSymbolicLink(target)) {
            *failure = rsentrylink.text().arg(entry.path);
            return nullptr;
        }
        if (!entry.directory && QFileInfo(target).isDir()) {
            *failure = rsnotwritten.text().arg(target);
            return nullptr;
        }
    }

    // The whole package is unpacked and checked beside the program folder first.
    std::unique_ptr<StagedPackage> package(new StagedPackage);
    package->m_root = root;
    package->m_staging = std::make_unique<StagingFolder>(root);
    package->m_entries = std::move(*entries);
    // Any failure from here on returns nullptr, which destroys the package and with it the staging
    // folder and whatever was staged in it.
    if (package->m_staging->path().isEmpty()) {
        *failure = rsnotwritten.text().arg(root);
        return nullptr;
    }
    const QString& staging = package->m_staging->path();
    // The archive that CheckPackage opened was closed when it returned, so it is opened again for
    // reading.
    const Archive za = openArchive(zipPath, failure);
    if (!za)
        return nullptr;
    PlacementJournal folders;  // in memory: the staging folder goes as a whole
    for (const PackageEntry& entry : package->m_entries) {
        // A folder failure is reported with the path the entry will have under the root, not with
        // the staging path.
        if (QString ignored; !folders.makeFolders(staging + u'/' + folderOf(entry), &ignored)) {
            *failure = rsnotwritten.text().arg(root + u'/' + folderOf(entry));
            return nullptr;
        }
        if (!entry.directory && !stageEntry(za.get(), entry, staging + u'/' + entry.path, failure))
            return nullptr;
    }
    return package;
}

StagingFolder::StagingFolder(const QString& root)
{
    struct stat rootStat {};
    // The root's device is needed to judge the candidate folders below.
    if (::stat(QFile::encodeName(root).constData(), &rootStat) != 0)
        return;
    for (const QString& candidate : StagingFolderPatterns(root)) {
        QByteArray name = QFile::encodeName(candidate);
        // mkdtemp replaces the template's trailing XXXXXX in place and creates the folder with
        // mode 0700. If it fails, the next pattern is tried.
        if (!::mkdtemp(name.data()))
            continue;
        struct stat st {};
        // A folder on another device is removed and the next pattern is tried, so staged files
        // always sit on the root's file system. With no pattern left the path stays empty, which
        // stage() treats as a failure.
        if (::stat(name.constData(), &st) == 0 && st.st_dev == rootStat.st_dev) {
            m_path = QFile::decodeName(name);
            return;
        }
        ::rmdir(name.constData());
    }
}

StagingFolder::~StagingFolder()
{
    // The whole tree goes, including any staged files still in it.
    if (!m_path.isEmpty())
        RemoveFolderTree(m_path);
}

StagedPackage::~StagedPackage() = default;

bool StagedPackage::place(const QString& backupFolder, PlacementJournal& journal, QString* failure)
{
    for (const PackageEntry& entry : m_entries) {
        const QString relativeFolder = folderOf(entry);
        // The tree is walked again because it may have changed since stage() checked it.
        if (!walkFolders(m_root, relativeFolder, entry.path, false, failure))
            return false;
        // Folders are made through the journal, entry by entry, just before the file that needs
        // them.
        if (!journal.makeFolders(m_root + u'/' + relativeFolder, failure))
            return false;
        if (entry.directory)
            continue;
        const QString target = m_root + u'/' + entry.path;
        // The mode is chosen from the existing target and the entry's execute bit before the
        // target is replaced.
        const int mode = PlacementMode(target, entry.executable);
        // Noted first, with its backup and their folders: a crash from here on is put back at the next start.
        if (!journal.notePlacing(target, QDir::cleanPath(backupFolder + u'/' + relativeFolder), failure))
            return false;  // undo removes what was made for it
        if (!PlaceFile(m_staging->path() + u'/' + entry.path, target, mode, failure)) {
            // The journal is told that the noted file was not placed. Undoing the earlier entries
            // is left to the caller, as UnpackPackage does.
            journal.notPlaced();
            return false;
        }
    }
    return true;
}

} // namespace platform
