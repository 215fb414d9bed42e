// The cloud realtime streams of the live routes: sockets, key fetch,
// connection events, the fallback to the chunked transcriber and the stop.
#include "meeting/MeetingLiveRoutes.h"

#include "transcription/DeepgramWebSocketManager.h"
#include "transcription/ElevenLabsWebSocketManager.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/Timeout.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

namespace velm {
namespace {

/// A retired socket lives this long, so results it still receives after its
/// close request are handled (or dropped) rather than cut off.
constexpr int kRetiredSocketLifeMs = 10'000;
// finishRealtimeAtStop looks at the connection and the clock once per this pause, so its wait can
// overrun the limit by about one pause.
constexpr auto kPoll = std::chrono::milliseconds(20);

QString backendName(MeetingLiveRoutes::RealtimeBackend backend)
{
    return backend == MeetingLiveRoutes::RealtimeBackend::elevenLabs ? QStringLiteral("Scribe")
                                                                     : QStringLiteral("Deepgram");
}

} // namespace

// Scribe wins if both pointers are set. The answer is null once the sockets were dropped or the
// stop has finished, which is what makes later events of a retired socket fail the identity
// checks.
BaseWebSocketManager* MeetingLiveRoutes::currentSocket() const
{
    if (m_elevenLabs)
        return m_elevenLabs;
    return m_deepgram;
}

// The socket is also the timer's context object: if it is destroyed earlier, the timer never fires
// and the lambda cannot touch a dead pointer. It stays a child of the routes meanwhile, so
// destroying them deletes it sooner.
void MeetingLiveRoutes::retire(BaseWebSocketManager* socket)
{
    QTimer::singleShot(kRetiredSocketLifeMs, socket, [socket] { socket->deleteLater(); });
}

// Works on whichever sockets exist, so calling it with none is harmless. Clearing the pointers at
// the end has an effect beyond tidiness: an opener still waiting for its key sees that its socket
// is no longer the current one and quits without connecting.
void MeetingLiveRoutes::dropSockets(double closeAfterSeconds)
{
    for (BaseWebSocketManager* socket : {static_cast<BaseWebSocketManager*>(m_elevenLabs.data()),
                                         static_cast<BaseWebSocketManager*>(m_deepgram.data())}) {
        if (!socket)
            continue;
        socket->cancelReconnect();
        socket->closeSocket(closeAfterSeconds);
        retire(socket);
    }
    m_elevenLabs = nullptr;
    m_deepgram = nullptr;
}

// Creates the socket, installs its callbacks and starts the session without waiting for it. The
// task returned by runSession is dropped on purpose of no one awaiting it here: a QCoro task
// starts at once and goes on after its handle is gone. The meeting number is captured in each
// callback, so an event that arrives after the meeting ended can be told apart.
void MeetingLiveRoutes::startScribeStream(const Mode& mode)
{
    if (!m_meeting)
        return;
    std::unique_ptr<ElevenLabsWebSocketManager> made =
        m_deps.makeElevenLabs ? m_deps.makeElevenLabs() : std::make_unique<ElevenLabsWebSocketManager>();
    // The parent is set before release() gives up the unique pointer, so the socket has an owner
    // throughout.
    made->setParent(this);
    ElevenLabsWebSocketManager* socket = made.release();
    m_elevenLabs = socket;
    installSocketCallbacks(*socket, RealtimeBackend::elevenLabs);
    const quint64 meeting = *m_meeting;
    QPointer<MeetingLiveRoutes> self(this);
    QPointer<ElevenLabsWebSocketManager> weakSocket(socket);
    // The handling is posted to the main thread, and by then the routes or the socket may be gone.
    // The routes are tested in the posted call; a vanished socket is passed on as null, which
    // scribeTerminalError treats as a case of its own.
    socket->onTerminalServerError = [self, weakSocket, meeting](const QString& code, const QString& detail) {
        logErrorMessage(QStringLiteral("[MeetingManager] Scribe terminal error '") + code + QStringLiteral("': ") +
                        detail);
        postToMain([self, weakSocket, meeting, code, detail] {
            if (self)
                self->scribeTerminalError(meeting, weakSocket, code, detail);
        });
    };
    // A plain lambda that calls a static coroutine, not a coroutine itself. The values are copied
    // into the coroutine's frame as parameters, so they outlive the lambda's captures across the
    // key fetch.
    std::function<QCoro::Task<void>()> opener = [self, weakSocket, meeting, mode] {
        return openScribe(self, weakSocket, meeting, mode);
    };
    runSession(self, QPointer<BaseWebSocketManager>(socket), opener, QStringLiteral("Scribe could not connect"),
               meeting);
}

// Takes the same course as the Scribe stream but installs no terminal-error handler. The chunked
// transcriber then takes over after a failed start, exhausted reconnects or audio lost at the
// stop.
void MeetingLiveRoutes::startDeepgramStream(const Mode& mode)
{
    if (!m_meeting)
        return;
    std::unique_ptr<DeepgramWebSocketManager> made =
        m_deps.makeDeepgram ? m_deps.makeDeepgram() : std::make_unique<DeepgramWebSocketManager>();
    made->setParent(this);
    DeepgramWebSocketManager* socket = made.release();
    m_deepgram = socket;
    installSocketCallbacks(*socket, RealtimeBackend::deepgram);
    const quint64 meeting = *m_meeting;
    QPointer<MeetingLiveRoutes> self(this);
    QPointer<DeepgramWebSocketManager> weakSocket(socket);
    std::function<QCoro::Task<void>()> opener = [self, weakSocket, meeting, mode] {
        return openDeepgram(self, weakSocket, meeting, mode);
    };
    runSession(self, QPointer<BaseWebSocketManager>(socket), opener, QStringLiteral("Deepgram could not connect"),
               meeting);
}

// Reads m_meeting without testing it: both callers have returned already when there is no meeting.
// It must run before the session starts, or early events would find no handler.
void MeetingLiveRoutes::installSocketCallbacks(BaseWebSocketManager& socket, RealtimeBackend backend)
{
    const quint64 meeting = *m_meeting;
    QPointer<MeetingLiveRoutes> self(this);
    QPointer<BaseWebSocketManager> weakSocket(&socket);
    // Synchronous: the audio the socket still buffers is counted as the connection opens.
    socket.onConnectionReady = [self, weakSocket, meeting] {
        if (self && weakSocket)
            self->realtimeConnectionReady(meeting, weakSocket);
    };
    socket.onReconnectExhausted = [self, meeting, backend] {
        postToMain([self, meeting, backend] {
            if (self)
                self->fallBackToChunked(meeting, backendName(backend) + QStringLiteral(" could not reconnect"));
        });
    };
    // Results are tagged with meeting and backend but not with the socket, so late results of a
    // retired socket still reach applyRealtimeUpdate. They are handed over directly, not posted.
    socket.updateHandler = [self, meeting, backend](const QString& text, const QList<RecordingSegment>& segments,
                                                    bool isFinal) {
        if (self)
            self->applyRealtimeUpdate(meeting, backend, text, segments, isFinal);
    };
}

// Parameters are taken by value because the coroutine outlives the call that started it. The
// routes may be destroyed while the start is awaited, hence the guarded pointer instead of a this.
QCoro::Task<void> MeetingLiveRoutes::runSession(QPointer<MeetingLiveRoutes> self, QPointer<BaseWebSocketManager> socket,
                                                std::function<QCoro::Task<void>()> opener, QString failureReason,
                                                quint64 meeting)
{
    if (!socket)
        co_return;
    bool failed = false;
    try {
        auto starting = socket->startSession(opener);
        co_await std::move(starting);
    } catch (const std::exception& error) {
        // Only a thrown std::exception counts as a failed start; a start that returns normally
        // leads to no fallback here.
        failed = true;
        if (self)
            logErrorMessage(QStringLiteral("[MeetingManager] ") + failureReason + QStringLiteral(": ") +
                            localizedDescriptionOf(error));
    }
    if (failed && self)
        self->fallBackToChunked(meeting, failureReason);
}

// Throws when there is no fetcher or the key is blank, so the opener awaiting it never goes on to
// open a session without a key.
QCoro::Task<QString> MeetingLiveRoutes::fetchKey(std::function<QCoro::Task<QString>(QString)> fetch, double limit,
                                                 QString path)
{
    if (!fetch)
        throw DomainError(QStringLiteral("MeetingLiveRoutes"), 1, QStringLiteral("No account to fetch a key from."));
    auto fetching = runWithTimeout(limit, [fetch, path](std::stop_token) { return fetch(path); });
    const QString key = co_await std::move(fetching);
    // Trimming serves the test only: a key of nothing but spaces is refused, while any other key
    // is returned exactly as it was received.
    if (key.trimmed().isEmpty())
        throw DomainError(QStringLiteral("MeetingLiveRoutes"), 2, QStringLiteral("The account answered an empty key."));
    co_return key;
}

QCoro::Task<void> MeetingLiveRoutes::openScribe(QPointer<MeetingLiveRoutes> self,
                                                QPointer<ElevenLabsWebSocketManager> socket, quint64 meeting, Mode mode)
{
    if (!self)
        co_return;
    // The fetcher and the limit are read before the first suspension, while the routes are known
    // to exist.
    auto fetching = fetchKey(self->m_deps.fetchKey, self->m_timing.keyFetchLimit, QStringLiteral("elevenlabs/v1/key"));
    const QString key = co_await std::move(fetching);
    // Anything may have changed during the fetch: the routes or the socket destroyed, another
    // meeting begun, the socket replaced, dropped or asked to close. Opening in any of these cases
    // would start a connection that no current meeting uses.
    if (!self || !socket || !self->isCurrent(meeting) || self->m_elevenLabs != socket ||
        socket->isClosingIntentionally())
        co_return;
    // No language is sent for an empty setting or "auto"; "de" is passed on as it is.
    std::optional<QString> language;
    if (!mode.language.isEmpty() && mode.language != u"auto")
        language = mode.language;
    socket->openSession(key, QStringLiteral("scribe_v2_realtime"), language, true);
}

QCoro::Task<void> MeetingLiveRoutes::openDeepgram(QPointer<MeetingLiveRoutes> self,
                                                  QPointer<DeepgramWebSocketManager> socket, quint64 meeting, Mode mode)
{
    if (!self)
        co_return;
    auto fetching = fetchKey(self->m_deps.fetchKey, self->m_timing.keyFetchLimit, QStringLiteral("deepgram/v1/key"));
    const QString key = co_await std::move(fetching);
    if (!self || !socket || !self->isCurrent(meeting) || self->m_deepgram != socket || socket->isClosingIntentionally())
        co_return;
    const QString model = deepgramModelName(mode.voiceModelID);
    QString language = mode.language;
    // Unlike Scribe, this call gets a language in every case. With "auto", nova-2-medical gets
    // "en" and other models get "multi"; an explicit "fr" passes unchanged whatever the model.
    if (language.isEmpty() || language == u"auto")
        language = model == u"nova-2-medical" ? QStringLiteral("en") : QStringLiteral("multi");
    socket->openSession(key, language, {}, false, 0, 1, model);
}

void MeetingLiveRoutes::realtimeConnectionReady(quint64 meeting, BaseWebSocketManager* socket)
{
    if (!isCurrent(meeting) || socket != currentSocket())
        return;
    // The two counts describe the same moment only when read together, before the socket's buffer
    // changes.
    m_coverage.connectionOpened(m_timelineEnd, socket->bufferedSampleCount());
}

void MeetingLiveRoutes::scribeTerminalError(quint64 meeting, ElevenLabsWebSocketManager* socket, const QString& code,
                                            const QString&)
{
    // A null socket means the reporter was destroyed before the posted call ran. Its error then
    // counts only if no other socket has taken its place: with a Deepgram socket present, it is
    // ignored.
    const bool reportedByCurrent = socket ? socket == m_elevenLabs.data() : (!m_elevenLabs && !m_deepgram);
    if (reportedByCurrent)
        fallBackToChunked(meeting, QStringLiteral("Scribe stopped (") + code + QLatin1Char(')'));
}

// Several triggers can ask for this in turn: a failed start, exhausted reconnects, a terminal
// error, audio lost at the stop. Only the first one acts, because it sets m_transcriber and clears
// the selected backend, and either is enough to turn later calls away.
void MeetingLiveRoutes::fallBackToChunked(quint64 meeting, const QString& reason)
{
    if (!isCurrent(meeting) || m_transcriber)
        return;
    if (m_selectedBackend != RealtimeBackend::elevenLabs && m_selectedBackend != RealtimeBackend::deepgram)
        return;
    std::shared_ptr<MeetingLiveTranscriber> transcriber =
        m_deps.makeTranscriber ? m_deps.makeTranscriber(false) : nullptr;
    if (!transcriber)
        return; // no dictation engine: the stream stays as it is
    const std::vector<SampleRange> confirmed = m_coverage.confirmed();
    qint64 confirmedSamples = 0;
    for (const SampleRange& range : confirmed)
        confirmedSamples += range.length();
    // Confirmed ranges of 3 and 4.5 seconds are reported as 7.50 s.
    logErrorMessage(QStringLiteral("[MeetingManager] ") + reason +
                    QStringLiteral(", transcribing the recording apart from the %1 s the stream confirmed")
                        .arg(QString::number(double(confirmedSamples) / MeetingRealtimeCoverage::kSampleRate, 'f', 2)));
    dropSockets(0);
    m_selectedBackend.reset();
    m_transcriber = transcriber;
    installTranscriberHandlers(*transcriber, meeting);
    // What the stream confirmed stays in the transcript as it is; the
    // transcriber takes everything else, audio sent but never confirmed too.
    for (const SampleRange& range : confirmed)
        transcriber->markExternallyTranscribed(range);
    // Started only after the handlers are installed and the confirmed ranges marked, so the first
    // results have a receiver and the stream's stretches are already known as done.
    transcriber->start();
    // The pending hypothesis came from the stream, which will not replace or confirm it any more.
    if (m_hypothesis) {
        m_hypothesis.reset();
        emit hypothesisSegmentChanged();
    }
    publishLiveTranscript();
}

// The order is: send queued audio, wait for a connection, wait for the replay, fall back if audio
// was lost, leave time for late results, then retire. Being a member coroutine, it must test self
// after each suspension before it touches a member.
QCoro::Task<void> MeetingLiveRoutes::finishRealtimeAtStop(quint64 meeting, bool discard)
{
    QPointer<MeetingLiveRoutes> self(this);
    // The final flush's span may still be queued: it goes out before the stream ends.
    drainPendingFeeds();
    if (!isCurrent(meeting))
        co_return;
    QPointer<BaseWebSocketManager> socket = currentSocket();
    // A discarded meeting needs no further results, so the sockets close without any of the waits
    // below.
    if (socket && discard) {
        dropSockets(0);
        m_selectedBackend.reset();
        co_return;
    }
    if (socket) {
        // Copied into the coroutine frame, so the waits can read it without reaching into routes
        // that may be gone.
        const Timing timing = m_timing;
        QElapsedTimer waited;
        waited.start();
        // A connectionWait of 1.5 gives 1500 ms, about 75 looks. Running out of time is no error
        // here: the replay wait below still follows and reports what was lost.
        while (self && socket && !socket->isConnected() && waited.elapsed() < qint64(timing.connectionWait * 1000)) {
            auto pause = QCoro::sleepFor(kPoll);
            co_await std::move(pause);
        }
        if (!self || !socket || !isCurrent(meeting))
            co_return;
        auto replaying = socket->waitForReplay(timing.reconnectWait, timing.replayWait);
        const bool lost = co_await std::move(replaying);
        // The socket is not tested again, as nothing below uses it; a fallback could have retired
        // it anyway.
        if (!self || !isCurrent(meeting))
            co_return;
        // Audio sent before a disconnect and never confirmed counts as lost too.
        if (lost || m_coverage.lostAudioBeforeCurrentConnection())
            fallBackToChunked(meeting, QStringLiteral("cloud stream lost audio at stop"));
        auto settling = QCoro::sleepFor(std::chrono::milliseconds(qint64(timing.lateResultsWait * 1000)));
        co_await std::move(settling);
        if (!self || !isCurrent(meeting))
            co_return;
    }
    // Reached at once when there was no socket. After a fallback both pointers are null already,
    // and the loop finds nothing to retire.
    m_selectedBackend.reset();
    for (BaseWebSocketManager* s : {static_cast<BaseWebSocketManager*>(m_elevenLabs.data()),
                                    static_cast<BaseWebSocketManager*>(m_deepgram.data())}) {
        if (s)
            retire(s);
    }
    m_elevenLabs = nullptr;
    m_deepgram = nullptr;
}

} // namespace velm
