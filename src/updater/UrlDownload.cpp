#include "updater/UrlDownload.h"

#include "updater/UpdriftStrings.h"
#include "platform/update/UpdateStrings.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopedPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QNetworkRequest makeRequest(const QUrl& url, const DownloadLimits& limits)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // No transfer encoding: lengths stay checkable and nothing is unpacked on the fly.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(limits.transferTimeoutMs);
    if (url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(tls);
    }
    return request;
}

enum class Outcome { Complete, Redirect, Failed };

constexpr qint64 BlockSize = 64 * 1024;

Outcome fetchOnce(QNetworkAccessManager& network, const QUrl& url, QIODevice& sink, const DownloadLimits& limits,
                  const QDeadlineTimer& deadline, QUrl* redirectTarget, QString* failure)
{
    QScopedPointer<QNetworkReply> reply(network.get(makeRequest(url, limits)));
    QNetworkReply* r = reply.data();
    // Qt stops reading from the socket while this much is waiting to be read.
    r->setReadBufferSize(BlockSize);
    bool failed = false;
    qint64 received = 0;
    const auto status = [r] { return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    const auto fail = [&](const QString& why) {
        if (failed)
            return;
        failed = true;
        *failure = why;
        r->abort();
    };
    QByteArray block(BlockSize, Qt::Uninitialized);
    const auto consume = [&] {
        while (!failed && r->isOpen() && r->bytesAvailable() > 0) {
            const qint64 n = r->read(block.data(), BlockSize);
            if (n <= 0)
                break;
            if (status() != 200)
                continue; // bodies of redirects and errors are not kept
            received += n;
            if (received > limits.maxBytes)
                fail(rstoolarge.text().arg(limits.maxBytes));
            else if (sink.write(block.constData(), n) != n)
                fail(platform::rsnotwritten.text().arg(sink.errorString()));
        }
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (status() == 200 && length.isValid() && length.toLongLong() > limits.maxBytes)
            fail(rstoolarge.text().arg(limits.maxBytes));
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, consume);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, r, [&] { fail(rsdeadline.text().arg(limits.deadlineMs / 1000.0)); });
    timer.start(int(qMax<qint64>(0, deadline.remainingTime())));
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!r->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    consume();
    if (failed)
        return Outcome::Failed;
    const int code = status();
    if (r->error() == QNetworkReply::OperationCanceledError) {
        // Only Qt's transfer time-out cancels without our asking.
        *failure = rsstalled.text().arg(limits.transferTimeoutMs / 1000.0);
        return Outcome::Failed;
    }
    if (r->error() != QNetworkReply::NoError && code != 200 && code != 0) {
        *failure = rshttpstatus.text().arg(code);
        return Outcome::Failed;
    }
    if (r->error() != QNetworkReply::NoError) {
        *failure = rsnetworkerror.text().arg(r->errorString());
        return Outcome::Failed;
    }
    if (code == 200) {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() != received) {
            *failure = rsincomplete.text().arg(received).arg(length.toLongLong());
            return Outcome::Failed;
        }
        return Outcome::Complete;
    }
    if (isRedirect(code)) {
        const QUrl location = r->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (!location.isValid() || location.isEmpty()) {
            *failure = rsredirectrefused.text().arg(location.toString());
            return Outcome::Failed;
        }
        *redirectTarget = url.resolved(location);
        return Outcome::Redirect;
    }
    *failure = rshttpstatus.text().arg(code);
    return Outcome::Failed;
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

bool FetchUrl(QNetworkAccessManager& network, const QUrl& url, QIODevice& sink, const DownloadLimits& limits,
              QString* failure)
{
    QString why;
    if (!failure)
        failure = &why;
    if (!isWebAddress(url)) {
        *failure = rsnowebaddress.text();
        return false;
    }
    const QDeadlineTimer deadline(limits.deadlineMs);
    QUrl current = url;
    for (int redirects = 0;; ++redirects) {
        QUrl next;
        switch (fetchOnce(network, current, sink, limits, deadline, &next, failure)) {
        case Outcome::Complete:
            return true;
        case Outcome::Failed:
            return false;
        case Outcome::Redirect:
            // http never turns into https or back, and no other scheme is reached.
            if (redirects >= limits.maxRedirects || !isWebAddress(next)
                || next.scheme().compare(url.scheme(), Qt::CaseInsensitive) != 0) {
                *failure = rsredirectrefused.text().arg(next.toString());
                return false;
            }
            current = next;
            break;
        }
    }
}
