#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velm {

/// How a detector turns speech probabilities into segments.
struct VoiceActivityConfig {
    int sampleRate = 16000;
    int windowSizeMs = 32;
    int minSilenceMs = 2000; ///< A pause at least this long ends a segment.
    int minSpeechMs = 0;     ///< Shorter segments are dropped.
    float threshold = 0.25f; ///< Probability at which speech starts.
};

/// A stretch of speech, in samples from the start of the clip.
struct SpeechTimestamp {
    qint64 start = 0;
    qint64 end = 0;
    bool operator==(const SpeechTimestamp&) const = default;
};

/// Gives one speech probability (0...1) per window of a clip.
class SpeechProbabilityModel {
public:
    virtual ~SpeechProbabilityModel() = default;
    /// One value per whole or partial window of `windowSamples`. May fail by
    /// throwing an Error. Not thread-safe; one caller at a time.
    virtual std::vector<float> probabilities(const float* samples, std::size_t count, int windowSamples) = 0;
};

/// Finds the speech segments of a clip from per-window probabilities.
/// Not thread-safe; the owner calls it from one executor.
class VoiceActivityDetector {
public:
    VoiceActivityDetector(VoiceActivityConfig config, std::unique_ptr<SpeechProbabilityModel> model);
    ~VoiceActivityDetector();
    VoiceActivityDetector(VoiceActivityDetector&&) noexcept;
    VoiceActivityDetector& operator=(VoiceActivityDetector&&) noexcept;

    /// Whether a configuration is usable: positive rate and window, threshold in 0...1.
    static bool isValid(const VoiceActivityConfig& config);
    /// The build's detector (webrtc-audio-processing's voice detection); none
    /// when the configuration is invalid or the backend cannot start.
    static std::optional<VoiceActivityDetector> create(const VoiceActivityConfig& config);
    /// A detector on whisper.cpp's Silero model in the file at `modelPath`
    /// (16 kHz only); none when the configuration is invalid, the build has
    /// no whisper.cpp or the file does not load.
    static std::optional<VoiceActivityDetector> createSilero(const VoiceActivityConfig& config,
                                                             const QString& modelPath);

    /// Speech segments in time order; empty input gives none without running the model.
    std::vector<SpeechTimestamp> voiceActivitySegments(const std::vector<float>& samples);

    /// The samples of the segments, each widened by `paddingMs` on both sides
    /// and clipped to the buffer, concatenated.
    static std::vector<float> speechSamples(const std::vector<float>& samples,
                                            const std::vector<SpeechTimestamp>& segments, int paddingMs,
                                            int sampleRate = 16000);

    /// The segmentation step alone, on given probabilities.
    static std::vector<SpeechTimestamp> segmentsFromProbabilities(const std::vector<float>& probabilities,
                                                                  const VoiceActivityConfig& config,
                                                                  qint64 sampleCount);

    const VoiceActivityConfig& config() const { return m_config; }

private:
    VoiceActivityConfig m_config;
    std::unique_ptr<SpeechProbabilityModel> m_model;
};

} // namespace velm
