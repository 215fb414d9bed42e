#pragma once

#include "transcription/RecordingSegment.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace velm {

/// Meeting audio runs at this rate; every position is a sample count from the
/// first sample of the recording.
inline constexpr qint64 kMeetingSampleRate = 16000;

/// A half-open range of meeting sample positions.
struct SampleRange {
    qint64 lower = 0;
    qint64 upper = 0;

    bool isEmpty() const { return upper <= lower; }
    qint64 length() const { return std::max<qint64>(0, upper - lower); }
    bool contains(qint64 position) const { return position >= lower && position < upper; }
    bool operator==(const SampleRange&) const = default;
};

/// How the meeting transcriber cuts the growing recording into chunks.
struct MeetingChunkConfig {
    qint64 minChunkSamples = 48000;
    qint64 capSamples = 80000;
    qint64 overlapSamples = 8000;
    qint64 boundarySilenceSamples = 8000;
    qint64 trailingSilenceSamples = 16000;
    qint64 maxPendingSamples = 14400000; ///< 15 minutes of backlog.
    double watchdogIntervalSeconds = 5.0;
    qint64 hardCutLookaheadSamples = 0;

    /// A copy whose cap, minimum chunk and trailing silence follow a cap in
    /// seconds: cap = seconds × 16000 (fraction dropped), minimum = cap / 3
    /// within 16000...24000, trailing = cap / 5 within 6400...11200. Seconds
    /// that are not finite, negative or too large leave the copy unchanged.
    MeetingChunkConfig withCap(double seconds) const;

    bool operator==(const MeetingChunkConfig&) const = default;
};

/// Which backend family a meeting's chunks go to.
enum class MeetingChunkBackendProfile { standard, k4Cloud };

QString rawValue(MeetingChunkBackendProfile profile);
/// None for any text but "standard" and "k4Cloud".
std::optional<MeetingChunkBackendProfile> meetingChunkBackendProfile(const QString& raw);

/// One chunk to transcribe: the part of the meeting it answers for, and the
/// audio handed to the voice model (widened by the overlap where audio exists).
struct MeetingChunkPlan {
    SampleRange nominalRange;
    SampleRange audioRange;
    bool operator==(const MeetingChunkPlan&) const = default;
};

/// One transcribed chunk on the meeting's clock.
struct MeetingChunkResult {
    SampleRange nominalRange;
    SampleRange audioRange;
    QString text;
    std::vector<RecordingSegment> segments;
    bool operator==(const MeetingChunkResult&) const = default;
};

/// What one planning step decided.
struct MeetingChunkDecision {
    enum class Kind { wait, skip, chunk };
    Kind kind = Kind::wait;
    qint64 skipTarget = 0; ///< skip: treat audio up to here as silence.
    MeetingChunkPlan plan; ///< chunk: transcribe this now.

    static MeetingChunkDecision waiting() { return {}; }
    static MeetingChunkDecision skip(qint64 target) { return {Kind::skip, target, {}}; }
    static MeetingChunkDecision chunk(MeetingChunkPlan plan) { return {Kind::chunk, 0, plan}; }
    bool operator==(const MeetingChunkDecision&) const = default;
};

/// Decides from the first untranscribed sample `from`, the end of the usable
/// audio `to` and the speech runs found in between (ascending, none before
/// `from`) whether to cut a chunk, skip silence or wait for more audio.
/// `isFinal` makes `to` a hard boundary. Pure; any thread.
MeetingChunkDecision planNextChunk(qint64 from, qint64 to, const std::vector<SampleRange>& speech, bool isFinal,
                                   const MeetingChunkConfig& config);

/// Sorts a list in place by the sample each entry starts at; entries with
/// equal starts keep their order. The transcriber keeps its pending chunks,
/// externally transcribed ranges and chunk results this way.
template <typename List, typename StartOf> void sortByStartSample(List& list, StartOf startOf)
{
    std::stable_sort(list.begin(), list.end(),
                     [&startOf](const auto& a, const auto& b) { return startOf(a) < startOf(b); });
}

} // namespace velm
