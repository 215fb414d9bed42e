#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace velm {

/// Keeps one application process per user session. The first process listens
/// on a local socket; a later one hands its velmorandine:// links to it and
/// ends. A connection that sends nothing is the hook program asking whether
/// the application runs. Main thread only.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// Longest message one connection may send; the rest is dropped.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    /// $XDG_RUNTIME_DIR/velmorandine.sock (the temporary folder without it).
    static QString defaultSocketPath();

    /// True when this process is now the one instance. False when another
    /// instance answered: `links` were handed to it and this process should end.
    /// Waits up to half a second for the other instance; meant for start-up.
    bool claim(const QStringList& links = {});

signals:
    /// A later process forwarded this velmorandine:// link.
    void linkReceived(const QString& url);

private:
    void acceptConnections();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};

} // namespace velm
