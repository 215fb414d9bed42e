/*
 * Turns timed paragraphs and speaker turns into speaker-labelled text. For each paragraph, build
 * finds the turns that matter, cuts at speaker changes, picks a speaker for each piece and smooths
 * out doubtful ones, carrying the last known speaker on to the next paragraph. Native turns skip
 * all of this and go to nativeTurnSegments. Separately, blocks regroups labelled segments into
 * display blocks, using temporary speaker numbers because the block policy works on recording
 * segments.
 */
#include "meeting/SpeakerTranscriptBuilder.h"

#include "meeting/SpeakerTurnTimeline.h"
#include "transcription/SegmentText.h"

#include <algorithm>

namespace velm {

namespace {

constexpr float kTurnMergeGap = 0.5f;
constexpr float kMinimumTurnSeconds = 0.3f;
// Applies to live results only; final ones search without a limit.
constexpr float kLiveNearestTurnLimit = 2.0f;
constexpr float kPlaceholderAfterLastTurn = 5.0f;
constexpr float kFlickerSeconds = 0.5f;
constexpr float kFlickerTurnSeconds = 0.5f;
constexpr float kWeakPieceSeconds = 1.5f;

std::vector<AttributedTranscriptSegment> flattened(const std::vector<std::vector<AttributedTranscriptSegment>>& groups)
{
    std::vector<AttributedTranscriptSegment> all;
    for (const auto& group : groups)
        all.insert(all.end(), group.begin(), group.end());
    return all;
}

} // namespace

std::vector<AttributedTranscriptSegment>
SpeakerTranscriptBuilder::build(const std::vector<RecordingSegment>& paragraphs,
                                const std::vector<LiveSpeakerSegment>& turns, bool isFinal,
                                bool preservesAcousticWordBoundaries, bool usesNativeSpeakerTurns)
{
    if (usesNativeSpeakerTurns)
        return nativeTurnSegments(paragraphs, turns);

    const std::vector<LiveSpeakerSegment> normalized = normalizedTurns(turns, kTurnMergeGap, kMinimumTurnSeconds);
    const SpeakerTurnTimeline timeline(normalized);
    // Taken over all turns because the one that starts last need not be the one that ends last.
    std::optional<float> latestTurnEnd;
    for (const LiveSpeakerSegment& turn : normalized)
        latestTurnEnd = latestTurnEnd ? std::max(*latestTurnEnd, turn.end) : turn.end;
    // A final search for the nearest turn has no limit, so without this rule speech long after the
    // last turn would be given to whoever spoke near the end.
    const bool placeholderRule = isFinal && latestTurnEnd.has_value();
    const std::optional<float> nearestLimit = isFinal ? std::nullopt : std::optional<float>(kLiveNearestTurnLimit);

    // The last identified speaker of the paragraphs so far.
    std::optional<QString> carried;
    std::vector<AttributedTranscriptSegment> result;
    for (const RecordingSegment& paragraph : paragraphs) {
        const std::vector<LiveSpeakerSegment> candidates = timeline.candidates(paragraph);
        // Without candidates the paragraph stays whole and keeps the placeholder; the carried
        // speaker is not used for it.
        const std::vector<RecordingSegment> pieces = candidates.empty() ? std::vector<RecordingSegment>{paragraph}
                                                                        : splitAtSpeakerChanges(paragraph, candidates);
        std::vector<SpeakerTurnAttribution::Turn> candidateTurns;
        for (const LiveSpeakerSegment& turn : candidates)
            candidateTurns.push_back({turn.start, turn.end, turn.speaker});

        // Starts from the carried speaker and follows the pieces within this paragraph. It is
        // separate from the carried one because smoothing may still relabel these pieces.
        std::optional<QString> working = carried;
        std::vector<AttributedTranscriptSegment> attributed;
        for (const RecordingSegment& piece : pieces) {
            QString speaker = kIdentifyingSpeakersLabel;
            if (!candidates.empty()) {
                const QString dominant =
                    SpeakerTurnAttribution::dominantSpeaker(candidateTurns, {piece.start, piece.end});
                if (!dominant.isEmpty())
                    speaker = dominant;
                else if (placeholderRule && piece.start - *latestTurnEnd > kPlaceholderAfterLastTurn)
                    speaker = kIdentifyingSpeakersLabel;
                else if (auto nearest = nearestSpeaker(piece.start, piece.end, candidates, nearestLimit))
                    speaker = *nearest;
                else if (working)
                    speaker = *working;
            }
            // The placeholder never replaces a known speaker, so a later piece can still fall back
            // to that one.
            if (speaker != kIdentifyingSpeakersLabel)
                working = speaker;
            attributed.push_back({speaker, collapsedSegmentText(piece.text), piece.start, piece.end,
                                  piece.words.value_or(std::vector<RecordingWordTiming>{})});
        }

        std::vector<AttributedTranscriptSegment> smoothed = smoothedPieces(attributed, candidates);
        // Reads the smoothed labels from the end, so a speaker who was smoothed away is not
        // carried on. If no piece is identified, the earlier value stays.
        for (auto it = smoothed.rbegin(); it != smoothed.rend(); ++it) {
            if (it->speaker != kIdentifyingSpeakersLabel) {
                carried = it->speaker;
                break;
            }
        }
        result.insert(result.end(), std::make_move_iterator(smoothed.begin()), std::make_move_iterator(smoothed.end()));
    }
    // Refines with the turns as they were passed in, not the normalized ones.
    if (preservesAcousticWordBoundaries)
        return refineAcousticWordBoundaries(result, turns);
    return result;
}

// Joins neighbours only: A, A, B, A gives three groups. No group is ever empty, which the callers
// rely on when they take front and back.
std::vector<std::vector<AttributedTranscriptSegment>>
SpeakerTranscriptBuilder::groupedBySpeaker(const std::vector<AttributedTranscriptSegment>& segments)
{
    std::vector<std::vector<AttributedTranscriptSegment>> groups;
    for (const AttributedTranscriptSegment& segment : segments) {
        if (!groups.empty() && groups.back().front().speaker == segment.speaker)
            groups.back().push_back(segment);
        else
            groups.push_back({segment});
    }
    return groups;
}

// Works in two passes: first it relabels flickers between two groups of one speaker, then it
// absorbs short unsupported pieces into the speaker before and joins neighbours. The pieces must
// be in time order.
std::vector<AttributedTranscriptSegment>
SpeakerTranscriptBuilder::smoothedPieces(const std::vector<AttributedTranscriptSegment>& pieces,
                                         const std::vector<LiveSpeakerSegment>& turns)
{
    auto groups = groupedBySpeaker(pieces);
    // A flicker needs a neighbour on both sides, hence more than two groups. Each relabelling
    // makes groups merge at the next regrouping, so the count falls and the loop ends.
    while (groups.size() > 2) {
        bool changed = false;
        for (std::size_t i = 1; i + 1 < groups.size(); ++i) {
            auto& group = groups[i];
            const QString& before = groups[i - 1].front().speaker;
            // For A 0 to 3, B 3 to 3.4, A 3.4 to 6, the middle lasts 0.4 s and becomes A, unless
            // the turns support B there.
            if (group.front().speaker == before || before != groups[i + 1].front().speaker ||
                !(group.back().end - group.front().start < kFlickerSeconds) ||
                isSpeakerSupported(group, turns, kFlickerTurnSeconds))
                continue;
            for (auto& piece : group)
                piece.speaker = before;
            changed = true;
        }
        if (!changed)
            break;
        groups = groupedBySpeaker(flattened(groups));
    }

    std::vector<AttributedTranscriptSegment> output;
    QString current;
    for (const auto& group : groups) {
        const AttributedTranscriptSegment& only = group.front();
        // Only a group of one piece can be weak; several pieces in a row for one speaker are taken
        // as evidence enough.
        const bool weak =
            group.size() == 1 && only.end - only.start < kWeakPieceSeconds && !isSpeakerSupported(group, turns, 0.0f);
        // The first group always sets the speaker, as there is nobody before it to join. A weak
        // group leaves the current speaker unchanged, so a return to that speaker continues the
        // same output entry.
        if (output.empty() || !(only.speaker == current || weak))
            current = only.speaker;
        for (const AttributedTranscriptSegment& piece : group) {
            if (!output.empty() && output.back().speaker == current) {
                AttributedTranscriptSegment& last = output.back();
                last.text += u' ' + piece.text;
                last.end = piece.end;
                // Word timings must cover the whole text or be absent. Once one side has none, the
                // list is cleared, and being empty it stays so for every later piece joined to
                // this entry.
                if (!last.words.empty() && !piece.words.empty())
                    last.words.insert(last.words.end(), piece.words.begin(), piece.words.end());
                else
                    last.words.clear();
            } else {
                output.push_back({current, piece.text, piece.start, piece.end, piece.words});
            }
        }
    }
    return output;
}

// Numbers speakers 0, 1, 2 in order of first appearance. The caller owns the map and must pass the
// same one for all segments of a transcript, or one label could get different numbers.
RecordingSegment SpeakerTranscriptBuilder::numberedSegment(const AttributedTranscriptSegment& segment,
                                                           QHash<QString, qint64>& speakerNumbers)
{
    auto it = speakerNumbers.find(segment.speaker);
    if (it == speakerNumbers.end())
        it = speakerNumbers.insert(segment.speaker, qint64(speakerNumbers.size()));
    RecordingSegment numbered;
    numbered.text = segment.text;
    numbered.start = segment.start;
    numbered.end = segment.end;
    numbered.speaker = it.value();
    if (!segment.words.empty())
        numbered.words = segment.words;
    return numbered;
}

std::vector<AttributedTranscriptSegment>
SpeakerTranscriptBuilder::blocks(const std::vector<AttributedTranscriptSegment>& segments,
                                 const MeetingTranscriptBlockPolicy::Configuration& configuration)
{
    QHash<QString, qint64> speakerNumbers;
    std::vector<RecordingSegment> numbered;
    numbered.reserve(segments.size());
    // Exactly one entry per segment, in the same order, because sourceIndex below is used to index
    // the original list.
    for (const AttributedTranscriptSegment& segment : segments)
        numbered.push_back(numberedSegment(segment, speakerNumbers));

    std::vector<AttributedTranscriptSegment> result;
    for (const auto& block : MeetingTranscriptBlockPolicy::split(numbered, configuration)) {
        if (block.empty())
            continue;
        AttributedTranscriptSegment joined;
        // Takes the label back from the source segment, as the numbers mean nothing outside this
        // call.
        joined.speaker = segments[std::size_t(block.front().sourceIndex)].speaker;
        joined.start = block.front().segment.start;
        joined.end = block.front().segment.end;
        QStringList texts;
        for (const auto& piece : block) {
            texts << piece.segment.text;
            // The last piece need not end last when pieces overlap, so the latest end is kept.
            joined.end = std::max(joined.end, piece.segment.end);
            if (piece.segment.words)
                joined.words.insert(joined.words.end(), piece.segment.words->begin(), piece.segment.words->end());
        }
        joined.text = joinedSegmentText(texts);
        result.push_back(std::move(joined));
    }
    return result;
}

} // namespace velm
