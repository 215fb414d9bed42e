#pragma once

#include "catalog/Model.h"
#include "meeting/MeetingChunkPlanning.h"
#include "meeting/MeetingChunkStitching.h"
#include "meeting/MeetingLanguageTracker.h"
#include "modes/Mode.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

class MeetingTranscriber;

/// What the live routes use of the meeting's chunked transcriber: its three
/// result handlers, the stretches another route transcribed, and its start;
/// and what the live transcript uses besides: the wake-up after a write, the
/// drain at pause, the voice-model switch, the finish and the cancel (each
/// does nothing unless overridden). Main thread.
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

    struct Final {
        QString text;
        std::vector<RecordingSegment> segments;
        std::vector<LanguageSpan> languageSpans;
        qint64 processingTime = 0; ///< compute milliseconds
    };
    /// The recording grew: look at it now rather than at the next tick.
    virtual void nudge() {}
    /// Transcribe what is held (a pause).
    virtual void drainForPause() {}
    virtual void updateMode(Mode /*mode*/, std::optional<Model> /*model*/) {}
    /// Transcribes the rest of the recording and answers the final transcript.
    virtual QCoro::Task<Final> finish() { co_return Final{}; }
    virtual void cancel() {}
    /// Where the earliest chunk still without text begins (meeting samples);
    /// none when every chunk cut so far has its text.
    virtual std::optional<qint64> firstUntranscribedSample() const { return std::nullopt; }
    /// Each time a chunk could not be transcribed (it is tried again), with the reason.
    virtual void setOnChunkFailure(std::function<void(QString detail)> /*callback*/) {}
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
    void nudge() override;
    void drainForPause() override;
    void updateMode(Mode mode, std::optional<Model> model) override;
    QCoro::Task<Final> finish() override;
    void cancel() override;
    std::optional<qint64> firstUntranscribedSample() const override;
    void setOnChunkFailure(std::function<void(QString detail)> callback) override;

    const std::shared_ptr<MeetingTranscriber>& transcriber() const { return m_transcriber; }

private:
    std::shared_ptr<MeetingTranscriber> m_transcriber;
};

} // namespace velm
