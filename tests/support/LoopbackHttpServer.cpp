/*
 * Answers HTTP requests from a test's event loop with scripted replies, including slow, cut short,
 * endless or withheld ones. accept() gathers a connection's bytes until parseRequest() finds a
 * whole request, records it and passes it to serve(), which gets the reply from answer() and sends
 * it now, after a delay or when the test says so. Replies come either from one handler or from the
 * route table, and setting one drops the other. useTls() swaps the server object, so it has to
 * come before listen().
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace velm::test {
namespace {

// A status not listed still gets a phrase: 418 goes out as "418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Reads one request from the buffered bytes; false while it is incomplete.
bool parseRequest(const QByteArray& buffer, LoopbackHttpServer::Request& request)
{
    // The caller passes everything received so far, so an incomplete request is simply parsed
    // afresh when more bytes arrive.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    // Splitting at the line feed leaves a carriage return on each line but the last, which
    // trimmed() takes off below.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Lines without a colon, or with nothing before it, are skipped. A repeated header keeps
        // its last value, since insert() replaces.
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Without the header the length is 0 and the body is empty. With "Content-Length: 5" and 3
    // bytes after the blank line, the request is still incomplete.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    const QByteArray rest = buffer.mid(headerEnd + 4);
    if (rest.size() < length)
        return false;
    request.body = rest.left(length);
    return true;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent), m_server(std::make_unique<QTcpServer>())
{
    connect(m_server.get(), &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

void LoopbackHttpServer::useTls(const QSslCertificate& certificate, const QSslKey& key)
{
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    // A TLS connection is only handed out once its handshake is done.
    connect(server.get(), &QSslServer::pendingConnectionAvailable, this, &LoopbackHttpServer::accept);
    // The server made in the constructor is destroyed here, along with its signal connection and
    // any port it was listening on.
    m_server = std::move(server);
    m_tls = true;
}

bool LoopbackHttpServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

void LoopbackHttpServer::close()
{
    m_server->close();
}

quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl LoopbackHttpServer::url(const QString& path) const
{
    if (m_tls)
        return QUrl(QStringLiteral("https://localhost:%1%2").arg(port()).arg(path));
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
    m_routes.clear();
}

void LoopbackHttpServer::route(const QByteArray& path, Response response)
{
    // answer() asks the handler first, so one left in place would hide the routes.
    m_handler = nullptr;
    m_routes.insert(path, std::move(response));
}

LoopbackHttpServer::Response LoopbackHttpServer::json(const QByteArray& body, int status)
{
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::answer(const Request& request) const
{
    if (m_handler)
        return m_handler(request);
    const auto found = m_routes.constFind(request.path);
    if (found != m_routes.cend())
        return *found;
    Response missing;
    missing.status = 404;
    missing.contentType = "text/plain";
    missing.body = "not found";
    return missing;
}

void LoopbackHttpServer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Pending sockets are children of the server object; taking them over lets them outlive
        // it.
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            Request request;
            if (!parseRequest(*buffer, request))
                return;
            buffer->clear();
            // One request per connection: bytes that arrive later are not read.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            // Recorded before the answer is worked out, so a handler that looks at requests()
            // finds the current one there.
            m_requests.append(request);
            serve(socket, request);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::serve(QTcpSocket* socket, const Request& request)
{
    // The handler runs at once, even for a delayed or deferred reply; only the sending waits.
    const Response response = answer(request);
    // The client may hang up before a delayed or deferred send runs. The socket then deletes
    // itself, and the guard turns the send into nothing.
    QPointer<QTcpSocket> guarded(socket);
    auto send = [guarded, response] {
        if (!guarded)
            return;
        if (response.dropConnection) {
            guarded->abort();
            return;
        }
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        if (!response.contentType.isEmpty())
            head += "Content-Type: " + response.contentType + "\r\n";
        if (response.status != 204 && response.status != 304) {
            // A declared length may differ from the body: 20 announced for a 10-byte body sends 10
            // bytes and closes, which the client sees as a truncated answer.
            const qint64 length = response.declaredLength >= 0 ? response.declaredLength : response.body.size();
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        }
        head += "Connection: close\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        guarded->write(head);
        if (response.endlessBody) {
            // As a child of the socket, the timer ends with it, which is what stops an endless
            // body.
            auto* timer = new QTimer(guarded);
            timer->setInterval(1);
            QObject::connect(timer, &QTimer::timeout, guarded, [guarded, response] {
                // A piece is added only while less than 1 MiB is unsent, so with the 64 KiB filler
                // the backlog stays below 1 MiB + 64 KiB.
                constexpr qint64 kMaxUnsent = 1024 * 1024;
                if (guarded && guarded->bytesToWrite() < kMaxUnsent)
                    guarded->write(response.body.isEmpty() ? QByteArray(64 * 1024, 'x') : response.body);
            });
            timer->start();
            return;
        }
        if (response.chunkBytes <= 0) {
            guarded->write(response.body);
            // disconnectFromHost() first lets the queued bytes go out, where abort() would discard
            // them.
            guarded->disconnectFromHost();
            return;
        }
        // Throttled body: one piece per interval.
        auto offset = std::make_shared<qsizetype>(0);
        // The head is already written; the first piece follows after one interval. A 10-byte body
        // with chunkBytes 4 goes out as 4, 4 and 2 bytes, then the offset is 12 and the connection
        // closes.
        auto* timer = new QTimer(guarded);
        timer->setInterval(response.chunkIntervalMs);
        QObject::connect(timer, &QTimer::timeout, guarded, [guarded, response, offset, timer] {
            guarded->write(response.body.mid(*offset, response.chunkBytes));
            *offset += response.chunkBytes;
            if (*offset >= response.body.size()) {
                timer->stop();
                guarded->disconnectFromHost();
            }
        });
        timer->start();
    };
    // A deferred reply takes precedence, and its delayMs is then ignored.
    if (response.deferred)
        response.deferred(send);
    else if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}

} // namespace velm::test
