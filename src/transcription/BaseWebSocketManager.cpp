/*
 * Takes one realtime socket through opening, buffering, replay, live sending, loss and reopening.
 * Audio reaches acceptChunk, which buffers it while m_bufferUntilConnected is set; that flag is
 * cleared only at the end of replayBuffer, so older audio leaves before newer. A lost connection
 * sets the flag again and starts a reconnect loop that uses the opener kept by startSession. The
 * coroutines interleave at their co_await points, so after a wait they check that the object still
 * exists, and the reconnect loop also checks that its episode is current. A stop runs through
 * waitForReplay, which ends in closeSession.
 */
#include "transcription/BaseWebSocketManager.h"

#include "transcription/VoiceModelStageOutput.h"
#include "util/Logger.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <chrono>
#include <cmath>

namespace velm {
namespace {

// The waits below poll flags at this interval, so they notice a change up to about 20 ms late.
constexpr auto kPoll = std::chrono::milliseconds(20);
// 1280 bytes are 640 samples, or 40 ms of audio. With the 10 ms pause after each such portion, a
// replay of small chunks runs at no more than about four times real time.
constexpr qint64 kReplayPaceBytes = 1280;

} // namespace

BaseWebSocketManager::BaseWebSocketManager(QObject* parent) : QObject(parent) {}

BaseWebSocketManager::~BaseWebSocketManager()
{
    if (m_socket) {
        // Detaching comes first, so that the abort cannot call a handler of an object that is
        // being destroyed.
        detach(m_socket);
        m_socket->abort();
        delete m_socket.data();
    }
}

void BaseWebSocketManager::logLine(const QString& text) const
{
    // Only the opening bracket is added here, so the text must bring the closing one: "]
    // Reconnected" is logged as "[WebSocket] Reconnected" under the default provider name.
    logMessage(QLatin1Char('[') + providerName() + text);
}

void BaseWebSocketManager::errorLine(const QString& text) const
{
    logErrorMessage(QLatin1Char('[') + providerName() + text);
}

QByteArray BaseWebSocketManager::pcm16Data(std::span<const float> samples)
{
    QByteArray bytes(qsizetype(samples.size() * 2), Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    for (size_t i = 0; i < samples.size(); ++i) {
        const float scaled = samples[i] * 32767.0f;
        qint16 value = 0;
        // The limits are tested before the cast because converting an out-of-range float or NaN to
        // an integer is undefined. In range, 0.5 scales to 16383.5, becomes 16383 (0x3FFF) and is
        // stored as the bytes FF 3F.
        if (std::isnan(scaled) || scaled <= -32768.0f)
            value = -32768;
        else if (scaled >= 32767.0f)
            value = 32767;
        else
            value = qint16(scaled); // truncated toward zero
        out[2 * i] = uchar(quint16(value) & 0xff);
        out[2 * i + 1] = uchar(quint16(value) >> 8);
    }
    return bytes;
}

void BaseWebSocketManager::attach(QWebSocket* socket)
{
    connect(socket, &QWebSocket::connected, this, [this] { handleConnected(); });
    connect(socket, &QWebSocket::disconnected, this,
            [this, socket] { handleUnexpectedDisconnect(socket->closeReason(), quint16(socket->closeCode())); });
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(socket, &QWebSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError) { handleError(socket->errorString()); });
#else
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) { handleError(socket->errorString()); });
#endif
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& message) {
        const QByteArray bytes = message.toUtf8();
        // The subclass sees each message first, so control messages can be consumed before
        // parseResponse. A message that parses to nothing is dropped silently.
        if (handleMessage(bytes))
            return;
        if (std::optional<RealtimeTranscript> result = parseResponse(bytes); result && updateHandler)
            updateHandler(result->text, result->segments, result->isFinal);
    });
}

void BaseWebSocketManager::detach(QWebSocket* socket)
{
    // Removes every connection from this socket to the manager, which works because attach names
    // the manager as receiver in each of them.
    disconnect(socket, nullptr, this, nullptr);
}

void BaseWebSocketManager::connectTo(const QNetworkRequest& request)
{
    // Opening a connection lifts the state left by cancelReconnect; while the flag is set, the
    // handlers would ignore the new socket's events.
    m_isClosingIntentionally = false;
    if (m_socket) {
        QWebSocket* old = m_socket;
        // Once detached, the old socket can close without its disconnect being taken for a loss of
        // the new connection.
        detach(old);
        old->close(QWebSocketProtocol::CloseCodeNormal);
        old->deleteLater();
    }
    m_isConnected = false;
    m_openSessionStart = currentTimeMillis();
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // The handlers are in place before open, so no early event is missed.
    attach(socket);
    m_socket = socket;
    socket->open(request);
}

void BaseWebSocketManager::closeSocket(double seconds)
{
    m_isConnected = false;
    m_bufferUntilConnected = true;
    QPointer<QWebSocket> socket = m_socket;
    // Clearing the pointer now stops further sending at once, while the local copy keeps the
    // socket reachable for the delayed close. Unlike markDisconnected, this also discards the
    // buffered audio, so a caller that cares about it must check the buffer beforehand.
    m_socket = nullptr;
    m_dataBuffer.clear();
    m_dataBufferBytes = 0;
    if (!socket)
        return;
    // The connection lives on until the delay ends, so the provider's last
    // results still arrive; its events no longer start reconnects.
    QTimer::singleShot(int(std::max(0.0, seconds) * 1000), socket, [socket] {
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        socket->deleteLater();
    });
}

void BaseWebSocketManager::cancelReconnect()
{
    m_isClosingIntentionally = true;
    ++m_episode; // a running episode ends at its next check
    m_reconnectRunning = false;
    m_reconnectSession = nullptr;
    m_reconnectAttempt = 0;
    m_connectedAt.reset();
}

void BaseWebSocketManager::closeSession()
{
    // This must precede the close: it sets the flag that makes the handlers ignore the disconnect
    // that follows.
    cancelReconnect();
    closeSocket(0);
}

bool BaseWebSocketManager::handleMessage(const QByteArray&)
{
    return false;
}

void BaseWebSocketManager::handleConnected()
{
    baseHandleConnected();
}

void BaseWebSocketManager::baseHandleConnected()
{
    // A connection that completes after cancelReconnect is not used, and m_isConnected stays
    // false.
    if (m_isClosingIntentionally)
        return;
    m_isConnected = true;
    // The callback runs with m_isConnected already true but before the buffer is replayed, so
    // whatever it sends directly goes ahead of the buffered audio.
    if (onConnectionReady)
        onConnectionReady();
    const qint64 now = currentTimeMillis();
    m_connectedAt = now;
    if (m_openSessionStart)
        logDebug(QLatin1Char('[') + providerName() + QStringLiteral("] WebSocket connection established in ") +
                 QString::number(now - *m_openSessionStart) + QStringLiteral("ms"));
    if (m_bufferUntilConnected)
        replayBuffer();
}

void BaseWebSocketManager::markDisconnected()
{
    m_isConnected = false;
    if (m_socket) {
        QWebSocket* old = m_socket;
        // Detaching before the abort keeps the abort from re-entering the disconnect handler.
        // Deletion is deferred because this can run inside one of the socket's own signals. The
        // buffer is kept, and setting the flag below makes new audio queue behind it for the next
        // connection.
        detach(old);
        old->abort();
        old->deleteLater();
    }
    m_socket = nullptr;
    m_bufferUntilConnected = true;
}

void BaseWebSocketManager::handleUnexpectedDisconnect(const QString& reason, quint16 code)
{
    if (m_isClosingIntentionally)
        return;
    errorLine(QStringLiteral("] Unexpected disconnect \u2014 '%1' (code %2) \u2014 scheduling reconnect")
                  .arg(reason)
                  .arg(code));
    // This also detaches the socket, so one that reports both an error and a disconnect starts a
    // single reconnect episode.
    markDisconnected();
    if (onUnexpectedDisconnect)
        onUnexpectedDisconnect();
    scheduleReconnect();
}

void BaseWebSocketManager::handleError(const QString& error)
{
    if (m_isClosingIntentionally)
        return;
    errorLine(QStringLiteral("] Unexpected WebSocket error: %1 \u2014 scheduling reconnect").arg(error));
    markDisconnected();
    if (onUnexpectedDisconnect)
        onUnexpectedDisconnect();
    scheduleReconnect();
}

QCoro::Task<void> BaseWebSocketManager::startSession(Opener open)
{
    QPointer<BaseWebSocketManager> self(this);
    // Stored before any return, so that a preloaded connection which drops later can be reopened
    // too.
    m_reconnectSession = open;
    m_lostAudio = false;
    if (m_isConnected) {
        logLine(QStringLiteral("] Using preloaded WebSocket connection"));
        co_return;
    }
    if (m_socket) {
        logLine(QStringLiteral("] Waiting for preloaded WebSocket connection..."));
        QElapsedTimer waited;
        waited.start();
        // The wait watches the connected flag rather than the socket. If the preloaded socket
        // fails meanwhile, the reconnect loop can use the opener stored above and still end this
        // wait with a connection.
        while (self && !m_isConnected && waited.elapsed() < qint64(m_timing.preloadWait * 1000))
            co_await QCoro::sleepFor(kPoll);
        if (!self || m_isConnected)
            co_return;
        errorLine(QStringLiteral("] Preloaded connection timed out, opening fresh session"));
    }
    m_bufferUntilConnected = true;
    co_await open();
}

QCoro::Task<void> BaseWebSocketManager::preload(Opener open)
{
    // A pending socket counts as well, so a second preload does not replace one that is still
    // connecting.
    if (m_isConnected || m_socket) {
        logDebug(QLatin1Char('[') + providerName() +
                 QStringLiteral("] WebSocket already connected or connecting, skipping preload"));
        co_return;
    }
    QElapsedTimer clock;
    clock.start();
    m_bufferUntilConnected = true;
    m_lostAudio = false;
    QPointer<BaseWebSocketManager> self(this);
    try {
        // Returning from the opener does not mean connected, since connectTo does not wait. If the
        // connection drops before startSession has supplied an opener, the reconnect loop stops
        // after its first delay.
        co_await open();
        if (self)
            logLine(QStringLiteral("] Preload: WebSocket session opened in %1ms").arg(clock.elapsed()));
    } catch (const std::exception& error) {
        if (self)
            errorLine(QStringLiteral("] Preload failed: ") + localizedDescriptionOf(error));
    }
}

void BaseWebSocketManager::sendAudio(std::span<const float> samples)
{
    // Converting here gives the chunk its own bytes, so the caller's samples need not outlive the
    // call when the chunk is queued to the other thread.
    const QByteArray chunk = pcm16Data(samples);
    if (chunk.isEmpty())
        return;
    if (QThread::currentThread() == thread()) {
        acceptChunk(chunk);
        return;
    }
    // Other threads hand their audio to the strand; order is kept per thread.
    QMetaObject::invokeMethod(
        this, [this, chunk] { acceptChunk(chunk); }, Qt::QueuedConnection);
}

void BaseWebSocketManager::acceptChunk(const QByteArray& chunk)
{
    if (m_bufferUntilConnected) {
        m_dataBuffer.append(chunk);
        m_dataBufferBytes += chunk.size();
        // The oldest audio goes first. With 9,599,000 bytes held, a new chunk of 3,200 makes
        // 9,602,200, so the front chunk is removed and counted as dropped.
        while (m_dataBufferBytes > kMaxBufferedBytes && !m_dataBuffer.isEmpty()) {
            m_dataBufferBytes -= m_dataBuffer.takeFirst().size();
            ++m_droppedAudioChunks;
            m_lostAudio = true;
        }
        return;
    }
    if (m_socket && m_isConnected)
        sendLive(chunk);
    else
        recordDrop();
}

void BaseWebSocketManager::sendLive(const QByteArray& chunk)
{
    m_socket->sendBinaryMessage(chunk);
}

void BaseWebSocketManager::sendData(const QByteArray& chunk)
{
    if (m_socket)
        m_socket->sendBinaryMessage(chunk);
}

void BaseWebSocketManager::recordDrop()
{
    ++m_droppedAudioChunks;
    m_lostAudio = true;
    const qint64 now = currentTimeMillis();
    // Every drop is counted, but a line is logged about once a second at most. Zero means nothing
    // logged yet, and a successful reconnect restores it so that the next drop is logged at once.
    if (m_lastDropLogTime != 0 && now - m_lastDropLogTime < 1001)
        return;
    errorLine(
        QStringLiteral("] Dropping audio (socket nil=%1, isConnected=%2, reconnect in flight=%3) \u2014 %4 chunks "
                       "dropped so far")
            .arg(m_socket ? QStringLiteral("false") : QStringLiteral("true"))
            .arg(m_isConnected ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(m_reconnectRunning ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(m_droppedAudioChunks));
    m_lastDropLogTime = now;
}

QList<QByteArray> BaseWebSocketManager::drainBuffer()
{
    QList<QByteArray> chunks;
    chunks.swap(m_dataBuffer);
    m_dataBufferBytes = 0;
    return chunks;
}

void BaseWebSocketManager::prependToBuffer(const QList<QByteArray>& chunks)
{
    // The size limit is not applied here; acceptChunk enforces it when the next chunk is buffered.
    for (const QByteArray& chunk : chunks)
        m_dataBufferBytes += chunk.size();
    m_dataBuffer = chunks + m_dataBuffer;
}

void BaseWebSocketManager::scheduleReconnect()
{
    const qint64 now = currentTimeMillis();
    // Only a connection that outlived backOffResetMs starts the delays over. If the first
    // reconnect waited 0.5 s and its connection drops after 10 s, the next episode begins at 1.0
    // s.
    if (m_connectedAt && now - *m_connectedAt > m_timing.backOffResetMs)
        m_reconnectAttempt = 0;
    m_connectedAt.reset();
    const quint64 episode = ++m_episode; // replaces a running episode
    m_reconnectRunning = true;
    runReconnectLoop(episode);
}

QCoro::Task<void> BaseWebSocketManager::runReconnectLoop(quint64 episode)
{
    QPointer<BaseWebSocketManager> self(this);
    // A replaced or cancelled episode ends quietly and touches nothing that
    // belongs to the newer one.
    const auto current = [&] { return self && episode == m_episode && !m_isClosingIntentionally; };
    for (int attempt = 1; attempt <= kReconnectAttempts; ++attempt) {
        if (!current())
            co_return;
        const QList<double>& delays = m_timing.reconnectDelays;
        // m_reconnectAttempt carries over between episodes, whereas the loop's counter starts at 1
        // in each. Past the end of the list the last delay repeats, and an empty list gives index
        // -1 and so the 0.5 s default.
        const double delay = delays.value(int(std::min<qint64>(m_reconnectAttempt, delays.size() - 1)), 0.5);
        ++m_reconnectAttempt;
        co_await QCoro::sleepFor(std::chrono::milliseconds(qint64(delay * 1000)));
        if (!current())
            co_return;
        if (!m_reconnectSession) {
            errorLine(QStringLiteral("] Reconnect aborted \u2014 no session closure stored"));
            m_reconnectRunning = false;
            co_return;
        }
        QElapsedTimer clock;
        clock.start();
        logLine(QStringLiteral("] Reconnect attempt %1/%2").arg(attempt).arg(kReconnectAttempts));
        bool opened = true;
        try {
            // The copy keeps the opener and its captures alive during the await, even if
            // cancelReconnect clears the member meanwhile.
            Opener open = m_reconnectSession;
            co_await open();
        } catch (const std::exception& error) {
            opened = false;
            if (current())
                errorLine(QStringLiteral("] Reconnect attempt %1 session open failed: %2")
                              .arg(attempt)
                              .arg(localizedDescriptionOf(error)));
        }
        if (!current())
            co_return;
        // The opener has only started the connection, so the attempt now waits for it up to
        // openTimeout. A socket error during this wait starts a newer episode, and this one then
        // ends at its check.
        if (opened && !m_isConnected && m_socket) {
            QElapsedTimer waited;
            waited.start();
            while (current() && !m_isConnected && m_socket && waited.elapsed() < qint64(m_timing.openTimeout * 1000))
                co_await QCoro::sleepFor(kPoll);
            if (!current())
                co_return;
        }
        if (opened && m_isConnected) {
            const qint64 dropped = m_droppedAudioChunks;
            m_droppedAudioChunks = 0;
            m_lastDropLogTime = 0;
            logLine(QStringLiteral("] Reconnected on attempt %1 (%2ms; %3 chunks dropped during gap)")
                        .arg(attempt)
                        .arg(clock.elapsed())
                        .arg(dropped));
            m_reconnectRunning = false;
            co_return;
        }
        if (opened)
            errorLine(QStringLiteral("] Reconnect attempt %1 timed out (5s)").arg(attempt));
    }
    errorLine(QStringLiteral("] All %1 reconnect attempts exhausted \u2014 session lost (%2 chunks dropped during gap)")
                  .arg(kReconnectAttempts)
                  .arg(m_droppedAudioChunks));
    // Reached after six failed attempts, which with the default delays from the start means 38.5 s
    // of pauses plus the opening times. The flags are set before the callback, so it sees lost
    // audio and no reconnect running.
    m_lostAudio = true;
    m_reconnectRunning = false;
    if (onReconnectExhausted)
        onReconnectExhausted();
}

QCoro::Task<void> BaseWebSocketManager::replayBuffer()
{
    // One replay at a time keeps the chunks in order. If the connection returns while an earlier
    // replay is pausing, that replay carries on over the new one.
    if (m_replayInProgress)
        co_return;
    m_replayInProgress = true;
    QPointer<BaseWebSocketManager> self(this);
    qint64 sent = 0;
    // Audio that arrives during the pauses is still buffered, so batches are taken until one comes
    // up empty.
    while (self && m_isConnected) {
        const QList<QByteArray> batch = drainBuffer();
        if (batch.isEmpty())
            break;
        sent += batch.size();
        qint64 paced = 0;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (!self)
                co_return;
            if (!m_isConnected) {
                errorLine(QStringLiteral("] Lost connection mid-replay at chunk %1 of %2").arg(i).arg(batch.size()));
                // Unsent chunks return ahead of newer audio: if the loss shows at index 4 of 10,
                // chunks 4 to 9 go back to the front and wait for the next connection.
                prependToBuffer(batch.mid(i));
                m_replayInProgress = false;
                co_return;
            }
            sendData(batch[i]);
            paced += batch[i].size();
            if (paced >= kReplayPaceBytes) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                paced = 0;
            }
        }
    }
    if (!self)
        co_return;
    // One step on the strand: the last buffered chunks go out, then live sending begins.
    if (m_isConnected) {
        // There must be no co_await between clearing the flag and sending the rest, or a live
        // chunk could overtake buffered ones. If the connection is gone, the flag stays set and
        // the next connection replays.
        m_bufferUntilConnected = false;
        const QList<QByteArray> rest = drainBuffer();
        sent += rest.size();
        for (const QByteArray& chunk : rest)
            sendData(chunk);
        if (sent > 0)
            logLine(QStringLiteral("] Buffer replay complete \u2014 %1 chunks sent").arg(sent));
    }
    m_replayInProgress = false;
}

QCoro::Task<bool> BaseWebSocketManager::waitForReplay(double connectTimeout, double replayTimeout)
{
    QPointer<BaseWebSocketManager> self(this);
    // Waiting makes sense only while audio is held back and a connection exists or is being
    // sought. The two time limits run one after the other, so 2 s and 3 s can add up to 5 s.
    if ((m_reconnectRunning || m_socket) && m_bufferUntilConnected && !m_dataBuffer.isEmpty()) {
        bool connected = m_isConnected;
        if (!connected) {
            QElapsedTimer waited;
            waited.start();
            while (self && !m_isConnected && waited.elapsed() < qint64(connectTimeout * 1000))
                co_await QCoro::sleepFor(kPoll);
            // If the manager is destroyed during a wait, the audio is reported as lost.
            if (!self)
                co_return true;
            connected = m_isConnected;
            if (!connected)
                errorLine(QStringLiteral(
                    "] Connection never (re)opened before stop \u2014 buffered audio lost on the realtime path"));
        }
        if (connected) {
            QElapsedTimer waited;
            waited.start();
            while (self && m_bufferUntilConnected && waited.elapsed() < qint64(replayTimeout * 1000))
                co_await QCoro::sleepFor(kPoll);
            if (!self)
                co_return true;
            if (m_bufferUntilConnected)
                errorLine(QStringLiteral("] Buffer replay didn't finish within %1s of stop")
                              .arg(QString::number(replayTimeout, 'f', 1)));
        }
    }
    // This has to come before closeSession, whose closeSocket empties the buffer and with it the
    // evidence of unsent audio.
    if (!m_dataBuffer.isEmpty())
        m_lostAudio = true;
    const bool lost = m_lostAudio;
    closeSession();
    co_return lost;
}

} // namespace velm
