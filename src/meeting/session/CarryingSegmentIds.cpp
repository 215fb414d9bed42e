#include "meeting/session/CarryingSegmentIds.h"

#include <cmath>
#include <optional>

namespace velm {

namespace {

bool isSameRowSpeaker(const Speaker& a, const Speaker& b)
{
    if (a.mint && b.mint)
        return *a.mint == *b.mint;
    return a.index == b.index;
}

} // namespace

std::vector<MeetingTranscriptSegment> carryingSegmentIDs(const std::vector<MeetingTranscriptSegment>& old,
                                                         std::vector<MeetingTranscriptSegment> fresh, qint64& nextID)
{
    for (const auto& row : old)
        nextID = std::max(nextID, row.id + 1);
    std::vector<bool> used(old.size(), false);
    const auto closest = [&](const MeetingTranscriptSegment& row, auto&& accepts) -> std::optional<std::size_t> {
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (used[i] || !accepts(old[i]))
                continue;
            if (!best || std::abs(old[i].start - row.start) < std::abs(old[*best].start - row.start))
                best = i;
        }
        return best;
    };
    for (auto& row : fresh) {
        std::optional<std::size_t> match;
        for (std::size_t i = 0; i < old.size() && !match; ++i) {
            if (!used[i] && std::llround(old[i].start * 1000) == std::llround(row.start * 1000))
                match = i;
        }
        if (!match)
            match = closest(row, [&](const MeetingTranscriptSegment& candidate) {
                return std::abs(candidate.start - row.start) <= 0.25 && !candidate.text.isEmpty() &&
                       !row.text.isEmpty() &&
                       (row.text.startsWith(candidate.text) || candidate.text.startsWith(row.text));
            });
        if (!match)
            match = closest(row, [&](const MeetingTranscriptSegment& candidate) {
                return std::abs(candidate.start - row.start) <= 3 &&
                       (candidate.speaker.index < 0 || isSameRowSpeaker(candidate.speaker, row.speaker));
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
