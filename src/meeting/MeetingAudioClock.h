#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace velm {

/// Maps positions on a meeting recording's sample timeline to wall-clock
/// times. Capture can pause and resume, so each uninterrupted stretch of
/// capture (an epoch) keeps where it lies on the timeline and when it began.
/// Wall-clock times are seconds since 1970 (UTC), with sub-millisecond
/// precision. A plain value; owned by the meeting controller.
struct MeetingAudioClock {
    struct Epoch {
        qint64 firstSample = 0;
        qint64 endSample = 0; ///< Just after the last sample written; never below firstSample.
        double startedAt = 0; ///< Wall-clock time of the first sample.
        bool operator==(const Epoch&) const = default;
    };
    /// A closed wall-clock interval.
    struct WallClockRange {
        double start = 0;
        double end = 0;
        bool operator==(const WallClockRange&) const = default;
    };

    double sampleRate = 16000;
    std::vector<Epoch> epochs;
    /// Where the next epoch begins; set at a start or resume (to the samples
    /// written so far), cleared when the epoch begins.
    std::optional<qint64> nextEpochSample = 0;

    /// Begins the due epoch with a captured buffer of `sampleCount` samples
    /// received at `receivedAt`: its first sample was heard that buffer's
    /// duration earlier.
    void beginEpochIfNeeded(qint64 sampleCount, double receivedAt);
    /// The timeline position of a wall-clock time by the newest epoch, never
    /// before that epoch's first sample; none without an epoch.
    std::optional<qint64> sampleIndex(double at) const;
    /// Extends the newest epoch to `position` (never shortens it).
    void advance(qint64 position);
    /// The wall-clock intervals a span of the recording (seconds) covers, one
    /// per epoch it touches; empty for a non-finite or empty span.
    std::vector<WallClockRange> wallClockRanges(float from, float to) const;

    bool operator==(const MeetingAudioClock&) const = default;
};

} // namespace velm
