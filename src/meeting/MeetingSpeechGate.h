#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace velm {

class SileroVAD;
class WebRtcVoiceFrames;

/// The speech detector's window probabilities at a fraction of the
/// network's cost: webrtc-audio-processing's voice decision (one 10 ms frame
/// a window, far cheaper than the network) marks the windows that may hold
/// voice, and only those and a margin around them are read, every other one
/// through the network (every eighth deep inside a run of voice); the rest
/// are silence, probability 0. The network's state carries over a skipped
/// stretch, as it would over silence. Same stream contract as
/// SileroVAD::streamProbabilities. Used from one strand at a time.
class MeetingSpeechGate {
public:
    /// None when the voice decision does not start; the caller then feeds
    /// the network everything.
    static std::unique_ptr<MeetingSpeechGate> create(std::shared_ptr<SileroVAD> detector);
    ~MeetingSpeechGate();
    MeetingSpeechGate(const MeetingSpeechGate&) = delete;
    MeetingSpeechGate& operator=(const MeetingSpeechGate&) = delete;

    /// One probability per window of the samples (a whole number of the
    /// detector's windows), the stream going on from the previous call unless
    /// `restart`. Throws what SileroVAD::streamProbabilities throws, and an
    /// Error when the voice decision fails (the next call must restart).
    std::vector<float> streamProbabilities(std::span<const float> samples, bool restart);

    /// Windows the network has read, of all windows given.
    std::int64_t networkWindows() const { return m_networkWindows; }
    std::int64_t windows() const { return m_windows; }

private:
    MeetingSpeechGate(std::shared_ptr<SileroVAD> detector, std::unique_ptr<WebRtcVoiceFrames> frames);

    std::shared_ptr<SileroVAD> m_detector;
    std::unique_ptr<WebRtcVoiceFrames> m_frames;
    bool m_networkRestart = true;
    // Windows still to read after the last one with voice (the margin after
    // speech goes on into the next call).
    int m_trailingWindows = 0;
    // Windows of the stretch being read so far, and the network's last answer
    // (both go on into the next call).
    std::int64_t m_stretchWindows = 0;
    int m_sinceNetwork = 0; // windows since the last one the network read
    // Windows with voice in a row up to the end of the last call.
    std::int64_t m_voicedRun = 0;
    float m_lastProbability = 0.0f;
    std::int64_t m_networkWindows = 0;
    std::int64_t m_windows = 0;
};

} // namespace velm
