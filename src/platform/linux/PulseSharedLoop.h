#pragma once

#include "platform/linux/PulseThreadedLoop.h"

#include <memory>

namespace velm {

/// One libpulse threaded loop shared by the connections that only ask the
/// server and play short sounds, so that each costs no thread of its own.
/// Their callbacks only note answers and wake waiters (server events are
/// posted on), so none holds up the others.
///
/// Its lock is one lock for all of them, and a wait releases one level of it
/// only: a thread that holds it twice (one connection's lock taken inside
/// another's), or the loop's own thread (a callback), cannot wait. canWait()
/// says so, and the connection gives up at once instead of hanging every
/// connection on the loop. On the loop's thread the lock is already held:
/// taking it there is a no-op.
class PulseSharedLoop final : public PulseLoop {
public:
    /// The process's shared loop, started on the first call; it ends with
    /// its last user. Any thread but the loop's.
    static std::shared_ptr<PulseLoop> acquire();

    PulseSharedLoop();
    PulseSharedLoop(const PulseSharedLoop&) = delete;
    PulseSharedLoop& operator=(const PulseSharedLoop&) = delete;

    bool isRunning() const override { return m_loop.isRunning(); }
    pa_mainloop_api* api() override { return m_loop.api(); }
    void lock() override;
    void unlock() override;
    void wait() override { m_loop.wait(); }
    void signal() override { m_loop.signal(); }
    bool isOnLoopThread() const override { return m_loop.isOnLoopThread(); }
    bool canWait() const override;

private:
    PulseThreadedLoop m_loop;
};

} // namespace velm
