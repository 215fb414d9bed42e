#pragma once

#include "meeting/SpeakerTranscriptRecords.h"

#include <QStringList>

namespace velm::test {

/// A segment of the given words, each `wordSeconds` long and back to back
/// from `start`; the text is the words joined with spaces.
inline RecordingSegment wordSegment(float start, const QStringList& words, float wordSeconds = 0.3f)
{
    RecordingSegment segment;
    segment.text = words.join(u' ');
    segment.start = start;
    std::vector<RecordingWordTiming> timings;
    float t = start;
    for (const QString& word : words) {
        timings.push_back({word, t, t + wordSeconds});
        t += wordSeconds;
    }
    segment.end = t;
    segment.words = timings;
    return segment;
}

/// `count` words "w0 w1 …".
inline QStringList numberedWords(int count, int from = 0)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << QStringLiteral("w%1").arg(from + i);
    return words;
}

inline RecordingSegment textSegment(float start, float end, const QString& text)
{
    RecordingSegment segment;
    segment.text = text;
    segment.start = start;
    segment.end = end;
    return segment;
}

} // namespace velm::test
