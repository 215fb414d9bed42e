#pragma once

#include <QDateTime>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace velm {

/// What one capture source delivered since the main thread last took it.
/// The capture threads note each buffer here; the owner's timer takes them
/// every interval, and a buffer asks the main thread only when that timer
/// is not taking them, so that a meeting's buffers (about a hundred a
/// second from the two sources) do not each wake it. While the owner takes
/// them slowly in silence, a buffer louder than it asks to hear asks at once.
class MeetingCaptureArrivals {
public:
    struct Heard {
        bool any = false;
        int admitted = 0;       ///< buffers admitted into the meeting
        float peak = 0;         ///< the loudest buffer, admitted or not
        float admittedPeak = 0; ///< the loudest admitted buffer
        QDateTime lastAt;       ///< the last buffer's arrival
        QDateTime lastAdmittedAt;
        double lastAdmittedUptime = 0;
    };

    explicit MeetingCaptureArrivals(double intervalSeconds) : m_interval(intervalSeconds) {}

    /// Any thread. The owner now takes the arrivals every `intervalSeconds`;
    /// with `wakeAbove`, a buffer of a louder peak asks for them at once.
    void pace(double intervalSeconds, std::optional<float> wakeAbove)
    {
        const std::lock_guard lock(m_mutex);
        m_interval = intervalSeconds;
        m_wakeAbove = wakeAbove;
    }

    /// Any thread. True when the caller should have the main thread take the
    /// arrivals now: none is asked to yet, and the buffer is louder than the
    /// paced owner asked to hear, or nothing took them for two intervals (the
    /// owner's timer that takes them every interval is not running, or has
    /// fallen behind).
    bool note(const QDateTime& at, double uptime, float peak, bool admitted)
    {
        const std::lock_guard lock(m_mutex);
        m_heard.any = true;
        m_heard.peak = std::max(m_heard.peak, peak);
        m_heard.lastAt = at;
        if (admitted) {
            ++m_heard.admitted;
            m_heard.admittedPeak = std::max(m_heard.admittedPeak, peak);
            m_heard.lastAdmittedAt = at;
            m_heard.lastAdmittedUptime = uptime;
        }
        if (m_asked)
            return false;
        // A clock gone backwards asks at once.
        const bool loud = m_wakeAbove && peak > *m_wakeAbove;
        if (!loud && m_lastTakeUptime && uptime >= *m_lastTakeUptime && uptime - *m_lastTakeUptime < 2 * m_interval)
            return false;
        m_asked = true;
        return true;
    }
    /// Main thread. What arrived since the last take (`any` false: nothing),
    /// taken at `uptime`.
    Heard take(double uptime)
    {
        const std::lock_guard lock(m_mutex);
        m_asked = false;
        m_lastTakeUptime = uptime;
        return std::exchange(m_heard, Heard{});
    }

private:
    std::mutex m_mutex;
    double m_interval;
    std::optional<float> m_wakeAbove;
    Heard m_heard;
    bool m_asked = false;
    std::optional<double> m_lastTakeUptime;
};

} // namespace velm
