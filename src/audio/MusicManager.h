#pragma once

#include "audio/AudioPlayerEngine.h"

#include <QObject>
#include <QString>

namespace velm {

/// The onboarding's background music, "Loop", on an engine of its own, and
/// its fade to silence. Main thread only.
class MusicManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kLoopIdentifier = "Loop";
    static constexpr float kVolume = 0.5f;
    static constexpr int kFadeSteps = 20;

    /// Starts loading "Loop.wav" from `soundsFolder`; the engine's volume is
    /// 0.5 once that is done.
    MusicManager(QString soundsFolder, AudioPlayerEngine::PlayerFactory makePlayer, QObject* parent = nullptr);
    ~MusicManager() override;

    bool isPreloaded() const { return m_isPreloaded; }
    AudioPlayerEngine& audioEngine() { return m_audioEngine; }

    /// Lowers the music to silence in 20 even steps over `seconds`, then stops
    /// it and sets the volume back to 0.5 for the next play.
    void fadeOut(double seconds);

private:
    QCoro::Task<void> preload(QString soundsFolder, AudioPlayerEngine::PlayerFactory makePlayer);

    AudioPlayerEngine m_audioEngine;
    bool m_isPreloaded = false;
};

} // namespace velm
