#pragma once

#include "transcription/RecordingSegment.h"
#include "util/ControlCharacters.h"

#include <QList>
#include <QString>

namespace velm {

/// What a transcript of a recording may hold, whatever engine or server
/// produced it: an answer far beyond what speech of that length can give
/// is refused rather than pasted and stored whole (a recording's metadata
/// file keeps the transcript and its segments).
struct TranscriptLimits {
    static constexpr qsizetype kBaseCharacters = 5'000;
    static constexpr qsizetype kCharactersPerSecond = 100; ///< Fast speech gives about 25.
    static constexpr qsizetype kBaseSegments = 500;
    static constexpr qsizetype kSegmentsPerSecond = 10;
    static constexpr qsizetype kBaseWords = 1'000;
    static constexpr qsizetype kWordsPerSecond = 20;

    qsizetype characters = 0;
    qsizetype segments = 0;
    qsizetype words = 0;

    /// The limits for `audioSeconds` of audio.
    static TranscriptLimits forAudio(double audioSeconds);
    /// Throws a TranscriptionError naming what is over the limit.
    void check(const QString& text, const QList<RecordingSegment>& segmentList) const;
};

/// `withoutControlCharacters` for a transcript's segments and their words.
void removeControlCharacters(QList<RecordingSegment>& segments);

} // namespace velm
