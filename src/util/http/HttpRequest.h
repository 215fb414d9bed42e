#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <functional>
#include <utility>

namespace velm {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

/// The value of the first header named `name` (case-insensitive); empty when absent.
QByteArray httpHeaderValue(const HttpHeaders& headers, const QByteArray& name);

/// One request of a cloud client. The time-out covers the whole exchange,
/// connection set-up and upload included.
struct HttpRequest {
    static constexpr double kDefaultTimeoutSeconds = 60.0;
    /// Larger answers are refused: no cloud answer of ours comes near this.
    static constexpr qint64 kDefaultMaxResponseBytes = 64LL * 1024 * 1024;

    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    double timeoutSeconds = kDefaultTimeoutSeconds;
    qint64 maxResponseBytes = kDefaultMaxResponseBytes;
    /// Called once, on the main thread, when the whole body has gone out.
    std::function<void()> bodySent;

    /// Replaces any header of the same name.
    void setHeader(const QByteArray& name, const QByteArray& value);
    QByteArray header(const QByteArray& name) const { return httpHeaderValue(headers, name); }
};

/// An HTTP answer of any status; transport failures are HttpError instead.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    qint64 elapsedMs = 0; ///< From sending to the last byte.

    bool isSuccess() const { return status >= 200 && status <= 299; }
    QByteArray header(const QByteArray& name) const { return httpHeaderValue(headers, name); }
    /// The body as UTF-8 text, or "No response body" when it is not valid UTF-8.
    QString bodyText() const;
};

} // namespace velm
