// The turn queries of the speaker transcript builder: clean-up of raw turns,
// time ranges, nearest speaker and turn support.
#include "meeting/SpeakerTranscriptBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

// Merging comes before the length test, so pieces too short on their own can survive together.
// With a gap of 0.5 and a minimum of 1.0, A 0.0-0.6 and A 0.8-1.4 become A 0.0-1.4, which is kept.
// A short B turn between two A turns keeps them apart even though B itself is dropped afterwards.
std::vector<LiveSpeakerSegment> SpeakerTranscriptBuilder::normalizedTurns(const std::vector<LiveSpeakerSegment>& turns,
                                                                          float mergeGap, float minimumDuration)
{
    std::vector<LiveSpeakerSegment> merged;
    for (const LiveSpeakerSegment& turn : turns) {
        if (!merged.empty() && merged.back().speaker == turn.speaker && turn.start - merged.back().end <= mergeGap)
            merged.back().end = std::max(merged.back().end, turn.end);
        else
            merged.push_back(turn);
    }
    std::vector<LiveSpeakerSegment> kept;
    for (LiveSpeakerSegment& turn : merged) {
        if (turn.end - turn.start >= minimumDuration)
            kept.push_back(std::move(turn));
    }
    return kept;
}

std::vector<LiveSpeakerSegment> SpeakerTranscriptBuilder::sortedByStart(const std::vector<LiveSpeakerSegment>& turns)
{
    std::vector<LiveSpeakerSegment> sorted = turns;
    // Stable, so turns with equal starts keep their list order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LiveSpeakerSegment& a, const LiveSpeakerSegment& b) { return a.start < b.start; });
    return sorted;
}

// A segment 2.0-4.0 with a word at 1.8-2.1 gives 1.8-4.0. One word time that is not finite
// discards the whole range.
std::optional<std::pair<float, float>> SpeakerTranscriptBuilder::timeRange(const RecordingSegment& segment)
{
    float start = segment.start;
    float end = segment.end;
    if (segment.words) {
        for (const RecordingWordTiming& word : *segment.words) {
            start = std::min(start, word.start);
            end = std::max(end, word.end);
        }
    }
    // std::min/max keep a NaN only in some positions: check every time.
    bool finite =
        std::isfinite(start) && std::isfinite(end) && std::isfinite(segment.start) && std::isfinite(segment.end);
    if (segment.words) {
        for (const RecordingWordTiming& word : *segment.words)
            finite = finite && std::isfinite(word.start) && std::isfinite(word.end);
    }
    if (!finite || !(start < end))
        return std::nullopt;
    return std::pair{start, end};
}

std::vector<SpeakerTurnAttribution::Turn>
SpeakerTranscriptBuilder::attributionTurns(const std::vector<LiveSpeakerSegment>& turns)
{
    std::vector<SpeakerTurnAttribution::Turn> result;
    result.reserve(turns.size());
    for (const LiveSpeakerSegment& turn : turns) {
        if (turn.speaker != kIdentifyingSpeakersLabel)
            result.push_back({turn.start, turn.end, turn.speaker});
    }
    return result;
}

// A turn that overlaps the range has gap 0. For the range 5-6, A 1-4 and B 7-9 are both 1 away and
// A wins because it lies before. Without `maximumGap` a turn at whatever distance qualifies, so
// none is returned only for an empty list.
std::optional<QString> SpeakerTranscriptBuilder::nearestSpeaker(float start, float end,
                                                                const std::vector<LiveSpeakerSegment>& turns,
                                                                std::optional<float> maximumGap)
{
    const LiveSpeakerSegment* best = nullptr;
    float bestGap = std::numeric_limits<float>::infinity();
    bool bestLiesBefore = false;
    for (const LiveSpeakerSegment& turn : turns) {
        const bool liesBefore = start >= turn.end;
        const float gap = liesBefore ? start - turn.end : turn.start >= end ? turn.start - end : 0.0f;
        if (maximumGap && gap > *maximumGap)
            continue;
        if (best == nullptr || gap < bestGap || (gap == bestGap && liesBefore && !bestLiesBefore)) {
            best = &turn;
            bestGap = gap;
            bestLiesBefore = liesBefore;
        }
    }
    if (best == nullptr)
        return std::nullopt;
    return best->speaker;
}

// Speaker and start come from the first segment and the end from the last, so the group must hold
// one speaker in time order, as groupedBySpeaker describes its groups. Over a span of 10 s, 7 s of
// overlap gives 0.7 and passes; 5 s gives 0.5 and fails.
bool SpeakerTranscriptBuilder::isSpeakerSupported(const std::vector<AttributedTranscriptSegment>& group,
                                                  const std::vector<LiveSpeakerSegment>& turns,
                                                  float minimumTurnDuration)
{
    if (group.empty())
        return false;
    const QString& speaker = group.front().speaker;
    const float start = group.front().start;
    const float span = group.back().end - start;
    // Besides ruling out unknown speakers this guards the division below; written as a negated
    // comparison, it also rejects a NaN span.
    if (speaker.isEmpty() || speaker == kIdentifyingSpeakersLabel || !(span > 0))
        return false;
    std::vector<LiveSpeakerSegment> longEnough;
    for (const LiveSpeakerSegment& turn : turns) {
        // Short turns go before the overlap is measured, so many of them cannot add up to support.
        if (turn.end - turn.start >= minimumTurnDuration)
            longEnough.push_back(turn);
    }
    const auto weights =
        SpeakerTurnAttribution::overlapWeights(attributionTurns(longEnough), {start, group.back().end});
    const auto it = weights.find(speaker);
    const float overlap = it != weights.end() ? it->second : 0.0f;
    return overlap / span >= 0.6f;
}

} // namespace velm
