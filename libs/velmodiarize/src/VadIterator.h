// Finds the stretches of speech in 16 kHz mono audio: fixed windows through
// the voice-activity model, then a threshold with a hysteresis band, a minimum
// silence that closes a segment and a minimum speech length.
#pragma once

#include "VadBackend.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace diarize {

/// Sample positions from the start of the queried buffer, end exclusive;
/// -1 in both means no segment is open.
struct speech_segment {
    double start = -1;
    double end = -1;
};

class VadIterator {
public:
    /// Throws std::invalid_argument for a rate other than 16000 (before any
    /// model is loaded) or for window, silence or speech lengths outside what
    /// the window arithmetic can hold; loading errors pass through.
    VadIterator(const std::string& modelPath, int sampleRate, int windowMs, float threshold, int minSilenceMs,
                int minSpeechMs, ComputeUnits units);
    /// The same with a backend of the caller's (tests script one).
    VadIterator(std::unique_ptr<VadBackend> backend, int sampleRate, int windowMs, float threshold, int minSilenceMs,
                int minSpeechMs);
    ~VadIterator();

    /// One query; resets every per-query field first. One query at a time.
    std::vector<speech_segment> process(const float* samples, int64_t count);

    /// The speech probability of each whole window of a stream that goes on
    /// from the previous call: the network's state and the context samples
    /// carry over, so audio that keeps arriving is read once. `restart`
    /// begins a new stream first. Writes count / window values to `out`.
    /// Throws std::invalid_argument for a count that is not a whole number of
    /// windows, std::runtime_error after release_model(); a model failure
    /// passes through and leaves the stream to be restarted. Its state is
    /// apart from process()'s, which it never changes.
    void stream_probabilities(const float* samples, int64_t count, bool restart, float* out);

    /// Speech segments from window probabilities, by the rules process()
    /// applies to its own: `sampleCount` is the length of the audio they
    /// cover (at least one window per probability), where a segment still
    /// open ends. Throws std::invalid_argument for a shorter length.
    std::vector<speech_segment> segments_of_probabilities(const float* probabilities, int64_t count,
                                                          int64_t sampleCount);

    /// Any thread; waits for the window in progress.
    void release_model();

private:
    void configure(int sampleRate, int windowMs, float threshold, int minSilenceMs, int minSpeechMs);
    void predict(const float* window);
    void resetSegments();
    void classify(float probability);
    void closeOpenSegment(int64_t sampleCount);
    void requireInputLength() const;

    std::mutex m_lock;
    std::unique_ptr<VadBackend> m_backend;
    static constexpr int kContextSamples = 64;
    std::vector<float> m_context;
    int64_t m_effectiveWindowSize = 0;
    int64_t m_windowSizeSamples = 0;
    int m_sampleRate = 16000;
    float m_threshold = 0.5f;
    uint32_t m_minSilenceSamples = 0;
    uint32_t m_minSpeechSamples = 0;
    int64_t m_audioLength = 0;
    bool m_triggered = false;
    uint32_t m_tempEnd = 0;
    uint32_t m_currentSample = 0;
    std::vector<speech_segment> m_segments;
    speech_segment m_current;
    std::vector<float> m_input;
    std::vector<float> m_state;
    // The stream's own context samples and network state.
    std::vector<float> m_streamContext;
    std::vector<float> m_streamState;
    bool m_streamOpen = false;
};

} // namespace diarize
