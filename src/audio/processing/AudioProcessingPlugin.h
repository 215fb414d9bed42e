#pragma once

#include "audio/AudioProcessingInterface.h"

#include <QObject>

namespace velm {

/// The audio processing module's entry: webrtc-audio-processing's voice
/// detection and the echo canceller, for the loader in the audio library.
/// Any thread.
class AudioProcessingPlugin : public QObject, public AudioProcessing {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VELM_AUDIO_PROCESSING_IID)
    Q_INTERFACES(velm::AudioProcessing)
public:
    const EchoCancellerFunctions& echoCanceller() const override;
    std::unique_ptr<VoiceFrameDetector> createVoiceFrameDetector(int sampleRate) override;
};

} // namespace velm
