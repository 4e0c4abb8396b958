#include "updater/VerifiedDownload.h"

#include "updater/UpdateSignature.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>

#include <cstdio>

VerifiedDownloader::VerifiedDownloader(QByteArray publicKey, DownloadLimits limits)
    : key_(std::move(publicKey)), limits_(limits)
{
}

std::unique_ptr<QTemporaryFile> VerifiedDownloader::fetchVerified(const QString& url, const QString& folder)
{
    if (key_.size() != UpdateKeySize)
        return nullptr;
    // A leading dot keeps the temporary apart from every name an update may use.
    auto staged = std::make_unique<QTemporaryFile>(folder + QStringLiteral(".download-XXXXXX"));
    if (!staged->open())
        return nullptr;
    if (!FetchUrl(network_, QUrl(url), *staged, limits_) || !staged->flush())
        return nullptr;

    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    DownloadLimits signatureLimits = limits_;
    signatureLimits.maxBytes = 4096;
    if (!FetchUrl(network_, QUrl(url + QLatin1String(UpdateSignatureSuffix)), signature, signatureLimits))
        return nullptr;

    const qint64 size = staged->size();
    bool valid = false;
    if (size == 0) {
        valid = VerifyUpdateSignature(key_, nullptr, 0, signature.data());
    } else {
        uchar* data = staged->map(0, size);
        if (!data)
            return nullptr;
        valid = VerifyUpdateSignature(key_, data, size, signature.data());
        staged->unmap(data);
    }
    if (!valid)
        return nullptr;
    return staged;
}

bool VerifiedDownloader::place(QTemporaryFile& staged, const QString& target)
{
    staged.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // rename() replaces the target in one step; QFile::rename would refuse an existing one.
    if (std::rename(QFile::encodeName(staged.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    staged.setAutoRemove(false);
    return true;
}
