#pragma once

#include "meeting/session/MeetingSession.h"

#include <QStringList>

namespace velm::testing {

/// A block of speaker `speaker` (negative: unattributed).
inline MeetingTranscriptSegment block(qint64 id, double start, const QString& text, qint64 speaker = 0,
                                      std::vector<MeetingWordTiming> timed = {})
{
    MeetingTranscriptSegment segment;
    segment.id = id;
    segment.start = start;
    segment.text = text;
    segment.speaker.index = speaker;
    if (speaker >= 0) {
        segment.speaker.name = QStringLiteral("Speaker %1").arg(speaker + 1);
        segment.speaker.colorIndex = int(speaker);
    }
    segment.timedWords = std::move(timed);
    return segment;
}

/// Timed words of `text` split at blanks, one per `step` seconds from `start`.
inline std::vector<MeetingWordTiming> evenTimings(const QString& text, double start, double step)
{
    std::vector<MeetingWordTiming> timed;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i)
        timed.push_back({words.at(i), start + step * double(i), start + step * double(i + 1)});
    return timed;
}

} // namespace velm::testing
