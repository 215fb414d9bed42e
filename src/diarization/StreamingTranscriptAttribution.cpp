/*
 * Assigns a speaker and a reason to each transcript unit in two passes. The first gathers evidence
 * per unit from a sorted index of the turns: seconds per speaker, a clear owner if there is one,
 * or the nearest turn. The second walks the units in order and decides, carrying the last speaker
 * forward to bridge gaps and settle ties. The first pass must be complete before the second
 * starts, because a decision may look at later units.
 */
#include "diarization/StreamingTranscriptAttribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

namespace {

using Turn = SpeakerTurnAttribution::Turn;
using Span = SpeakerTurnAttribution::Span;

constexpr float kCoverageTie = 0.00001f;
// A gap is negative when two units overlap, so neighbours overlapping by up to 0.03 s still count
// as context.
constexpr float kContextOverlapSlack = -0.03f;

// `nearest` is looked up only when `coverage` is empty. `anchor` is set only when one speaker
// clearly holds the unit, which lets its neighbours lean on it.
struct Evidence {
    SpeakerTurnAttribution::OverlapWeights coverage;
    std::optional<QString> nearest;
    std::optional<QString> anchor;
};

// Equal start and end pass: such a unit is an instant and is handled separately below.
bool hasValidTiming(const StreamingTranscriptAttribution::Input& unit)
{
    return std::isfinite(unit.start) && std::isfinite(unit.end) && !(unit.end < unit.start);
}

float distance(const Turn& turn, const StreamingTranscriptAttribution::Input& unit)
{
    return std::max(0.0f, std::max(unit.start - turn.end, turn.start - unit.end));
}

/// The turns sorted once per call, and the running maximum of their ends
/// over the start order, so candidates come from two binary searches.
struct TurnIndex {
    std::vector<Turn> byStart;
    std::vector<Turn> byEnd;
    // Ends are not sorted in start order, but their running maximum never falls, so it can be
    // searched: turns 0–9, 2–3, 4–5 have ends 9, 3, 5 and maxima 9, 9, 9.
    std::vector<float> runningMaxEnd;

    explicit TurnIndex(const std::vector<Turn>& turns)
    {
        for (const Turn& turn : turns) {
            // Dropping unlabelled turns here keeps the empty label out of the coverage, the
            // anchors and the nearest speaker.
            if (turn.isValid() && !turn.speaker.isEmpty())
                byStart.push_back(turn);
        }
        byEnd = byStart;
        std::sort(byStart.begin(), byStart.end(), [](const Turn& a, const Turn& b) {
            return a.start != b.start ? a.start < b.start : a.speaker < b.speaker;
        });
        std::sort(byEnd.begin(), byEnd.end(),
                  [](const Turn& a, const Turn& b) { return a.end != b.end ? a.end < b.end : a.speaker < b.speaker; });
        float running = -std::numeric_limits<float>::infinity();
        runningMaxEnd.reserve(byStart.size());
        for (const Turn& turn : byStart) {
            running = std::max(running, turn.end);
            runningMaxEnd.push_back(running);
        }
    }

    Evidence evidence(const StreamingTranscriptAttribution::Input& unit, float maximumGap) const
    {
        Evidence evidence;
        if (!hasValidTiming(unit))
            return evidence;
        const bool instant = unit.start == unit.end;
        // Every turn before `first` ended at or before the unit's start.
        const auto first =
            std::upper_bound(runningMaxEnd.begin(), runningMaxEnd.end(), unit.start) - runningMaxEnd.begin();
        // An instant takes turns starting exactly at its time, which the strict comparison used
        // for longer units would leave out. With the end check below, a turn holds its start but
        // not its end.
        const auto last = instant ? std::upper_bound(byStart.begin(), byStart.end(), unit.start,
                                                     [](float t, const Turn& turn) { return t < turn.start; }) -
                                        byStart.begin()
                                  : std::lower_bound(byStart.begin(), byStart.end(), unit.end,
                                                     [](const Turn& turn, float t) { return turn.start < t; }) -
                                        byStart.begin();
        std::vector<Turn> candidates;
        for (auto k = first; k < last; ++k) {
            // Still needed, as the running maximum only says that some turn up to this one reaches
            // past the start. For unit 3.5–4.5 and turns 0–9, 2–3, 4–5, the search yields all
            // three and this drops 2–3.
            if (byStart[std::size_t(k)].end > unit.start)
                candidates.push_back(byStart[std::size_t(k)]);
        }
        const float duration = unit.end - unit.start;
        if (instant) {
            // overlapWeights returns nothing for a range of zero length, so each turn around the
            // instant gets the same weight, a marker and not seconds.
            for (const Turn& turn : candidates)
                evidence.coverage[turn.speaker] = 1.0f;
        } else {
            evidence.coverage = SpeakerTurnAttribution::overlapWeights(candidates, Span{unit.start, unit.end});
        }

        const auto ranked = SpeakerTurnAttribution::rankedWeights(evidence.coverage);
        // At least half the unit for the leader and at most a tenth for the next: in a 0.4 s unit,
        // 0.2 s or more against 0.04 s or less. An instant never gets an anchor.
        if (duration > 0 && !ranked.empty() && ranked.front().second >= 0.5f * duration &&
            (ranked.size() == 1 || ranked[1].second <= 0.1f * duration))
            evidence.anchor = ranked.front().first;

        if (evidence.coverage.empty()) {
            std::vector<Turn> near;
            const auto after = std::upper_bound(byEnd.begin(), byEnd.end(), unit.start,
                                                [](float t, const Turn& turn) { return t < turn.end; });
            // With no turn over the unit, the nearest one is either the last to end before it or
            // the first to start after it, so two candidates suffice. If both are equally far,
            // nearestSpeaker prefers the earlier.
            if (after != byEnd.begin() && distance(*(after - 1), unit) <= maximumGap)
                near.push_back(*(after - 1));
            const auto next = std::lower_bound(byStart.begin(), byStart.end(), unit.end,
                                               [](const Turn& turn, float t) { return turn.start < t; });
            if (next != byStart.end() && distance(*next, unit) <= maximumGap)
                near.push_back(*next);
            evidence.nearest = SpeakerTurnAttribution::nearestSpeaker(near, Span{unit.start, unit.end});
        }
        return evidence;
    }
};

} // namespace

QString StreamingTranscriptAttribution::rawValue(Reason reason)
{
    switch (reason) {
    case Reason::acousticCoverage: return QStringLiteral("acousticCoverage");
    case Reason::overlapContext: return QStringLiteral("overlapContext");
    case Reason::overlapContinuity: return QStringLiteral("overlapContinuity");
    case Reason::overlapWinner: return QStringLiteral("overlapWinner");
    case Reason::nearestTurn: return QStringLiteral("nearestTurn");
    case Reason::carried: return QStringLiteral("carried");
    case Reason::unresolved: return QStringLiteral("unresolved");
    case Reason::invalidTiming: return QStringLiteral("invalidTiming");
    }
    return {};
}

std::optional<StreamingTranscriptAttribution::Reason> StreamingTranscriptAttribution::reason(const QString& rawValue)
{
    // Relies on the enumerators running from 0 without gaps and on invalidTiming being last; a
    // reason added after it would not be found.
    for (int i = 0; i <= int(Reason::invalidTiming); ++i) {
        if (StreamingTranscriptAttribution::rawValue(Reason(i)) == rawValue)
            return Reason(i);
    }
    return std::nullopt;
}

std::vector<StreamingTranscriptAttribution::Assignment>
StreamingTranscriptAttribution::assign(const std::vector<Input>& units, const std::vector<Turn>& turns,
                                       const std::optional<QString>& initialSpeaker)
{
    return assign(units, turns, initialSpeaker, Configuration{});
}

std::vector<StreamingTranscriptAttribution::Assignment>
StreamingTranscriptAttribution::assign(const std::vector<Input>& units, const std::vector<Turn>& turns,
                                       const std::optional<QString>& initialSpeaker, const Configuration& configuration)
{
    const TurnIndex index(turns);
    std::vector<Evidence> evidence;
    evidence.reserve(units.size());
    for (const Input& unit : units)
        evidence.push_back(index.evidence(unit, configuration.nearestSpeakerMaximumGap));

    // Clamped before the cast, since a negative count would wrap to a huge one. 0 turns the
    // neighbour search off.
    const auto contextLimit = std::size_t(std::clamp<std::int64_t>(configuration.contextUnits, 0, units.size()));
    std::optional<QString> carried = initialSpeaker;
    std::vector<Assignment> result;
    result.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Input& unit = units[i];
        const Evidence& own = evidence[i];
        if (!hasValidTiming(unit)) {
            // Still adds an entry, so results line up with the units, and leaves the carried
            // speaker untouched.
            result.push_back({std::nullopt, Reason::invalidTiming, true});
            continue;
        }
        float top = 0;
        for (const auto& [speaker, seconds] : own.coverage)
            top = std::max(top, seconds);
        if (own.coverage.empty() || !(top > 0)) {
            if (own.nearest) {
                // The nearest speaker is also carried on, so later units with no turn in reach
                // inherit it.
                carried = own.nearest;
                result.push_back({own.nearest, Reason::nearestTurn, true});
            } else {
                result.push_back({carried, carried ? Reason::carried : Reason::unresolved, true});
            }
            continue;
        }

        bool overlap = false;
        const float duration = unit.end - unit.start;
        if (duration > 0) {
            // With overlapMinimumCoverage at 0.25, say, a 0.4 s unit needs 0.1 s from a speaker to
            // count as strong; two strong speakers make an overlap.
            const float strongFloor = configuration.overlapMinimumCoverage * duration;
            int strong = 0;
            for (const auto& [speaker, seconds] : own.coverage)
                strong += seconds >= strongFloor ? 1 : 0;
            overlap = strong >= 2;
            if (overlap && unit.isWord && duration <= configuration.maximumOverlapWordSeconds) {
                // Contenders are strong speakers close to the leader. For a 0.4 s word the
                // tolerance is 0.08 s, or less if the configured limit is lower, so 0.40 s against
                // 0.35 s can leave both in the running.
                const float tolerance = std::min(0.2f * duration, configuration.overlapToleranceSeconds);
                std::vector<QString> contenders;
                for (const auto& [speaker, seconds] : own.coverage) {
                    if (seconds >= strongFloor && top - seconds <= tolerance)
                        contenders.push_back(speaker);
                }
                const auto isContender = [&](const QString& speaker) {
                    return std::find(contenders.begin(), contenders.end(), speaker) != contenders.end();
                };
                if (contenders.size() >= 2) {
                    const auto anchorTowards = [&](bool before) -> std::optional<QString> {
                        for (std::size_t step = 1; step <= contextLimit; ++step) {
                            // Checked before the index is formed, as `i - step` would wrap below
                            // 0.
                            if (before ? step > i : i + step >= units.size())
                                return std::nullopt;
                            const std::size_t j = before ? i - step : i + step;
                            // Measured from the unit being decided, not from step to step, so
                            // contextSeconds bounds the whole reach. A neighbour without an anchor
                            // is passed over, but one outside the limits ends the search.
                            const float gap = before ? unit.start - units[j].end : units[j].start - unit.end;
                            // NaN fails both comparisons, so without its own test a unit with
                            // broken times would not stop the search.
                            if (std::isnan(gap) || gap < kContextOverlapSlack || gap > configuration.contextSeconds)
                                return std::nullopt;
                            if (evidence[j].anchor)
                                return evidence[j].anchor;
                        }
                        return std::nullopt;
                    };
                    std::vector<QString> named;
                    // Anchors that are not contenders are ignored, and the same name from both
                    // sides counts once. With contenders A and B, neighbours A and C settle on A,
                    // while A and B leave it open and the carried speaker is tried next.
                    for (const auto& anchor : {anchorTowards(true), anchorTowards(false)}) {
                        if (anchor && isContender(*anchor) &&
                            std::find(named.begin(), named.end(), *anchor) == named.end())
                            named.push_back(*anchor);
                    }
                    if (named.size() == 1) {
                        carried = named.front();
                        result.push_back({named.front(), Reason::overlapContext, true});
                        continue;
                    }
                    if (carried && isContender(*carried)) {
                        result.push_back({carried, Reason::overlapContinuity, true});
                        continue;
                    }
                }
            }
        }

        std::vector<QString> winners;
        for (const auto& [speaker, seconds] : own.coverage) {
            // The leader differs from itself by 0, so the list has an entry for `front()` below.
            // At an instant all speakers tie, and the carried one wins if present.
            if (std::fabs(seconds - top) < kCoverageTie)
                winners.push_back(speaker); // the map keeps names ascending
        }
        const QString chosen = carried && std::find(winners.begin(), winners.end(), *carried) != winners.end()
                                   ? *carried
                                   : winners.front();
        carried = chosen;
        // The last value is false only here, when fewer than two speakers were strong or the unit
        // is an instant; the other results pass true.
        result.push_back({chosen, overlap ? Reason::overlapWinner : Reason::acousticCoverage, overlap});
    }
    return result;
}

} // namespace velm
