#pragma once

#include "audio/AudioProcessingInterface.h"

namespace velm {

/// webrtc-audio-processing's per-frame voice decision. The module links
/// either the 0.3 series or the 1.x series of the library, whose APIs differ;
/// CMake picks the matching source file. None when the library does not
/// start at this rate.
std::unique_ptr<VoiceFrameDetector> createWebRtcVoiceFrameDetector(int sampleRate);

} // namespace velm
