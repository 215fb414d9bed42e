/*
 * Plays one script to each HTTP client that connects over loopback. accept() gathers bytes per
 * socket until a whole request has arrived, records it and passes the socket to serve(), which
 * writes the headers and sets timers for the body pieces. All of it runs on the event loop of the
 * owning thread, so nothing is answered while that thread blocks. The script is read when a
 * request completes, so it must be set before then.
 */
#include "ScriptedStreamServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

namespace velm::test {

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ScriptedStreamServer::ScriptedStreamServer(QObject* parent) : QObject(parent), m_server(std::make_unique<QTcpServer>())
{
    // Port 0 lets the system pick a free port, which port() and url() then report.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server.get(), &QTcpServer::newConnection, this, &ScriptedStreamServer::accept);
}

ScriptedStreamServer::~ScriptedStreamServer()
{
    for (QTcpSocket* socket : m_open)
        socket->abort();
}

quint16 ScriptedStreamServer::port() const
{
    return m_server->serverPort();
}

QUrl ScriptedStreamServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void ScriptedStreamServer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // A pending socket starts as a child of the QTcpServer. Moving it here ties its lifetime
        // to this object instead.
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A request can arrive in several reads, so the buffer outlives each call and parsing
            // starts only once the blank line is in.
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const qint64 length = request.headers.value("content-length").toLongLong();
            // The 4 is the length of the blank-line marker: with headerEnd at 100 and a length of
            // 20, 124 bytes are needed. A missing Content-Length reads as 0.
            if (buffer->size() - headerEnd - 4 < length)
                return;
            request.body = buffer->mid(headerEnd + 4, length);
            // One request per connection: later bytes on this socket are no longer read.
            socket->disconnect(this);
            m_requests.append(request);
            serve(socket);
        });
    }
}

void ScriptedStreamServer::serve(QTcpSocket* socket)
{
    if (m_script.dropBeforeHeaders) {
        socket->abort();
        return;
    }
    m_open.append(socket);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_script.status) + " Scripted\r\n";
    if (!m_script.contentType.isEmpty())
        head += "Content-Type: " + m_script.contentType + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->flush();
    QPointer<QTcpSocket> guarded(socket);
    int at = 0;
    for (const Piece& piece : m_script.pieces) {
        // Waits add up: pieces with afterMs 10 and 20 go out 10 and 30 ms after the headers.
        at += piece.afterMs;
        QTimer::singleShot(at, this, [this, guarded, bytes = piece.bytes] {
            if (!guarded)
                return;
            guarded->write(bytes);
            guarded->flush();
            m_lastWrittenNs = steadyNowNs();
        });
    }
    // A stalled socket stays in m_open, where sendLater() can still reach it.
    if (!m_script.stall)
        QTimer::singleShot(at + 1, this, [this, guarded] {
            if (!guarded)
                return;
            m_open.removeAll(guarded.data());
            guarded->disconnectFromHost();
        });
}

void ScriptedStreamServer::sendLater(const QByteArray& bytes)
{
    for (QTcpSocket* socket : m_open) {
        socket->write(bytes);
        socket->flush();
    }
}

} // namespace velm::test
