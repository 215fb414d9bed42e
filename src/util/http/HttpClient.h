#pragma once

#include "util/http/HttpRequest.h"
#include "util/http/NetworkAccess.h"

#include <QCoroTask>

#include <memory>
#include <stop_token>

class QNetworkAccessManager;

namespace velm {

/// The one way cloud clients talk HTTP. An HTTP answer of any status is
/// returned; a transfer that ends without one throws HttpError (a time-out
/// with its own code). Redirects are followed only within the same origin,
/// so credentials never travel to another host. Logs method, host, path,
/// status and sizes, never queries, headers or bodies.
class HttpClient {
public:
    enum class Mode {
        shared,    ///< One connection pool for every request of this client.
        ephemeral, ///< A fresh connection, no cookies, no cache per request: for probes.
    };

    explicit HttpClient(Mode mode = Mode::shared);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    Mode mode() const { return m_mode; }

    /// Main thread only. A stop request aborts the transfer (HttpError::cancelled).
    QCoro::Task<HttpResponse> send(HttpRequest request, std::stop_token stop = {});

private:
    Mode m_mode;
    OnDemandNetworkAccessManager m_network; ///< shared mode's, made at the first request
};

/// "host:port/path" of a URL for log lines: no user, query or fragment.
QString loggableURL(const QUrl& url);

} // namespace velm
