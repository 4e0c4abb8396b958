#pragma once

#include "updater/UrlDownload.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QTemporaryFile>

#include <memory>

// Fetches update files together with their detached signatures. A file is
// staged in a temporary file beside its target and only placed once its
// download completed and its signature holds, so the old copy stays otherwise.
class VerifiedDownloader {
public:
    explicit VerifiedDownloader(QByteArray publicKey, DownloadLimits limits = {});

    // Downloads `url` into a temporary file in `folder` and `url` + ".sig";
    // null unless both arrived and the signature is valid for the file, with
    // the reason in `failure`.
    std::unique_ptr<QTemporaryFile> fetchVerified(const QString& url, const QString& folder,
                                                  QString* failure = nullptr);

    // Renames the staged file to `target`, replacing a file of that name, and
    // gives it the usual read permissions. False when the rename fails.
    static bool place(QTemporaryFile& staged, const QString& target);

private:
    QNetworkAccessManager m_network;
    QByteArray m_key;
    DownloadLimits m_limits;
};
