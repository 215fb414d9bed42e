/*
 * Indexes a list of speaker turns once, so that the turns near a paragraph can be looked up
 * repeatedly without walking the list. The constructor sorts list positions by start and by end
 * and notes the longest turn; the lookup combines these to find overlapping turns and the nearest
 * neighbour on each side. If some time is not finite, the index is not built and a linear scan
 * gives the answer. The turn list must not change after construction, because the orders hold
 * positions into it. A separate function condenses a timeline into one log line.
 */
#include "meeting/SpeakerTurnTimeline.h"

#include "meeting/SpeakerTranscriptBuilder.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velm {

namespace {
/// Reach below the earliest start that can still overlap a range.
constexpr float kSearchSlack = 1.0f;
} // namespace

// Comparisons with NaN would give the sorts no valid order, so the check covers the whole list
// first. On a bad time both orders stay empty and `hasInvalidTiming` sends queries to the scan.
SpeakerTurnTimeline::SpeakerTurnTimeline(std::vector<LiveSpeakerSegment> list) : turns(std::move(list))
{
    for (const LiveSpeakerSegment& turn : turns) {
        if (!std::isfinite(turn.start) || !std::isfinite(turn.end)) {
            hasInvalidTiming = true;
            return;
        }
    }
    startOrder.resize(turns.size());
    std::iota(startOrder.begin(), startOrder.end(), std::size_t(0));
    endOrder = startOrder;
    std::stable_sort(startOrder.begin(), startOrder.end(),
                     [this](std::size_t a, std::size_t b) { return turns[a].start < turns[b].start; });
    std::stable_sort(endOrder.begin(), endOrder.end(),
                     [this](std::size_t a, std::size_t b) { return turns[a].end < turns[b].end; });
    for (const LiveSpeakerSegment& turn : turns)
        longestTurn = std::max(longestTurn, turn.end - turn.start);
}

// Three searches fill `chosen`: overlapping turns, the last one ending by `lo`, and the first one
// starting from `hi` on. The result must match scannedCandidates, including which turn wins a tie.
std::vector<LiveSpeakerSegment> SpeakerTurnTimeline::candidates(const RecordingSegment& segment) const
{
    const auto range = SpeakerTranscriptBuilder::timeRange(segment);
    if (!range)
        return turns;
    const auto [lo, hi] = *range;
    if (hasInvalidTiming)
        return scannedCandidates(lo, hi);

    std::vector<std::size_t> chosen;
    const auto startAtLeast = [this](float t) {
        return std::lower_bound(startOrder.begin(), startOrder.end(), t,
                                [this](std::size_t i, float value) { return turns[i].start < value; });
    };
    const auto firstAtOrAfterHi = startAtLeast(hi);
    // No turn is longer than `longestTurn`, so one starting earlier than that before `lo` cannot
    // reach the range; the slack leaves room for float rounding. With a longest turn of 10 and the
    // range 100-105 the walk starts at 89.
    for (auto it = startAtLeast(lo - longestTurn - kSearchSlack); it < firstAtOrAfterHi; ++it) {
        if (turns[*it].end > lo)
            chosen.push_back(*it);
    }
    const auto firstEndingAfterLo = std::upper_bound(
        endOrder.begin(), endOrder.end(), lo, [this](float value, std::size_t i) { return value < turns[i].end; });
    if (firstEndingAfterLo != endOrder.begin()) {
        const float greatest = turns[*(firstEndingAfterLo - 1)].end;
        // Several turns may share the greatest end; this picks the earliest in the list, as the
        // strict comparison in the scan does.
        const auto first = std::lower_bound(endOrder.begin(), firstEndingAfterLo, greatest,
                                            [this](std::size_t i, float value) { return turns[i].end < value; });
        chosen.push_back(*first);
    }
    for (auto it = firstAtOrAfterHi; it != startOrder.end(); ++it) {
        // A turn with its end before its start can begin after `hi` and still end by `lo`. The
        // scan counts it as lying before, so it is passed over here.
        if (turns[*it].end > lo) {
            chosen.push_back(*it);
            break;
        }
    }
    // Positions were gathered by time; sorting them restores list order.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    std::vector<LiveSpeakerSegment> result;
    result.reserve(chosen.size());
    for (std::size_t i : chosen)
        result.push_back(turns[i]);
    return result;
}

// Comparisons with NaN are false, so a turn whose NaN time makes it fail both side tests counts as
// overlapping and is kept.
std::vector<LiveSpeakerSegment> SpeakerTurnTimeline::scannedCandidates(float lo, float hi) const
{
    std::optional<std::size_t> before;
    std::optional<std::size_t> after;
    std::vector<bool> overlapping(turns.size(), false);
    for (std::size_t i = 0; i < turns.size(); ++i) {
        const LiveSpeakerSegment& turn = turns[i];
        if (lo >= turn.end) {
            // Strict, so the first of several equal ends stays chosen.
            if (!before || turn.end > turns[*before].end)
                before = i;
        } else if (turn.start >= hi) {
            if (!after || turn.start < turns[*after].start)
                after = i;
        } else {
            overlapping[i] = true;
        }
    }
    std::vector<LiveSpeakerSegment> result;
    for (std::size_t i = 0; i < turns.size(); ++i) {
        if (overlapping[i] || before == i || after == i)
            result.push_back(turns[i]);
    }
    return result;
}

QString diarizationSummaryLine(const QString& label, const std::vector<LiveSpeakerSegment>& segments)
{
    std::vector<LiveSpeakerSegment> merged;
    for (const LiveSpeakerSegment& segment : SpeakerTranscriptBuilder::sortedByStart(segments)) {
        if (!merged.empty() && merged.back().speaker == segment.speaker && segment.start - merged.back().end <= 0.5f)
            merged.back().end = std::max(merged.back().end, segment.end);
        else
            merged.push_back(segment);
    }
    // The last turn by start need not end last: with A 0-9 and B 2-4, t is 9. An empty timeline
    // reports t=0.0.
    float t = merged.empty() ? 0.0f : merged.front().end;
    QSet<QString> speakers;
    QStringList items;
    for (const LiveSpeakerSegment& segment : merged) {
        t = std::max(t, segment.end);
        speakers.insert(segment.speaker);
        items << segment.speaker + QString::asprintf(" %.1f-%.1f", double(segment.start), double(segment.end));
    }
    return QStringLiteral("[DIAR][%1] ").arg(label) +
           QString::asprintf("t=%.1fs speakers=%d segs=%d | ", double(t), int(speakers.size()), int(merged.size())) +
           items.join(QStringLiteral(" | "));
}

} // namespace velm
