#pragma once

#include <QCoroTask>

#include <stop_token>

namespace velm {

/// The volume of the desktop's alert sounds (the sound server's event-sound
/// role), 0 to 100. Main thread only; calls complete later on the main thread.
class AlertVolume {
public:
    virtual ~AlertVolume() = default;
    /// Sets the alert volume to 0; returns the volume it had. Throws when the
    /// volume cannot be read or set. A stop request lets the call end early
    /// but does not undo a mute that was already applied.
    virtual QCoro::Task<int> mute(std::stop_token stop) = 0;
    /// Sets the alert volume. Throws when it cannot be set.
    virtual QCoro::Task<void> setVolume(int percent, std::stop_token stop) = 0;
};

} // namespace velm
