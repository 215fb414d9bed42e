#pragma once

#include "audio/ComputeUnits.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace velm {

/// The probabilities of one processed chunk: frame-major, `speakerCount`
/// values per 10 ms frame.
struct StreamingChunkOutput {
    std::vector<float> probabilities;
    std::int64_t frameCount = 0;
    std::int64_t speakerCount = 0;
};

/// The streaming model's fixed shape ("fast32": 8 slots at 16 kHz, chunks of
/// 32 encoder frames of 8 subsampled 10 ms frames, 4 frames of right context).
struct StreamingDiarizationConfiguration {
    QString preset = QStringLiteral("fast32");
    std::int64_t sampleRate = 16000;
    std::int64_t numSpeakers = 8;
    std::int64_t subsamplingFactor = 8;
    std::int64_t chunkLength = 32;
    std::int64_t rightContext = 4;
};

/// One stream over a built model set. Used by one channel on its diarizer's
/// executor, never concurrently.
class StreamingDiarizationStream {
public:
    virtual ~StreamingDiarizationStream() = default;
    virtual const StreamingDiarizationConfiguration& configuration() const = 0;
    /// Buffers samples; never fails. Not called after `finishStream`.
    virtual void addSamples(std::span<const float> samples) = 0;
    /// Runs every complete buffered chunk, oldest first (possibly none). Throws the model's error.
    virtual std::vector<StreamingChunkOutput> processChunks() = 0;
    /// Runs the rest as one last chunk padded with silence; a second call returns none.
    virtual std::vector<StreamingChunkOutput> finishStream() = 0;
};

/// The speaker model a diarizer loads: the compiled model, then its model set
/// with the 512-value silence embedding, then streams over it. Each method
/// throws the runtime's own error unchanged. One instance per diarizer.
class StreamingDiarizationModel {
public:
    static constexpr std::size_t kSilenceEmbeddingValues = 512;
    using SilenceEmbedding = std::array<float, kSilenceEmbeddingValues>;

    virtual ~StreamingDiarizationModel() = default;
    /// Loads the compiled model bundle at `bundlePath`.
    virtual void loadModel(const QString& bundlePath, ComputeUnits units) = 0;
    /// Builds the model set from the loaded model and the silence embedding.
    virtual void buildModelSet(const StreamingDiarizationConfiguration& configuration,
                               const SilenceEmbedding& silenceEmbedding) = 0;
    /// A new stream over the built model set.
    virtual std::unique_ptr<StreamingDiarizationStream> makeStream() = 0;
};

/// Makes the model of one diarizer. Any thread.
class StreamingDiarizationModelFactory {
public:
    virtual ~StreamingDiarizationModelFactory() = default;
    virtual std::unique_ptr<StreamingDiarizationModel> makeModel() = 0;
};

} // namespace velm
