/*
 * Turns peaks arriving at any pace into bar heights at a limited step rate. `update` keeps the
 * loudest peak of each channel until a step is due; `step` then converts it to decibels, adapts
 * ceiling and floor, and pushes one smoothed value into the history.
 */
#include "meeting/session/MeetingPillWaveform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

MeetingPillWaveform::MeetingPillWaveform(double ceilingDecay) : m_ceilingDecay(ceilingDecay)
{
    reset();
}

void MeetingPillWaveform::resetChannel(Channel& channel)
{
    channel = Channel{};
    // Infinity lets the first finite level become the floor at once.
    channel.noise = std::numeric_limits<double>::infinity();
}

void MeetingPillWaveform::reset()
{
    resetChannel(m_mic);
    resetChannel(m_system);
    m_lastStepAt.reset();
}

void MeetingPillWaveform::update(float micPeak, float systemPeak, const QDateTime& now)
{
    // A NaN never compares greater, so it leaves the pending peak alone.
    if (m_mic.pendingPeak <= micPeak)
        m_mic.pendingPeak = micPeak;
    if (m_system.pendingPeak <= systemPeak)
        m_system.pendingPeak = systemPeak;
    if (m_lastStepAt) {
        const double elapsed = double(m_lastStepAt->msecsTo(now)) / 1000.0;
        // Too early for a step: the peaks stay pending and count in the next one.
        if (elapsed < kStepSeconds)
            return;
    }
    m_lastStepAt = now;
    step(m_mic);
    step(m_system);
}

void MeetingPillWaveform::step(Channel& channel) const
{
    const double peak = double(channel.pendingPeak);
    const double db = peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
    // Half the gap upwards, so -40 with a peak at -20 gives -30; downwards a tenth of the decay,
    // and not below the current level.
    if (db > channel.ceiling)
        channel.ceiling += (db - channel.ceiling) * 0.5;
    else if (db > -40)
        channel.ceiling = std::max(channel.ceiling - m_ceilingDecay * 0.1, db);
    if (std::isfinite(db))
        channel.noise = db < channel.noise ? db : std::min(channel.noise + 0.1, db);

    int target = 0;
    if (std::isfinite(db)) {
        double lo = std::max(channel.ceiling - 30, channel.noise + 8);
        // Keeps the range at least 6 dB wide, so the division below can't be by zero. With ceiling
        // -20 and noise -60, `lo` is -50 and a level of -35 gives target 25.
        lo = std::min(channel.ceiling - 6, lo);
        const double norm = (db - lo) / (channel.ceiling - lo);
        if (norm >= 0)
            target = int(std::lround(std::min(norm, 1.0) * 50));
    }
    const int previous = channel.levels[0];
    const int delta = target - previous;
    const double factor = delta > 0 ? 0.5 : 0.45;
    const int value = int(std::lround(previous + delta * factor));
    channel.levels = {value, channel.levels[0], channel.levels[1], channel.levels[2]};
    channel.pendingPeak = 0;
}

} // namespace velm
