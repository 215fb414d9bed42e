/*
 * Sends one HTTP request and passes its body on in pieces, then reports a single outcome. Reply
 * signals lead through `onReadyRead` and `onReplyFinished` to `finish`, and so do a refused URL,
 * an oversized body and a cancellation. `finish` is the one place that calls the finished
 * callback, and its flag turns later attempts into no-ops.
 */
#include "processing/StreamingHttpExchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace velm {
namespace {

// Fixed texts: Qt's own error strings carry the whole URL, query included.
QString describe(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("Could not connect to the server.");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("The network connection was lost.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case QNetworkReply::TimeoutError: return QStringLiteral("The request timed out.");
    case QNetworkReply::OperationCanceledError: return QStringLiteral("cancelled");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("A secure connection to the server could not be made.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("The Internet connection appears to be offline.");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("The server redirected the request too often or insecurely.");
    // The number keeps unlisted failures distinguishable without quoting Qt's text.
    default: return QStringLiteral("The network request failed (code %1).").arg(int(error));
    }
}

bool isTransportFailure(QNetworkReply::NetworkError error)
{
    // Qt numbers connection and proxy errors below ContentAccessDenied (201) and errors derived
    // from an HTTP answer from there on. A 404 arrives as ContentNotFoundError (203), so it counts
    // as an answer with a status, not as a transport failure.
    return error != QNetworkReply::NoError && int(error) < int(QNetworkReply::ContentAccessDenied);
}

} // namespace

StreamingHttpExchange::StreamingHttpExchange(QNetworkAccessManager& network, const HttpRequest& request,
                                             Callbacks callbacks, QObject* parent)
    : QObject(parent), m_callbacks(std::move(callbacks)), m_maxBytes(request.maxResponseBytes)
{
    const QUrl url = request.url;
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        // Reported on a later turn, like every other outcome.
        QTimer::singleShot(0, this, [this] { finish(QStringLiteral("unsupported URL"), std::nullopt); });
        return;
    }
    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    m_reply = network.sendCustomRequest(networkRequest, request.method, request.body);
    connect(m_reply, &QNetworkReply::readyRead, this, &StreamingHttpExchange::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &StreamingHttpExchange::onReplyFinished);
}

StreamingHttpExchange::~StreamingHttpExchange()
{
    // The reply belongs to the network manager and would run on without its exchange.
    // Disconnecting first keeps the abort from calling back into an object under destruction.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void StreamingHttpExchange::onReadyRead()
{
    // An aborted reply is already closed when it emits finished, and `onReplyFinished` still comes
    // through here.
    if (!m_reply || m_finished || !m_reply->isOpen())
        return;
    const QByteArray bytes = m_reply->readAll();
    m_received += bytes.size();
    // The piece that crosses the limit is dropped whole: with a limit of 10, pieces of 6 and 5
    // bytes deliver the 6 and then cancel. Exactly 10 bytes pass, and a negative limit turns the
    // check off.
    if (m_maxBytes >= 0 && m_received > m_maxBytes) {
        cancel(QStringLiteral("The response is too large."));
        return;
    }
    if (!bytes.isEmpty() && m_callbacks.data)
        m_callbacks.data(bytes);
}

void StreamingHttpExchange::onReplyFinished()
{
    if (!m_reply || m_finished)
        return;
    // Bytes still buffered must be delivered before the outcome. That can itself end the exchange,
    // through the size limit or a data callback that cancels, hence the second test.
    onReadyRead();
    if (m_finished)
        return;
    if (m_abortReason) {
        finish(m_abortReason, std::nullopt);
        return;
    }
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without an error but also without a status is a failure too, described with code 0.
    if (isTransportFailure(m_reply->error()) || !status.isValid()) {
        finish(describe(m_reply->error()), std::nullopt);
        return;
    }
    finish(std::nullopt, status.toInt());
}

void StreamingHttpExchange::cancel(const QString& reason)
{
    if (m_finished)
        return;
    if (m_reply && !m_reply->isFinished()) {
        // Stored before the abort, because `onReplyFinished` runs inside that call and reads it.
        m_abortReason = reason;
        m_reply->abort(); // emits finished, which reports the reason
        if (m_finished)
            return;
    }
    finish(reason, std::nullopt);
}

void StreamingHttpExchange::finish(const std::optional<QString>& transportError, std::optional<int> status)
{
    if (m_finished)
        return;
    // Set before the callback runs, so a `cancel` made from within it does nothing.
    m_finished = true;
    if (m_reply) {
        m_reply->disconnect(this);
        // Deleted later, not at once, because this may be running inside one of the reply's own
        // signals.
        m_reply->deleteLater();
        m_reply.clear();
    }
    if (m_callbacks.finished)
        m_callbacks.finished(transportError, status);
}

} // namespace velm
