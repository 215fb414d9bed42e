#pragma once

#include "meeting/MeetingDiarizationAudioBacklog.h"
#include "meeting/MeetingDiarizerPreloader.h"
#include "meeting/MeetingManagerPorts.h"
#include "meeting/SpeakerIdentityTracker.h"

#include <QObject>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <stop_token>

namespace velm {

class MeetingScheduler;
class SerialExecutor;

/// A meeting's live speaker labelling: both channels of every capture flush
/// go to a disk backlog while the diarizers load, are replayed once they are
/// ready, then fed flush by flush; the two channels' speakers are reconciled
/// into stable ones and published. All of it runs on a serial queue of its
/// own, so a slow or stuck model never holds the capture: each chunk waits at
/// most its limit, and a chunk that does not answer ends labelling for the
/// meeting while audio and transcript go on. Main thread, but `feedCapture`.
class StreamingMeetingSpeakerLabelling final : public QObject, public MeetingSpeakerLabelling {
    Q_OBJECT
public:
    static constexpr std::int64_t kCatchUpSamples = 8000;
    static constexpr int kCatchUpPauseMs = 10;
    static constexpr double kStopWaitSeconds = 15;
    static constexpr double kStopPollSeconds = 0.05;
    static constexpr auto kUnavailableReason = "Speaker labelling is not available on this system";

    struct Dependencies {
        MeetingDiarizerPreloader& preloader;
        MeetingScheduler& scheduler;
        /// Where the backlog's spill files go; empty: the runtime folder.
        QString spillFolder;
        std::uint64_t backlogQuotaBytes = MeetingDiarizationAudioBacklog::kDefaultQuotaBytes;
        MeetingDiarizationAudioBacklog::FileIO spillIO = MeetingDiarizationAudioBacklog::FileIO::system();
    };

    /// What the queue holds, for diagnostics and tests.
    struct Snapshot {
        bool hasBacklog = false;
        bool hasSystemDiarizer = false;
        bool hasMicrophoneDiarizer = false;
        std::int64_t backlogWritten = 0;
        std::int64_t backlogRead = 0;
        std::vector<LabeledSegment> systemSegments;
        std::vector<LabeledSegment> microphoneSegments;
        std::set<QString> reportedFailures;
        std::int64_t pendingSystemSamples = 0;
    };

    explicit StreamingMeetingSpeakerLabelling(Dependencies dependencies, QObject* parent = nullptr);
    ~StreamingMeetingSpeakerLabelling() override;

    void resetStreamingDiarization(std::shared_ptr<RecordingSession> session) override;
    QCoro::Task<void> prepareDiarizationWhileRecording(std::shared_ptr<RecordingSession> session) override;
    void feedCapture(const std::vector<float>& microphone, const std::vector<float>& system, qint64 from,
                     qint64 to) override;
    QCoro::Task<void> waitForDiarizationAtStop(std::shared_ptr<RecordingSession> session) override;
    QCoro::Task<void> finishStreamingDiarization(std::shared_ptr<RecordingSession> session) override;
    std::optional<QString> streamingDiarizerUnavailableReason() const override { return m_unavailableReason; }
    void setPublicationHandler(PublicationHandler handler) override { m_publish = std::move(handler); }
    void setSpeakerRosterSize(std::optional<qint64> size) override;
    void setSpeakerNameOverrides(std::map<qint64, QString> names) override;
    void setAttributedMints(std::set<qint64> mints, const RecordingSession* session) override;
    void reconcileSpeakerIdentities(bool isFinal, const RecordingSession* session) override;

    QCoro::Task<Snapshot> snapshot();

signals:
    void streamingDiarizerUnavailableReasonChanged();

private:
    using Session = const RecordingSession*;
    // Queue only.
    void resetOnQueue(Session session);
    void handleFlush(Session session, std::vector<float> system, std::vector<float> microphone);
    void install(Session session, MeetingDiarizerPreloader::Pair pair);
    void scheduleCatchup(Session session);
    void catchUp(Session session);
    void finishCatchup();
    bool feed(const std::vector<float>& system, const std::vector<float>& microphone, bool reconcile);
    bool processChunk(MeetingStreamingDiarizer& diarizer, const std::vector<float>& samples, const QString& channel,
                      std::int64_t& pendingSamples, std::vector<LabeledSegment>& segments);
    std::vector<LabeledSegment> reconcile(const QString& reason);
    /// The voices of both channels' segments, by their speakers' mints.
    std::vector<TimelineVoice> voices() const;
    void publish(const std::vector<LabeledSegment>& segments);
    std::vector<LabeledSegment> finalizeChannel(MeetingStreamingDiarizer& diarizer, const QString& channel,
                                                const std::vector<LabeledSegment>& segments);
    void finalPass(Session session);
    void labellingFailed(std::exception_ptr error, Session session, std::optional<QString> reason = std::nullopt);
    void clearDiarizers();
    void mirrorState();
    // Main thread.
    void setUnavailableReason(std::optional<QString> reason);

    Dependencies m_deps;
    PublicationHandler m_publish;
    // Main thread.
    std::shared_ptr<RecordingSession> m_mainSession;
    std::optional<QString> m_unavailableReason;
    std::shared_ptr<std::stop_source> m_preparation;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Mirrored by the queue for the stop wait, which must not wait for it.
    std::atomic<Session> m_currentSession{nullptr};
    std::atomic<bool> m_backlogPresent{false};
    std::atomic<bool> m_systemReady{false};
    std::atomic<std::int64_t> m_backlogRead{0};
    // Queue only.
    Session m_queueSession = nullptr;
    std::shared_ptr<MeetingStreamingDiarizer> m_system;
    std::shared_ptr<MeetingStreamingDiarizer> m_microphone;
    std::unique_ptr<MeetingDiarizationAudioBacklog> m_backlog;
    bool m_catchupScheduled = false;
    std::int64_t m_pendingSystemSamples = 0;
    std::int64_t m_pendingMicrophoneSamples = 0;
    std::vector<LabeledSegment> m_systemSegments;
    std::vector<LabeledSegment> m_microphoneSegments;
    SpeakerIdentityTracker m_identity;
    std::map<qint64, qint64> m_pendingRankIdentities;
    std::set<QString> m_reportedFailures;
    std::map<QString, double> m_cost;
    std::map<QString, double> m_audio;
    // Last: destroyed first, so no queued job outlives the state above.
    std::unique_ptr<SerialExecutor> m_queue;
};

} // namespace velm
