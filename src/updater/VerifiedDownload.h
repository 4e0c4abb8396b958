#pragma once

#include "updater/UrlDownload.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <optional>

namespace platform {
struct ManifestEntry;
}

// Fetches the update description with its signature, and the files its
// manifest lists. Everything is staged in a temporary file beside its target
// (a leading dot keeps it apart from every name an update may use) and handed
// out only once it is verified, so nothing unverified is ever placed.
class VerifiedDownloader {
public:
    explicit VerifiedDownloader(QByteArray publicKey, DownloadLimits limits = {});

    struct Description {
        std::unique_ptr<QTemporaryFile> file;
        std::unique_ptr<QTemporaryFile> signature; // the 64 signature bytes
    };
    // Downloads `url` and `url` + ".sig" into temporaries in `folder`; nothing
    // unless both arrived and the signature holds for the publisher's key,
    // with the reason in `failure`.
    std::optional<Description> fetchDescription(const QString& url, const QString& folder, QString* failure);

    // Downloads a listed file into a temporary in `folder`; null unless it has
    // exactly the size and SHA-256 of its manifest line, with the reason.
    std::unique_ptr<QTemporaryFile> fetchListed(const QString& url, const QString& folder, const platform::ManifestEntry& entry,
                                                QString* failure);

private:
    std::unique_ptr<QTemporaryFile> fetchInto(const QString& url, const QString& folder, const DownloadLimits& limits,
                                              QString* failure);

    QByteArray m_key;
    DownloadLimits m_limits;
};
