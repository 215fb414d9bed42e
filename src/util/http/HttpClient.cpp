/*
 * Sends one HTTP request as a coroutine and either returns the whole response or throws an
 * HttpError. While send() waits for the reply, a deadline timer, two size checks and the caller's
 * stop token can abort it. Each sets its flag in the shared Outcome first, and the flags are read
 * before the reply's own error, so the real cause is reported. Statuses such as 404 come back as
 * ordinary responses.
 */
#include "util/http/HttpClient.h"

#include "util/Logger.h"
#include "util/http/HttpError.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>

namespace velm {
namespace {

// Leaves deletion to the event loop, because Qt does not allow a reply to be deleted directly in a
// slot connected to its finished signal.
struct DeleteLater {
    void operator()(QObject* object) const
    {
        if (object)
            object->deleteLater();
    }
};

HttpError transportError(QNetworkReply::NetworkError error, const QString& description)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return HttpError(HttpError::cannotConnectToHost, description);
    case QNetworkReply::RemoteHostClosedError: return HttpError(HttpError::networkConnectionLost, description);
    case QNetworkReply::HostNotFoundError: return HttpError(HttpError::cannotFindHost, description);
    case QNetworkReply::TimeoutError: return HttpError(HttpError::timedOut, description);
    case QNetworkReply::OperationCanceledError: return HttpError(HttpError::cancelled, description);
    case QNetworkReply::SslHandshakeFailedError: return HttpError(HttpError::secureConnectionFailed, description);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return HttpError(HttpError::notConnectedToInternet, description);
    // Also taken for NoError, when a reply finishes without an HTTP status.
    default: return HttpError(HttpError::unknown, description);
    }
}

// Errors below the content range mean the exchange itself broke, even when a
// status line had already arrived (a body cut short).
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    // Qt numbers ContentAccessDenied 201, so RemoteHostClosedError (2) is a transport failure
    // while ContentNotFoundError (203, a 404) is an answer from the server.
    return error != QNetworkReply::NoError && int(error) < int(QNetworkReply::ContentAccessDenied);
}

} // namespace

HttpClient::HttpClient(Mode mode) : m_mode(mode) {}

HttpClient::~HttpClient() = default;

QString loggableURL(const QUrl& url)
{
    // User info, query and fragment are left out, as they can carry credentials: host "h", port
    // 8080, path "/a" and query "k=1" give "h:8080/a". QUrl reports port -1 when the URL names
    // none.
    QString text = url.host();
    if (url.port() >= 0)
        text += QLatin1Char(':') + QString::number(url.port());
    return text + url.path();
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, std::stop_token stop)
{
    const QUrl url = request.url;
    if (!url.isValid() || url.host().isEmpty())
        throw HttpError(HttpError::badURL, QStringLiteral("unsupported URL"));
    // QUrl keeps schemes in lower case, so "HTTPS" passes too.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        throw HttpError(HttpError::unsupportedURL, QStringLiteral("unsupported URL"));

    // An ephemeral request gets a manager of its own: no pooled connection,
    // cookie or cached answer is shared with any other request.
    std::unique_ptr<QNetworkAccessManager> ownNetwork;
    QNetworkAccessManager* network = nullptr;
    if (m_mode == Mode::ephemeral) {
        ownNetwork = std::make_unique<QNetworkAccessManager>();
        network = ownNetwork.get();
    } else {
        network = &m_network.get();
    }

    QNetworkRequest networkRequest(url);
    // Redirects are followed only to the same scheme, host and port, so the request's headers are
    // not carried to another origin.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (m_mode == Mode::ephemeral) {
        networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    // setRawHeader replaces an earlier value, so of two headers with the same name the later one
    // is sent.
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        network->sendCustomRequest(networkRequest, request.method, request.body));
    QNetworkReply* raw = reply.get();
    if (request.bodySent && !request.body.isEmpty()) {
        QObject::connect(raw, &QNetworkReply::uploadProgress, raw,
                         [sent = std::move(request.bodySent)](qint64 done, qint64 total) mutable {
                             // Progress can be reported again after the upload is complete; taking
                             // the callback out before calling it makes it run once. With 500
                             // bytes to send, a report of 300 does nothing and 500 triggers it.
                             if (sent && total > 0 && done >= total)
                                 std::exchange(sent, nullptr)();
                         });
    }

    // Shared, because a queued abort may run after this frame is gone.
    struct Outcome {
        bool timedOut = false;
        bool tooLarge = false;
        bool cancelled = false;
    };
    auto outcome = std::make_shared<Outcome>();
    const qint64 maxBytes = request.maxResponseBytes;
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, maxBytes, outcome] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        // Refuses an oversized response by its declared length, before the body is read. With a
        // limit of 1000, a length of 1000 passes and 1001 aborts; a negative limit turns the check
        // off.
        if (maxBytes >= 0 && length.isValid() && length.toLongLong() > maxBytes) {
            outcome->tooLarge = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, maxBytes, outcome](qint64 received, qint64) {
        // Covers bodies that arrive without a declared length, by counting what has come in so
        // far.
        if (maxBytes >= 0 && received > maxBytes) {
            outcome->tooLarge = true;
            raw->abort();
        }
    });

    // Owned by the reply, so the timer outlives its own signal even when the
    // abort it triggers ends this coroutine.
    auto* deadline = new QTimer(raw);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, raw, [raw, outcome] {
        // Set before abort(), which can emit finished at once and so lead to the flags being read.
        outcome->timedOut = true;
        raw->abort();
    });
    // Fractions round up, so 0.0004 seconds waits 1 ms and not 0, and negative timeouts become 0.
    // The cap keeps the conversion to int within range.
    const double milliseconds = std::max(0.0, request.timeoutSeconds * 1000.0);
    deadline->start(int(std::min(std::ceil(milliseconds), double(std::numeric_limits<int>::max()))));

    // A stop may come from any thread; the abort itself runs on the reply's.
    QPointer<QNetworkReply> guarded(raw);
    // If stop was already requested, the callback runs right here, yet the queued abort still
    // waits for the event loop. Being declared after the reply, the callback is destroyed first,
    // and that waits for a call in progress on another thread.
    std::stop_callback onStop(stop, [guarded, outcome] {
        if (guarded)
            QMetaObject::invokeMethod(
                guarded.data(),
                [guarded, outcome] {
                    outcome->cancelled = true;
                    guarded->abort();
                },
                Qt::QueuedConnection);
    });

    if (!raw->isFinished())
        co_await raw;
    // The timer lives as long as the reply and could otherwise still fire on a finished one.
    deadline->stop();

    const QString where = QString::fromLatin1(request.method) + QLatin1Char(' ') + loggableURL(url);
    // Logs and hands the error back, so that the throw stays visible at each place of use.
    const auto fail = [&](HttpError error) -> HttpError {
        logDebug(QStringLiteral("[HTTP]"), where, QStringLiteral("failed after"), clock.elapsed(),
                 QStringLiteral("ms, code"), error.code());
        return error;
    };
    // These flags come before raw->error(), since an aborted reply reports OperationCanceledError
    // and a timeout would pass for a cancellation. If several are set, the timeout wins.
    if (outcome->timedOut)
        throw fail(HttpError(HttpError::timedOut, QStringLiteral("The request timed out.")));
    if (outcome->tooLarge)
        throw fail(HttpError(HttpError::dataLengthExceedsMaximum, QStringLiteral("The response is too large.")));
    if (outcome->cancelled)
        throw fail(HttpError(HttpError::cancelled, QStringLiteral("cancelled")));
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(raw->error()) || !status.isValid())
        throw fail(transportError(raw->error(), raw->errorString()));

    HttpResponse response;
    response.status = status.toInt();
    for (const auto& pair : raw->rawHeaderPairs())
        response.headers.append({pair.first, pair.second});
    response.body = raw->readAll();
    response.elapsedMs = clock.elapsed();
    // Measures the body actually read, so the limit holds even if no progress signal reported the
    // excess.
    if (maxBytes >= 0 && response.body.size() > maxBytes)
        throw fail(HttpError(HttpError::dataLengthExceedsMaximum, QStringLiteral("The response is too large.")));
    logDebug(QStringLiteral("[HTTP]"), where, QStringLiteral("->"), response.status, QStringLiteral("sent"),
             request.body.size(), QStringLiteral("bytes, received"), response.body.size(), QStringLiteral("bytes in"),
             response.elapsedMs, QStringLiteral("ms"));
    co_return response;
}

} // namespace velm
