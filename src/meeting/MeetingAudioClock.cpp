/*
 * Keeps the list of capture epochs and converts between sample positions and wall-clock times
 * through it. A new epoch starts empty and grows by advance(); sampleIndex() reads only the newest
 * one, wallClockRanges() all of them.
 */
#include "meeting/MeetingAudioClock.h"

#include <algorithm>
#include <cmath>

namespace velm {

void MeetingAudioClock::beginEpochIfNeeded(qint64 sampleCount, double receivedAt)
{
    if (sampleCount < 1 || !nextEpochSample)
        return;
    // 1600 samples received at 100.0 s were first heard at 99.9 s.
    epochs.push_back({*nextEpochSample, *nextEpochSample, receivedAt - double(sampleCount) / sampleRate});
    nextEpochSample.reset();
}

std::optional<qint64> MeetingAudioClock::sampleIndex(double at) const
{
    if (epochs.empty())
        return std::nullopt;
    const Epoch& newest = epochs.back();
    // std::round rounds halves away from zero.
    const double offset = std::round((at - newest.startedAt) * sampleRate);
    // Written negated so that a NaN offset also lands on the first sample.
    if (!(offset >= 1))
        return newest.firstSample;
    return newest.firstSample + qint64(offset);
}

void MeetingAudioClock::advance(qint64 position)
{
    if (epochs.empty())
        return;
    epochs.back().endSample = std::max(epochs.back().endSample, position);
}

std::vector<MeetingAudioClock::WallClockRange> MeetingAudioClock::wallClockRanges(float from, float to) const
{
    std::vector<WallClockRange> ranges;
    if (!std::isfinite(from) || !std::isfinite(to) || !(from < to))
        return ranges;
    for (const Epoch& epoch : epochs) {
        const double spanStart = double(epoch.firstSample) / sampleRate;
        const double spanEnd = double(epoch.endSample) / sampleRate;
        const double lo = std::max(double(from), spanStart);
        const double hi = std::min(double(to), spanEnd);
        // With epochs of samples 0 to 32000 from 100 s and 32000 to 64000 from 150 s, the span 1
        // to 3 s gives 101 to 102 and 150 to 151.
        if (hi > lo)
            ranges.push_back({epoch.startedAt + (lo - spanStart), epoch.startedAt + (hi - spanStart)});
    }
    return ranges;
}

} // namespace velm
