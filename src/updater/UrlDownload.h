#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;
class QUrl;

struct DownloadLimits {
    qint64 maxBytes = 512LL * 1024 * 1024; // larger answers are refused
    int transferTimeoutMs = 30000;         // no byte for this long ends the transfer (0: no such limit)
    int deadlineMs = 15 * 60 * 1000;       // the whole download of one file, redirects included
    int maxRedirects = 5;                  // same-scheme redirects followed
};

// Fetches an http or https address synchronously with libcurl and writes the
// body to `sink` as it is read from the socket, in blocks of at most 64 KiB:
// the socket is read only when this thread asks, so nothing is read ahead of
// the sink, whatever the server sends and however busy the machine is. While
// it waits, the thread's events are processed (user input is held back).
// True only when the last answer had status 200 and its whole announced
// length, within the limits. TLS peers and host names are always verified; a
// redirect to another scheme is refused.
// On false the sink may hold part of a body (the caller throws it away) and
// `failure`, when given, says why.
bool FetchUrl(const QUrl& url, QIODevice& sink, const DownloadLimits& limits, QString* failure = nullptr);
