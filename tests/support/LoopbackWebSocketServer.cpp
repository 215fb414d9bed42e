/*
 * Accepts WebSocket connections on the loopback address and keeps a record of each for a test to
 * inspect. accept() makes one shared Session per socket, and the signal handlers fill it in before
 * they call the test's callbacks. A session's index is its place in m_sessions; entries are never
 * removed, so an index stays valid after the connection has ended. The socket pointer in a session
 * becomes null once the socket is deleted.
 */
#include "support/LoopbackWebSocketServer.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <chrono>

namespace velm::test {
namespace {

// From the steady clock, so a change of the system time cannot disturb intervals; only differences
// between two values mean anything.
qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

QByteArray LoopbackWebSocketServer::Session::header(const QByteArray& name) const
{
    // The first match wins, whatever its case. A missing header and an empty one both give an
    // empty result.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

LoopbackWebSocketServer::LoopbackWebSocketServer(QObject* parent)
    : QObject(parent),
      m_server(std::make_unique<QWebSocketServer>(QStringLiteral("loopback"), QWebSocketServer::NonSecureMode))
{
    connect(m_server.get(), &QWebSocketServer::newConnection, this, &LoopbackWebSocketServer::accept);
}

LoopbackWebSocketServer::~LoopbackWebSocketServer()
{
    // The sockets are children of this object, which the QObject base deletes only after
    // m_sessions is gone; aborting here ends them while the list still exists.
    for (const auto& session : m_sessions) {
        if (session->socket)
            session->socket->abort();
    }
}

bool LoopbackWebSocketServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

void LoopbackWebSocketServer::close()
{
    m_server->close();
}

quint16 LoopbackWebSocketServer::port() const
{
    return m_server->serverPort();
}

QUrl LoopbackWebSocketServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port()).arg(path));
}

QList<QByteArray> LoopbackWebSocketServer::allBinaries() const
{
    QList<QByteArray> all;
    // Grouped by session, not by arrival: if session 0 receives A and C, and session 1 receives B
    // in between, the result is A, C, B.
    for (const auto& session : m_sessions)
        all += session->binaries;
    return all;
}

void LoopbackWebSocketServer::accept()
{
    while (QWebSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto session = std::make_shared<Session>();
        session->socket = socket;
        const QNetworkRequest request = socket->request();
        session->url = request.url();
        for (const QByteArray& name : request.rawHeaderList())
            session->headers.append({name, request.rawHeader(name)});
        // Taken before the append, so it is the position the new session is about to get.
        const int index = int(m_sessions.size());
        m_sessions.append(session);
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, session, index](const QByteArray& message) {
            ++session->binaryCount;
            // Read for each frame, so a test can switch it in the middle of a session.
            if (keepBinaries)
                session->binaries.append(message);
            session->binaryReceivedAtNs.append(monotonicNs());
            if (onBinary)
                onBinary(index, message);
        });
        connect(socket, &QWebSocket::textMessageReceived, this, [this, session, index](const QString& message) {
            session->texts.append(message);
            if (onText)
                onText(index, message);
        });
        connect(socket, &QWebSocket::disconnected, this, [session] {
            // Set on every disconnect, including one begun by closeSession() or dropSession().
            session->closedByClient = true;
            if (session->socket)
                session->socket->deleteLater();
        });
        // A refused connection is still recorded and counted by sessionCount(); only onSession is
        // skipped.
        if (refuseWithCloseCode) {
            socket->close(QWebSocketProtocol::CloseCode(*refuseWithCloseCode), QStringLiteral("refused"));
            continue;
        }
        if (onSession)
            onSession(index);
    }
}

void LoopbackWebSocketServer::sendText(int session, const QString& text)
{
    // Does nothing once the socket is gone, but the index itself must be that of an existing
    // session.
    if (QWebSocket* socket = m_sessions.at(session)->socket)
        socket->sendTextMessage(text);
}

void LoopbackWebSocketServer::closeSession(int session, int closeCode, const QString& reason)
{
    if (QWebSocket* socket = m_sessions.at(session)->socket)
        socket->close(QWebSocketProtocol::CloseCode(closeCode), reason);
}

void LoopbackWebSocketServer::dropSession(int session)
{
    if (QWebSocket* socket = m_sessions.at(session)->socket)
        socket->abort();
}

} // namespace velm::test
