/*
 * Measures how long each label speaks within a range, picks one speaker per span from those
 * weights, and derives confirmed speaker changes from the picks. overlapWeights feeds
 * dominantSpeaker and spanAssignments; isConfirmed then checks a span's assignment against the
 * spans after it. nearestSpeaker stands apart and compares distances instead of cover. Results
 * depend on the arguments alone.
 */
#include "diarization/SpeakerTurnAttribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

bool SpeakerTurnAttribution::Turn::isValid() const
{
    return std::isfinite(start) && std::isfinite(end) && end > start;
}

SpeakerTurnAttribution::OverlapWeights SpeakerTurnAttribution::overlapWeights(const std::vector<Turn>& turns,
                                                                              Span range)
{
    OverlapWeights weights;
    if (!std::isfinite(range.start) || !std::isfinite(range.end) || !(range.end > range.start))
        return weights;
    std::map<QString, std::vector<std::pair<float, float>>> pieces;
    for (const Turn& turn : turns) {
        // A reversed turn needs no check here: clipping only raises its start and lowers its end,
        // so it fails `end > start` below.
        if (!std::isfinite(turn.start) || !std::isfinite(turn.end))
            continue;
        const float start = std::max(turn.start, range.start);
        const float end = std::min(turn.end, range.end);
        if (end > start)
            pieces[turn.speaker].emplace_back(start, end);
    }
    for (auto& [label, list] : pieces) {
        // The sweep needs start order so that time one label covers twice counts once: 1–3 and 2–5
        // give 2 + (5 − 3) = 4 seconds, not 5. A piece inside an earlier one would come out
        // negative, which the clamp to 0 drops.
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        float covered = -std::numeric_limits<float>::infinity();
        float total = 0;
        for (const auto& [start, end] : list) {
            total += std::max(0.0f, end - std::max(start, covered));
            covered = std::max(covered, end);
        }
        weights.emplace(label, total);
    }
    return weights;
}

SpeakerTurnAttribution::RankedWeights SpeakerTurnAttribution::rankedWeights(const OverlapWeights& weights)
{
    RankedWeights ranked(weights.begin(), weights.end());
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first < b.first;
    });
    return ranked;
}

QString SpeakerTurnAttribution::dominantSpeaker(const std::vector<Turn>& turns, Span range, float minimumOverlap)
{
    const OverlapWeights weights = overlapWeights(turns, range);
    if (weights.empty())
        return {};
    // With a strict comparison, a weight equal to the minimum does not win. Walking the turns
    // instead of the map lets the label listed first keep a tie.
    float best = minimumOverlap;
    QString winner;
    for (const Turn& turn : turns) {
        const auto it = weights.find(turn.speaker);
        const float weight = it != weights.end() ? it->second : 0.0f;
        if (weight > best) {
            best = weight;
            winner = turn.speaker;
        }
    }
    return winner;
}

std::optional<QString> SpeakerTurnAttribution::nearestSpeaker(const std::vector<Turn>& turns, Span range)
{
    float bestGap = std::numeric_limits<float>::max();
    bool bestEndsBefore = false;
    const Turn* winner = nullptr;
    for (const Turn& turn : turns) {
        if (!turn.isValid())
            continue;
        // For range 5–6 and turn 2–4.5 this is max(0.5, −4) = 0.5; a turn that overlaps or just
        // touches the range gets 0.
        const float gap = std::max(0.0f, std::max(range.start - turn.end, turn.start - range.end));
        const bool endsBefore = turn.end <= range.start;
        if (gap < bestGap) {
            winner = &turn;
            bestGap = gap;
            bestEndsBefore = endsBefore;
        } else if (gap == bestGap && endsBefore && !bestEndsBefore) {
            // A turn touching the range from before also beats one overlapping it, since both have
            // gap 0: for range 5–6, 3–5 wins over 5.2–7.
            winner = &turn;
            bestEndsBefore = true;
        }
    }
    if (winner == nullptr)
        return std::nullopt;
    return winner->speaker;
}

std::vector<SpeakerTurnAttribution::Assignment> SpeakerTurnAttribution::spanAssignments(const std::vector<Span>& spans,
                                                                                        const std::vector<Turn>& turns)
{
    constexpr float kLeaderShare = 0.55f;
    constexpr float kLeadShare = 0.15f;
    std::vector<Assignment> assignments;
    assignments.reserve(spans.size());
    for (const Span& span : spans) {
        const float d = span.end - span.start;
        // Also catches a NaN length. The empty entry keeps assignments at the index of their span,
        // which isConfirmed relies on.
        if (!(d > 0)) {
            assignments.push_back({});
            continue;
        }
        const RankedWeights ranked = rankedWeights(overlapWeights(turns, span));
        if (ranked.empty() || ranked.front().first.isEmpty() || ranked.front().second < kLeaderShare * d) {
            assignments.push_back({});
            continue;
        }
        // Overlapping speakers can cover more than the whole span together, so a large share alone
        // is not enough: in a 1 s span 0.7 against 0.5 passes, 0.6 against 0.5 names no one.
        const float runnerUp = ranked.size() > 1 ? ranked[1].second : 0.0f;
        if (ranked.front().second - runnerUp >= kLeadShare * d)
            assignments.push_back({ranked.front().first, ranked.front().second});
        else
            assignments.push_back({});
    }
    return assignments;
}

bool SpeakerTurnAttribution::isConfirmed(std::size_t index, const std::vector<Span>& spans,
                                         const std::vector<Assignment>& assignments)
{
    const Assignment& own = assignments[index];
    if (own.label.isEmpty())
        return false;
    const Span& span = spans[index];
    // A span without a speaker is passed over but uses up one of the two steps; another speaker
    // ends the search at once. The last span has nothing after it and is never confirmed.
    for (std::size_t next = index + 1; next <= index + 2 && next < spans.size() && next < assignments.size(); ++next) {
        const Assignment& other = assignments[next];
        if (other.label.isEmpty())
            continue;
        if (other.label != own.label)
            return false;
        const Span& following = spans[next];
        if (following.start - span.start >= 0.02f && following.end - span.start <= 2.0f &&
            own.weight + other.weight >= 0.25f)
            return true;
    }
    return false;
}

bool SpeakerTurnAttribution::hasConfirmedSpeech(const QString& speaker, const std::vector<Span>& spans,
                                                const std::vector<Turn>& turns)
{
    if (speaker.isEmpty())
        return false;
    const std::vector<Assignment> assignments = spanAssignments(spans, turns);
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        if (assignments[i].label == speaker && isConfirmed(i, spans, assignments))
            return true;
    }
    return false;
}

std::vector<std::size_t> SpeakerTurnAttribution::confirmedSpeakerChanges(const std::vector<Span>& spans,
                                                                         const std::vector<Turn>& turns)
{
    const std::vector<Assignment> assignments = spanAssignments(spans, turns);
    QString previous;
    std::vector<std::size_t> changes;
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        const QString& label = assignments[i].label;
        if (label.isEmpty() || label == previous)
            continue;
        // The first speaker found needs no confirmation and is not reported as a change.
        if (previous.isEmpty()) {
            previous = label;
        } else if (isConfirmed(i, spans, assignments)) {
            // Only a confirmed label replaces `previous`, so a brief interjection adds no change
            // on the way in or back: short spans A, B, A, B, B give just index 3.
            changes.push_back(i);
            previous = label;
        }
    }
    return changes;
}

} // namespace velm
