#pragma once

#include "diarization/SpeakerTurnAttribution.h"

#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// Decides for every timed unit of a transcript (a word or a whole segment)
/// which speaker said it, and why. Overlapping speech on a short word goes
/// first to a contender that anchors a neighbouring unit, then to the
/// speaker already in use, then to the largest coverage. Pure; any thread.
class StreamingTranscriptAttribution {
public:
    struct Input {
        float start = 0;
        float end = 0;
        bool isWord = false;
        bool operator==(const Input&) const = default;
    };

    struct Configuration {
        float overlapToleranceSeconds = 0.03f;
        float overlapMinimumCoverage = 0.75f;
        float contextSeconds = 0.75f;
        int contextUnits = 6;
        float maximumOverlapWordSeconds = 1.2f;
        float nearestSpeakerMaximumGap = 2.0f;
        bool operator==(const Configuration&) const = default;
    };

    enum class Reason {
        acousticCoverage,
        overlapContext,
        overlapContinuity,
        overlapWinner,
        nearestTurn,
        carried,
        unresolved,
        invalidTiming
    };
    static QString rawValue(Reason reason);
    /// None for a text that names no reason.
    static std::optional<Reason> reason(const QString& rawValue);

    struct Assignment {
        std::optional<QString> speaker;
        Reason reason = Reason::unresolved;
        bool isAmbiguous = true;
        bool operator==(const Assignment&) const = default;
    };

    /// Exactly one assignment per unit, in the units' order. `initialSpeaker`
    /// is the speaker in use just before the first unit. Turns that are not
    /// finite, not increasing or without a speaker are ignored.
    static std::vector<Assignment> assign(const std::vector<Input>& units,
                                          const std::vector<SpeakerTurnAttribution::Turn>& turns,
                                          const std::optional<QString>& initialSpeaker,
                                          const Configuration& configuration);
    /// The same with the default configuration.
    static std::vector<Assignment> assign(const std::vector<Input>& units,
                                          const std::vector<SpeakerTurnAttribution::Turn>& turns,
                                          const std::optional<QString>& initialSpeaker = std::nullopt);
};

} // namespace velm
