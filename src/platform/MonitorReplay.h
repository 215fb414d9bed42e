#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace velm {

/// Records one source of the sound server and plays what a render function
/// makes of it to one output, chunk by chunk. Both streams belong to this
/// application and are never moved. Calls block for at most their time-out:
/// never call them on the main thread.
class MonitorReplay {
public:
    /// Interleaved float frames in and out; runs on the sound server's thread.
    using Render = std::function<void(const float* in, float* out, std::size_t frames, int channels)>;
    struct Format {
        double sampleRate = 48000;
        int channels = 2;
    };
    enum class Started { yes, failed, timedOut };

    virtual ~MonitorReplay() = default;
    /// Connects both streams, paused. The failure's text when it cannot.
    virtual std::optional<QString> open(const QString& sourceName, const QString& outputName, Format format,
                                        Render render) = 0;
    virtual Started start(int timeoutMs) = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
    /// Both streams connected and flowing.
    virtual bool isRunning() const = 0;
};

} // namespace velm
