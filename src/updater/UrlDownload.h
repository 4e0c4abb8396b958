#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;
class QNetworkAccessManager;
class QUrl;

struct DownloadLimits {
    qint64 maxBytes = 512LL * 1024 * 1024; // larger answers are refused
    int transferTimeoutMs = 30000;         // no byte for this long ends the transfer
    int deadlineMs = 15 * 60 * 1000;       // the whole download of one file, redirects included
    int maxRedirects = 5;                  // same-scheme redirects followed
};

// Fetches an http or https address synchronously (a local event loop runs,
// user input is held back) and writes the body to `sink` in blocks of at most
// 64 KiB, so memory stays small whatever the server sends. True only when the
// last answer had no network error, status 200 and its whole announced length,
// within the limits. TLS peers are always verified; a redirect to another
// scheme is refused.
// On false the sink may hold part of a body (the caller throws it away) and
// `failure`, when given, says why.
bool FetchUrl(QNetworkAccessManager& network, const QUrl& url, QIODevice& sink, const DownloadLimits& limits,
              QString* failure = nullptr);
