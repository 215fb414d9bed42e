#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velm {

/// The kinds of source for what the computer plays: every other program's
/// streams without our own sound, or the whole default output's monitor.
enum class SystemAudioSourceKind { tap, outputMonitor };

/// One stream of the computer's sound, started once and stopped once.
class SystemAudioSource {
public:
    /// (isRunning, reason): (true, none) once the stream runs; (false, reason)
    /// when it failed to start, stopped or died on its own. Any thread.
    using StateHandler = std::function<void(bool isRunning, std::optional<QString> reason)>;
    /// Mono float at 16 kHz, on the source's own thread; must return quickly.
    /// `capturedAt`: when the block's first sample left the loudspeaker, on
    /// the SoundCaptureClock; unknown when the source cannot tell.
    using BufferHandler = std::function<void(const std::vector<float>& samples, double capturedAt)>;

    /// Stops the stream when it still runs.
    virtual ~SystemAudioSource() = default;
    /// Set before `start`.
    virtual void setOnStreamStateChange(StateHandler handler) = 0;
    /// True when the stream started. Main thread.
    virtual QCoro::Task<bool> start(BufferHandler onBuffer) = 0;
    /// Harmless when not running. Main thread.
    virtual QCoro::Task<void> stop() = 0;
};

} // namespace velm
