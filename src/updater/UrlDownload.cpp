/*
 * Downloads one http or https address with libcurl's multi interface, driven entirely from the
 * calling thread. FetchUrl checks the address, starts one overall deadline and calls fetchOnce for
 * each hop. Each hop builds an easy handle for HTTP/1.1 with no content decoding, no proxy and no
 * automatic redirects, and perform pumps it with curl_multi_perform while serving Qt events. The
 * onHeader and onBody callbacks share a Transfer record with perform and fetchOnce: they restart
 * its stall timer, count and write the body bytes of status-200 answers, and record why this side
 * stopped. fetchOnce turns libcurl's result, the status and the announced length into Complete,
 * Redirect or Failed, and FetchUrl follows same-scheme redirects up to the limit.
 */
#include "updater/UrlDownload.h"

#include "updater/UpdriftStrings.h"
#include "platform/update/UpdateStrings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QUrl>

#include <curl/curl.h>

#include <cmath>
#include <memory>

namespace {

// What libcurl reads from the socket at once, and so the most that is held between socket and sink.
constexpr long BlockSize = 64 * 1024;
// The longest the thread's events wait while nothing arrives.
constexpr int PollMs = 50;

// Only these statuses lead to reading a Location; any other non-200 status, 304 included, ends as
// an HTTP status failure.
bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Deleters that let std::unique_ptr release libcurl handles and header lists on every return path
// of fetchOnce and perform.
struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl's process-wide set-up, once, before the first handle.
bool curlReady()
{
    // A function-local static is initialised once, even with concurrent callers, so
    // curl_global_init runs only on the first call; a failed init is remembered, and every later
    // call returns false, which fetchOnce reports as CURLE_FAILED_INIT.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

long responseCode(CURL* easy)
{
    long code = 0;
    // code starts at 0, so 0 comes back when no status line was received; fetchOnce reads 0 as
    // having no status.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

// One request, shared with libcurl's callbacks, which run in this thread inside curl_multi_perform.
struct Transfer {
    CURL* easy = nullptr;
    // Borrowed pointers: the Transfer lives on fetchOnce's stack for the whole of perform, so the
    // callbacks can reach the handle, the sink and the limits.
    QIODevice* sink = nullptr;
    const DownloadLimits* limits = nullptr;
    // Counts only the body bytes of 200 answers; it is compared with maxBytes while the body
    // arrives and with Content-Length afterwards.
    qint64 received = 0;
    QElapsedTimer sinceData; // restarted by every byte of the answer
    QString failure;         // set where this side ends the transfer
};

size_t onHeader(char*, size_t size, size_t count, void* user)
{
    // Header bytes also restart the stall timer, so an answer whose body has not begun yet is not
    // judged stalled. Returning size*count tells libcurl every byte was taken; any other value
    // aborts the transfer.
    static_cast<Transfer*>(user)->sinceData.start();
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    t.sinceData.start();
    // The status is asked for each chunk, so the body of a redirect or an error is neither counted
    // nor written, and the sink only ever receives a 200 body.
    if (responseCode(t.easy) != 200)
        return n; // bodies of redirects and errors are not kept
    t.received += qint64(n);
    // The check comes before the write, so the sink never holds more than maxBytes; for example,
    // with maxBytes 100 and two 64-byte chunks, received reaches 128 on the second chunk, which is
    // then not written.
    if (t.received > t.limits->maxBytes) {
        t.failure = rstoolarge.text().arg(t.limits->maxBytes);
        // CURL_WRITEFUNC_ERROR makes libcurl abort the transfer; fetchOnce then finds t.failure
        // set and reports that instead of libcurl's write error.
        return CURL_WRITEFUNC_ERROR;
    }
    // A short write also fails the transfer, with the device's own error text.
    if (t.sink->write(data, qint64(n)) != qint64(n)) {
        t.failure = platform::rsnotwritten.text().arg(t.sink->errorString());
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

// Runs the transfer to its end, serving the thread's events between reads; the result is libcurl's
// unless this side ended it (then t.failure says why).
CURLcode perform(CURL* easy, Transfer& t, const QDeadlineTimer& deadline)
{
    // Each call gets its own multi handle holding just this easy handle. If init or adding fails,
    // the result is CURLE_OUT_OF_MEMORY with no t.failure, and fetchOnce reports it through its
    // general network-error path.
    const std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        // Each call moves the transfer as far as the socket allows without blocking; onHeader and
        // onBody run inside it.
        const CURLMcode step = curl_multi_perform(multi.get(), &running);
        if (step != CURLM_OK) {
            t.failure = rsnetworkerror.text().arg(QString::fromUtf8(curl_multi_strerror(step)));
            break;
        }
        // Zero running transfers means libcurl has finished, and the CURLMSG_DONE message carries
        // the final code. After a callback abort this holds the write error, but t.failure still
        // takes precedence in fetchOnce.
        if (running == 0) {
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;
            break;
        }
        // This check is separate from CURLOPT_TIMEOUT_MS, so the loop also ends on the deadline
        // while libcurl is idle in the poll below.
        if (deadline.hasExpired()) {
            t.failure = rsdeadline.text().arg(t.limits->deadlineMs / 1000.0);
            break;
        }
        // A transferTimeoutMs of 0 turns this check off; otherwise, 30000 for example ends the
        // transfer once no header or body byte has arrived for 30 s, and the message shows 30
        // seconds.
        if (t.limits->transferTimeoutMs > 0 && t.sinceData.hasExpired(t.limits->transferTimeoutMs)) {
            t.failure = rsstalled.text().arg(t.limits->transferTimeoutMs / 1000.0);
            break;
        }
        // Without a QCoreApplication only the poll runs. User input is excluded, so it stays
        // queued until a later full event pass.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Sleeps until the socket has activity or PollMs elapses, so the checks above run at least
        // every 50 ms plus the time spent on events.
        curl_multi_poll(multi.get(), nullptr, 0, PollMs, nullptr);
    }
    // The easy handle is detached before the multi handle's unique_ptr frees it, and it stays
    // usable for responseCode and curl_easy_getinfo in fetchOnce.
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

// Complete: the sink holds the whole 200 body. Redirect: redirectTarget is set. Failed: failure is
// set.
enum class Outcome { Complete, Redirect, Failed };

Outcome fetchOnce(const QUrl& url, QIODevice& sink, const DownloadLimits& limits, const QDeadlineTimer& deadline,
                  QUrl* redirectTarget, QString* failure)
{
    // The handle is null if libcurl's global init failed or no easy handle could be made; both
    // cases report CURLE_FAILED_INIT's text.
    const std::unique_ptr<CURL, EasyCleanup> handle(curlReady() ? curl_easy_init() : nullptr);
    if (!handle) {
        *failure = rsnetworkerror.text().arg(QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT)));
        return Outcome::Failed;
    }
    CURL* easy = handle.get();
    Transfer t;
    t.easy = easy;
    t.sink = &sink;
    t.limits = &limits;
    // No transfer encoding: lengths stay checkable and nothing is unpacked on the fly.
    const std::unique_ptr<curl_slist, ListCleanup> headers(curl_slist_append(nullptr, "Accept-Encoding: identity"));
    // Zero-filled, so an empty text afterwards means libcurl left no detail and
    // curl_easy_strerror's generic text is used instead.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toEncoded();
    const QByteArray scheme = url.scheme().toLower().toLatin1();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    // Only the address's own scheme may be spoken, both for this request and for any redirect
    // libcurl might handle; for https the list is just "https".
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, scheme.constData());
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, scheme.constData());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L); // FetchUrl follows them itself
    // libcurl uses no signals for its timeouts.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, ""); // no proxy from the environment
    // HTTP/2 would let a stream's window of data arrive ahead of the reader.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    // Even if the server compresses anyway, the bytes are stored as sent, so their count stays
    // comparable with Content-Length.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Updrift");
    // Both the peer certificate and the host name are checked; 2 is libcurl's setting for a full
    // host-name match.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // The receive buffer caps each onBody chunk, so at most BlockSize bytes lie between the socket
    // and the sink.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, BlockSize);
    // When an announced Content-Length exceeds maxBytes, libcurl stops before the body with
    // CURLE_FILESIZE_EXCEEDED.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    // The remaining overall time, at least 1 ms: libcurl reads 0 as no timeout at all, and an
    // expired deadline gives 0 or less.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(qMax<qint64>(1, deadline.remainingTime())));
    // A rate below 1 byte per second for the stall time ends the transfer with a timeout. The time
    // is rounded up to whole seconds, so 30000 ms gives 30 s and 1500 ms gives 2 s; with
    // transferTimeoutMs 0 the time is 0 and libcurl skips this check.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(std::ceil(limits.transferTimeoutMs / 1000.0)));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    // Started just before perform, so the setup above does not count toward a stall.
    t.sinceData.start();

    const CURLcode result = perform(easy, t, deadline);
    // A reason recorded by this side (callback abort, multi error, deadline, stall) takes
    // precedence over libcurl's result.
    if (!t.failure.isEmpty()) {
        *failure = t.failure;
        return Outcome::Failed;
    }
    const long code = responseCode(easy);
    // For example, a 200 announcing 600 MiB against the 512 MiB default stops here before any body
    // byte is written.
    if (result == CURLE_FILESIZE_EXCEEDED && code == 200) {
        *failure = rstoolarge.text().arg(limits.maxBytes);
        return Outcome::Failed;
    }
    // The announced length of a redirect's or an error's body does not count.
    const bool failed = result != CURLE_OK && result != CURLE_FILESIZE_EXCEEDED;
    // libcurl's timeout comes from either TIMEOUT_MS or the low-speed limit; whether the overall
    // deadline has passed decides which message applies.
    if (result == CURLE_OPERATION_TIMEDOUT) {
        *failure = deadline.hasExpired() ? rsdeadline.text().arg(limits.deadlineMs / 1000.0)
                                         : rsstalled.text().arg(limits.transferTimeoutMs / 1000.0);
        return Outcome::Failed;
    }
    // A transfer that failed after a non-200 status is reported by that status; for example, a
    // broken-off 404 says 404.
    if (failed && code != 200 && code != 0) {
        *failure = rshttpstatus.text().arg(code);
        return Outcome::Failed;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // The connection closed before the announced length; the message gives the bytes kept and the
    // bytes announced, such as 1000 of 4096.
    if (result == CURLE_PARTIAL_FILE && length >= 0) {
        *failure = rsincomplete.text().arg(t.received).arg(qint64(length));
        return Outcome::Failed;
    }
    // For any other libcurl error, the detailed error buffer is preferred and the generic text for
    // the code is the fallback.
    if (failed) {
        const QString text = QString::fromUtf8(errorText).trimmed();
        *failure = rsnetworkerror.text().arg(text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : text);
        return Outcome::Failed;
    }
    // Even a clean 200 fails when Content-Length was given and differs from what was kept. With no
    // Content-Length (length -1), the end of the transfer is taken as the end of the body.
    if (code == 200) {
        if (length >= 0 && qint64(length) != t.received) {
            *failure = rsincomplete.text().arg(t.received).arg(qint64(length));
            return Outcome::Failed;
        }
        return Outcome::Complete;
    }
    if (isRedirect(code)) {
        curl_header* location = nullptr;
        // Location is taken from the last response only (request index -1); a missing header
        // leaves an empty QUrl, which is refused below.
        const QUrl target = curl_easy_header(easy, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK
                                ? QUrl::fromEncoded(QByteArray(location->value))
                                : QUrl();
        if (!target.isValid() || target.isEmpty()) {
            *failure = rsredirectrefused.text().arg(target.toString());
            return Outcome::Failed;
        }
        *redirectTarget = url.resolved(target);
        return Outcome::Redirect;
    }
    *failure = rshttpstatus.text().arg(code);
    return Outcome::Failed;
}

} // namespace

bool FetchUrl(const QUrl& url, QIODevice& sink, const DownloadLimits& limits, QString* failure)
{
    // A local reason is used when the caller passes null, so every path below can write *failure.
    QString why;
    if (!failure)
        failure = &why;
    if (!isWebAddress(url)) {
        *failure = rsnowebaddress.text();
        return false;
    }
    // One deadline covers the whole chain, so each hop gets only the time still left.
    const QDeadlineTimer deadline(limits.deadlineMs);
    QUrl current = url;
    // redirects counts the hops already followed. With maxRedirects 5, the sixth Redirect outcome
    // is refused, so at most six requests are made.
    for (int redirects = 0;; ++redirects) {
        QUrl next;
        // The same sink is used on every hop; since only 200 bodies are written, the bodies of
        // redirects never get into it.
        switch (fetchOnce(current, sink, limits, deadline, &next, failure)) {
        case Outcome::Complete:
            return true;
        case Outcome::Failed:
            return false;
        // With maxRedirects 0 the very first redirect is refused; the target's scheme is compared
        // with the first address, not with the previous hop.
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
