#pragma once

#include "dictation/DictationPorts.h"

namespace velm {

/// The build's voice activity behind the engine's port: whisper.cpp's Silero
/// detection where the build has whisper.cpp and the Silero model file is
/// installed, else webrtc-audio-processing's voice detection.
class DetectorVoiceActivityFactory final : public VoiceActivityFactory {
public:
    /// The Silero model's file name in the application's data folder.
    static constexpr auto kSileroModelFileName = "ggml-silero-v6.2.0.bin";

    /// Tries Silero with the model at `path` first (16 kHz only). Main thread,
    /// before the first create().
    void useSileroModel(QString path) { m_sileroModelPath = std::move(path); }
    std::unique_ptr<VoiceActivityModel> create(const Parameters& parameters) override;

private:
    QString m_sileroModelPath;
};

} // namespace velm
