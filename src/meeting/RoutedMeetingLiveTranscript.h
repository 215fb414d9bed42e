#pragma once

#include "meeting/MeetingLiveRoutes.h"
#include "meeting/MeetingManagerPorts.h"
#include "meeting/MeetingTranscriber.h"

#include <QObject>

#include <memory>

namespace velm {

/// The meeting's live transcript through the route its voice model chooses:
/// the chunked transcriber, its streaming form, or a cloud realtime stream
/// with the chunked transcriber as fallback. Every flushed span goes to the
/// selected stream, and wakes the transcriber, which follows output.ogg
/// itself. At the stop the stream replays and ends (a stream that lost audio
/// hands the rest to the transcriber), the transcriber drains, and the final
/// transcript is the realtime segments merged with the chunked result.
/// Main thread, but `append`.
class RoutedMeetingLiveTranscript final : public MeetingLiveTranscriptPort {
public:
    struct Dependencies {
        MeetingVoiceModel* voiceModel = nullptr;
        ProcessingQueue* queue = nullptr;
        MeetingClock* clock = nullptr;
        MeetingNameSource* names = nullptr;
        MeetingForcedAligner* aligner = nullptr;
        MeetingLanguageIdentifier* languageIdentifier = nullptr;
        /// The final transcript's speaker pass; null: segments stay unlabelled.
        MeetingBatchDiarizer* batchDiarizer = nullptr;
        /// False when no speech engine can run: no transcriber is made, and
        /// a cloud stream that fails stays as it is.
        std::function<bool()> engineAvailable = [] { return true; };
        /// The settings' vocabulary and streaming-window overrides.
        std::function<void(MeetingTranscriber::Config&)> configure;
        /// Makes the meeting's transcriber; empty: a MeetingTranscriber over the ports above.
        std::function<std::shared_ptr<MeetingLiveTranscriber>(const std::shared_ptr<RecordingSession>& session,
                                                              const Mode& mode, const std::optional<Model>& model,
                                                              bool streaming)>
            makeTranscriber;
        /// The account's key for a path; throws on failure.
        std::function<QCoro::Task<QString>(QString path)> fetchKey;
        /// New sockets; empty: sockets to the vendors' hosts.
        std::function<std::unique_ptr<DeepgramWebSocketManager>()> makeDeepgram;
        std::function<std::unique_ptr<ElevenLabsWebSocketManager>()> makeElevenLabs;
    };

    explicit RoutedMeetingLiveTranscript(Dependencies dependencies);
    ~RoutedMeetingLiveTranscript() override;

    bool start(std::shared_ptr<RecordingSession> session, Mode mode, std::optional<Model> model,
               std::function<void(Update)> onUpdate) override;
    void append(const std::vector<float>& mix, qint64 from, qint64 to) override;
    void pause() override;
    void switchVoiceModel(Mode mode, std::optional<Model> model) override;
    QCoro::Task<void> finishRealtime() override;
    QCoro::Task<Final> stopAndDrain() override;
    void cancel() override;
    void setChunkFailureHandler(std::function<void(QString detail)> onFailure) override;

    MeetingLiveRoutes& routes() { return *m_routes; }
    /// The number the routes know the running meeting by; 0 before the first.
    quint64 meeting() const { return m_meeting; }

private:
    std::shared_ptr<MeetingLiveTranscriber> makeTranscriber(bool streaming);
    void publish();

    Dependencies m_deps;
    std::unique_ptr<MeetingLiveRoutes> m_routes;
    quint64 m_meeting = 0;
    bool m_running = false;
    std::shared_ptr<RecordingSession> m_session;
    Mode m_mode;
    std::optional<Model> m_model;
    std::function<void(Update)> m_onUpdate;
    std::function<void(QString)> m_onChunkFailure;
    /// Receives the capture's wake-ups on the main thread; replaced per meeting.
    std::unique_ptr<QObject> m_context;
};

} // namespace velm
