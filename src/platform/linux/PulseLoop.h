#pragma once

#include <pulse/pulseaudio.h>

#include <functional>

namespace velm {

/// The loop a sound server connection runs on: libpulse's threaded loop, or
/// one that answers the server's stream data in batches. Both give the lock,
/// wait and signal of libpulse's threaded loop; callbacks run on the loop's
/// thread with the lock held.
class PulseLoop {
public:
    virtual ~PulseLoop() = default;

    /// False when the loop's thread did not start; nothing else may be called then.
    virtual bool isRunning() const = 0;
    virtual pa_mainloop_api* api() = 0;
    /// Any thread but the loop's.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    /// With the lock held, off the loop's thread: until signal(), or earlier.
    virtual void wait() = 0;
    /// Wakes every waiter; with the lock held.
    virtual void signal() = 0;
    virtual bool isOnLoopThread() const = 0;
    /// With the lock held: whether wait() may be called now. A wait releases
    /// one level of the lock only, so a loop whose lock a thread can hold
    /// more than once says no rather than let the wait hang.
    virtual bool canWait() const { return true; }
    /// Loop thread: a request of the loop's own is under way; read the
    /// server's messages as they come for a while, so its answer is not held back.
    virtual void hurry() {}
    /// Any thread; non-blocking. Whether a paced loop rests between reads of
    /// stream data (others read every message as it comes). Unpaced, it reads
    /// what the server sends at once, from this call on.
    virtual void setPaced(bool) {}
    /// Called on the loop's thread, with the lock held, each time the loop
    /// has read all the server had sent and is about to wait for more. Set
    /// before the loop is used.
    virtual void setIdleHandler(std::function<void()>) {}
};

} // namespace velm
