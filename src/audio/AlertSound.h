#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace velm {

class AudioPlayback;
class AudioPlayerEngine;

/// The short alert that draws the eye to a warning. Main thread only.
class AlertSound {
public:
    virtual ~AlertSound() = default;
    virtual void play() = 0;
};

/// The alert through the sound-effect player: the generated "Alert.wav"
/// beside the other sound effects, preloaded into `engine` on construction.
/// Plays nothing until the file is loaded or when it is missing.
class SoundEffectAlertSound final : public AlertSound {
public:
    static constexpr const char* kIdentifier = "Alert";

    /// `engine` must outlive this.
    SoundEffectAlertSound(AudioPlayerEngine& engine, const QString& soundsFolder,
                          std::function<std::unique_ptr<AudioPlayback>()> makePlayer);
    void play() override;

private:
    AudioPlayerEngine& m_engine;
    std::shared_ptr<bool> m_loaded;
};

} // namespace velm
