#pragma once

#include "dictation/DictationPorts.h"

namespace velm {

/// The build's voice activity (VoiceActivityDetector: webrtc-audio-processing's
/// voice detection) behind the engine's port.
class DetectorVoiceActivityFactory final : public VoiceActivityFactory {
public:
    std::unique_ptr<VoiceActivityModel> create(const Parameters& parameters) override;
};

} // namespace velm
