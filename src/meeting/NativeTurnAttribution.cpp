// Native-turn attribution (every word goes through the streaming transcript
// attribution) and acoustic word boundaries (single words the turns clearly
// place with another speaker move to that speaker).
#include "meeting/SpeakerTranscriptBuilder.h"

#include "diarization/StreamingTranscriptAttribution.h"
#include "transcription/SegmentText.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

// For a word of 0.4 s to change speaker, the best speaker must cover at least 0.3 s of it, one of
// that speaker's turns touching the word must last 0.6 s or more, and all other speakers together
// may cover at most 0.04 s.
constexpr float kMoveCoverage = 0.75f;
constexpr float kMoveTurnSeconds = 0.6f;
constexpr float kOtherSpeakersShare = 0.1f;

// Both sides are compared after whitespace clean-up. Splitting a row by its words is allowed only
// on a match, since the text is then rebuilt from the words and a missing one would vanish from
// the transcript.
bool wordsSpellText(const std::vector<RecordingWordTiming>& words, const QString& text)
{
    QStringList texts;
    for (const RecordingWordTiming& word : words)
        texts << word.text;
    return joinedSegmentText(texts) == collapsedSegmentText(text);
}

// Words of zero length, equal starts and overlapping neighbours all pass. With
// `startsMustIncrease` a start may repeat but not go back.
bool timingsUsable(const std::vector<RecordingWordTiming>& words, bool startsMustIncrease)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        const RecordingWordTiming& word = words[i];
        if (!std::isfinite(word.start) || !std::isfinite(word.end) || word.end < word.start)
            return false;
        if (startsMustIncrease && i > 0 && word.start < words[i - 1].start)
            return false;
    }
    return true;
}

// Touching ends do not count: a turn from 1.0 to 2.0 does not overlap a word from 2.0 to 2.4.
bool overlaps(const LiveSpeakerSegment& turn, const RecordingWordTiming& word)
{
    return turn.start < word.end && turn.end > word.start;
}

} // namespace

std::vector<AttributedTranscriptSegment>
SpeakerTranscriptBuilder::nativeTurnSegments(const std::vector<RecordingSegment>& segments,
                                             const std::vector<LiveSpeakerSegment>& turns)
{
    // A segment with usable words becomes one unit per word; any other becomes a single unit with
    // an empty word list. `n` ties each unit to its segment.
    std::vector<Unit> units;
    for (std::size_t n = 0; n < segments.size(); ++n) {
        const RecordingSegment& segment = segments[n];
        if (segment.words && !segment.words->empty() && timingsUsable(*segment.words, true) &&
            wordsSpellText(*segment.words, segment.text)) {
            for (const RecordingWordTiming& word : *segment.words)
                units.push_back({n, word.text, word.start, word.end, {word}});
        } else {
            units.push_back({n, segment.text, segment.start, segment.end, {}});
        }
    }
    std::vector<StreamingTranscriptAttribution::Input> inputs;
    inputs.reserve(units.size());
    for (const Unit& unit : units)
        inputs.push_back({unit.start, unit.end, !unit.words.empty()});
    // Assignments are read by the same index as the units, so both lists must keep the same order.
    const auto assignments = StreamingTranscriptAttribution::assign(inputs, attributionTurns(turns));

    std::vector<AttributedTranscriptSegment> output;
    std::size_t phraseStart = 0;
    for (std::size_t k = 0; k < units.size() && k < assignments.size(); ++k) {
        const Unit& unit = units[k];
        const QString speaker = assignments[k].speaker.value_or(kIdentifyingSpeakersLabel);
        // `phraseStart` is the row count when a transcript segment begins. With three rows so far
        // it is 3, so the segment's first unit fails `3 < 3` below and opens a new row even if the
        // speaker is unchanged.
        if (k == 0 || units[k - 1].phraseIndex != unit.phraseIndex)
            phraseStart = output.size();
        const QString text = collapsedSegmentText(unit.text);
        // A segment never spans two transcript segments.
        if (!output.empty() && output.back().speaker == speaker && phraseStart < output.size()) {
            AttributedTranscriptSegment& last = output.back();
            // An empty text adds no stray space, yet the row's time range still grows to take in
            // the unit.
            if (!text.isEmpty())
                last.text = last.text.isEmpty() ? text : last.text + u' ' + text;
            last.start = std::min(last.start, unit.start);
            last.end = std::max(last.end, unit.end);
            if (!last.words.empty() && !unit.words.empty())
                last.words.insert(last.words.end(), unit.words.begin(), unit.words.end());
            else
                last.words.clear();
        } else {
            output.push_back({speaker, text, unit.start, unit.end, unit.words});
        }
    }
    return output;
}

// Each row is refined on its own, so a moved word is not joined to a neighbouring row, even one
// with the same speaker.
std::vector<AttributedTranscriptSegment>
SpeakerTranscriptBuilder::refineAcousticWordBoundaries(const std::vector<AttributedTranscriptSegment>& segments,
                                                       const std::vector<LiveSpeakerSegment>& turns)
{
    std::vector<AttributedTranscriptSegment> result;
    for (const AttributedTranscriptSegment& segment : segments) {
        auto refined = refineAcousticWordBoundaries(segment, turns);
        result.insert(result.end(), std::make_move_iterator(refined.begin()), std::make_move_iterator(refined.end()));
    }
    return result;
}

std::vector<AttributedTranscriptSegment>
SpeakerTranscriptBuilder::refineAcousticWordBoundaries(const AttributedTranscriptSegment& segment,
                                                       const std::vector<LiveSpeakerSegment>& turns)
{
    const auto& words = segment.words;
    // Out-of-order starts are accepted here, which is why the span below takes the minimum and
    // maximum over all words instead of the first start and last end.
    if (words.empty() || !wordsSpellText(words, segment.text) || !timingsUsable(words, false))
        return {segment};
    float spanStart = words.front().start;
    float spanEnd = words.front().end;
    for (const RecordingWordTiming& word : words) {
        spanStart = std::min(spanStart, word.start);
        spanEnd = std::max(spanEnd, word.end);
    }
    std::vector<LiveSpeakerSegment> nearby;
    for (const LiveSpeakerSegment& turn : turns) {
        if (turn.end > spanStart && turn.start < spanEnd)
            nearby.push_back(turn);
    }
    const auto converted = attributionTurns(nearby);

    std::vector<QString> labels;
    bool moved = false;
    for (const RecordingWordTiming& word : words) {
        const float duration = word.end - word.start;
        QString label = segment.speaker;
        // A word of zero length stays with the row's speaker; the limits below scale with duration
        // and would shrink to zero.
        if (duration > 0) {
            const auto ranked = SpeakerTurnAttribution::rankedWeights(
                SpeakerTurnAttribution::overlapWeights(converted, {word.start, word.end}));
            if (!ranked.empty()) {
                const auto& [best, coverage] = ranked.front();
                // The row's own speaker counts among the others when it is not the best, so a word
                // it still partly covers tends to stay.
                float others = 0;
                for (std::size_t i = 1; i < ranked.size(); ++i)
                    others += ranked[i].second;
                // The turn's whole length is measured, not the part inside the word, so a brief
                // interjection cannot pull a word over however well it covers it.
                const bool backedByLongTurn =
                    std::any_of(nearby.begin(), nearby.end(), [&](const LiveSpeakerSegment& t) {
                        return t.speaker == best && t.end - t.start >= kMoveTurnSeconds && overlaps(t, word);
                    });
                // Any overlap with a turn whose speaker is still being identified blocks the move,
                // however small the overlap.
                const bool placeholderOver =
                    std::any_of(nearby.begin(), nearby.end(), [&](const LiveSpeakerSegment& t) {
                        return t.speaker == kIdentifyingSpeakersLabel && overlaps(t, word);
                    });
                // Take a word of 0.4 s in A's row, with weights of 0.35 s for B and 0.03 s for A.
                // It moves to B if a B turn of at least 0.6 s touches it; with 0.05 s for A it
                // would stay.
                if (!best.isEmpty() && best != segment.speaker && coverage >= kMoveCoverage * duration &&
                    backedByLongTurn && !placeholderOver && others <= kOtherSpeakersShare * duration) {
                    label = best;
                    moved = true;
                }
            }
        }
        labels.push_back(label);
    }
    // Returning the original keeps its own text and time range, which the rebuild below would
    // replace with those of the words.
    if (!moved)
        return {segment};

    std::vector<AttributedTranscriptSegment> output;
    // Runs of equal labels become rows: labels A, A, B, A give three rows, with the first two
    // words together. The rows keep the word order, and their times come from the words alone.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const RecordingWordTiming& word = words[i];
        if (!output.empty() && output.back().speaker == labels[i]) {
            AttributedTranscriptSegment& last = output.back();
            last.text = joinedSegmentText({last.text, word.text});
            last.start = std::min(last.start, word.start);
            last.end = std::max(last.end, word.end);
            last.words.push_back(word);
        } else {
            output.push_back({labels[i], collapsedSegmentText(word.text), word.start, word.end, {word}});
        }
    }
    return output;
}

} // namespace velm
