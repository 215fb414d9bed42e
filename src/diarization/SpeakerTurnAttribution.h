#pragma once

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace velm {

/// Who was speaking in a stretch of time, from a list of labelled turns in
/// any order. Every computation is single precision, so results match the
/// 32-bit times the diarizer produces bit for bit. Pure; any thread.
class SpeakerTurnAttribution {
public:
    /// A stretch of time; nothing guarantees start < end.
    struct Span {
        float start = 0;
        float end = 0;
        bool operator==(const Span&) const = default;
    };
    /// A labelled range; valid when both times are finite and end > start.
    struct Turn {
        float start = 0;
        float end = 0;
        QString speaker;
        bool isValid() const;
        bool operator==(const Turn&) const = default;
    };
    /// Label to seconds of the range its turns cover; labels without cover are absent.
    using OverlapWeights = std::map<QString, float>;
    using RankedWeights = std::vector<std::pair<QString, float>>;
    /// A span's speaker and its weight; the empty label (weight 0) is no speaker.
    struct Assignment {
        QString label;
        float weight = 0;
        bool operator==(const Assignment&) const = default;
    };

    /// For each label the length of the union of its turns clipped to the
    /// range; empty for a range that is not finite or not increasing.
    static OverlapWeights overlapWeights(const std::vector<Turn>& turns, Span range);
    /// Seconds descending, equal seconds by label ascending.
    static RankedWeights rankedWeights(const OverlapWeights& weights);
    /// The label with the largest weight above `minimumOverlap`; among equal
    /// weights the one whose first turn comes first; empty for none.
    static QString dominantSpeaker(const std::vector<Turn>& turns, Span range, float minimumOverlap = 0);
    /// The label of the nearest valid turn (overlap counts as distance 0); at
    /// equal distance a turn ending at or before the range wins, then list
    /// order. Invalid turns are skipped.
    static std::optional<QString> nearestSpeaker(const std::vector<Turn>& turns, Span range);

    /// One assignment per span: a speaker covering at least 55% of it and
    /// leading the next by at least 15%.
    static std::vector<Assignment> spanAssignments(const std::vector<Span>& spans, const std::vector<Turn>& turns);
    /// Span `index` is backed by one of the next two spans of its speaker.
    /// `index` must be valid in both lists.
    static bool isConfirmed(std::size_t index, const std::vector<Span>& spans,
                            const std::vector<Assignment>& assignments);
    static bool hasConfirmedSpeech(const QString& speaker, const std::vector<Span>& spans,
                                   const std::vector<Turn>& turns);
    /// Indices of spans where a new, confirmed speaker takes over; ascending.
    static std::vector<std::size_t> confirmedSpeakerChanges(const std::vector<Span>& spans,
                                                            const std::vector<Turn>& turns);
};

} // namespace velm
