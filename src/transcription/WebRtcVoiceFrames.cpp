/*
 * Wraps the voice detector made by the audio processing module, so callers see a null result from
 * create when there is no detector and an exception when a frame fails.
 */
#include "transcription/WebRtcVoiceFrames.h"

#include "audio/AudioProcessingInterface.h"
#include "audio/AudioProcessingModule.h"
#include "util/Error.h"

namespace velm {

std::unique_ptr<WebRtcVoiceFrames> WebRtcVoiceFrames::create(int sampleRate)
{
    std::unique_ptr<VoiceFrameDetector> detector = AudioProcessingModule::createVoiceFrameDetector(sampleRate);
    if (!detector)
        return nullptr;
    return std::unique_ptr<WebRtcVoiceFrames>(new WebRtcVoiceFrames(std::move(detector)));
}

WebRtcVoiceFrames::WebRtcVoiceFrames(std::unique_ptr<VoiceFrameDetector> detector) : m_detector(std::move(detector)) {}

// Defined here because deleting the detector needs its full type, which the header only declares.
WebRtcVoiceFrames::~WebRtcVoiceFrames() = default;

void WebRtcVoiceFrames::reset()
{
    m_detector->reset();
}

bool WebRtcVoiceFrames::hasVoice(const float* frame)
{
    bool voice = false;
    if (!m_detector->detect(frame, voice))
        throw DomainError(QStringLiteral("VoiceActivity"), 1, QStringLiteral("Voice detection failed"));
    return voice;
}

} // namespace velm
