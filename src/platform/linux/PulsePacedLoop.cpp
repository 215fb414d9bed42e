#include "platform/linux/PulsePacedLoop.h"

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace velm {

PulsePacedLoop::PulsePacedLoop(const QString& threadName, std::chrono::milliseconds pace)
    : m_pace(pace), m_loop(pa_mainloop_new())
{
    if (!m_loop)
        return;
    pa_mainloop_set_poll_func(m_loop, &PulsePacedLoop::onPoll, this);
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(threadName);
    m_thread->start();
}

PulsePacedLoop::~PulsePacedLoop()
{
    if (!m_loop)
        return;
    {
        std::lock_guard lock(m_mutex);
        pa_mainloop_quit(m_loop, 0);
    }
    m_thread->wait();
    pa_mainloop_free(m_loop);
}

void PulsePacedLoop::run()
{
    std::lock_guard lock(m_mutex);
    m_threadId = std::this_thread::get_id();
    while (pa_mainloop_iterate(m_loop, 1, nullptr) >= 0) {
    }
    m_threadId = std::thread::id{};
}

void PulsePacedLoop::wait()
{
    ++m_waiters;
    // A waiter is answered without rest: the loop's poll looks again now.
    pa_mainloop_wakeup(m_loop);
    m_condition.wait(m_mutex);
    --m_waiters;
}

void PulsePacedLoop::hurry()
{
    m_hurryUntil = Clock::now() + m_pace;
}

void PulsePacedLoop::setPaced(bool paced)
{
    m_pacing.store(paced);
    // A rest under way ends now, not when its time is up.
    if (!paced)
        pa_mainloop_wakeup(m_loop);
}

int PulsePacedLoop::onPoll(pollfd* fds, unsigned long count, int timeoutMs, void* self)
{
    return static_cast<PulsePacedLoop*>(self)->pollUnlocked(fds, count, timeoutMs);
}

int PulsePacedLoop::pollUnlocked(pollfd* fds, unsigned long count, int timeoutMs)
{
    m_mutex.unlock();
    // What is ready is read without rest: libpulse reads a message (or part
    // of one) a turn, so a batch takes several turns.
    int ready = ::poll(fds, nfds_t(count), 0);
    if (ready == 0 && timeoutMs != 0) {
        {
            // Everything sent so far was read: the end of a batch.
            std::lock_guard lock(m_mutex);
            if (m_idleHandler)
                m_idleHandler();
        }
        const Clock::time_point now = Clock::now();
        const Clock::time_point restUntil = m_lastWake + m_pace;
        // A waiter that comes later wakes the loop (wait()), ending the rest.
        const bool rest = m_pacing.load() && m_waiters.load() == 0 && now >= m_hurryUntil && now < restUntil;
        if (rest) {
            // libpulse puts its wake-up pipe first: only it is watched while
            // resting; a timer due sooner ends the rest too.
            auto restMs = int(std::chrono::ceil<std::chrono::milliseconds>(restUntil - now).count());
            if (timeoutMs >= 0)
                restMs = std::min(restMs, timeoutMs);
            pollfd wakeup{fds[0].fd, POLLIN, 0};
            ::poll(&wakeup, 1, restMs);
            if (timeoutMs >= 0) {
                const auto rested = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - now).count();
                timeoutMs = std::max(0, timeoutMs - int(rested));
            }
        }
        ready = ::poll(fds, nfds_t(count), timeoutMs);
        if (ready > 0)
            m_lastWake = Clock::now();
    }
    const int error = errno;
    m_mutex.lock();
    errno = error;
    return ready;
}

} // namespace velm
