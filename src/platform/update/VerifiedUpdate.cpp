/*
 * Turns the downloaded update description and its files into checked data. The description is read
 * without following a link and within a size bound, its detached signature is verified over
 * exactly those bytes, and those bytes are copied to a temporary file for IniFile to parse; its
 * manifest is refused when ManifestRefusal objects, given the last placed release and today. Each
 * listed file is then copied into a staging temporary while its size and SHA-256 are checked
 * against its manifest entry. Every failure returns nothing with a translated reason written to
 * `problem`, which must not be null.
 */
#include "platform/update/VerifiedUpdate.h"

#include "platform/update/UpdateSignature.h"
#include "platform/update/UpdateStrings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QString DescriptionName = QStringLiteral("update.cfg");

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The whole regular file, at most `limit` bytes; nothing when it is a link, no regular file or
// larger.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit, QString* problem)
{
    // O_NOFOLLOW makes open fail with ELOOP when the name is a symbolic link, reported as a link;
    // any other open failure counts as an invalid signature.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *problem = errno == ELOOP ? rslinkrefused.text() : rssignatureinvalid.text();
        return std::nullopt;
    }
    QFile file;
    struct stat st {};
    // Type and size come from the opened descriptor, so they describe the file actually read, not
    // whatever the name points to later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *problem = rssignatureinvalid.text();
        return std::nullopt;
    }
    // Reading one byte past the limit catches a file that grew after fstat: with limit 64, 65
    // bytes read is refused.
    QByteArray data = file.read(limit + 1);
    if (data.size() > limit) {
        *problem = rssignatureinvalid.text();
        return std::nullopt;
    }
    return data;
}

} // namespace

std::optional<VerifiedDescription> LoadVerifiedDescription(const QString& updatesFolder, const QByteArray& publicKey,
                                                           const QDate& today, QString* problem)
{
    // The same bound as the tool's download of the description.
    constexpr qint64 MaxDescriptionBytes = 16LL * 1024 * 1024;
    const auto text = readRegularFile(updatesFolder + DescriptionName, MaxDescriptionBytes, problem);
    if (!text)
        return std::nullopt;
    const auto signature = readRegularFile(updatesFolder + DescriptionName + QLatin1String(UpdateSignatureSuffix),
                                           UpdateSignatureSize, problem);
    if (!signature)
        return std::nullopt;
    if (!VerifyUpdateSignature(publicKey, reinterpret_cast<const uchar*>(text->constData()), text->size(), *signature)) {
        *problem = rssignatureinvalid.text();
        return std::nullopt;
    }

    VerifiedDescription description;
    // The manifest is parsed from this copy of the verified bytes, so a change to the downloaded
    // file afterwards cannot reach the parser; `description` keeps the copy alive while `ini`
    // reads it.
    description.copy = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/update-XXXXXX.cfg"));
    if (!description.copy->open() || description.copy->write(*text) != text->size() || !description.copy->flush()) {
        *problem = rsnotwritten.text().arg(description.copy->errorString());
        return std::nullopt;
    }
    description.ini = std::make_unique<IniFile>(description.copy->fileName());
    auto manifest = ReadReleaseManifest(*description.ini, problem);
    if (!manifest)
        return std::nullopt;
    if (const QString why = ManifestRefusal(*manifest, LastPlacedRelease(updatesFolder), today); !why.isEmpty()) {
        *problem = why;
        return std::nullopt;
    }
    description.manifest = std::move(*manifest);
    return description;
}

std::unique_ptr<QTemporaryFile> StageVerifiedCopy(const QString& source, const QString& folder,
                                                  const ManifestEntry& entry, QString* problem)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        *problem = errno == ELOOP ? rslinkrefused.text() : systemError(errno);
        return nullptr;
    }
    QFile file;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(in);
        *problem = rsbadname.text();
        return nullptr;
    }
    // The size from fstat is checked before any staging file is made.
    if (st.st_size != entry.size) {
        *problem = rssizemismatch.text().arg(qint64(st.st_size)).arg(entry.size);
        return nullptr;
    }
    // The staging name is `folder` followed directly by ".install-XXXXXX", in the target's folder
    // for the later rename; on every failure below the unique_ptr drops the QTemporaryFile, which
    // removes it.
    auto staged = std::make_unique<QTemporaryFile>(folder + QStringLiteral(".install-XXXXXX"));
    if (!staged->open()) {
        *problem = rsnotwritten.text().arg(staged->errorString());
        return nullptr;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 copied = 0;
    for (;;) {
        const QByteArray block = file.read(64 * 1024);
        if (block.isEmpty())
            break;
        // Never more than listed, even when the file grows while it is read.
        copied += block.size();
        // Counting before hashing stops at the first block that passes the listed size.
        if (copied > entry.size) {
            *problem = rssizemismatch.text().arg(copied).arg(entry.size);
            return nullptr;
        }
        hash.addData(block);
        if (staged->write(block) != block.size()) {
            *problem = rsnotwritten.text().arg(staged->errorString());
            return nullptr;
        }
    }
    // A file that shrank while read fails here: listed 1000 and 900 copied reports 900 against
    // 1000.
    if (copied != entry.size) {
        *problem = rssizemismatch.text().arg(copied).arg(entry.size);
        return nullptr;
    }
    // result() is the raw 32-byte digest, so entry.sha256 must hold raw bytes, not hex text.
    if (hash.result() != entry.sha256) {
        *problem = rshashmismatch.text();
        return nullptr;
    }
    // Only Qt's buffer is flushed here; the staged data is synced when it is placed.
    if (!staged->flush()) {
        *problem = rsnotwritten.text().arg(staged->errorString());
        return nullptr;
    }
    return staged;
}

bool IsExecutableFile(const QString& path)
{
    struct stat st {};
    // lstat makes a symbolic link never count as executable, and only the owner's execute bit is
    // looked at.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

} // namespace platform
