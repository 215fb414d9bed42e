#pragma once

#include "diarization/StreamingDiarizationModel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace velm {

/// What a scripted streaming model answers: chunk size, the probability of
/// each slot in each frame, chunks that fail, are slow or hang until
/// released, and load failures. Shared between the test and the models it
/// makes; any thread.
struct StreamingDiarizationScript {
    std::int64_t chunkSamples = 8000;
    /// Probability of `speaker` (0…7) in absolute frame `frame`; none: 0.
    std::function<float(std::int64_t frame, int speaker)> probability;
    /// Replaces a chunk's output (malformed chunks); none: the computed one.
    std::function<std::optional<StreamingChunkOutput>(std::int64_t chunkIndex)> overrideChunk;
    std::set<std::int64_t> failingChunks;
    std::optional<std::int64_t> hangingChunk;
    bool finishFails = false;
    bool finishHangs = false;
    std::chrono::milliseconds chunkDelay{0};
    std::chrono::milliseconds loadDelay{0};
    std::optional<QString> loadFailure;

    std::atomic<int> loads{0};
    std::atomic<int> processedChunks{0};
    std::atomic<int> finishCalls{0};
    std::atomic<std::int64_t> samplesAdded{0};

    /// Ends every hang, now and later.
    void release();
    /// Blocks while a hang is scripted and not released.
    void waitUntilReleased();
    /// Changes the script under its lock.
    void update(const std::function<void(StreamingDiarizationScript&)>& change);
    mutable std::mutex mutex;

private:
    std::condition_variable m_released;
    bool m_isReleased = false;
};

/// A streaming model that plays a script: chunks of `chunkSamples`, frames
/// of 160 samples, 8 slots, the last chunk padded with silence.
class ScriptedStreamingDiarizationModel final : public StreamingDiarizationModel {
public:
    explicit ScriptedStreamingDiarizationModel(std::shared_ptr<StreamingDiarizationScript> script);
    void loadModel(const QString& bundlePath, ComputeUnits units) override;
    void buildModelSet(const StreamingDiarizationConfiguration& configuration,
                       const SilenceEmbedding& silenceEmbedding) override;
    std::unique_ptr<StreamingDiarizationStream> makeStream() override;

private:
    std::shared_ptr<StreamingDiarizationScript> m_script;
    StreamingDiarizationConfiguration m_configuration;
    bool m_built = false;
};

class ScriptedStreamingDiarizationModelFactory final : public StreamingDiarizationModelFactory {
public:
    explicit ScriptedStreamingDiarizationModelFactory(
        std::shared_ptr<StreamingDiarizationScript> script = std::make_shared<StreamingDiarizationScript>())
        : m_script(std::move(script))
    {
    }
    std::unique_ptr<StreamingDiarizationModel> makeModel() override
    {
        return std::make_unique<ScriptedStreamingDiarizationModel>(m_script);
    }
    StreamingDiarizationScript& script() const { return *m_script; }
    std::shared_ptr<StreamingDiarizationScript> sharedScript() const { return m_script; }

private:
    std::shared_ptr<StreamingDiarizationScript> m_script;
};

} // namespace velm
