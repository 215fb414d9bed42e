#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include <QString>

namespace velm {

/// Outcome of a capture-backend call; `stage` tells which step failed.
struct AudioCaptureStatus {
    enum class Stage { none, creation, deviceSetup, start };
    Stage stage = Stage::none;
    int status = 0; ///< Backend status code; -1 when the caller, not the server, detected it.
    QString detail;

    bool ok() const { return stage == Stage::none; }
    static AudioCaptureStatus success() { return {}; }
    static AudioCaptureStatus failure(Stage stage, int status, QString detail = {})
    {
        return {stage, status, std::move(detail)};
    }
};

/// One input stream of the sound server, kept built between runs: built for
/// a device, started, stopped (still built), torn down. Device ids are the
/// backend's own; 0 means "the backend's default input".
/// Calls other than the block handler: any thread except the backend's own,
/// blocking for at most a few seconds; they must not run concurrently.
class AudioCapture {
public:
    struct Format {
        double sampleRate = 0;
        uint32_t channels = 0;
        bool operator==(const Format&) const = default;
    };
    /// Called on the backend's real-time thread with interleaved 32-bit float
    /// frames of the built format. No I/O, locking or allocation in it.
    using BlockHandler = std::function<void(const float* interleaved, uint32_t frameCount)>;

    virtual ~AudioCapture() = default;

    /// Set once, before the first build.
    virtual void setBlockHandler(BlockHandler handler) = 0;
    /// Inside the block handler: when the block's first frame was captured,
    /// on the SoundCaptureClock; NaN when the backend cannot tell.
    virtual double blockCapturedAt() const { return std::numeric_limits<double>::quiet_NaN(); }

    /// Tears down what is built, then builds a stream on `deviceId` in the
    /// device's own rate and channel count, not yet started. On success
    /// `format` holds that format.
    virtual AudioCaptureStatus build(uint32_t deviceId, Format& format) = 0;
    virtual bool isBuilt() const = 0;
    /// The device's current native format, read from the server now.
    virtual std::optional<Format> deviceFormat(uint32_t deviceId) = 0;
    virtual AudioCaptureStatus start() = 0;
    /// Stops delivery; the stream stays built. No block handler call runs after it returns.
    virtual void stop() = 0;
    /// Releases the stream. No block handler call runs after it returns.
    virtual void tearDown() = 0;

    /// Any thread; non-blocking. Paced, a backend that can hands the blocks
    /// over in batches, up to its pace after the server sent them, and calls
    /// the batch handler after each batch; unpaced (the default), each block
    /// as the server sends it, from this call on. Returns whether blocks come
    /// in batches now.
    virtual bool setPaced(bool) { return false; }
    /// Set once, before the first build: called on the backend's thread
    /// after the last block of each batch, as the block handler is.
    virtual void setBatchEndHandler(std::function<void()>) {}
    /// Returns once the blocks the server sent before the call have reached
    /// the block handler (a paced backend's batch may hold them back).
    /// Same threads as stop().
    virtual void catchUp() {}

    /// The device id of the current default input; 0 when it cannot be read (logged).
    virtual uint32_t defaultInputDevice() = 0;
    /// Called on the backend's thread whenever the default input changes, with
    /// its new id. It must not call back into the backend synchronously.
    virtual void setDefaultInputListener(std::function<void(uint32_t deviceId)> listener) = 0;
};

} // namespace velm
