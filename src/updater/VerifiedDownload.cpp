#include "updater/VerifiedDownload.h"

#include "updater/UpdateSignature.h"
#include "updater/UpdriftStrings.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>

#include <cstdio>

VerifiedDownloader::VerifiedDownloader(QByteArray publicKey, DownloadLimits limits)
    : m_key(std::move(publicKey)), m_limits(limits)
{
}

std::unique_ptr<QTemporaryFile> VerifiedDownloader::fetchVerified(const QString& url, const QString& folder,
                                                                  QString* failure)
{
    QString why;
    if (!failure)
        failure = &why;
    if (m_key.size() != UpdateKeySize) {
        *failure = rssignatureinvalid.text();
        return nullptr;
    }
    // A leading dot keeps the temporary apart from every name an update may use.
    auto staged = std::make_unique<QTemporaryFile>(folder + QStringLiteral(".download-XXXXXX"));
    if (!staged->open()) {
        *failure = rsnotwritten.text().arg(staged->errorString());
        return nullptr;
    }
    if (!FetchUrl(m_network, QUrl(url), *staged, m_limits, failure))
        return nullptr;
    if (!staged->flush()) {
        *failure = rsnotwritten.text().arg(staged->errorString());
        return nullptr;
    }

    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    DownloadLimits signatureLimits = m_limits;
    signatureLimits.maxBytes = 4096;
    if (!FetchUrl(m_network, QUrl(url + QLatin1String(UpdateSignatureSuffix)), signature, signatureLimits, failure))
        return nullptr;

    const qint64 size = staged->size();
    bool valid = false;
    if (size == 0) {
        valid = VerifyUpdateSignature(m_key, nullptr, 0, signature.data());
    } else {
        uchar* data = staged->map(0, size);
        valid = data && VerifyUpdateSignature(m_key, data, size, signature.data());
        if (data)
            staged->unmap(data);
    }
    if (!valid) {
        *failure = rssignatureinvalid.text();
        return nullptr;
    }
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
