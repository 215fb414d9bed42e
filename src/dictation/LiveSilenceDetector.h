#pragma once

#include "dictation/DictationPorts.h"

#include <memory>
#include <optional>
#include <vector>

namespace velm {

/// Runs the voice-activity model over a recording while it is made, in
/// blocks of 20 seconds, so that at the stop only the tail is left to
/// analyse. One detector serves one recording. Every method runs on the
/// engine's voice-activity strand, one at a time; no locks.
class LiveSilenceDetector {
public:
    using Segment = VoiceActivityModel::Segment;
    static constexpr std::size_t kBlockSampleCount = 320000;
    static constexpr std::size_t kHoldBackSampleCount = 8000;
    static constexpr double kMergeGapSampleCount = 6400;
    static constexpr long long kCountTolerance = 1600;

    explicit LiveSilenceDetector(std::shared_ptr<VoiceActivityModel> model);

    void append(const std::vector<float>& chunk);
    /// The merged speech segments of the whole recording (possibly none), or
    /// nothing when the result is unusable and the full pass must run.
    std::optional<std::vector<Segment>> finish(long long totalSampleCount);

    long long appendedSampleCount() const { return m_appendedSampleCount; }
    long long pendingOffset() const { return m_pendingOffset; }

private:
    void processPending(bool flush);

    std::shared_ptr<VoiceActivityModel> m_model;
    std::vector<float> m_pending;
    long long m_pendingOffset = 0;
    long long m_appendedSampleCount = 0;
    std::vector<Segment> m_segments;
    bool m_failed = false;
};

/// Whether new audio of the local realtime stream holds speech; its own
/// voice-activity model, made on the first check. Fails open: without a
/// model, or on a model error, every check says speech.
/// Called from the stream's strand, one check at a time.
class SpeechGate {
public:
    static VoiceActivityFactory::Parameters parameters() { return {16000, 32, 400, 120, 0.25f}; }
    explicit SpeechGate(std::shared_ptr<VoiceActivityFactory> factory);
    bool hasSpeech(const std::vector<float>& samples);

private:
    std::shared_ptr<VoiceActivityFactory> m_factory;
    std::unique_ptr<VoiceActivityModel> m_model;
    bool m_attempted = false;
};

} // namespace velm
