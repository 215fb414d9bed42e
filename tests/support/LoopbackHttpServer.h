#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

class QSslCertificate;
class QSslKey;
class QTcpServer;
class QTcpSocket;

namespace velm::test {

/// A small HTTP/1.1 server on 127.0.0.1 for tests, on the test's event loop.
/// Each connection carries one request and is closed after the answer.
/// Answers to 204 and 304 carry no Content-Length, as real servers send them.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;                       ///< With the query, as sent.
        QHash<QByteArray, QByteArray> headers; ///< Names in lower case.
        QByteArray body;
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json"; ///< Empty: no Content-Type.
        QList<std::pair<QByteArray, QByteArray>> headers;
        qint64 declaredLength = -1;  ///< Content-Length to announce; -1: the body's size.
        int delayMs = 0;             ///< Wait before answering.
        int chunkBytes = 0;          ///< Send the body in pieces of this size...
        int chunkIntervalMs = 0;     ///< ...this far apart.
        bool dropConnection = false; ///< Close without answering.
        /// Send `body` again and again until the client goes away (pieces
        /// are queued only while little is unsent, so the server stays small).
        bool endlessBody = false;
        /// When set, it is handed the sending of this answer instead, to
        /// call when the test lets the answer go (never: no answer).
        std::function<void(std::function<void()> send)> deferred;
    };

    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    /// Serves https with this certificate and key; call before listen().
    void useTls(const QSslCertificate& certificate, const QSslKey& key);

    /// Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    void close();
    quint16 port() const;
    /// http://127.0.0.1:<port> followed by `path`; with TLS https://localhost:<port>,
    /// the name a test certificate is made for.
    QUrl url(const QString& path = QStringLiteral("/")) const;

    /// Answers every request; replaces the routes.
    void setHandler(Handler handler);
    /// Answers requests for exactly `path` (query included); others get 404.
    void route(const QByteArray& path, Response response);

    QList<Request> requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }

    static Response json(const QByteArray& body, int status = 200);

private:
    void accept();
    void serve(QTcpSocket* socket, const Request& request);
    Response answer(const Request& request) const;

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    Handler m_handler;
    QHash<QByteArray, Response> m_routes;
    QList<Request> m_requests;
};

} // namespace velm::test
