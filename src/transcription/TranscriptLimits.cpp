/*
 * Bounds the size of a transcript by the length of its audio. forAudio() turns seconds into three
 * limits, and check() compares a transcript with them and throws at the first one exceeded.
 * removeControlCharacters() works separately and changes segments in place.
 */
#include "transcription/TranscriptLimits.h"

#include "transcription/TranscriptionError.h"

#include <algorithm>
#include <cmath>

namespace velm {

TranscriptLimits TranscriptLimits::forAudio(double audioSeconds)
{
    // The clamp keeps the conversion and the products below in range; a part of a second counts as
    // a whole one. 2.5 seconds count as 3 and allow 5300 characters, 530 segments and 1060 words.
    const auto seconds = qsizetype(std::ceil(std::clamp(audioSeconds, 0.0, 1e7)));
    return {kBaseCharacters + kCharactersPerSecond * seconds, kBaseSegments + kSegmentsPerSecond * seconds,
            kBaseWords + kWordsPerSecond * seconds};
}

void TranscriptLimits::check(const QString& text, const QList<RecordingSegment>& segmentList) const
{
    if (text.size() > characters)
        throw TranscriptionError::invalidAnswer(
            QStringLiteral("the transcript has %1 characters, more than the %2 this recording can hold")
                .arg(text.size())
                .arg(characters));
    if (segmentList.size() > segments)
        throw TranscriptionError::invalidAnswer(
            QStringLiteral("the transcript has %1 segments, more than the %2 this recording can hold")
                .arg(segmentList.size())
                .arg(segments));
    // Words are summed over all segments, so many small lists are bounded like one long list.
    qsizetype wordCount = 0;
    qsizetype segmentCharacters = 0;
    for (const RecordingSegment& segment : segmentList) {
        wordCount += segment.words ? qsizetype(segment.words->size()) : 0;
        segmentCharacters += segment.text.size();
    }
    if (wordCount > words)
        throw TranscriptionError::invalidAnswer(
            QStringLiteral("the transcript has %1 timed words, more than the %2 this recording can hold")
                .arg(wordCount)
                .arg(words));
    // The segments carry their own text, so a short transcript could still come with oversized
    // segments.
    if (segmentCharacters > characters)
        throw TranscriptionError::invalidAnswer(
            QStringLiteral("the transcript's segments hold %1 characters, more than the %2 this recording can hold")
                .arg(segmentCharacters)
                .arg(characters));
}

void removeControlCharacters(QList<RecordingSegment>& segments)
{
    for (RecordingSegment& segment : segments) {
        segment.text = withoutControlCharacters(segment.text);
        if (segment.words)
            for (RecordingWordTiming& word : *segment.words)
                word.text = withoutControlCharacters(word.text);
    }
}

} // namespace velm
