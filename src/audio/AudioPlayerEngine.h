#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class AudioPlayback;
class SerialExecutor;

/// The small sound player under the sound effects and the music: prepared
/// players keyed by a sound identifier, driven one request at a time on a
/// worker of its own, so that requests from any thread apply in the order
/// they were made and never wait for the sound server on the caller's thread.
class AudioPlayerEngine {
public:
    using PlayerFactory = std::function<std::unique_ptr<AudioPlayback>()>;
    struct SoundFile {
        QString identifier;
        QString path;
    };

    AudioPlayerEngine();
    ~AudioPlayerEngine(); ///< Stops and releases every player.
    AudioPlayerEngine(const AudioPlayerEngine&) = delete;
    AudioPlayerEngine& operator=(const AudioPlayerEngine&) = delete;

    /// Plays the sound from its start at `volume` (the engine's volume when
    /// none); a sound that is still playing is left alone. Any thread; non-blocking.
    void play(const QString& identifier, std::optional<float> volume = std::nullopt);
    /// Any thread; non-blocking.
    void stop(const QString& identifier);
    /// The volume of plays that give none; sounds playing now change at once.
    /// Any thread; non-blocking.
    void setVolume(float volume);
    /// Any thread; non-blocking.
    void stopAll();

    /// Decodes each file into a new player from `makePlayer` and adds it under
    /// its identifier, in order, on the engine's worker. A file that cannot be
    /// played is logged ("Failed to preload <identifier>: <reason>") and
    /// skipped. Done once all are in. Main thread.
    QCoro::Task<void> preload(std::vector<SoundFile> files, PlayerFactory makePlayer);
    /// Done once every request made before has been applied. Main thread.
    QCoro::Task<void> flush();
    /// The volume plays without their own use, as applied so far. Main thread.
    QCoro::Task<float> volume();

private:
    struct State {
        std::map<QString, std::unique_ptr<AudioPlayback>> players;
        float volume = 0;
    };
    // Touched only on the worker; destroyed after it (declared first).
    State m_state;
    std::unique_ptr<SerialExecutor> m_queue;
};

} // namespace velm
