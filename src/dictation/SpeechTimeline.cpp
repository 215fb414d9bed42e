/*
 * Converts between a recording's timeline and audio that holds only its speech, counting positions
 * in samples at 16 kHz. cutSpeech yields the shortened audio together with the ranges it kept, and
 * the mapping functions walk such ranges to bring times in that audio back to the recording.
 * Separately, buildConcatenatedChunks groups segments by pause and length, and
 * makeConcatenatedChunk copies each group's audio. No state is shared, so the caller must carry
 * the ranges from the cut to the mapping.
 */
#include "dictation/SpeechTimeline.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr double kSampleRate = 16000.0;

qint64 segmentLength(const VoiceActivityModel::Segment& segment)
{
    return qint64(segment.end - segment.start);
}

} // namespace

SpeechCut cutSpeech(const std::vector<float>& samples, SpeechSegments segments, qint64 paddingSamples)
{
    const qint64 size = qint64(samples.size());
    std::sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    SpeechCut cut;
    for (const auto& segment : segments) {
        const qint64 from = std::clamp(qint64(segment.start) - paddingSamples, qint64(0), size);
        // The lower bound is `from`, so a segment wholly past the buffer's end becomes empty and
        // is dropped below.
        const qint64 to = std::clamp(qint64(segment.end) + paddingSamples, from, size);
        if (to <= from)
            continue;
        // Comparing with the last range alone is enough because the segments are sorted by start.
        // With a padding of 1600, 16000-32000 and 34000-48000 widen to 14400-33600 and 32400-49600
        // and become 14400-49600. The max keeps a segment nested in a longer one from shortening
        // it.
        if (!cut.segments.empty() && from <= qint64(cut.segments.back().end))
            cut.segments.back().end = std::max(cut.segments.back().end, double(to));
        else
            cut.segments.push_back({double(from), double(to)});
    }
    for (const auto& segment : cut.segments)
        cut.samples.insert(cut.samples.end(), samples.begin() + qint64(segment.start),
                           samples.begin() + qint64(segment.end));
    return cut;
}

// `segments` must be the ranges the audio was really cut from, in the same order, since their
// summed lengths locate the time. For 16000-32000 and 48000-64000, 1.5 s is position 24000, 8000
// into the second range: 56000, or 3.5 s.
double mapSpeechTimeToRecording(double seconds, const SpeechSegments& segments)
{
    if (segments.empty())
        return seconds;
    const qint64 position = qint64(kSampleRate * seconds + 0.5);
    qint64 passed = 0;
    for (const auto& segment : segments) {
        const qint64 length = segmentLength(segment);
        // Strictly less: a time exactly on a seam maps to the start of the next range.
        if (position < passed + length)
            return double(qint64(segment.start) + position - passed) / kSampleRate;
        passed += length;
    }
    // Times at or past the end of the speech are held at the end of the last range.
    return segments.back().end / kSampleRate;
}

std::vector<RecordingSegment> mapSegmentsToRecording(const std::vector<RecordingSegment>& segments,
                                                     const SpeechSegments& speech)
{
    std::vector<RecordingSegment> mapped;
    mapped.reserve(segments.size());
    for (const RecordingSegment& segment : segments) {
        RecordingSegment out;
        out.text = segment.text;
        out.speaker = segment.speaker;
        out.start = float(mapSpeechTimeToRecording(segment.start, speech));
        out.end = float(mapSpeechTimeToRecording(segment.end, speech));
        if (segment.words) {
            std::vector<RecordingWordTiming> words;
            for (RecordingWordTiming word : *segment.words) {
                word.start = float(mapSpeechTimeToRecording(word.start, speech));
                word.end = float(mapSpeechTimeToRecording(word.end, speech));
                words.push_back(word);
            }
            out.words = words;
        }
        mapped.push_back(std::move(out));
    }
    return mapped;
}

ConcatenatedChunk makeConcatenatedChunk(const SpeechSegments& segments, const std::vector<float>& samples)
{
    ConcatenatedChunk chunk;
    // Keeps the full list, including segments skipped below; the duration counts only the samples
    // copied.
    chunk.originalSegments = segments;
    const qint64 size = qint64(samples.size());
    qint64 speech = 0;
    for (const auto& segment : segments) {
        const qint64 start = qint64(segment.start);
        const qint64 end = qint64(segment.end);
        // Segments outside the buffer are skipped whole, never clipped.
        if (start < 0 || start >= size || end > size || end < start)
            continue;
        chunk.samples.insert(chunk.samples.end(), samples.begin() + start, samples.begin() + end);
        speech += end - start;
    }
    chunk.speechDurationSeconds = float(double(speech) / kSampleRate);
    return chunk;
}

std::vector<ConcatenatedChunk> buildConcatenatedChunks(SpeechSegments segments, const std::vector<float>& samples)
{
    std::vector<ConcatenatedChunk> chunks;
    if (segments.empty())
        return chunks;
    std::stable_sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) { return a.start < b.start; });

    auto closeGroup = [&](const SpeechSegments& group, qint64 length) {
        if (length <= kChunkCap) {
            chunks.push_back(makeConcatenatedChunk(group, samples));
            return;
        }
        SpeechSegments part;
        qint64 partLength = 0;
        for (const auto& segment : group) {
            // Splits only between segments, so a single one longer than the cap stays whole.
            // Lengths of 4, 4 and 3 million give chunks of 8 and 3 million.
            if (!part.empty() && partLength + segmentLength(segment) > kChunkCap) {
                chunks.push_back(makeConcatenatedChunk(part, samples));
                part.clear();
                partLength = 0;
            }
            part.push_back(segment);
            partLength += segmentLength(segment);
        }
        if (!part.empty())
            chunks.push_back(makeConcatenatedChunk(part, samples));
    };

    SpeechSegments group;
    qint64 length = 0;
    for (const auto& segment : segments) {
        if (!group.empty()) {
            const qint64 gap = qint64(segment.start - group.back().end);
            // Both are required: a group past the target keeps growing until a pause longer than
            // 3200 samples (0.2 s), which is how it can exceed the cap.
            if (gap > kChunkJoinGap && length >= kChunkGroupTarget) {
                closeGroup(group, length);
                group.clear();
                length = 0;
            }
        }
        group.push_back(segment);
        length += segmentLength(segment);
    }
    closeGroup(group, length);
    return chunks;
}

} // namespace velm
