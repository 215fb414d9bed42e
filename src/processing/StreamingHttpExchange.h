#pragma once

#include "util/http/HttpRequest.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velm {

/// One HTTP request whose answer body is handed on piece by piece as it
/// arrives, for server-sent-event streams; the shared HTTP client only
/// returns whole bodies. Same rules as that client: http and https only,
/// redirects only within the same origin, no cache, an answer size limit.
/// It sets no time limit of its own: the caller cancels. Transport failures
/// are described without the URL, so no query key reaches a log line.
/// Main thread only (the thread of `network`).
class StreamingHttpExchange : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        /// Body bytes in arrival order.
        std::function<void(const QByteArray& bytes)> data;
        /// Called once: a transport failure's description, or the status.
        std::function<void(const std::optional<QString>& transportError, std::optional<int> status)> finished;
    };

    StreamingHttpExchange(QNetworkAccessManager& network, const HttpRequest& request, Callbacks callbacks,
                          QObject* parent = nullptr);
    ~StreamingHttpExchange() override;

    /// Ends the exchange as a transport failure with `reason`. No-op once finished.
    void cancel(const QString& reason);
    bool isFinished() const { return m_finished; }

private:
    void finish(const std::optional<QString>& transportError, std::optional<int> status);
    void onReadyRead();
    void onReplyFinished();

    Callbacks m_callbacks;
    QPointer<QNetworkReply> m_reply;
    qint64 m_maxBytes = -1;
    qint64 m_received = 0;
    bool m_finished = false;
    std::optional<QString> m_abortReason;
};

} // namespace velm
