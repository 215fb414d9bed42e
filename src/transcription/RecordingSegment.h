#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// One timed word of a transcript. Times are seconds from the audio's start;
/// they keep their fractions.
struct RecordingWordTiming {
    QString text;
    float start = 0;
    float end = 0;
    bool operator==(const RecordingWordTiming&) const = default;
};

/// One timed piece of a transcript, as every speech-to-text route produces
/// it and as meta.json stores it; each route says which optional fields it
/// fills.
struct RecordingSegment {
    QString text;
    float start = 0;
    float end = 0;
    std::optional<float> confidence;
    std::optional<qint64> speaker;
    std::optional<std::vector<RecordingWordTiming>> words;
    std::optional<QString> language;
    bool operator==(const RecordingSegment&) const = default;
};

} // namespace velm
