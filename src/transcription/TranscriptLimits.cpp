#include "transcription/TranscriptLimits.h"

#include "transcription/TranscriptionError.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

bool isDropped(char16_t c)
{
    if (c == u'\n' || c == u'\t')
        return false;
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

TranscriptLimits TranscriptLimits::forAudio(double audioSeconds)
{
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
    if (segmentCharacters > characters)
        throw TranscriptionError::invalidAnswer(
            QStringLiteral("the transcript's segments hold %1 characters, more than the %2 this recording can hold")
                .arg(segmentCharacters)
                .arg(characters));
}

QString withoutControlCharacters(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isDropped(c.unicode()); }))
        return text;
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if (!isDropped(c.unicode()))
            kept += c;
    return kept;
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
