#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace velm {

/// One accepted connection of a Unix socket, read through its descriptor:
/// the single-instance endpoint's peers send a few lines, and a QLocalSocket
/// for each would fault in some 0.7 MB of Qt's network library in the idle
/// program. Owns the descriptor. Main thread only.
class LocalConnection : public QObject {
    Q_OBJECT
public:
    /// Takes `descriptor`, connected and non-blocking.
    explicit LocalConnection(int descriptor, QObject* parent = nullptr);
    ~LocalConnection() override;

    int descriptor() const { return m_descriptor; }
    /// Until the peer closed or this side ended the connection.
    bool isConnected() const { return m_descriptor >= 0; }
    /// What the peer sent and was not taken yet, read from the socket now.
    QByteArray readAll();
    /// Ends the connection at once, without signal.
    void abort();
    /// Ends the connection and says so (disconnected()).
    void disconnectFromServer();

signals:
    /// New bytes arrived.
    void readyRead();
    /// The peer closed, or this side ended the connection.
    void disconnected();

private:
    /// Reads what the socket holds; false when the peer closed or it failed.
    bool readAvailable();
    void onReadable();
    void closeDescriptor();

    int m_descriptor = -1;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_received;
};

} // namespace velm
