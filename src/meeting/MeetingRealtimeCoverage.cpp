/*
 * Places a realtime stream's finals on the meeting timeline and keeps the sample ranges they
 * confirm. Opening a connection fixes the origin that later finals add to their word times; a
 * final with usable words then confirms audio from that origin on, merged into a sorted list. The
 * search for gaps walks that list once and relies on its order.
 */
#include "meeting/MeetingRealtimeCoverage.h"

#include "transcription/TranscriptLimits.h"

#include <algorithm>
#include <cmath>

namespace velm {

void MeetingRealtimeCoverage::connectionOpened(qint64 timelineEnd, qint64 bufferedSamples)
{
    // With the timeline at 160000 and 48000 samples to replay, the connection starts at 112000, or
    // 7 s.
    m_connectionStart = std::max<qint64>(0, timelineEnd - std::max<qint64>(0, bufferedSamples));
    m_hasConnected = true;
}

std::optional<RecordingSegment>
MeetingRealtimeCoverage::confirmFinal(const QString& rawText, const QList<RecordingSegment>& words, qint64 timelineEnd)
{
    if (rawText.isEmpty())
        return std::nullopt;
    const double now = double(std::max<qint64>(0, timelineEnd)) / kSampleRate;
    // Capped at now, since std::clamp below needs a lower bound no higher than its upper one.
    const double origin = std::min(double(m_connectionStart) / kSampleRate, now);
    RecordingSegment segment;
    segment.text = withoutControlCharacters(rawText.left(kMaxFinalCharacters));
    if (segment.text.isEmpty())
        return std::nullopt;

    std::vector<RecordingWordTiming> timed;
    for (const RecordingSegment& word : words) {
        if (qsizetype(timed.size()) >= kMaxFinalWords)
            break;
        if (!std::isfinite(word.start) || !std::isfinite(word.end) || word.start < 0 || word.end < 0)
            continue;
        const double start = std::clamp(origin + double(word.start), origin, now);
        const double end = std::clamp(origin + double(std::max(word.start, word.end)), start, now);
        timed.push_back({withoutControlCharacters(word.text.left(kMaxFinalCharacters)), float(start), float(end)});
    }
    // Without usable word times the text is kept as a point at now and confirms nothing, so its
    // audio stays open to a fallback.
    if (timed.empty()) {
        segment.start = float(now);
        segment.end = float(now);
        return segment;
    }
    float first = timed.front().start;
    float last = timed.front().end;
    for (const RecordingWordTiming& word : timed) {
        first = std::min(first, word.start);
        last = std::max(last, word.end);
    }
    segment.start = first;
    segment.end = last;
    segment.words = std::move(timed);
    // Counted from the connection's start, not the first word: starting at 7 s with a last word
    // ending 1.5 s in, this confirms [112000, 136000).
    const qint64 confirmedEnd =
        std::clamp<qint64>(qint64(std::llround(double(last) * kSampleRate)), m_connectionStart, timelineEnd);
    addConfirmed({m_connectionStart, confirmedEnd});
    return segment;
}

void MeetingRealtimeCoverage::addConfirmed(SampleRange range)
{
    if (range.isEmpty())
        return;
    m_confirmed.push_back(range);
    std::sort(m_confirmed.begin(), m_confirmed.end(),
              [](const SampleRange& a, const SampleRange& b) { return a.lower < b.lower; });
    std::vector<SampleRange> merged;
    for (const SampleRange& r : m_confirmed) {
        // Upper ends are exclusive, so touching ranges join too: [0, 10) and [10, 20) become [0,
        // 20).
        if (!merged.empty() && r.lower <= merged.back().upper)
            merged.back().upper = std::max(merged.back().upper, r.upper);
        else
            merged.push_back(r);
    }
    m_confirmed = std::move(merged);
}

std::vector<SampleRange> MeetingRealtimeCoverage::unconfirmed(qint64 upTo) const
{
    std::vector<SampleRange> gaps;
    qint64 cursor = 0;
    // Confirmed [16000, 48000) with upTo 64000 leaves [0, 16000) and [48000, 64000).
    for (const SampleRange& r : m_confirmed) {
        if (cursor >= upTo)
            break;
        if (r.lower > cursor)
            gaps.push_back({cursor, std::min(r.lower, upTo)});
        cursor = std::max(cursor, r.upper);
    }
    if (cursor < upTo)
        gaps.push_back({cursor, upTo});
    return gaps;
}

} // namespace velm
