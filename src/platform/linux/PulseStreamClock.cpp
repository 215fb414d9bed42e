/*
 * Keeps the last three known origins in a ring, answers with their median, and limits how often
 * timing updates are asked for.
 */
#include "platform/linux/PulseStreamClock.h"

#include "util/SoundCaptureClock.h"

#include <algorithm>

namespace velm {

void PulseStreamClock::reset()
{
    // The old origins stay in the array; a count of 0 keeps them from being used.
    m_count = 0;
    m_next = 0;
    m_askedAt = {};
}

void PulseStreamClock::addOrigin(double origin)
{
    if (!SoundCaptureClock::isKnown(origin))
        return;
    m_origins[m_next] = origin;
    m_next = (m_next + 1) % m_origins.size();
    m_count = std::min(m_count + 1, m_origins.size());
}

double PulseStreamClock::origin() const
{
    if (m_count == 0)
        return SoundCaptureClock::kUnknown;
    // Fewer than three: the latest, as libpulse's own updates would date.
    if (m_count < m_origins.size())
        return m_origins[(m_next + m_origins.size() - 1) % m_origins.size()];
    std::array<double, 3> sorted = m_origins;
    std::sort(sorted.begin(), sorted.end());
    return sorted[1];
}

bool PulseStreamClock::refreshDue(std::chrono::steady_clock::time_point now)
{
    // A default time point means none was asked yet, so the first call is due.
    if (m_askedAt != std::chrono::steady_clock::time_point{} && now - m_askedAt < kRefresh)
        return false;
    m_askedAt = now;
    return true;
}

} // namespace velm
