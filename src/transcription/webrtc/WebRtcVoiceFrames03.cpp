// The 0.3 series of webrtc-audio-processing (Debian 12): voice detection is
// its own component with a likelihood setting.
#include "transcription/WebRtcVoiceFrames.h"

#include "util/Error.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <vector>

namespace velm {

// The processor with what a call to it needs: the mono format and a buffer for the audio it writes
// back.
struct WebRtcVoiceFrames::Library {
    std::unique_ptr<webrtc::AudioProcessing> apm;
    webrtc::StreamConfig stream;
    std::vector<float> output;
};

std::unique_ptr<WebRtcVoiceFrames> WebRtcVoiceFrames::create(int sampleRate)
{
    auto library = std::make_unique<Library>();
    library->apm.reset(webrtc::AudioProcessing::Create());
    if (!library->apm)
        return nullptr;
    // The component belongs to the processor and is not freed here. Its setters return 0 on
    // success, and a refusal by any one makes create return null.
    webrtc::VoiceDetection* detection = library->apm->voice_detection();
    // The strictest likelihood setting keeps steady room noise out while
    // still catching quiet speech.
    if (detection->Enable(true) != 0 || detection->set_likelihood(webrtc::VoiceDetection::kVeryLowLikelihood) != 0 ||
        detection->set_frame_size_ms(10) != 0)
        return nullptr;
    library->stream = webrtc::StreamConfig(sampleRate, 1);
    library->output.resize(std::size_t(sampleRate / 100));
    return std::unique_ptr<WebRtcVoiceFrames>(new WebRtcVoiceFrames(std::move(library)));
}

void WebRtcVoiceFrames::reset()
{
    // Clears the adapted signal state; the settings made in create stay.
    m_library->apm->Initialize();
}

bool WebRtcVoiceFrames::hasVoice(const float* frame)
{
    // The library takes an array of channel pointers, here with one channel.
    const float* in[] = {frame};
    float* out[] = {m_library->output.data()};
    if (m_library->apm->ProcessStream(in, m_library->stream, m_library->stream, out) != 0)
        throw DomainError(QStringLiteral("VoiceActivity"), 1, QStringLiteral("Voice detection failed"));
    // The answer is about the frame just processed, so ProcessStream must come first.
    return m_library->apm->voice_detection()->stream_has_voice();
}

WebRtcVoiceFrames::WebRtcVoiceFrames(std::unique_ptr<Library> library) : m_library(std::move(library)) {}

WebRtcVoiceFrames::~WebRtcVoiceFrames() = default;

} // namespace velm
