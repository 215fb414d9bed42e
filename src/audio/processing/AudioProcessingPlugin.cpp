/*
 * Hands out the echo canceller's function table and creates voice detectors, turning a failed
 * allocation into a null result; any other exception still reaches the caller.
 */
#include "audio/processing/AudioProcessingPlugin.h"

#include "audio/processing/WebRtcVoiceFrameDetector.h"

#include <velmoecho/echo_canceller.h>

#include <new>

namespace velm {

const EchoCancellerFunctions& AudioProcessingPlugin::echoCanceller() const
{
    return *echo_canceller_functions();
}

std::unique_ptr<VoiceFrameDetector> AudioProcessingPlugin::createVoiceFrameDetector(int sampleRate)
{
    try {
        return createWebRtcVoiceFrameDetector(sampleRate);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace velm
