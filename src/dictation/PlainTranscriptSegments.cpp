/*
 * Copies transcript segments one for one, in their order, into the type the history stores, word
 * timings included.
 */
#include "dictation/PlainTranscriptSegments.h"

namespace velm {

std::vector<RecordingSegment> toRecordingSegments(const std::vector<PlainSegment>& segments)
{
    std::vector<RecordingSegment> out;
    out.reserve(segments.size());
    for (const PlainSegment& segment : segments) {
        RecordingSegment stored{segment.text,    segment.start, segment.end,     segment.confidence,
                                segment.speaker, std::nullopt,  segment.language};
        // An empty word list is still stored as a list; only a segment without one skips this
        // step.
        if (segment.words) {
            std::vector<RecordingWordTiming> words;
            for (const PlainWord& word : *segment.words)
                words.push_back({word.text, word.start, word.end});
            stored.words = std::move(words);
        }
        out.push_back(std::move(stored));
    }
    return out;
}

} // namespace velm
