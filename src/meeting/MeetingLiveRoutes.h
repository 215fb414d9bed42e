#pragma once

#include "meeting/MeetingLiveTranscriber.h"
#include "meeting/MeetingRealtimeCoverage.h"
#include "meeting/MeetingTranscriptionRoute.h"
#include "modes/Mode.h"
#include "transcription/DeepgramWebSocketManager.h"
#include "transcription/ElevenLabsWebSocketManager.h"
#include "transcription/RecordingSegment.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velm {

/// The live transcript of a recording meeting: chooses the route from the
/// meeting mode's voice model, runs the chunked transcriber or a cloud
/// realtime stream (Deepgram, ElevenLabs Scribe) with its key from the
/// account, turns their results into confirmed segments and one hypothesis,
/// falls back from a failing stream to the chunked transcriber, and ends the
/// stream at stop. A fallback takes every stretch the stream confirmed as
/// transcribed and transcribes all other audio, so no stretch is missed or
/// transcribed twice. The local NVIDIA models do not run on Linux: that
/// route runs the chunked transcriber alone.
///
/// Main thread: its state, the sockets and every result. The capture side
/// hands each flushed span to `feedRealtimeStream` from its own thread; the
/// span reaches the socket through this object's thread, in order.
/// Every result carries the meeting it belongs to; results of an earlier
/// meeting, or of a stream no longer selected, are dropped.
class MeetingLiveRoutes : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool usesRealtimeTranscription READ usesRealtimeTranscription NOTIFY usesRealtimeTranscriptionChanged)
    Q_PROPERTY(QString liveTranscript READ liveTranscript NOTIFY liveTranscriptChanged)
public:
    enum class RealtimeBackend { nvidia, elevenLabs, deepgram };

    struct Dependencies {
        /// The account's key for a path ("deepgram/v1/key"); throws on failure.
        std::function<QCoro::Task<QString>(QString path)> fetchKey;
        /// A chunked transcriber of the running meeting (streaming: the
        /// streaming-window form); none when the dictation engine is absent.
        std::function<std::shared_ptr<MeetingLiveTranscriber>(bool streaming)> makeTranscriber;
        /// New sockets; empty: sockets to the vendors' hosts.
        std::function<std::unique_ptr<DeepgramWebSocketManager>()> makeDeepgram;
        std::function<std::unique_ptr<ElevenLabsWebSocketManager>()> makeElevenLabs;
    };

    /// The waits of the stop and of the key fetch; tests shorten them.
    struct Timing {
        double connectionWait = 3;    ///< for the socket's connection before the replay
        double reconnectWait = 3;     ///< for a connection to reopen with audio to replay
        double replayWait = 2;        ///< for buffered audio to be replayed
        double lateResultsWait = 2.6; ///< results still arriving after the close request
        double keyFetchLimit = 20;    ///< a key that does not come by then fails the attempt
    };

    explicit MeetingLiveRoutes(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingLiveRoutes() override;
    void setTiming(Timing timing) { m_timing = timing; }

    /// A new meeting: clears every result of the previous one, chooses the
    /// route from `mode`'s voice model and starts it. `meeting` identifies
    /// the meeting in every later result.
    void startLiveTranscription(quint64 meeting, const Mode& mode);
    /// One flushed span of mixed 16 kHz mono samples, [from, to) on the
    /// meeting timeline. Any thread; never waits.
    void feedRealtimeStream(quint64 meeting, std::vector<float> samples, qint64 from, qint64 to);
    /// Replaces the failing cloud stream with the chunked transcriber.
    void fallBackToChunked(quint64 meeting, const QString& reason);
    /// The realtime part of the stop: a discarded meeting's stream is closed
    /// at once; otherwise the stream replays and ends, a stream that lost
    /// audio falls back, and late results are awaited. Afterwards realtime
    /// results are ignored.
    QCoro::Task<void> finishRealtimeAtStop(quint64 meeting, bool discard);
    /// The drained transcriber's final result replaces the chunked part.
    void applyFinalChunkedTranscript(quint64 meeting, QString text, std::vector<RecordingSegment> segments);

    MeetingTranscriptionRoute liveRoute() const { return m_liveRoute; }
    bool usesRealtimeTranscription() const { return m_usesRealtimeTranscription; }
    std::optional<RealtimeBackend> selectedRealtimeBackend() const { return m_selectedBackend; }
    /// The chunked transcriber of the meeting, once one exists.
    const std::shared_ptr<MeetingLiveTranscriber>& transcriber() const { return m_transcriber; }
    DeepgramWebSocketManager* deepgramSession() const { return m_deepgram; }
    ElevenLabsWebSocketManager* elevenLabsSession() const { return m_elevenLabs; }
    const MeetingRealtimeCoverage& coverage() const { return m_coverage; }
    /// The end of the audio handed to the routes, on the meeting timeline.
    qint64 timelineEnd() const { return m_timelineEnd; }

    const std::vector<RecordingSegment>& realtimeConfirmedSegments() const { return m_realtimeConfirmed; }
    const std::vector<RecordingSegment>& transcriptSegments() const { return m_transcriptSegments; }
    const std::optional<RecordingSegment>& hypothesisSegment() const { return m_hypothesis; }
    const QString& liveTranscript() const { return m_liveTranscript; }
    const std::vector<LanguageSpan>& transcriptLanguageSpans() const { return m_languageSpans; }

signals:
    void usesRealtimeTranscriptionChanged();
    /// Only when the list really changed.
    void transcriptSegmentsChanged();
    void hypothesisSegmentChanged();
    void liveTranscriptChanged();
    void transcriptLanguageSpansChanged();
    /// After every rebuild of the live transcript: the controller's checkpoint.
    void liveTranscriptPublished();
    /// A chunk of the current meeting could not be transcribed (it is tried again).
    void chunkTranscriptionFailed(const QString& detail);

private:
    // Routes and results (MeetingLiveRoutes.cpp).
    void resetForMeeting(quint64 meeting);
    bool isCurrent(quint64 meeting) const { return m_meeting && *m_meeting == meeting; }
    void startTranscriber(bool streaming, const std::vector<SampleRange>& externallyTranscribed);
    void installTranscriberHandlers(MeetingLiveTranscriber& transcriber, quint64 meeting);
    void applyRealtimeUpdate(quint64 meeting, RealtimeBackend backend, const QString& text,
                             const QList<RecordingSegment>& segments, bool isFinal);
    void applyHypothesis(std::optional<RecordingSegment> hypothesis, bool forcePublish);
    void publishLiveTranscript();
    void feedOnThisThread(quint64 meeting, const std::vector<float>& samples, qint64 to);
    /// Hands every span queued by another thread to the socket, in order.
    void drainPendingFeeds();

    // Cloud streams (MeetingLiveRoutesCloud.cpp).
    void startScribeStream(const Mode& mode);
    void startDeepgramStream(const Mode& mode);
    void installSocketCallbacks(BaseWebSocketManager& socket, RealtimeBackend backend);
    static QCoro::Task<void> runSession(QPointer<MeetingLiveRoutes> self, QPointer<BaseWebSocketManager> socket,
                                        std::function<QCoro::Task<void>()> opener, QString failureReason,
                                        quint64 meeting);
    static QCoro::Task<void> openScribe(QPointer<MeetingLiveRoutes> self, QPointer<ElevenLabsWebSocketManager> socket,
                                        quint64 meeting, Mode mode);
    static QCoro::Task<void> openDeepgram(QPointer<MeetingLiveRoutes> self, QPointer<DeepgramWebSocketManager> socket,
                                          quint64 meeting, Mode mode);
    /// The key for `path`, within the time limit; an empty key fails too.
    static QCoro::Task<QString> fetchKey(std::function<QCoro::Task<QString>(QString)> fetch, double limit,
                                         QString path);
    void realtimeConnectionReady(quint64 meeting, BaseWebSocketManager* socket);
    void scribeTerminalError(quint64 meeting, ElevenLabsWebSocketManager* socket, const QString& code,
                             const QString& detail);
    BaseWebSocketManager* currentSocket() const;
    /// Closes the meeting's socket at once and forgets it; it is deleted later.
    void dropSockets(double closeAfterSeconds);
    void retire(BaseWebSocketManager* socket);

    Dependencies m_deps;
    Timing m_timing;
    std::optional<quint64> m_meeting;
    MeetingTranscriptionRoute m_liveRoute = MeetingTranscriptionRoute::chunked;
    bool m_usesRealtimeTranscription = false;
    std::optional<RealtimeBackend> m_selectedBackend;
    std::shared_ptr<MeetingLiveTranscriber> m_transcriber;
    QPointer<DeepgramWebSocketManager> m_deepgram;
    QPointer<ElevenLabsWebSocketManager> m_elevenLabs;
    MeetingRealtimeCoverage m_coverage;
    qint64 m_timelineEnd = 0;

    struct PendingFeed {
        quint64 meeting = 0;
        std::vector<float> samples;
        qint64 to = 0;
    };
    std::mutex m_pendingFeedsMutex;
    std::vector<PendingFeed> m_pendingFeeds; ///< guarded by m_pendingFeedsMutex

    std::vector<RecordingSegment> m_realtimeConfirmed;
    std::vector<RecordingSegment> m_chunkedConfirmed;
    QString m_chunkedConfirmedText;
    std::vector<RecordingSegment> m_transcriptSegments;
    std::optional<RecordingSegment> m_hypothesis;
    QString m_liveTranscript;
    std::vector<LanguageSpan> m_languageSpans;
};

} // namespace velm
