#pragma once

#include "meeting/MeetingManagerPorts.h"
#include "meeting/MeetingTranscriber.h"

#include <memory>

namespace velm {

/// The live transcript through the chunked meeting transcriber, for every
/// route until the realtime routes plug in here: it follows output.ogg as the
/// capture writes it and drains at the stop. Main thread, but `append`.
class ChunkedMeetingLiveTranscript final : public MeetingLiveTranscriptPort {
public:
    struct Dependencies {
        MeetingVoiceModel& voiceModel;
        ProcessingQueue& queue;
        MeetingClock& clock;
        MeetingNameSource* names = nullptr;
        MeetingForcedAligner* aligner = nullptr;
        MeetingLanguageIdentifier* languageIdentifier = nullptr;
        /// False when no speech engine can run (the meeting records without a transcript).
        std::function<bool()> engineAvailable = [] { return true; };
        /// The settings' vocabulary and streaming-window overrides.
        std::function<void(MeetingTranscriber::Config&)> configure;
    };

    explicit ChunkedMeetingLiveTranscript(Dependencies dependencies);
    ~ChunkedMeetingLiveTranscript() override;

    bool start(std::shared_ptr<RecordingSession> session, Mode mode, std::optional<Model> model,
               std::function<void(Update)> onUpdate) override;
    void append(const std::vector<float>& mix, qint64 from, qint64 to) override;
    void pause() override;
    void switchVoiceModel(Mode mode, std::optional<Model> model) override;
    QCoro::Task<Final> stopAndDrain() override;
    void cancel() override;

private:
    Dependencies m_deps;
    std::shared_ptr<RecordingSession> m_session;
    std::shared_ptr<MeetingTranscriber> m_transcriber;
    std::shared_ptr<QObject> m_context; ///< Receives the capture's nudges on the main thread.
};

} // namespace velm
