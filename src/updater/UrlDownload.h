#pragma once

#include <QtGlobal>

#include <QString>

class QIODevice;
class QNetworkAccessManager;
class QUrl;

struct DownloadLimits {
    qint64 maxBytes = 512LL * 1024 * 1024; // larger answers are refused
    int transferTimeoutMs = 30000;         // no byte for this long ends the transfer
    int maxRedirects = 5;                  // same-scheme redirects followed
};

// Fetches an http or https address synchronously (a local event loop runs,
// user input is held back) and writes the body to `sink`. True only when the
// last answer had no network error, status 200 and its whole announced length.
// TLS peers are always verified; a redirect to another scheme is refused.
// On false the sink may hold part of a body (the caller throws it away) and `failure`, when given,
// says why.
bool FetchUrl(QNetworkAccessManager& network, const QUrl& url, QIODevice& sink, const DownloadLimits& limits,
              QString* failure = nullptr);
