/*
 * Puts speaker numbers on transcript segments by matching them in time with diarized turns. Native
 * turns are handed to SpeakerTranscriptBuilder and its regrouped text is copied back into
 * recording segments; otherwise each word is labelled, the labels are smoothed into runs, and one
 * segment is made per run. Labels stay text until the last step, so a label that is not a number
 * leaves its segment without a speaker. Nothing is kept between calls.
 */
#include "meeting/SpeakerAttribution.h"

#include "meeting/SpeakerTranscriptBuilder.h"
#include "transcription/SegmentText.h"

#include <limits>

namespace velm {

namespace {

constexpr float kNearestTurnLimit = 5.0f;

/// The label of the turn overlapping [start, end] most (the earlier turn on
/// ties), else of the nearest turn within 5 s (likewise), else none.
std::optional<QString> labelFor(float start, float end, const std::vector<LabeledSegment>& turns)
{
    const LabeledSegment* best = nullptr;
    float bestOverlap = 0;
    for (const LabeledSegment& turn : turns) {
        // Negative when the two spans are apart. Since the best starts at 0 and the test is
        // strict, merely touching a turn does not count as overlap.
        const float overlap = std::min(end, turn.end) - std::max(start, turn.start);
        if (overlap > bestOverlap) {
            best = &turn;
            bestOverlap = overlap;
        }
    }
    if (best != nullptr)
        return best->speaker;
    float bestGap = std::numeric_limits<float>::infinity();
    for (const LabeledSegment& turn : turns) {
        // For a span 10 to 11, a turn ending at 7 has gap 3 and is near enough; one starting at 17
        // has gap 6 and is not. The 0 case catches a span of no length inside a turn, which has no
        // overlap but still belongs there.
        const float gap = turn.end <= start ? start - turn.end : turn.start >= end ? turn.start - end : 0.0f;
        if (gap < bestGap) {
            best = &turn;
            bestGap = gap;
        }
    }
    if (best != nullptr && bestGap <= kNearestTurnLimit)
        return best->speaker;
    return std::nullopt;
}

} // namespace

std::optional<qint64> speakerNumber(const QString& label)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < label.size() && (label[i] == u'+' || label[i] == u'-')) {
        negative = label[i] == u'-';
        ++i;
    }
    // Reached for an empty label and for a lone sign.
    if (i == label.size())
        return std::nullopt;
    // Accumulate towards the sign so that the most negative value still fits.
    qint64 value = 0;
    for (; i < label.size(); ++i) {
        const char16_t c = label[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (negative) {
            // Tests before multiplying, since signed overflow is undefined. Division rounds
            // towards zero: at -922337203685477580 a next digit 8 passes and gives the minimum,
            // while 9 is refused.
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    return value;
}

RecordingSegment runSegment(const WordRunSmoothing::Run<std::optional<QString>>& run, const RecordingSegment& source)
{
    RecordingSegment segment = source;
    QStringList texts;
    for (const RecordingWordTiming& word : run.words)
        texts << word.text;
    segment.text = joinedSegmentText(texts);
    // A run without words keeps the source's span.
    if (!run.words.empty()) {
        segment.start = run.words.front().start;
        segment.end = run.words.back().end;
    }
    segment.speaker = run.speaker ? speakerNumber(*run.speaker) : std::nullopt;
    segment.words = run.words;
    return segment;
}

std::vector<RecordingSegment> attributeSpeakers(const std::vector<RecordingSegment>& segments,
                                                const std::vector<LabeledSegment>& turns, bool usesNativeSpeakerTurns)
{
    std::vector<RecordingSegment> result;
    if (usesNativeSpeakerTurns) {
        std::vector<LiveSpeakerSegment> live;
        live.reserve(turns.size());
        for (const LabeledSegment& turn : turns)
            live.push_back({turn.start, turn.end, turn.speaker});
        for (const AttributedTranscriptSegment& attributed :
             SpeakerTranscriptBuilder::nativeTurnSegments(segments, live)) {
            RecordingSegment segment;
            segment.text = attributed.text;
            segment.start = attributed.start;
            segment.end = attributed.end;
            // Left unset instead of set to an empty list, so that no words means no timings.
            if (!attributed.words.empty())
                segment.words = attributed.words;
            segment.speaker = speakerNumber(attributed.speaker);
            result.push_back(std::move(segment));
        }
        return result;
    }
    for (const RecordingSegment& segment : segments) {
        if (!segment.words || segment.words->empty()) {
            RecordingSegment labelled = segment;
            const auto label = labelFor(segment.start, segment.end, turns);
            labelled.speaker = label ? speakerNumber(*label) : std::nullopt;
            result.push_back(std::move(labelled));
            continue;
        }
        // One label per word at the same index, including none for words far from every turn;
        // speakerRuns pairs the two lists.
        std::vector<std::optional<QString>> labels;
        labels.reserve(segment.words->size());
        for (const RecordingWordTiming& word : *segment.words)
            labels.push_back(labelFor(word.start, word.end, turns));
        for (const auto& run : WordRunSmoothing::speakerRuns(labels, *segment.words))
            result.push_back(runSegment(run, segment));
    }
    return result;
}

} // namespace velm
