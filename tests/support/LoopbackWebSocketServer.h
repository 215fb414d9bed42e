#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;
class QWebSocketServer;

namespace velm::test {

/// A WebSocket server on 127.0.0.1 for tests, on the test's event loop.
/// Every accepted connection is a session that records what it receives;
/// a test scripts the answers (text frames, peer close, dropped connection).
class LoopbackWebSocketServer : public QObject {
    Q_OBJECT
public:
    struct Session {
        QUrl url; ///< Path and query as requested.
        QList<std::pair<QByteArray, QByteArray>> headers;
        QStringList texts;          ///< Text frames received, in order.
        QList<QByteArray> binaries; ///< Binary frames received, in order.
        qint64 binaryCount = 0;
        QList<qint64> binaryReceivedAtNs; ///< steady_clock time of each binary frame, in ns.
        QPointer<QWebSocket> socket;
        bool closedByClient = false;
        QByteArray header(const QByteArray& name) const;
    };

    explicit LoopbackWebSocketServer(QObject* parent = nullptr);
    ~LoopbackWebSocketServer() override;

    bool listen(quint16 port = 0);
    void close();
    quint16 port() const;
    /// ws://127.0.0.1:<port> followed by `path`.
    QUrl url(const QString& path = QString()) const;

    /// Called for each new session (its index) and each text frame.
    std::function<void(int session)> onSession;
    std::function<void(int session, const QString& text)> onText;
    /// Called for each binary frame, after it is recorded.
    std::function<void(int session, const QByteArray& data)> onBinary;
    /// False: binary frames are only counted and timed (long streams).
    bool keepBinaries = true;
    /// When set, new connections are closed at once with this close code.
    std::optional<int> refuseWithCloseCode;

    int sessionCount() const { return int(m_sessions.size()); }
    const Session& session(int index) const { return *m_sessions.at(index); }
    /// Every binary frame of every session, in order.
    QList<QByteArray> allBinaries() const;

    void sendText(int session, const QString& text);
    /// A clean close from the peer with a close code and reason.
    void closeSession(int session, int closeCode = 1000, const QString& reason = {});
    /// Cuts the connection without a close frame.
    void dropSession(int session);

private:
    void accept();

    std::unique_ptr<QWebSocketServer> m_server;
    QList<std::shared_ptr<Session>> m_sessions;
};

} // namespace velm::test
