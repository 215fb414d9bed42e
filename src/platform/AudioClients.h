#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velm {

/// One stream a program has open on the sound server. The program's own
/// claims (process id, binary, name) are display and matching text only.
struct AudioClientStream {
    enum class Direction { playback, recording };
    uint32_t index = 0;
    Direction direction = Direction::playback;
    std::optional<int64_t> processID; ///< None when missing or not a number.
    QString processBinary;
    QString applicationName;
    bool corked = false; ///< Paused by its program: nothing flows.
    uint32_t device = 0; ///< Index of the sink or source it plays to or records from.
    bool operator==(const AudioClientStream&) const = default;
};

/// Which programs play or record sound right now. Calls block for at most a
/// few seconds: never call them on the main thread.
class AudioClients {
public:
    virtual ~AudioClients() = default;

    /// Every playback and recording stream; none when the server cannot be asked.
    virtual std::optional<std::vector<AudioClientStream>> streams() = 0;
    /// Called on the backend's thread after a stream appeared, changed or
    /// left. Must not call back synchronously.
    virtual void setChangeListener(std::function<void()> listener) = 0;
};

} // namespace velm
