#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace velm::test {

/// Nanoseconds of the steady clock.
qint64 steadyNowNs();

/// A loopback HTTP server that answers each request with a scripted status
/// and body pieces sent at set times, as a streaming chat server does; it
/// can stall (never finish) or drop the connection instead.
class ScriptedStreamServer : public QObject {
    Q_OBJECT
public:
    struct Piece {
        QByteArray bytes;
        int afterMs = 0; ///< Wait before sending this piece.
    };
    struct Script {
        int status = 200;
        QByteArray contentType = "text/event-stream";
        QList<Piece> pieces;
        bool stall = false; ///< Keep the connection open after the pieces.
        bool dropBeforeHeaders = false;
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; ///< Names in lower case.
        QByteArray body;
    };

    explicit ScriptedStreamServer(QObject* parent = nullptr);
    ~ScriptedStreamServer() override;

    void setScript(Script script) { m_script = std::move(script); }
    QUrl url(const QString& path = QStringLiteral("/v1/chat/completions")) const;
    quint16 port() const;
    const QList<Request>& requests() const { return m_requests; }
    /// Sends more bytes on the open connections (after a stall).
    void sendLater(const QByteArray& bytes);
    /// When the last piece was written, in steadyNowNs() time.
    qint64 lastPieceWrittenNs() const { return m_lastWrittenNs; }

private:
    void accept();
    void serve(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> m_server;
    Script m_script;
    QList<Request> m_requests;
    QList<QTcpSocket*> m_open;
    qint64 m_lastWrittenNs = 0;
};

} // namespace velm::test
