#pragma once

#include "diarization/DiarizationResult.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace velm {

class SileroVAD;

/// Keeps the microphone channel's speaker timeline to stretches a separate
/// voice-activity detector calls speech. Fed every piece of microphone audio
/// in order; decides ranges 0.25 s behind each 0.5 s evaluation over up to
/// 2 s of context, and keeps only the newest 2 s of audio. A failing detector
/// leaves the timeline unfiltered. Not synchronised: one channel uses it on
/// its diarizer's executor.
class MicrophoneSpeechGate {
public:
    /// Half-open sample range [first, second) of the stream.
    using Range = std::pair<std::int64_t, std::int64_t>;
    /// Speech ranges within the given samples; throws on a detector error.
    using Detect = std::function<std::vector<Range>(std::span<const float>)>;

    static constexpr std::int64_t kEvaluationStep = 8000;
    static constexpr std::int64_t kCommitLag = 4000;
    static constexpr std::int64_t kAnalysisWindow = 32000;
    static constexpr std::int64_t kRetainedAudio = 32000;
    static constexpr std::int64_t kMinimumAnalysed = 512;
    static constexpr std::int64_t kSpeechPadding = 1600;
    static constexpr int kSampleRate = 16000;
    static constexpr int kWindowMs = 32;
    static constexpr int kMinSilenceMs = 160;
    static constexpr int kMinSpeechMs = 96;
    static constexpr float kThreshold = 0.5f;

    explicit MicrophoneSpeechGate(Detect detect);
    /// A gate over a Silero detector made from the model file; none when the
    /// detector cannot be created.
    static std::unique_ptr<MicrophoneSpeechGate> fromModel(const QString& vadModelPath);
    /// The detection function over a detector the gate keeps alive.
    static Detect detectorFunction(std::shared_ptr<SileroVAD> detector);

    /// Never fails; `final` evaluates what is still undecided.
    void append(std::span<const float> samples, bool final);
    std::vector<LabeledSegment> filter(const std::vector<LabeledSegment>& segments) const;

    const QList<QVariantMap>& events() const { return m_events; }
    const std::vector<Range>& accepted() const { return m_accepted; }
    const std::optional<QString>& failure() const { return m_failure; }
    std::int64_t retainedSamples() const { return std::int64_t(m_audio.size()); }

    /// The pieces of `segments` inside `ranges` (ascending, disjoint), each
    /// segment's pieces in range order.
    static std::vector<LabeledSegment> intersect(const std::vector<LabeledSegment>& segments,
                                                 const std::vector<Range>& ranges);

private:
    bool evaluate(std::int64_t end, std::int64_t commit);
    void fail(const QString& description);

    Detect m_detect;
    std::vector<float> m_audio;
    std::int64_t m_offset = 0;
    std::int64_t m_received = 0;
    std::int64_t m_nextEnd = kEvaluationStep;
    std::int64_t m_evaluatedThrough = 0;
    std::vector<Range> m_accepted;
    QList<QVariantMap> m_events;
    std::optional<QString> m_failure;
};

} // namespace velm
