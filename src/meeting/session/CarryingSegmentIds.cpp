#include "meeting/session/CarryingSegmentIds.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace velm {

namespace {

bool isSameRowSpeaker(const Speaker& a, const Speaker& b)
{
    if (a.mint && b.mint)
        return *a.mint == *b.mint;
    return a.index == b.index;
}

long long millisecondKey(double start)
{
    return std::llround(start * 1000);
}

} // namespace

std::vector<MeetingTranscriptSegment> carryingSegmentIDs(const std::vector<MeetingTranscriptSegment>& old,
                                                         std::vector<MeetingTranscriptSegment> fresh, qint64& nextID)
{
    for (const auto& row : old)
        nextID = std::max(nextID, row.id + 1);
    std::vector<bool> used(old.size(), false);

    // A rebuilt transcript of a hundred thousand rows is matched row by row:
    // the old rows are looked up by their millisecond and by their start,
    // never walked whole for each new row.
    std::unordered_map<long long, std::vector<std::size_t>> byMillisecond;
    byMillisecond.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i)
        byMillisecond[millisecondKey(old[i].start)].push_back(i);
    std::unordered_map<long long, std::size_t> firstUnusedOfKey;
    // Rows whose start cannot be near any other are left out of the search by start.
    std::vector<std::size_t> byStart;
    byStart.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i)
        if (std::isfinite(old[i].start))
            byStart.push_back(i);
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](std::size_t a, std::size_t b) { return old[a].start < old[b].start; });

    const auto sameMillisecond = [&](const MeetingTranscriptSegment& row) -> std::optional<std::size_t> {
        const long long key = millisecondKey(row.start);
        const auto found = byMillisecond.find(key);
        if (found == byMillisecond.end())
            return std::nullopt;
        std::size_t& cursor = firstUnusedOfKey[key];
        while (cursor < found->second.size() && used[found->second[cursor]])
            ++cursor;
        if (cursor == found->second.size())
            return std::nullopt;
        return found->second[cursor];
    };
    // The unused old row nearest in start within `limit` that `accepts`
    // takes; of equally near ones the first in the old order.
    const auto closest = [&](const MeetingTranscriptSegment& row, double limit,
                             auto&& accepts) -> std::optional<std::size_t> {
        if (!std::isfinite(row.start))
            return std::nullopt;
        // A little wider than the limit, which is tested exactly below.
        const double from = row.start - 2 * limit - 1;
        const double to = row.start + 2 * limit + 1;
        auto at = std::lower_bound(byStart.begin(), byStart.end(), from,
                                   [&](std::size_t i, double value) { return old[i].start < value; });
        std::optional<std::size_t> best;
        for (; at != byStart.end() && old[*at].start <= to; ++at) {
            const std::size_t i = *at;
            if (used[i] || !(std::abs(old[i].start - row.start) <= limit) || !accepts(old[i]))
                continue;
            const double distance = std::abs(old[i].start - row.start);
            if (!best) {
                best = i;
                continue;
            }
            const double bestDistance = std::abs(old[*best].start - row.start);
            if (distance < bestDistance || (distance == bestDistance && i < *best))
                best = i;
        }
        return best;
    };
    for (auto& row : fresh) {
        std::optional<std::size_t> match = sameMillisecond(row);
        if (!match)
            match = closest(row, 0.25, [&](const MeetingTranscriptSegment& candidate) {
                return !candidate.text.isEmpty() && !row.text.isEmpty() &&
                       (row.text.startsWith(candidate.text) || candidate.text.startsWith(row.text));
            });
        if (!match)
            match = closest(row, 3, [&](const MeetingTranscriptSegment& candidate) {
                return candidate.speaker.index < 0 || isSameRowSpeaker(candidate.speaker, row.speaker);
            });
        if (match) {
            used[*match] = true;
            row.id = old[*match].id;
        } else {
            row.id = nextID++;
        }
    }
    return fresh;
}

} // namespace velm
