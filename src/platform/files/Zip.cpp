/*
 * Wraps libzip to write, list, read and unpack ZIP archives, reporting each failure as a
 * translated text through setError. Reading functions open the archive with openForReading, which
 * returns an owning pointer that discards the archive when it goes out of scope, so early returns
 * need no cleanup. writeFiles builds a fresh archive and only a successful zip_close commits it;
 * writeFolder gathers files and hands them to writeFiles. extractAll first describes and checks
 * every entry, then creates folders and hands each file to extractFile, which writes a temporary
 * file beside the target and renames it into place.
 */
#include "platform/files/Zip.h"

#include "platform/files/Files.h"
#include "platform/files/FilesStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace platform::zip {
namespace {

// Callers may pass a null error pointer when they do not want the reason; the text is then
// dropped.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// zip_open reports failure only as an integer code with no archive to ask, so the code is turned
// into a zip_error_t to get its message, and the error is released afterwards.
QString openErrorText(int code)
{
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return text;
}

// zip_discard frees the archive without writing anything. A read-only archive has nothing to
// write, and writeFiles releases the pointer once zip_close has succeeded, so this runs only when
// nothing should be committed.
struct ArchiveCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// On failure the returned pointer is null and *error names the path and the libzip reason.
Archive openForReading(const QString& zipPath, QString* error)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!za)
        setError(error, rszipnotopened.text().arg(native(zipPath), openErrorText(code)));
    return Archive(za);
}

// Fields the stat does not mark as valid keep their defaults: an empty name, size 0 and an invalid
// time.
Entry describe(zip_t* za, zip_uint64_t index)
{
    Entry e;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) == 0) {
        if (st.valid & ZIP_STAT_NAME)
            e.name = QString::fromUtf8(st.name);
        if (st.valid & ZIP_STAT_SIZE)
            e.size = static_cast<qint64>(st.size);
        if (st.valid & ZIP_STAT_MTIME)
            e.modified = QDateTime::fromSecsSinceEpoch(st.mtime, Qt::UTC);
    }
    // A trailing slash or backslash marks a folder entry even when the archive records no Unix
    // attributes.
    e.isDirectory = e.name.endsWith(QLatin1Char('/')) || e.name.endsWith(QLatin1Char('\\'));
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // The high 16 bits of Unix external attributes hold st_mode, and they are read only when the
    // entry says it was made on Unix. For example, attributes 0120777 << 16 give mode 0120777,
    // which S_ISLNK reports as a link.
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
        const mode_t mode = static_cast<mode_t>(attributes >> 16);
        e.isSymlink = S_ISLNK(mode);
        e.isSpecial = S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
        if (S_ISDIR(mode))
            e.isDirectory = true;
    }
    return e;
}

// Unix permission bits of an entry, 0 when the archive does not record them.
mode_t unixMode(zip_t* za, zip_uint64_t index)
{
    // For example, attributes 0100755 << 16 give 0100755, masked to 0755; the file type bits are
    // removed by the mask.
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX)
        return static_cast<mode_t>(attributes >> 16) & 07777;
    return 0;
}

// canonicalFilePath resolves links and is empty for a path that does not exist, so the path must
// already exist to count as inside. Adding "/" to the root keeps "/out2" from matching the root
// "/out".
bool isInside(const QString& canonicalRoot, const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && (canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/')));
}

// Writes one entry to a temporary beside the target and renames it into place.
bool extractFile(zip_t* za, zip_uint64_t index, const Entry& entry, const QString& target, QString* error)
{
    // The temporary is created in the target's own folder so that rename stays on one file system
    // and replaces the target in a single step.
    const QString folder = QFileInfo(target).absolutePath();
    QByteArray tmpl = QFile::encodeName(folder + QStringLiteral("/.unzip-XXXXXX"));
    // mkstemp replaces the X's in tmpl in place, so tmpl then holds the real temporary name that
    // unlink and rename use below.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        setError(error, rszipfilenotextracted.text().arg(native(target), QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    // Every failure after the temporary exists closes it and removes it, so a failed entry leaves
    // no stray file behind.
    auto fail = [&](const QString& why) {
        ::close(fd);
        ::unlink(tmpl.constData());
        setError(error, rszipfilenotextracted.text().arg(native(target), why));
        return false;
    };

    zip_file_t* zf = zip_fopen_index(za, index, 0);
    if (!zf)
        return fail(QString::fromUtf8(zip_strerror(za)));
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buffer, sizeof buffer);
        if (n < 0) {
            const QString why = QString::fromUtf8(zip_file_strerror(zf));
            zip_fclose(zf);
            return fail(why);
        }
        if (n == 0)
            break;
        // write may store fewer bytes than asked, so the loop goes on from the written offset
        // until the whole chunk is out. An EINTR retries the same call.
        for (zip_int64_t written = 0; written < n;) {
            const ssize_t w = ::write(fd, buffer + written, static_cast<size_t>(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                zip_fclose(zf);
                return fail(why);
            }
            written += w;
        }
    }
    zip_fclose(zf);

    // An existing file keeps its permissions; a new one gets the usual ones,
    // executable when the archive says so.
    struct stat existing {};
    const QByteArray targetName = QFile::encodeName(target);
    mode_t mode = 0644;
    if (::stat(targetName.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;
    else if (unixMode(za, index) & 0111)
        mode = 0755;
    ::fchmod(fd, mode);
    // The access time is left untouched (UTIME_OMIT) and the modification time is set to the
    // entry's time, in whole seconds.
    if (entry.modified.isValid()) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(entry.modified.toSecsSinceEpoch()), 0}};
        ::futimens(fd, times);
    }
    // fsync comes before the rename so the data is on disk before the name points to it. If close
    // fails, the descriptor is not closed a second time.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(tmpl.constData());
        setError(error, rszipfilenotextracted.text().arg(native(target), why));
        return false;
    }
    // rename replaces a file, or a link of that name itself, never what a link points to.
    if (::rename(tmpl.constData(), targetName.constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(tmpl.constData());
        setError(error, rszipfilenotextracted.text().arg(native(target), why));
        return false;
    }
    return true;
}

} // namespace

// Worked example: "a\\./b//c.txt" becomes "a/b/c.txt", because the backslash turns into "/" and
// empty and "." parts are dropped. "/x", "C:x" and "a/../b" all give an empty string.
QString safeEntryPath(const QString& entryName)
{
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return QString();
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(name).hasMatch())
        return QString();
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return QString();
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

// Any early return leaves the Archive pointer to discard the unfinished archive, so an existing
// file at zipPath stays as it was.
bool writeFiles(const QString& zipPath, const QList<Source>& files, QString* error)
{
    if (files.isEmpty())
        return true;
    const QFileInfo zipInfo(zipPath);
    if (!QDir().mkpath(zipInfo.absolutePath())) {
        setError(error, rszipnotwritten.text().arg(native(zipPath), rsfoldernotcreated.text().arg(native(zipInfo.absolutePath()))));
        return false;
    }
    int code = 0;
    // libzip writes the new archive beside the old one and renames it at close.
    Archive za(zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!za) {
        setError(error, rszipnotwritten.text().arg(native(zipPath), openErrorText(code)));
        return false;
    }
    for (const Source& file : files) {
        const QFileInfo info(file.filePath);
        // Each file is opened once up front so that a missing or unreadable file is reported under
        // its own path with Qt's reason.
        QFile probe(file.filePath);
        if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
            setError(error, rszipfilenotadded.text().arg(native(file.filePath), probe.errorString()));
            return false;
        }
        probe.close();
        QString entryName = file.entryName;
        entryName.replace(QLatin1Char('\\'), QLatin1Char('/'));
        zip_source_t* src = zip_source_file(za.get(), QFile::encodeName(file.filePath).constData(), 0, -1);
        if (!src) {
            setError(error, rszipfilenotadded.text().arg(native(file.filePath), QString::fromUtf8(zip_strerror(za.get()))));
            return false;
        }
        // With ZIP_FL_OVERWRITE, a later Source with the same entry name replaces the earlier one.
        // A source that was not added still belongs to the caller and is freed here.
        if (zip_file_add(za.get(), entryName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            setError(error, rszipfilenotadded.text().arg(native(file.filePath), QString::fromUtf8(zip_strerror(za.get()))));
            return false;
        }
    }
    if (zip_close(za.get()) != 0) {
        setError(error, rszipnotwritten.text().arg(native(zipPath), QString::fromUtf8(zip_strerror(za.get()))));
        return false; // za discards
    }
    za.release(); // closed
    return true;
}

bool writeFolder(const QString& zipPath, const QString& baseFolder, const QString& mask, const QString& prefix,
                 int* count, QString* error)
{
    const QDir base(baseFolder);
    // The canonical path is empty while the archive does not exist yet, and then no file is
    // skipped.
    const QString zipCanonical = QFileInfo(zipPath).canonicalFilePath();
    QList<Source> files;
    for (const QString& path : findFiles(baseFolder, mask, true)) {
        if (!zipCanonical.isEmpty() && QFileInfo(path).canonicalFilePath() == zipCanonical)
            continue; // never the archive itself
        // The prefix gets a trailing "/" when it lacks one. With prefix "help" and file
        // base/de/a.rtf, the entry is "help/de/a.rtf".
        QString entry = prefix;
        if (!entry.isEmpty() && !entry.endsWith(QLatin1Char('/')))
            entry += QLatin1Char('/');
        files.append(Source{path, entry + base.relativeFilePath(path)});
    }
    if (count)
        *count = static_cast<int>(files.size());
    return writeFiles(zipPath, files, error);
}

bool list(const QString& zipPath, QList<Entry>* entries, QString* error)
{
    Archive za = openForReading(zipPath, error);
    if (!za)
        return false;
    // A folder entry is listed like any other entry.
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    QList<Entry> result;
    for (zip_int64_t i = 0; i < n; ++i)
        result.append(describe(za.get(), static_cast<zip_uint64_t>(i)));
    // *entries is assigned only on success; a failed open leaves it unchanged.
    if (entries)
        *entries = result;
    return true;
}

bool readEntry(const QString& zipPath, const QString& entryName, QByteArray* data, QString* error)
{
    Archive za = openForReading(zipPath, error);
    if (!za)
        return false;
    // With flags 0 the name must match exactly, including case.
    const zip_int64_t index = zip_name_locate(za.get(), entryName.toUtf8().constData(), 0);
    if (index < 0) {
        setError(error, rszipentrymissing.text().arg(native(zipPath), entryName));
        return false;
    }
    zip_file_t* zf = zip_fopen_index(za.get(), static_cast<zip_uint64_t>(index), 0);
    if (!zf) {
        setError(error, rszipentrynotread.text().arg(native(zipPath), entryName, QString::fromUtf8(zip_strerror(za.get()))));
        return false;
    }
    // The entry is read in 64 KiB chunks and collected in full before *data is touched, so a read
    // error leaves *data unchanged.
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(zf, buffer, sizeof buffer);
        if (got < 0) {
            setError(error, rszipentrynotread.text().arg(native(zipPath), entryName, QString::fromUtf8(zip_file_strerror(zf))));
            zip_fclose(zf);
            return false;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<qsizetype>(got));
    }
    zip_fclose(zf);
    if (data)
        *data = bytes;
    return true;
}

bool extractAll(const QString& zipPath, const QString& targetFolder, QString* error)
{
    Archive za = openForReading(zipPath, error);
    if (!za)
        return false;
    // The work runs in two passes: describe and check every entry, then write. Because of this,
    // one bad entry refuses the whole archive before any folder or file is created.
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);

    // Check every entry before anything is written.
    struct Planned {
        zip_uint64_t index;
        Entry entry;
        QString relative;
    };
    QList<Planned> plan;
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        Entry e = describe(za.get(), index);
        if (e.isSymlink || e.isSpecial) {
            setError(error, rszipentrylink.text().arg(native(zipPath), e.name));
            return false;
        }
        const QString relative = safeEntryPath(e.name);
        if (relative.isEmpty()) {
            setError(error, rszipentryunsafe.text().arg(native(zipPath), e.name));
            return false;
        }
        plan.append(Planned{index, e, relative});
    }

    if (!QDir().mkpath(targetFolder)) {
        setError(error, rsfoldernotcreated.text().arg(native(targetFolder)));
        return false;
    }
    // The root is taken canonically only after mkpath, because canonicalFilePath is empty for a
    // folder that does not exist, and isInside compares against this canonical form.
    const QString root = QFileInfo(targetFolder).canonicalFilePath();
    for (const Planned& p : plan) {
        // A folder entry creates its own path; a file entry creates only the folder that holds it.
        const QString target = root + QLatin1Char('/') + p.relative;
        const QString folder = p.entry.isDirectory ? target : QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder)) {
            setError(error, rsfoldernotcreated.text().arg(native(folder)));
            return false;
        }
        // A link already inside the target folder must not carry a write outside it.
        if (!isInside(root, folder)) {
            setError(error, rszipentryunsafe.text().arg(native(zipPath), p.entry.name));
            return false;
        }
        if (p.entry.isDirectory)
            continue;
        // A real folder in the file's place is refused with the "is a directory" text. A link with
        // that name is not refused, because rename replaces the link itself.
        if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink()) {
            setError(error, rszipfilenotextracted.text().arg(native(target), QString::fromLocal8Bit(std::strerror(EISDIR))));
            return false;
        }
        if (!extractFile(za.get(), p.index, p.entry, target, error))
            return false;
    }
    return true;
}

} // namespace platform::zip
