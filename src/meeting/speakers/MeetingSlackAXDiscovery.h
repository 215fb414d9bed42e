#pragma once

#include "meeting/speakers/MeetingAXCaptureWalk.h"

namespace velm {

/// Slack huddle tiles found by a bounded breadth-first search over all
/// windows of one process at once, one element per window per round, so
/// that one deep window cannot use up the shared budget. Each tile is read
/// whole by the capture walk's node reader; each window gets a record of
/// how far the search got and what it saw. Runs on the capture's thread.
namespace MeetingSlackAXDiscovery {

inline constexpr int kMaxWindows = 32;
inline constexpr int kMaxElements = 4000;
inline constexpr int kMaxElementsPerWindow = 2000;
inline constexpr int kMaxDepth = 59;
inline constexpr int kMaxQueuedPerWindow = 4000;

struct Result {
    QList<MeetingAXNode> roots;              ///< One per window with tiles.
    QList<MeetingAXWindowDiscovery> windows; ///< One per searched window (and one for those left out).
};

/// `context` is the capture walk's (its counters, visited set and service);
/// `deadline` bounds the search, the context's deadline the tile reads.
Result scan(const AccessibleElementList& windows, const QString& bundleID, MeetingAXCaptureWalk::Context& context,
            const QDeadlineTimer& deadline);

/// The Slack application, or a page of Slack's web domain.
bool isSlackContext(const QString& bundleID, const QString& url);

} // namespace MeetingSlackAXDiscovery

} // namespace velm
