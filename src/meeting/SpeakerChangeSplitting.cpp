// Cutting a paragraph where the speaker turns change: by word timings when
// it has them, else at the white space nearest the boundary's share of its
// text. Cuts need enough turn time on both sides, so diarizer noise does not
// fragment the transcript.
#include "meeting/SpeakerTranscriptBuilder.h"

#include "diarization/UnicodeText.h"
#include "transcription/SegmentText.h"
#include "util/Graphemes.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

// Least time that a cut must leave between itself and either end of the paragraph.
constexpr float kMinimumSideSeconds = 0.3f;

float weightOf(const SpeakerTurnAttribution::OverlapWeights& weights, const QString& speaker)
{
    const auto it = weights.find(speaker);
    return it != weights.end() ? it->second : 0.0f;
}

// Strips only spaces and tabs; line breaks at the ends stay.
QString trimmedSpacesAndTabs(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && (text[first] == u' ' || text[first] == u'\t'))
        ++first;
    while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t'))
        --last;
    return text.sliced(first, last - first).toString();
}

} // namespace

// Recurses on the pieces until none can be cut. The whole turn list is passed down because each
// piece works out its overlaps and threshold afresh from its own, shorter span.
std::vector<RecordingSegment>
SpeakerTranscriptBuilder::splitAtSpeakerChanges(const RecordingSegment& segment,
                                                const std::vector<LiveSpeakerSegment>& turns)
{
    std::vector<RecordingSegment> pieces = splitAtFirstSpeakerChange(segment, turns);
    if (pieces.size() < 2)
        return pieces;
    std::vector<RecordingSegment> result;
    for (const RecordingSegment& piece : pieces) {
        auto cut = splitAtSpeakerChanges(piece, turns);
        result.insert(result.end(), std::make_move_iterator(cut.begin()), std::make_move_iterator(cut.end()));
    }
    return result;
}

std::vector<RecordingSegment>
SpeakerTranscriptBuilder::splitAtFirstSpeakerChange(const RecordingSegment& segment,
                                                    const std::vector<LiveSpeakerSegment>& turns)
{
    const float s = segment.start;
    const float e = segment.end;
    const float d = e - s;
    std::vector<LiveSpeakerSegment> overlapping;
    for (const LiveSpeakerSegment& turn : turns) {
        // Turns that only touch the paragraph are left out, so two entries here mean two turns
        // with real time inside it.
        if (std::min(turn.end, e) - std::max(turn.start, s) > 0)
            overlapping.push_back(turn);
    }
    overlapping = sortedByStart(overlapping);
    if (overlapping.size() < 2 || !(d > 0))
        return {segment};

    // 15% of the duration, held between 0.4 and 1.5 s: a 2 s paragraph needs 0.4 s, a 6 s one 0.9
    // s, a 20 s one 1.5 s.
    const float threshold = 0.15f * d < 0.4f ? 0.4f : std::min(0.15f * d, 1.5f);
    const auto converted = attributionTurns(turns);
    const auto weights = SpeakerTurnAttribution::overlapWeights(converted, {s, e});
    std::vector<LiveSpeakerSegment> kept;
    // The weight looked up is the speaker's, not the turn's, so a short turn stays when its
    // speaker has enough time in the paragraph as a whole.
    for (const LiveSpeakerSegment& turn : overlapping) {
        const auto it = weights.find(turn.speaker);
        if (it != weights.end() && it->second >= threshold)
            kept.push_back(turn);
    }

    for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
        const LiveSpeakerSegment& first = kept[k];
        const LiveSpeakerSegment& second = kept[k + 1];
        // Dropping a weak speaker can leave two turns of one speaker side by side; there is no
        // change between them.
        if (first.speaker == second.speaker)
            continue;
        // The middle of the gap or of the overlap: a turn ending at 4 and the next starting at 5
        // give 4.5, and so do an end at 5 and a start at 4. Clamping matters because turns may
        // reach beyond the paragraph.
        const float boundary = std::clamp((first.end + second.start) / 2.0f, s, e);
        const float before = weightOf(SpeakerTurnAttribution::overlapWeights(converted, {s, boundary}), first.speaker);
        const float after = weightOf(SpeakerTurnAttribution::overlapWeights(converted, {boundary, e}), second.speaker);
        // Each speaker must reach the threshold on their own side of the boundary; time on the
        // wrong side does not help.
        if (std::min(before, after) < threshold || boundary - s < kMinimumSideSeconds ||
            e - boundary < kMinimumSideSeconds)
            continue;
        // With word timings, a refused cut moves on to the next pair of turns and does not fall
        // back to cutting the text by share, which would ignore the timings.
        if (segment.words && !segment.words->empty()) {
            if (auto pieces = splitWords(segment, *segment.words, first, second, boundary))
                return std::move(*pieces);
            continue;
        }
        const auto position = textSplitIndex(segment.text, double(boundary - s) / double(d));
        if (!position)
            continue;
        const QString left = trimmedSpacesAndTabs(QStringView(segment.text).first(*position));
        const QString right = trimmedSpacesAndTabs(QStringView(segment.text).sliced(*position));
        // A cut at white space near an end can leave one side blank; a blank piece is never
        // produced.
        if (left.isEmpty() || right.isEmpty())
            continue;
        // The pieces share the boundary as end and start, so together they cover the whole span.
        // The speaker field is copied unchanged, as cutting does not attribute.
        RecordingSegment leftPiece = segment;
        leftPiece.text = left;
        leftPiece.end = boundary;
        RecordingSegment rightPiece = segment;
        rightPiece.text = right;
        rightPiece.start = boundary;
        return {std::move(leftPiece), std::move(rightPiece)};
    }
    return {segment};
}

std::optional<std::vector<RecordingSegment>>
SpeakerTranscriptBuilder::splitWords(const RecordingSegment& segment, const std::vector<RecordingWordTiming>& words,
                                     const LiveSpeakerSegment& first, const LiveSpeakerSegment& second, float boundary)
{
    std::vector<QString> labels;
    labels.reserve(words.size());
    for (const RecordingWordTiming& word : words) {
        // Outside a turn the value is minus the distance to it, so a word in neither turn goes to
        // the nearer one. For a word 5.0 to 5.2, a first turn ending at 4.0 gives -1.0 and a
        // second starting at 5.5 gives -0.3: second.
        const float withFirst = std::min(word.end, first.end) - std::max(word.start, first.start);
        const float withSecond = std::min(word.end, second.end) - std::max(word.start, second.start);
        if (withFirst > withSecond)
            labels.push_back(first.speaker);
        else if (withFirst < withSecond)
            labels.push_back(second.speaker);
        else
            labels.push_back(boundary > (word.start + word.end) * 0.5f ? first.speaker : second.speaker);
    }
    const auto runs = WordRunSmoothing::speakerRuns(labels, words);
    // Smoothing may have left one speaker only, or moved the cut close to an end, so the side
    // lengths are checked again on the real word times.
    if (runs.size() < 2 || runs.front().words.back().end - segment.start < kMinimumSideSeconds ||
        segment.end - runs.back().words.front().start < kMinimumSideSeconds)
        return std::nullopt;
    std::vector<RecordingSegment> pieces;
    for (const SpeakerWordRun& run : runs)
        pieces.push_back(SpeakerTranscriptBuilder::segment(run, segment));
    return pieces;
}

std::optional<qsizetype> SpeakerTranscriptBuilder::textSplitIndex(const QString& text, double fraction)
{
    const QList<qsizetype> boundaries = graphemeBoundaries(text);
    // The list holds the end of the text as well as each character's start, so there is one
    // character fewer than entries.
    const qsizetype count = boundaries.size() - 1;
    const double scaled = fraction * double(count);
    if (count < 2 || !std::isfinite(scaled))
        return std::nullopt;
    // Keeps at least one character on both sides. The inner clamp bounds the value before it is
    // converted, since converting an out-of-range double to an integer is undefined.
    const qsizetype target =
        std::clamp<qsizetype>(qsizetype(std::clamp(std::round(scaled), -1e15, 1e15)), 1, count - 1);
    const auto isWhitespaceAt = [&](qsizetype character) {
        return unicode::isWhitespace(firstScalar(QStringView(text).sliced(boundaries[character])));
    };
    // Searches outwards, left before right at equal distance. For "hello world" and 0.4 the target
    // is 4; the space at 5 is found to the right and the cut falls after it, at 6. White space
    // found on the left starts the right piece instead; the caller trims both.
    for (qsizetype j = 0;; ++j) {
        const qsizetype left = target - j;
        const qsizetype right = target + j;
        if (left >= 1 && isWhitespaceAt(left))
            return boundaries[left];
        if (right < count && isWhitespaceAt(right))
            return boundaries[right + 1];
        // Both directions are used up: text without inner white space is not cut.
        if (left < 1 && right >= count)
            return std::nullopt;
    }
}

RecordingSegment SpeakerTranscriptBuilder::segment(const SpeakerWordRun& run, const RecordingSegment& templateSegment)
{
    RecordingSegment piece = templateSegment;
    QStringList texts;
    for (const RecordingWordTiming& word : run.words)
        texts << word.text;
    piece.text = joinedSegmentText(texts);
    if (!run.words.empty()) {
        piece.start = run.words.front().start;
        piece.end = run.words.back().end;
    }
    piece.words = run.words;
    return piece;
}

} // namespace velm
