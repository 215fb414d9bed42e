#pragma once

#include "audio/SpeechSpan.h"

#include <QString>

#include <cstdint>

#include <memory>
#include <span>
#include <vector>

struct diar_handle;

namespace velm {

/// Voice activity in 16 kHz mono float samples through the native diarization
/// library, which runs the Silero network on the CPU. Holds one native
/// context; every array the library returns is copied and freed before a call
/// returns. Not for simultaneous use from several threads: each user owns its
/// detectors and calls them from one place at a time.
class SileroVAD {
public:
    /// The Silero weights file's name inside the application's models folder.
    static QString modelFileName();
    static QString modelPath(const QString& modelsFolder);

    /// None when the model path does not exist, the rate or window is not
    /// positive, the threshold is outside 0 ... 1 or not a number, or the
    /// library cannot create a context (it prints its reason). Never throws.
    static std::unique_ptr<SileroVAD> create(const QString& modelPath, int sampleRate, int windowSizeMs,
                                             int minSilenceMs, int minSpeechMs, float threshold);
    ~SileroVAD();
    SileroVAD(const SileroVAD&) = delete;
    SileroVAD& operator=(const SileroVAD&) = delete;

    /// Speech spans in sample units, ascending. An empty list gives an empty
    /// result without the library. Throws VelmodiarizeError: modelUnavailable
    /// after release(), memoryAllocationFailed when the library returns no
    /// array, invalidAudioData for more samples than one call can pass.
    std::vector<SpeechSpan> voiceActivitySegments(std::span<const float> samples);

    /// The speech probability of each window of a stream that goes on from
    /// the previous call (the network's state carries over), so audio that
    /// keeps arriving is read once; `restart` begins a new stream. The samples
    /// must be a whole number of windows (windowSamples()). Apart from
    /// voiceActivitySegments, which it never changes. Throws
    /// VelmodiarizeError: modelUnavailable after release(), invalidAudioData
    /// for a partial window or too many samples, memoryAllocationFailed when
    /// the library fails (the next call must restart).
    std::vector<float> streamProbabilities(std::span<const float> samples, bool restart);

    /// Speech spans from window probabilities, by the rules
    /// voiceActivitySegments applies to its own; `sampleCount` is the length
    /// of the audio they cover, where a span still open ends. Sample units
    /// from the first window's start. Throws VelmodiarizeError as
    /// voiceActivitySegments does.
    std::vector<SpeechSpan> segmentsOfProbabilities(std::span<const float> probabilities, std::int64_t sampleCount);

    /// The samples of the spans, each widened by the padding on both sides;
    /// overlapping spans give each sample once. Spans with non-finite bounds
    /// are skipped.
    std::vector<float> speechSamples(std::span<const float> samples, const std::vector<SpeechSpan>& segments,
                                     int paddingMs) const;

    /// Frees the native context now (models first); nothing when already done.
    void release();
    /// A new context from the kept configuration when there is none. Throws
    /// VelmodiarizeError::contextCreationFailed.
    void ensureContext();

    const QByteArray& configurationJSON() const { return m_configurationJSON; }
    int sampleRate() const { return m_sampleRate; }
    /// Samples per detector window.
    int windowSamples() const { return m_windowSamples; }
    bool hasContext() const { return m_contextHandle != nullptr; }

private:
    SileroVAD(QByteArray configurationJSON, diar_handle* handle, int sampleRate, int windowSamples);

    QByteArray m_configurationJSON;
    diar_handle* m_contextHandle;
    int m_sampleRate;
    int m_windowSamples;
};

} // namespace velm
