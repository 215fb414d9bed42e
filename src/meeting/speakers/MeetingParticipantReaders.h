#pragma once

#include "meeting/detection/MeetingApp.h"
#include "meeting/speakers/MeetingAXCapture.h"
#include "meeting/speakers/MeetingParticipant.h"

#include <optional>

namespace velm {

/// The roster of a call read from a capture's snapshot, each service by its
/// own markers (page class names, label wording). Pure functions; any thread.
namespace MeetingParticipantReaders {

struct Roster {
    QList<MeetingParticipant> participants; ///< Sorted by name.
    std::optional<QString> localUserName;   ///< Teams only.
};

Roster readParticipants(const QList<MeetingAXNode>& roots, MeetingApp app);
/// The native Zoom application's own user ("<name>, profile options").
std::optional<QString> zoomLocalUserName(const QList<MeetingAXNode>& roots);

} // namespace MeetingParticipantReaders

} // namespace velm
