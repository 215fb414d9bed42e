#pragma once

#include "transcription/RecordingSegment.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <span>

#include <QWebSocket>

namespace velm {

/// One parsed transcript message of a realtime provider.
struct RealtimeTranscript {
    QString text;
    QList<RecordingSegment> segments;
    bool isFinal = false;
};

/// The base of the realtime speech-to-text sockets: connects for a request
/// the provider builds, buffers audio while there is no usable connection
/// and replays it in order once there is, reconnects after unexpected drops
/// with growing delays, and reports at stop whether audio was lost.
///
/// Every state change happens on the object's thread (one strand): audio
/// handed in from another thread is queued there, so flags and buffer need
/// no locks. Every wait has a time limit.
class BaseWebSocketManager : public QObject {
    Q_OBJECT
public:
    using Opener = std::function<QCoro::Task<void>()>;
    using UpdateHandler =
        std::function<void(const QString& text, const QList<RecordingSegment>& segments, bool isFinal)>;

    static constexpr qint64 kMaxBufferedBytes = 9'600'000; ///< 300 s of 16 kHz mono PCM16.
    static constexpr int kReconnectAttempts = 6;

    explicit BaseWebSocketManager(QObject* parent = nullptr);
    ~BaseWebSocketManager() override;

    UpdateHandler updateHandler;
    std::function<void()> onUnexpectedDisconnect;
    std::function<void()> onReconnectExhausted;
    std::function<void()> onConnectionReady;

    /// Runs `open` (which ends in connectTo) unless a preloaded connection is
    /// ready or becomes ready within 5 s; keeps `open` for reconnects.
    /// Throws what `open` throws. Object's thread only.
    QCoro::Task<void> startSession(Opener open);
    /// Opens early; failures are logged only. `open` is not kept.
    QCoro::Task<void> preload(Opener open);
    /// Any thread; non-blocking. 32-bit float samples, 16 kHz mono.
    void sendAudio(std::span<const float> samples);
    /// Stop: waits for a pending connection and the replay, closes the
    /// session, returns whether any audio was lost on this path.
    QCoro::Task<bool> waitForReplay(double connectTimeout, double replayTimeout);
    /// Ends reconnecting; connection events are ignored from now on.
    void cancelReconnect();
    /// Closes for good. Providers send their end-of-stream message first.
    virtual void closeSession();
    /// Drops the connection after `seconds`; messages arriving meanwhile still count.
    void closeSocket(double seconds);

    bool isConnected() const { return m_isConnected; }
    bool lostAudio() const { return m_lostAudio; }
    bool isClosingIntentionally() const { return m_isClosingIntentionally; }
    bool isReconnecting() const { return m_reconnectRunning; }
    QWebSocket* socket() const { return m_socket; }
    qint64 bufferedSampleCount() const { return m_dataBufferBytes / 2; }
    qint64 droppedAudioChunks() const { return m_droppedAudioChunks; }

    /// 16-bit little-endian PCM: sample × 32767, clamped, NaN as -32768.
    static QByteArray pcm16Data(std::span<const float> samples);

    /// Shorter waits for tests; the product uses the defaults.
    struct Timing {
        QList<double> reconnectDelays = {0.5, 1.0, 2.0, 5.0, 10.0, 20.0};
        double openTimeout = 5.0;
        double preloadWait = 5.0;
        qint64 backOffResetMs = 30'000;
    };
    void setTiming(Timing timing) { m_timing = std::move(timing); }

protected:
    virtual QString providerName() const { return QStringLiteral("WebSocket"); }
    virtual std::optional<RealtimeTranscript> parseResponse(const QByteArray& message) = 0;
    /// True when the message was consumed and must not be parsed.
    virtual bool handleMessage(const QByteArray& message);
    virtual void handleConnected();
    virtual void handleUnexpectedDisconnect(const QString& reason, quint16 code);
    virtual void handleError(const QString& error);
    /// Sends one replayed chunk.
    virtual void sendData(const QByteArray& chunk);
    /// Sends one live chunk (connected and not buffering).
    virtual void sendLive(const QByteArray& chunk);

    /// Opens a connection for `request`, replacing any previous one.
    void connectTo(const QNetworkRequest& request);
    /// Takes every buffered chunk.
    QList<QByteArray> drainBuffer();
    /// Puts chunks back at the front of the buffer, ahead of newer audio.
    void prependToBuffer(const QList<QByteArray>& chunks);
    void baseHandleConnected();
    void logLine(const QString& text) const;
    void errorLine(const QString& text) const;
    std::optional<qint64> openSessionStart() const { return m_openSessionStart; }
    void markDisconnected();

private:
    void acceptChunk(const QByteArray& chunk);
    void recordDrop();
    void scheduleReconnect();
    QCoro::Task<void> runReconnectLoop(quint64 episode);
    QCoro::Task<void> replayBuffer();
    void attach(QWebSocket* socket);
    void detach(QWebSocket* socket);

    Timing m_timing;
    QPointer<QWebSocket> m_socket;
    bool m_isConnected = false;
    QList<QByteArray> m_dataBuffer;
    qint64 m_dataBufferBytes = 0;
    std::optional<qint64> m_openSessionStart;
    bool m_bufferUntilConnected = true;
    bool m_replayInProgress = false;
    bool m_lostAudio = false;
    bool m_isClosingIntentionally = false;
    Opener m_reconnectSession;
    quint64 m_episode = 0; ///< The current reconnect episode; older ones end quietly.
    bool m_reconnectRunning = false;
    qint64 m_reconnectAttempt = 0;
    std::optional<qint64> m_connectedAt;
    qint64 m_droppedAudioChunks = 0;
    qint64 m_lastDropLogTime = 0;
};

} // namespace velm
