/*
 * Downloads update files into temporary files beside their targets and hands them out only after
 * they pass checks. fetchInto stages any address through FetchUrl and flushes the file.
 * fetchDescription fetches the description capped at 16 MiB and its .sig capped at the signature
 * size, then verifies the signature over the whole description with the stored key. fetchListed
 * caps the download at the manifest's size, then compares the exact size and the SHA-256. On any
 * failure the temporary is dropped and the reason is left in failure.
 */
#include "updater/VerifiedDownload.h"

#include "platform/update/UpdateManifest.h"
#include "platform/update/UpdateSignature.h"
#include "updater/UpdriftStrings.h"
#include "platform/update/UpdateStrings.h"

#include <QCryptographicHash>
#include <QUrl>

namespace {

// The description is text; anything larger is no description.
constexpr qint64 MaxDescriptionBytes = 16LL * 1024 * 1024;

// Rewinds first because the staged file's position is at its end after writing; addData then reads
// to the end.
QByteArray sha256Of(QIODevice& file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    file.seek(0);
    hash.addData(&file); // reads in blocks
    return hash.result();
}

} // namespace

VerifiedDownloader::VerifiedDownloader(QByteArray publicKey, DownloadLimits limits)
    : m_key(std::move(publicKey)), m_limits(limits)
{
}

std::unique_ptr<QTemporaryFile> VerifiedDownloader::fetchInto(const QString& url, const QString& folder,
                                                              const DownloadLimits& limits, QString* failure)
{
    // The template is folder followed directly by ".download-XXXXXX", so folder must end with its
    // separator for the file to land inside it.
    auto staged = std::make_unique<QTemporaryFile>(folder + QStringLiteral(".download-XXXXXX"));
    // open creates the file under a unique name; the file is deleted again when the unique_ptr
    // drops it.
    if (!staged->open()) {
        *failure = platform::rsnotwritten.text().arg(staged->errorString());
        return nullptr;
    }
    if (!FetchUrl(QUrl(url), *staged, limits, failure))
        return nullptr;
    // Flushed so that size checks, hashing and anyone reading by file name see every byte.
    if (!staged->flush()) {
        *failure = platform::rsnotwritten.text().arg(staged->errorString());
        return nullptr;
    }
    return staged;
}

std::optional<VerifiedDownloader::Description> VerifiedDownloader::fetchDescription(const QString& url,
                                                                                     const QString& folder,
                                                                                     QString* failure)
{
    DownloadLimits limits = m_limits;
    // The cap is the smaller of the two, so the 512 MiB default becomes 16 MiB.
    limits.maxBytes = qMin(limits.maxBytes, MaxDescriptionBytes);
    Description description;
    description.file = fetchInto(url, folder, limits, failure);
    if (!description.file)
        return std::nullopt;
    // A .sig file larger than the signature size is refused while it downloads.
    limits.maxBytes = platform::UpdateSignatureSize;
    description.signature = fetchInto(url + QLatin1String(platform::UpdateSignatureSuffix), folder, limits, failure);
    if (!description.signature)
        return std::nullopt;

    // Both files are read whole into memory, which the caps above keep bounded.
    description.file->seek(0);
    const QByteArray text = description.file->readAll();
    description.signature->seek(0);
    const QByteArray signature = description.signature->readAll();
    if (!platform::VerifyUpdateSignature(m_key, reinterpret_cast<const uchar*>(text.constData()), text.size(), signature)) {
        *failure = platform::rssignatureinvalid.text();
        return std::nullopt;
    }
    return description;
}

std::unique_ptr<QTemporaryFile> VerifiedDownloader::fetchListed(const QString& url, const QString& folder,
                                                                const platform::ManifestEntry& entry, QString* failure)
{
    // A listed size above the configured limit is refused before any request is made.
    if (entry.size > m_limits.maxBytes) {
        *failure = rstoolarge.text().arg(m_limits.maxBytes);
        return nullptr;
    }
    DownloadLimits limits = m_limits;
    limits.maxBytes = entry.size; // one byte more than listed is refused at once
    auto staged = fetchInto(url, folder, limits, failure);
    if (!staged)
        return nullptr;
    // The download cap already stops anything longer, so this check catches a shorter file, such
    // as 900 bytes for a listed 1000.
    if (staged->size() != entry.size) {
        *failure = platform::rssizemismatch.text().arg(staged->size()).arg(entry.size);
        return nullptr;
    }
    if (sha256Of(*staged) != entry.sha256) {
        *failure = platform::rshashmismatch.text();
        return nullptr;
    }
    return staged;
}
