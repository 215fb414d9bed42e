#pragma once

#include "transcription/VoiceActivityDetector.h"

namespace velm {

class WebRtcVoiceFrames;

/// Speech probabilities from webrtc-audio-processing's voice detection: it
/// decides speech or not for each 10 ms frame; a window's probability is the
/// share of speech frames in it and one neighbouring frame each side.
class WebRtcSpeechProbability final : public SpeechProbabilityModel {
public:
    /// None for a rate the library does not take (8, 16, 32 or 48 kHz).
    static std::unique_ptr<WebRtcSpeechProbability> create(int sampleRate);
    ~WebRtcSpeechProbability() override;

    std::vector<float> probabilities(const float* samples, std::size_t count, int windowSamples) override;
    /// The per-frame decisions (1 speech, 0 not) for 10 ms frames.
    std::vector<float> frameDecisions(const float* samples, std::size_t count);

private:
    explicit WebRtcSpeechProbability(std::unique_ptr<WebRtcVoiceFrames> frames, int sampleRate);
    std::unique_ptr<WebRtcVoiceFrames> m_frames;
    int m_sampleRate;
};

} // namespace velm
