#pragma once

#include "platform/linux/PulseLoop.h"

namespace velm {

/// libpulse's threaded loop: it wakes for each message of the server.
class PulseThreadedLoop final : public PulseLoop {
public:
    /// `threadName`, when given, names the loop's thread (else libpulse's "threaded-ml").
    explicit PulseThreadedLoop(const char* threadName = nullptr);
    ~PulseThreadedLoop() override;
    PulseThreadedLoop(const PulseThreadedLoop&) = delete;
    PulseThreadedLoop& operator=(const PulseThreadedLoop&) = delete;

    bool isRunning() const override { return m_loop != nullptr; }
    pa_mainloop_api* api() override { return pa_threaded_mainloop_get_api(m_loop); }
    void lock() override { pa_threaded_mainloop_lock(m_loop); }
    void unlock() override { pa_threaded_mainloop_unlock(m_loop); }
    void wait() override { pa_threaded_mainloop_wait(m_loop); }
    void signal() override { pa_threaded_mainloop_signal(m_loop, 0); }
    bool isOnLoopThread() const override { return m_loop && pa_threaded_mainloop_in_thread(m_loop); }

private:
    pa_threaded_mainloop* m_loop = nullptr;
};

} // namespace velm
