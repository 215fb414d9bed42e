#pragma once

#include <memory>

namespace velm {

class VoiceFrameDetector;

/// webrtc-audio-processing's per-frame voice decision, made by the audio
/// processing module (loaded at the first one).
class WebRtcVoiceFrames {
public:
    /// None when the module is missing or the library does not start at
    /// this rate.
    static std::unique_ptr<WebRtcVoiceFrames> create(int sampleRate);
    ~WebRtcVoiceFrames();

    /// Forgets earlier audio.
    void reset();
    /// Whether the 10 ms mono frame holds voice; throws an Error when the
    /// library fails.
    bool hasVoice(const float* frame);

private:
    explicit WebRtcVoiceFrames(std::unique_ptr<VoiceFrameDetector> detector);
    std::unique_ptr<VoiceFrameDetector> m_detector;
};

} // namespace velm
