#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace velm {

class LocalConnection;

/// A Unix socket that listens at a path, as QLocalServer does, but that
/// removes at close only the socket it made there (by its inode): a file
/// that took the path meanwhile is not its own and stays. An accept that
/// fails (no file handles) pauses and tries again instead of closing. Main
/// thread only.
class LocalSocketListener : public QObject {
    Q_OBJECT
public:
    explicit LocalSocketListener(QObject* parent = nullptr);
    ~LocalSocketListener() override;

    /// Binds and listens at `path` with mode 0600; false with errorString().
    bool listen(const QString& path);
    /// True while listening and the socket at the path is still this one.
    bool isListening() const;
    /// Stops listening and removes the socket file when it is this one's.
    void close();
    QString errorString() const { return m_error; }

signals:
    /// A connection was accepted; the receiver owns `socket`.
    void newConnection(LocalConnection* socket);

private:
    void acceptPending();

    int m_descriptor = -1;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_retry = nullptr;
    QString m_error;
};

} // namespace velm
