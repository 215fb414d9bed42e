#pragma once

#include <QtPlugin>

#include <memory>

struct EchoCancellerFunctions;

namespace velm {

/// A voice decision for each 10 ms mono frame, with the library's state
/// carried from frame to frame. One caller at a time.
class VoiceFrameDetector {
public:
    virtual ~VoiceFrameDetector() = default;
    /// Forgets earlier audio.
    virtual void reset() = 0;
    /// Whether the frame (sampleRate / 100 samples) holds voice, in `voice`;
    /// false when the library failed on the frame.
    virtual bool detect(const float* frame, bool& voice) = 0;
};

/// What the audio processing module exports (its Qt plugin instance):
/// webrtc-audio-processing's voice detection and the build's echo canceller
/// (libs/velmoecho on its configured engine). Failures are values: nothing is
/// thrown across the module's boundary. What it makes must be destroyed
/// before the module is unloaded (the loader never unloads it). Any thread.
class AudioProcessing {
public:
    virtual ~AudioProcessing() = default;
    /// libs/velmoecho's C functions inside the module.
    virtual const EchoCancellerFunctions& echoCanceller() const = 0;
    /// None when the library does not start at this rate.
    virtual std::unique_ptr<VoiceFrameDetector> createVoiceFrameDetector(int sampleRate) = 0;
};

} // namespace velm

#define VELM_AUDIO_PROCESSING_IID "com.velmorandine.AudioProcessing/1"
Q_DECLARE_INTERFACE(velm::AudioProcessing, VELM_AUDIO_PROCESSING_IID)
