#pragma once

#include "meeting/session/MeetingSession.h"

#include <vector>

namespace velm {

/// A rebuilt transcript with the row ids of the rows it replaces, so views
/// keep their place: a row takes the id of an unused old row that starts at
/// the same millisecond, else of the closest one within 0.25 s whose text
/// begins the other's, else of the closest one within 3 s without a speaker
/// or of the same speaker; other rows get ids from `nextID`, which is first
/// raised above every old id. Any thread.
std::vector<MeetingTranscriptSegment> carryingSegmentIDs(const std::vector<MeetingTranscriptSegment>& old,
                                                         std::vector<MeetingTranscriptSegment> fresh, qint64& nextID);

} // namespace velm
