#pragma once

#include "dictation/DictationPorts.h"

#include <memory>
#include <optional>
#include <vector>

namespace velm {

/// Runs the voice-activity model over a recording while it is made, block
/// by block, so that at the stop only the tail is left to analyse. One
/// detector serves one recording. Every method runs on the engine's
/// voice-activity strand, one at a time; no locks.
class LiveSilenceDetector {
public:
    using Segment = VoiceActivityModel::Segment;
    static constexpr std::size_t kBlockSampleCount = 320000;
    static constexpr std::size_t kHoldBackSampleCount = 8000;
    static constexpr double kMergeGapSampleCount = 6400;
    static constexpr long long kCountTolerance = 1600;

    /// How much audio one analysis covers, how close to a block's end a
    /// final segment is analysed again with what follows, and how far apart
    /// two committed segments may be and still be merged at the finish.
    struct Blocks {
        std::size_t blockSampleCount = kBlockSampleCount;
        std::size_t holdBackSampleCount = kHoldBackSampleCount;
        double mergeGapSampleCount = kMergeGapSampleCount;
    };
    /// Short blocks for a dictation: the analysis keeps up with the speech,
    /// so the stop leaves at most about a second to analyse. A pause shorter
    /// than the model's minimum silence (`minSilenceMs`) never ends a segment
    /// in one pass over the whole recording; the same pause across a block
    /// boundary is merged at the finish, so the trim keeps it the same way.
    static Blocks dictationBlocks(const VoiceActivityFactory::Parameters& parameters);

    explicit LiveSilenceDetector(std::shared_ptr<VoiceActivityModel> model);
    LiveSilenceDetector(std::shared_ptr<VoiceActivityModel> model, Blocks blocks);

    void append(const std::vector<float>& chunk);
    /// The merged speech segments of the whole recording (possibly none), or
    /// nothing when the result is unusable and the full pass must run.
    std::optional<std::vector<Segment>> finish(long long totalSampleCount);

    long long appendedSampleCount() const { return m_appendedSampleCount; }
    long long pendingOffset() const { return m_pendingOffset; }
    /// Samples not analysed yet: what the finish still has to go through.
    std::size_t pendingSampleCount() const { return m_pending.size(); }

private:
    void processPending(bool flush);

    std::shared_ptr<VoiceActivityModel> m_model;
    Blocks m_blocks;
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
