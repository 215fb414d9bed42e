// The 1.x series of webrtc-audio-processing (newer distributions): voice
// detection is a switch in the configuration and its answer a statistic;
// the likelihood is the library's own.
#include "transcription/WebRtcVoiceFrames.h"

#include "util/Error.h"

#include <modules/audio_processing/include/audio_processing.h>

#include <vector>

namespace velm {

struct WebRtcVoiceFrames::Library {
    std::unique_ptr<webrtc::AudioProcessing> apm;
    webrtc::StreamConfig stream;
    std::vector<float> output;
};

std::unique_ptr<WebRtcVoiceFrames> WebRtcVoiceFrames::create(int sampleRate)
{
    auto library = std::make_unique<Library>();
    library->apm.reset(webrtc::AudioProcessingBuilder().Create());
    if (!library->apm)
        return nullptr;
    webrtc::AudioProcessing::Config config;
    // Setting the field changes only this local configuration; it takes effect through
    // ApplyConfig.
    config.voice_detection.enabled = true;
    library->apm->ApplyConfig(config);
    library->stream = webrtc::StreamConfig(sampleRate, 1);
    // One 10 ms frame, 160 samples at 16 kHz. The processed audio lands here and is not read, but
    // ProcessStream needs somewhere to write it.
    library->output.resize(std::size_t(sampleRate / 100));
    return std::unique_ptr<WebRtcVoiceFrames>(new WebRtcVoiceFrames(std::move(library)));
}

void WebRtcVoiceFrames::reset()
{
    // Lets a new clip start without the history of the last, with voice detection still switched
    // on.
    m_library->apm->Initialize();
}

bool WebRtcVoiceFrames::hasVoice(const float* frame)
{
    const float* in[] = {frame};
    float* out[] = {m_library->output.data()};
    if (m_library->apm->ProcessStream(in, m_library->stream, m_library->stream, out) != 0)
        throw DomainError(QStringLiteral("VoiceActivity"), 1, QStringLiteral("Voice detection failed"));
    // Fetched after ProcessStream, as the statistics describe audio already processed.
    const webrtc::AudioProcessingStats stats = m_library->apm->GetStatistics();
    // The statistic is optional; when the library supplies none, the frame counts as having no
    // voice.
    return stats.voice_detected.value_or(false);
}

WebRtcVoiceFrames::WebRtcVoiceFrames(std::unique_ptr<Library> library) : m_library(std::move(library)) {}

WebRtcVoiceFrames::~WebRtcVoiceFrames() = default;

} // namespace velm
