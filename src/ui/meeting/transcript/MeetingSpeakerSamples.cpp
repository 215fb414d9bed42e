/*
 * Turns transcript blocks into playable excerpts grouped by speaker. The make function walks the
 * blocks in order, skips those without a speaker or words, and hands the others with a time limit
 * to sampleOf. That trims the text and timings and settles where playback ends.
 */
#include "ui/meeting/transcript/MeetingSpeakerSamples.h"

#include "ui/meeting/transcript/TranscriptWords.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace velm {

namespace {

// Needs at least one word: n is a divisor below and kept - 1 an index.
MeetingSpeakerSample sampleOf(const MeetingTranscriptSegment& segment, const QList<TranscriptTextRange>& words,
                              double bound)
{
    const qsizetype n = words.size();
    const qsizetype kept = std::min<qsizetype>(n, MeetingSpeakerSamples::kMaxWords);
    const double start = segment.start;
    const double upper = bound < start ? start : bound;
    // Word timings count only if they match the words one to one and every kept one has a positive
    // length.
    bool timed = qsizetype(segment.timedWords.size()) == n;
    for (qsizetype i = 0; timed && i < kept; ++i) {
        const MeetingWordTiming& word = segment.timedWords[size_t(i)];
        timed = word.end > word.start;
    }
    MeetingSpeakerSample sample;
    sample.segment.id = segment.id;
    sample.segment.speaker = segment.speaker;
    sample.segment.start = start;
    sample.segment.text = n > kept ? segment.text.left(words.at(kept - 1).end()) : segment.text;
    if (timed) {
        sample.end = std::min(std::max(start, segment.timedWords[size_t(kept - 1)].end), upper);
        sample.segment.timedWords.assign(segment.timedWords.begin(), segment.timedWords.begin() + kept);
    } else {
        // Without usable timings the end is a proportional share: 40 of 100 words between 10 s and
        // 60 s end at 30 s.
        sample.end = start + (upper - start) * double(kept) / double(n);
    }
    // A non-finite engine time must not make an excerpt end before it starts.
    if (!(sample.end >= start))
        sample.end = start;
    return sample;
}

} // namespace

std::vector<MeetingSpeakerSamples> MeetingSpeakerSamples::make(const std::vector<MeetingTranscriptSegment>& segments,
                                                               double duration)
{
    std::map<qint64, std::vector<MeetingSpeakerSample>> bySpeaker;
    for (size_t i = 0; i < segments.size(); ++i) {
        const MeetingTranscriptSegment& segment = segments[i];
        if (segment.speaker.index < 0)
            continue;
        const QList<TranscriptTextRange> words = TranscriptWords::wordRanges(segment.text);
        if (words.isEmpty())
            continue;
        // The next block limits this one whoever speaks it, even if it is skipped itself.
        const double bound = i + 1 < segments.size() ? segments[i + 1].start : duration;
        bySpeaker[segment.speaker.index].push_back(sampleOf(segment, words, bound));
    }
    std::vector<MeetingSpeakerSamples> result;
    result.reserve(bySpeaker.size());
    for (auto& [index, samples] : bySpeaker) {
        // Excerpts of 8 words or more come first, and both groups stay in transcript order.
        std::stable_partition(samples.begin(), samples.end(), [](const MeetingSpeakerSample& sample) {
            return sample.segment.words().size() >= kLongSampleWords;
        });
        result.push_back({index, std::move(samples)});
    }
    return result;
}

} // namespace velm
