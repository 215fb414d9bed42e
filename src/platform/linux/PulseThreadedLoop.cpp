/*
 * Owns a libpulse threaded mainloop, created and started on construction and stopped before it is
 * freed; the handle is null when creating or starting it failed.
 */
#include "platform/linux/PulseThreadedLoop.h"

namespace velm {

PulseThreadedLoop::PulseThreadedLoop(const char* threadName) : m_loop(pa_threaded_mainloop_new())
{
    if (m_loop && threadName)
        pa_threaded_mainloop_set_name(m_loop, threadName);
    if (m_loop && pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

PulseThreadedLoop::~PulseThreadedLoop()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

} // namespace velm
