#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "app/LinkHandOver.h"

#include <memory>
#include <optional>

class QTimer;

namespace velm {

class LocalConnection;
class LocalSocketListener;

/// Keeps one application process per user session. The first process holds
/// a lock file beside the socket for its whole life and listens on the
/// socket; a later one hands its velmorandine:// links over (or, with none,
/// says it was started) and ends. Each connection is greeted, sends its
/// lines and an end line, and is answered once its links are queued here;
/// one that sends nothing is the hook program asking whether the
/// application runs. Main thread only.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// Longest message one connection may send; the rest is dropped.
    static constexpr qint64 kMaxMessageBytes = qint64(LinkHandOver::kMaxMessageBytes);
    /// Connections served at once; a newer one replaces the oldest, so idle
    /// peers can neither use up the file handles nor lock others out.
    static constexpr int kMaxConnections = 32;
    /// A connection that has not sent a whole message this long after it
    /// was accepted is closed.
    static constexpr int kConnectionLifetimeMs = 5000;

    /// `socketPath` empty: no safe place for it, so the process runs alone.
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    /// velmorandine.sock in the per-user runtime folder, which this prepares;
    /// empty (logged) when that folder cannot be made safe.
    static QString defaultSocketPath();

    /// True when this process is now the one instance. False when another
    /// instance runs: `links` were handed to it when it answered, and this
    /// process should end. Waits up to two seconds; meant for start-up.
    bool claim(const QStringList& links = {});
    /// Where else claim() looks for a running instance before it becomes
    /// one (an instance started from another environment listens there).
    void alsoForwardTo(QStringList socketPaths) { m_otherSocketPaths = std::move(socketPaths); }
    /// After a false claim: true when the running instance did not answer,
    /// so the links were not handed over.
    bool instanceDidNotAnswer() const { return m_instanceDidNotAnswer; }

    /// Where the private folder that takes the socket when its own folder
    /// cannot is made: /tmp but in tests.
    void setAlternativeRoot(QString root) { m_alternativeRoot = std::move(root); }
    /// Why links cannot reach this instance (told on screen); empty while they can.
    QString problem() const { return m_problem; }
    /// Where the socket listens: its own path, or the private folder's.
    QString listenPath() const { return m_listenPath; }

    /// True while the socket accepts connections.
    bool isListening() const;
    /// Listens again when the server stopped (a failed accept closes it for
    /// good) or its socket file went away; when another kind of file took
    /// the path (it is left alone), in the private folder. Runs every few
    /// seconds by itself.
    void ensureListening();
    /// Stops taking links for good, as the first step of quitting: the
    /// socket closes (a later start finds no instance to hand its link to),
    /// connections still open are dropped and what they sent is refused
    /// (logged, never emitted). Idempotent.
    void close();
    bool isClosed() const { return m_closed; }
    /// Connections accepted and not yet answered or dropped.
    qsizetype openConnections() const { return m_connections.size(); }

signals:
    /// A later process forwarded this velmorandine:// link. `startedAtMs`:
    /// when the command that sent it started (CLOCK_MONOTONIC), -1 when it
    /// did not say.
    void linkReceived(const QString& url, qint64 startedAtMs);
    /// The program was started again without a link (the desktop entry, a
    /// terminal): the running one shows itself.
    void secondStart();
    /// problem() changed.
    void problemChanged(const QString& problem);

private:
    bool forward(const QStringList& links);
    bool forwardTo(const QString& socketPath, const QStringList& links);
    enum class Lock { taken, held, unavailable };
    Lock lockInstance(const QString& socketPath);
    bool listen();
    void moveToAlternative();
    std::optional<QString> alternativeSocketPath();
    void setProblem(const QString& problem);
    void acceptConnection(LocalConnection* socket);
    void dropConnection(LocalConnection* socket);
    /// Carries out the message once its end line arrived, then answers;
    /// false while it is not whole.
    bool takeWholeMessage(LocalConnection* socket);
    /// Stops serving the connection; it goes once closed.
    void forgetConnection(LocalConnection* socket);
    /// Emits each whole line's link; false when refused for quitting.
    bool handleMessage(const QByteArray& message);
    static void appendReceived(QByteArray& buffer, const QByteArray& chunk);

    QString m_socketPath; ///< the lock is beside it
    QString m_listenPath;
    QString m_alternativeRoot = QStringLiteral("/tmp");
    QString m_problem;
    QStringList m_otherSocketPaths;
    int m_lockDescriptor = -1;
    LocalSocketListener* m_server = nullptr;
    QTimer* m_listenCheck = nullptr;
    QList<LocalConnection*> m_connections; ///< oldest first
    /// What each open connection sent so far (up to kMaxMessageBytes).
    QHash<LocalConnection*, std::shared_ptr<QByteArray>> m_received;
    bool m_closed = false;
    bool m_instanceDidNotAnswer = false;
};

} // namespace velm
