#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class AgentStoreWriter;

/// The time source and timer of the reply queue, so that tests run its
/// retries without waiting. Main thread.
class ReplyQueueClock {
public:
    virtual ~ReplyQueueClock() = default;
    virtual QDateTime now() const = 0;
    /// Runs `action` once after `milliseconds` on the main thread.
    virtual void schedule(int milliseconds, std::function<void()> action) = 0;
};

/// The wall clock and QTimer.
class SystemReplyQueueClock final : public ReplyQueueClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    void schedule(int milliseconds, std::function<void()> action) override;
};

/// Delivers one reply; the error text on failure.
using ReplyDelivery = std::function<std::optional<QString>(const QString& requestId, const QString& content)>;

/// Agent replies whose direct write failed, and replies the application gives
/// on its own, delivered oldest first with a bounded number of attempts.
/// Survives restarts in message-queue.json, written whole. Main thread.
class MessageQueue : public QObject {
    Q_OBJECT
public:
    struct PendingMessage {
        QUuid id;
        QString requestId;
        QString content;
        QDateTime createdAt;
        int attempts = 0;
        std::optional<QDateTime> lastAttempt;
        std::optional<QString> lastError;
        /// The user sent this reply (not an automatic answer): a failure is shown.
        bool sentByUser = false;
        /// The hook process that asked, so that the reply never reaches a
        /// later request of the same id.
        std::optional<qint32> hookPid;
        /// Read from the file at start: it was queued by an earlier run.
        bool fromEarlierRun = false;
        bool operator==(const PendingMessage&) const = default;
    };

    static constexpr int kMaxRetries = 3;
    static constexpr int kRetryDelayMs = 2000;

    /// Loads the file; delivery starts with start(). `filePath` empty: the
    /// queue lives in memory only.
    MessageQueue(QString filePath, ReplyQueueClock& clock, QObject* parent = nullptr);
    ~MessageQueue() override;

    void setDelivery(ReplyDelivery delivery) { m_delivery = std::move(delivery); }
    /// Whether the request a reply answers still waits for it; a reply whose
    /// request is gone is dropped before any attempt. Unset: every reply waits.
    void setRequestCheck(std::function<bool(const PendingMessage&)> check) { m_requestWaits = std::move(check); }
    /// Delivers what was pending at load.
    void start();

    void enqueue(const QString& content, const QString& requestId, bool sentByUser = false,
                 std::optional<qint32> hookPid = std::nullopt);
    void cancel(const QString& requestId);

    const QList<PendingMessage>& pending() const { return m_pending; }
    const std::optional<PendingMessage>& sending() const { return m_sending; }
    const QList<PendingMessage>& failed() const { return m_failed; }
    bool hasMessageFor(const QString& requestId) const;
    /// Blocks until the file holds the queue as it is now (tests).
    void waitForWrites();

signals:
    void changed();
    /// A reply the user sent failed its last attempt.
    void gaveUp(const velm::MessageQueue::PendingMessage& message);

private:
    void processQueue();
    void attemptFront();
    void save();
    void load();

    QString m_filePath;
    ReplyQueueClock& m_clock;
    ReplyDelivery m_delivery;
    std::function<bool(const PendingMessage&)> m_requestWaits;
    QByteArray m_written; ///< The writer's thread's copy of the file.
    std::unique_ptr<AgentStoreWriter> m_writer;
    QList<PendingMessage> m_pending;
    std::optional<PendingMessage> m_sending;
    QList<PendingMessage> m_failed;
    bool m_processing = false;
};

} // namespace velm
