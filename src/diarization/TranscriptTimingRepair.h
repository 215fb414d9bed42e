#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// Finds transcript segments whose word timings cannot be right, groups them
/// into short windows of audio to transcribe again, and checks a new
/// transcription of a window before it may replace the old segments: only
/// timings may change, never words. Pure; any thread.
class TranscriptTimingRepair {
public:
    struct Word {
        QString text;
        float start = 0;
        float end = 0;
        bool operator==(const Word&) const = default;
    };
    struct Segment {
        QString text;
        float start = 0;
        float end = 0;
        std::optional<std::vector<Word>> words;
        bool operator==(const Segment&) const = default;
    };
    /// Segments [lower, upper) and the stretch of audio that covers them.
    struct Window {
        int lower = 0;
        int upper = 0;
        float start = 0;
        float end = 0;
        bool operator==(const Window&) const = default;
    };
    struct Report {
        float start = 0;
        float end = 0;
        QString status;
        int suspiciousSegments = 0;

        QJsonObject toJson() const;
        /// All four keys are required; throws a decoding error otherwise.
        static Report fromJson(const QJsonObject& object);
        bool operator==(const Report&) const = default;
    };

    static constexpr int maximumWindowCount = 8;
    static constexpr float maximumWindowSeconds = 12.0f;

    static std::vector<int> suspiciousSegmentIndices(const std::vector<Segment>& segments);
    /// In segment order, never overlapping, each at most 12 s; none for a limit of 0 or less.
    static std::vector<Window> suspiciousWindows(const std::vector<Segment>& segments, int limit);
    /// The replacement moved to absolute time, or none when it is refused.
    static std::optional<std::vector<Segment>> applyRepair(const std::vector<Segment>& replacement,
                                                           const std::vector<Segment>& existing, float windowStart,
                                                           float windowDuration);

    /// The window over segments [lower, upper), or none (rule of 0.5 s margins, 12 s at most).
    static std::optional<Window> window(const std::vector<Segment>& segments, int lower, int upper);
};

} // namespace velm
