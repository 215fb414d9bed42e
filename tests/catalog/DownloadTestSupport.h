#pragma once
// Helpers of the download tests: an HTTP/HTTPS file server on loopback, a
// throw-away certificate for "localhost", and zip archives built in memory.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace velm::test {

class FileServer : public QObject {

public:
    struct Request {
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; ///< lower-case names
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        qint64 declaredLength = -1; ///< Content-Length to announce; -1: the body's size
        int chunkBytes = 0;         ///< send the body in pieces...
        int chunkIntervalMs = 0;    ///< ...this far apart
        int delayMs = 0;            ///< before the head
    };
    using Handler = std::function<Response(const Request&)>;

    /// `tls`: serve https with the throw-away certificate.
    explicit FileServer(bool tls = false, QObject* parent = nullptr);
    ~FileServer() override;

    bool listen();
    quint16 port() const;
    /// http(s)://<host>:<port><path>; https uses "localhost" to match the certificate.
    QUrl url(const QString& path) const;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QList<Request> requests() const { return m_requests; }

private:
    void accept();
    void serve(QTcpSocket* socket, const Request& request);

    bool m_tls;
    std::unique_ptr<QTcpServer> m_server;
    Handler m_handler;
    QList<Request> m_requests;
};

/// A self-signed certificate for "localhost" made once per run with openssl.
struct ThrowAwayCertificate {
    QSslCertificate certificate;
    QSslKey key;
    static const ThrowAwayCertificate& shared();
};

/// A zip archive holding `entries` (name → content); names are written as
/// given, "../" included. A name ending in "@link" becomes a symbolic link to
/// the content.
QByteArray makeZip(const QList<std::pair<QString, QByteArray>>& entries);

/// Hexadecimal SHA-256.
QString sha256Hex(const QByteArray& data);

} // namespace velm::test
