// The 0.3 series of webrtc-audio-processing (Debian 12): voice detection is
// its own component with a likelihood setting.
#include "audio/processing/WebRtcVoiceFrameDetector.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <vector>

namespace velm {

namespace {

class WebRtcVoiceFrameDetector final : public VoiceFrameDetector {
public:
    // Takes ownership of `apm`. Frames are mono and 10 ms long, so the output buffer holds
    // sampleRate / 100 samples, 480 at 48000.
    WebRtcVoiceFrameDetector(webrtc::AudioProcessing* apm, int sampleRate)
        : m_apm(apm), m_stream(sampleRate, 1), m_output(std::size_t(sampleRate / 100))
    {
    }

    // Runs before the first detect(). The chain stops at the first setting the library rejects,
    // and the factory then returns null.
    bool configure()
    {
        webrtc::VoiceDetection* detection = m_apm->voice_detection();
        // The strictest likelihood setting keeps steady room noise out while
        // still catching quiet speech.
        return detection->Enable(true) == 0 &&
               detection->set_likelihood(webrtc::VoiceDetection::kVeryLowLikelihood) == 0 &&
               detection->set_frame_size_ms(10) == 0;
    }

    // Initialize() clears the library's running state but keeps its settings, so configure() need
    // not run again.
    void reset() override { m_apm->Initialize(); }

    bool detect(const float* frame, bool& voice) override
    {
        // ProcessStream takes one pointer per channel and must have somewhere to write the
        // processed audio, though m_output is not read afterwards.
        const float* in[] = {frame};
        float* out[] = {m_output.data()};
        // False means the frame could not be processed, not that it was silent; `voice` is then
        // left untouched.
        if (m_apm->ProcessStream(in, m_stream, m_stream, out) != 0)
            return false;
        voice = m_apm->voice_detection()->stream_has_voice();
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
    webrtc::AudioProcessing* apm = webrtc::AudioProcessing::Create();
    if (!apm)
        return nullptr;
    auto detector = std::make_unique<WebRtcVoiceFrameDetector>(apm, sampleRate);
    if (!detector->configure())
        return nullptr;
    return detector;
}

} // namespace velm
