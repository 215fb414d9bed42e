#include "platform/linux/PulseSharedLoop.h"

#include <mutex>

namespace velm {

namespace {
/// How many times this thread holds the shared loop's lock. One loop is
/// shared at a time, so one count per thread is enough.
thread_local int t_lockDepth = 0;
} // namespace

std::shared_ptr<PulseLoop> PulseSharedLoop::acquire()
{
    static std::mutex guard;
    static std::weak_ptr<PulseLoop> current;
    std::lock_guard lock(guard);
    std::shared_ptr<PulseLoop> loop = current.lock();
    if (!loop) {
        loop = std::make_shared<PulseSharedLoop>();
        current = loop;
    }
    return loop;
}

PulseSharedLoop::PulseSharedLoop() : m_loop("pulse-shared") {}

void PulseSharedLoop::lock()
{
    // Callbacks run with the lock held by the loop's thread.
    if (!m_loop.isOnLoopThread())
        m_loop.lock();
    ++t_lockDepth;
}

void PulseSharedLoop::unlock()
{
    --t_lockDepth;
    if (!m_loop.isOnLoopThread())
        m_loop.unlock();
}

bool PulseSharedLoop::canWait() const
{
    return t_lockDepth == 1 && !m_loop.isOnLoopThread();
}

} // namespace velm
