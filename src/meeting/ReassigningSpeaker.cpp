#include "meeting/ReassigningSpeaker.h"

#include "history/HistorySegment.h"
#include "transcription/SegmentText.h"

#include <algorithm>

namespace velm {

namespace {

struct ReassignedWord {
    qsizetype start = 0; ///< In the segment's cleaned text.
    qsizetype end = 0;
};

std::vector<ReassignedWord> reassignedWords(const QString& text)
{
    std::vector<ReassignedWord> words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && !text.at(i).isSpace())
            ++i;
        words.push_back({start, i});
    }
    return words;
}

/// `segment` cut into its words [0, first), [first, last] and (last, n),
/// the middle piece spoken by `target`.
std::vector<RecordingSegment> cutAtTouchedWords(const RecordingSegment& segment, const QString& text,
                                         const std::vector<ReassignedWord>& words, std::size_t first, std::size_t last,
                                         qint64 target)
{
    const std::size_t n = words.size();
    bool timed = segment.words && segment.words->size() == n;
    for (std::size_t i = 0; timed && i < n; ++i)
        timed = (*segment.words)[i].text.trimmed() == text.mid(words[i].start, words[i].end - words[i].start);
    const float duration = std::max(0.0f, segment.end - segment.start);
    auto boundary = [&](std::size_t index) { return segment.start + duration * float(index) / float(n); };

    struct WordSpan {
        std::size_t from;
        std::size_t to; ///< Inclusive.
        bool moved;
    };
    std::vector<WordSpan> spans;
    if (first > 0)
        spans.push_back({0, first - 1, false});
    spans.push_back({first, last, true});
    if (last + 1 < n)
        spans.push_back({last + 1, n - 1, false});

    std::vector<RecordingSegment> pieces;
    for (std::size_t s = 0; s < spans.size(); ++s) {
        const WordSpan& span = spans[s];
        RecordingSegment piece = segment;
        piece.text = text.mid(words[span.from].start, words[span.to].end - words[span.from].start);
        if (timed) {
            const auto& timings = *segment.words;
            piece.words = std::vector<RecordingWordTiming>(timings.begin() + std::ptrdiff_t(span.from),
                                                           timings.begin() + std::ptrdiff_t(span.to + 1));
            piece.start = s == 0 ? segment.start : timings[span.from].start;
            piece.end = s + 1 == spans.size() ? segment.end : timings[span.to].end;
        } else {
            piece.words.reset();
            piece.start = boundary(span.from);
            piece.end = boundary(span.to + 1);
        }
        if (span.moved)
            piece.speaker = target;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

} // namespace

std::optional<std::vector<RecordingSegment>> reassigningSpeaker(const std::vector<RecordingSegment>& segments,
                                                                const QString& blockText, float blockStart,
                                                                BlockTextRange range, qint64 target)
{
    const qsizetype size = blockText.size();
    if (range.location < 0 || range.location >= size || range.length <= 0 || range.length > size - range.location ||
        target < 0)
        return std::nullopt;

    // The blocks as the views show them, each piece knowing the stored
    // segment it comes from: a block may hold part of a segment whose rest
    // lies in the next block (a long segment cut at a sentence end).
    const std::vector<MeetingTranscriptBlockPolicy::Block> blocks =
        MeetingTranscriptBlockPolicy::split(segments, kMeetingBlockConfiguration);
    const auto block =
        std::find_if(blocks.begin(), blocks.end(), [&](const MeetingTranscriptBlockPolicy::Block& candidate) {
            const std::optional<HistorySegment> shown = makeHistorySegment(candidate);
            return shown && shown->start == blockStart && shown->text == blockText;
        });
    if (block == blocks.end())
        return std::nullopt;

    // The block's pieces, each cut where the range touches its words.
    const qsizetype rangeEnd = range.location + range.length;
    std::vector<std::vector<RecordingSegment>> replaced(block->size());
    bool touchedAny = false;
    qsizetype offset = 0;
    for (std::size_t i = 0; i < block->size(); ++i) {
        const RecordingSegment& segment = (*block)[i].segment;
        // Cleaned as the block text was when it was joined, so that offsets
        // in the block text land on the same words here.
        const QString text = collapsedSegmentText(segment.text);
        const std::vector<ReassignedWord> words = reassignedWords(text);
        std::optional<std::size_t> firstTouched;
        std::size_t lastTouched = 0;
        for (std::size_t w = 0; w < words.size(); ++w) {
            const qsizetype start = offset + words[w].start;
            const qsizetype end = offset + words[w].end;
            if (start < rangeEnd && range.location < end) {
                if (!firstTouched)
                    firstTouched = w;
                lastTouched = w;
            }
        }
        if (firstTouched) {
            touchedAny = true;
            replaced[i] = cutAtTouchedWords(segment, text, words, *firstTouched, lastTouched, target);
        } else {
            replaced[i] = {segment};
        }
        // Empty texts were dropped when the block text was joined.
        if (!text.isEmpty())
            offset += text.size() + 1;
    }
    if (!touchedAny)
        return std::nullopt;

    // A stored segment the block draws on is replaced by all its pieces, in
    // every block, the block's own ones reassigned; the others stay as stored.
    std::vector<bool> drawnOn(segments.size(), false);
    for (const MeetingTranscriptBlockPolicy::Piece& piece : *block)
        drawnOn[std::size_t(piece.sourceIndex)] = true;
    std::vector<RecordingSegment> result;
    result.reserve(segments.size() + 2);
    for (std::size_t index = 0; index < segments.size(); ++index) {
        if (!drawnOn[index]) {
            result.push_back(segments[index]);
            continue;
        }
        for (auto each = blocks.begin(); each != blocks.end(); ++each) {
            for (std::size_t i = 0; i < each->size(); ++i) {
                const MeetingTranscriptBlockPolicy::Piece& piece = (*each)[i];
                if (std::size_t(piece.sourceIndex) != index)
                    continue;
                if (each == block)
                    result.insert(result.end(), replaced[i].begin(), replaced[i].end());
                else
                    result.push_back(piece.segment);
            }
        }
    }
    return result;
}

} // namespace velm
