#pragma once

#include "util/Error.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velm {

/// The phoneme model's decode of some audio: its token stream with the
/// tokens' times and the frames' posteriors.
struct DecodedAudio {
    std::vector<int> tokenIds;
    std::vector<float> tokenTimes; ///< Seconds from the audio's start, one per token.
    std::vector<float> posteriors; ///< Frame by frame, `classCount` values each.
    int classCount = 0;
    bool isEmpty() const { return tokenIds.empty(); }
    bool operator==(const DecodedAudio&) const = default;
};

/// The on-device vocabulary engine: decodes audio into phonemes and aligns
/// transcript words to them. A serialised object: its calls run one at a
/// time on its owner's strand.
class VelmovocabAudioEngine {
public:
    struct AlignedWord {
        QString text;
        double start = 0;
        double end = 0;
    };
    virtual ~VelmovocabAudioEngine() = default;
    /// Runs the models once over silence; at once when already warm.
    virtual void warmUp() = 0;
    /// The decode of the samples (16 kHz mono); empty when not warm.
    virtual DecodedAudio decode(const std::vector<float>& samples) = 0;
    /// The words of `text` placed on the decoded stream; empty without an
    /// aligner or without tokens.
    virtual QList<AlignedWord> align(const DecodedAudio& decoded, const QString& text, const QString& languageKey) = 0;
};

/// Creates vocabulary engines from an installed model folder.
class VelmovocabAudioEngineFactory {
public:
    struct Options {
        QString bundleFolder; ///< The model's install folder.
        QString cacheFolder;  ///< Where the engine keeps its phoneme cache.
        int computeUnits = 3; ///< CPU and the neural accelerator.
        bool allowGPUFallback = true;
    };
    virtual ~VelmovocabAudioEngineFactory() = default;
    /// The error every creation fails with when this build has no such
    /// engine; none when it has one.
    virtual std::optional<DomainError> unavailableError() const = 0;
    /// Loads the engine; throws the load's error. Runs off the main thread.
    virtual std::shared_ptr<VelmovocabAudioEngine> create(const Options& options) = 0;
};

/// The build's factory: the vocabulary phoneme model is a compiled model for
/// Apple's neural engine, which nothing here runs, so it reports the engine
/// as not available.
std::shared_ptr<VelmovocabAudioEngineFactory> defaultVelmovocabAudioEngineFactory();

/// An incremental decode fed with a recording as it is captured. Used on one
/// serial queue only.
class IncrementalAudioDecode {
public:
    virtual ~IncrementalAudioDecode() = default;
    virtual void feed(const std::vector<float>& samples) = 0;
    /// The decode of the whole recording.
    virtual DecodedAudio finish(const std::vector<float>& audio) = 0;
    /// The decode of the fed samples from `startSample` up to `endSample`.
    virtual DecodedAudio snapshot(qint64 startSample, qint64 endSample) = 0;
};

} // namespace velm
