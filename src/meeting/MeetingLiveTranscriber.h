#pragma once

#include "meeting/MeetingChunkPlanning.h"
#include "meeting/MeetingChunkStitching.h"
#include "meeting/MeetingLanguageTracker.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

class MeetingTranscriber;

/// What the live routes use of the meeting's chunked transcriber: its three
/// result handlers, the stretches another route transcribed, and its start.
/// The controller drains and finishes the transcriber itself. Main thread.
class MeetingLiveTranscriber {
public:
    using TranscriptUpdate = std::function<void(QString text, std::vector<RecordingSegment> segments)>;
    using HypothesisUpdate =
        std::function<void(QString text, float start, float end, std::optional<MeetingStitchedTranscript> committed)>;
    using LanguageSpanHandler = std::function<void(std::vector<LanguageSpan> spans)>;

    virtual ~MeetingLiveTranscriber() = default;
    virtual void setOnTranscriptUpdate(TranscriptUpdate callback) = 0;
    virtual void setOnHypothesisUpdate(HypothesisUpdate callback) = 0;
    virtual void setLanguageSpanHandler(LanguageSpanHandler handler) = 0;
    /// The transcriber skips this stretch of the recording; empty ranges add nothing.
    virtual void markExternallyTranscribed(SampleRange range) = 0;
    virtual void start() = 0;
};

/// The meeting transcriber behind that interface.
class MeetingTranscriberLiveAdapter final : public MeetingLiveTranscriber {
public:
    explicit MeetingTranscriberLiveAdapter(std::shared_ptr<MeetingTranscriber> transcriber);

    void setOnTranscriptUpdate(TranscriptUpdate callback) override;
    void setOnHypothesisUpdate(HypothesisUpdate callback) override;
    void setLanguageSpanHandler(LanguageSpanHandler handler) override;
    void markExternallyTranscribed(SampleRange range) override;
    void start() override;

    const std::shared_ptr<MeetingTranscriber>& transcriber() const { return m_transcriber; }

private:
    std::shared_ptr<MeetingTranscriber> m_transcriber;
};

} // namespace velm
