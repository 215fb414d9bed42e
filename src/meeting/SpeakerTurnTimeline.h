#pragma once

#include "meeting/SpeakerTranscriptRecords.h"

#include <optional>
#include <vector>

namespace velm {

/// A sorted index over one list of speaker turns, so the turns that matter
/// for a paragraph come from two binary searches instead of a scan.
struct SpeakerTurnTimeline {
    std::vector<LiveSpeakerSegment> turns;
    std::vector<std::size_t> startOrder; ///< positions by start, ties by position
    std::vector<std::size_t> endOrder;   ///< positions by end, ties by position
    float longestTurn = 0;
    /// Some turn has a time that is not finite: queries fall back to a scan.
    bool hasInvalidTiming = false;

    SpeakerTurnTimeline() = default;
    explicit SpeakerTurnTimeline(std::vector<LiveSpeakerSegment> turns);

    /// The turns overlapping the segment's time range, plus the nearest turn
    /// before and after it, in list order; all turns when the segment has no
    /// usable range.
    std::vector<LiveSpeakerSegment> candidates(const RecordingSegment& segment) const;

private:
    std::vector<LiveSpeakerSegment> scannedCandidates(float lo, float hi) const;
};

/// "[DIAR][<label>] t=…s speakers=… segs=… | A 0.0-2.0 | …": the merged turns
/// of a timeline on one log line.
QString diarizationSummaryLine(const QString& label, const std::vector<LiveSpeakerSegment>& segments);

} // namespace velm
