#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace velm {

/// One output stream of the sound server that pulls its frames as it plays,
/// so long audio is never held in memory (beside AudioPlayback, which plays
/// decoded audio from memory). Calls: one thread (the main thread), each
/// blocking for at most a few seconds.
class StreamingAudioPlayback {
public:
    struct Format {
        double sampleRate = 0;
        uint32_t channels = 0;
    };
    /// Fills `out` with up to `frames` interleaved float frames and returns
    /// how many it wrote; 0 is the end. Runs on the backend's own thread,
    /// never while a call of this interface waits, so it may take the
    /// caller's lock.
    using Pull = std::function<std::size_t(float* out, std::size_t frames)>;

    virtual ~StreamingAudioPlayback() = default;

    /// Opens the stream, paused. False when the sound server cannot play it.
    virtual bool open(Format format, Pull pull) = 0;
    virtual void close() = 0;
    /// False when the server refused to start it (or nothing is open).
    virtual bool start() = 0;
    virtual void pause() = 0;
    /// Drops what the server still holds; the next pull starts afresh.
    virtual void flush() = 0;
    /// Frames heard since the stream opened: handed over minus those still
    /// queued in the server. Never goes back.
    virtual uint64_t heardFrames() const = 0;
    /// False when paused, closed, or once the end has been played.
    virtual bool isPlaying() const = 0;
};

} // namespace velm
