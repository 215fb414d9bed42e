// The 1.x series of webrtc-audio-processing (newer distributions): voice
// detection is a switch in the configuration and its answer a statistic;
// the likelihood is the library's own.
#include "audio/processing/WebRtcVoiceFrameDetector.h"

#include <modules/audio_processing/include/audio_processing.h>

#include <vector>

namespace velm {

namespace {

class WebRtcVoiceFrameDetector final : public VoiceFrameDetector {
public:
    WebRtcVoiceFrameDetector(webrtc::AudioProcessing* apm, int sampleRate)
        : m_apm(apm), m_stream(sampleRate, 1), m_output(std::size_t(sampleRate / 100))
    {
        webrtc::AudioProcessing::Config config;
        config.voice_detection.enabled = true;
        m_apm->ApplyConfig(config);
    }

    void reset() override { m_apm->Initialize(); }

    bool detect(const float* frame, bool& voice) override
    {
        const float* in[] = {frame};
        float* out[] = {m_output.data()};
        if (m_apm->ProcessStream(in, m_stream, m_stream, out) != 0)
            return false;
        const webrtc::AudioProcessingStats stats = m_apm->GetStatistics();
        voice = stats.voice_detected.value_or(false);
        return true;
    }

private:
    std::unique_ptr<webrtc::AudioProcessing> m_apm;
    webrtc::StreamConfig m_stream;
    std::vector<float> m_output;
};

} // namespace

std::unique_ptr<VoiceFrameDetector> createWebRtcVoiceFrameDetector(int sampleRate)
{
    webrtc::AudioProcessing* apm = webrtc::AudioProcessingBuilder().Create();
    if (!apm)
        return nullptr;
    return std::make_unique<WebRtcVoiceFrameDetector>(apm, sampleRate);
}

} // namespace velm
