#include "updater/UrlDownload.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopedPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

#include <limits>

namespace {

qint64 positiveEnv(const char* name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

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

Outcome fetchOnce(QNetworkAccessManager& network, const QUrl& url, QIODevice& sink, const DownloadLimits& limits,
                  QUrl* redirectTarget)
{
    QScopedPointer<QNetworkReply> reply(network.get(makeRequest(url, limits)));
    QNetworkReply* r = reply.data();
    bool failed = false;
    qint64 received = 0;
    const auto status = [r] { return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    const auto fail = [&] {
        failed = true;
        r->abort();
    };
    const auto consume = [&] {
        if (failed || !r->isOpen())
            return;
        const QByteArray chunk = r->readAll();
        if (status() != 200)
            return; // bodies of redirects and errors are not kept
        received += chunk.size();
        if (received > limits.maxBytes || sink.write(chunk) != chunk.size())
            fail();
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (status() == 200 && length.isValid() && length.toLongLong() > limits.maxBytes)
            fail();
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, consume);
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!r->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    consume();
    if (failed || r->error() != QNetworkReply::NoError)
        return Outcome::Failed;
    const int code = status();
    if (code == 200) {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() != received)
            return Outcome::Failed;
        return Outcome::Complete;
    }
    if (isRedirect(code)) {
        const QUrl location = r->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (!location.isValid() || location.isEmpty())
            return Outcome::Failed;
        *redirectTarget = url.resolved(location);
        return Outcome::Redirect;
    }
    return Outcome::Failed;
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

DownloadLimits DownloadLimits::fromEnvironment()
{
    DownloadLimits limits;
    limits.maxBytes = positiveEnv("UPDRIFT_MAX_DOWNLOAD_BYTES", limits.maxBytes);
    limits.transferTimeoutMs = int(qMin<qint64>(positiveEnv("UPDRIFT_TRANSFER_TIMEOUT_MS", limits.transferTimeoutMs),
                                                std::numeric_limits<int>::max()));
    return limits;
}

bool FetchUrl(QNetworkAccessManager& network, const QUrl& url, QIODevice& sink, const DownloadLimits& limits)
{
    if (!isWebAddress(url))
        return false;
    QUrl current = url;
    for (int redirects = 0;; ++redirects) {
        QUrl next;
        switch (fetchOnce(network, current, sink, limits, &next)) {
        case Outcome::Complete:
            return true;
        case Outcome::Failed:
            return false;
        case Outcome::Redirect:
            // http never turns into https or back, and no other scheme is reached.
            if (redirects >= limits.maxRedirects || !isWebAddress(next)
                || next.scheme().compare(url.scheme(), Qt::CaseInsensitive) != 0)
                return false;
            current = next;
            break;
        }
    }
}
