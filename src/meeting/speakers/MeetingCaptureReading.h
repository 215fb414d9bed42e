#pragma once

#include "meeting/speakers/MeetingAXCapture.h"
#include "meeting/speakers/MeetingParticipant.h"

#include <optional>

namespace velm {

/// What a capture says about the call: the roster with its speaking flags,
/// withheld rather than guessed when the snapshot shows several meetings,
/// disagreeing windows or may have missed the indicators. Pure functions.
namespace MeetingCaptureReading {

/// One root that shows participants, with the roster read from it alone.
struct ParticipantWindow {
    const MeetingAXNode* root = nullptr;
    QList<MeetingParticipant> participants;
};

struct SpeakerReading {
    QList<MeetingParticipant> participants;
    bool attributionWithheld = false;
    bool activityWithheld = false;
    bool isReliable = false;
};

QList<ParticipantWindow> participantWindows(const MeetingAXCapture& capture);
bool hasMultipleMeetingWindows(const QList<ParticipantWindow>& windows, MeetingApp app);
bool windowsDisagreeOnSpeaker(const QList<ParticipantWindow>& windows, MeetingApp app);
SpeakerReading speakerReading(const MeetingAXCapture& capture);
/// "teams [com.microsoft.teams2, pid 812]: speaking indicator captured; 3 names".
QString summary(const MeetingAXCapture& capture);
/// The only capture whose reading has participants; none for zero or several.
std::optional<MeetingAXCapture> soleCaptureWithParticipants(const QList<MeetingAXCapture>& captures);

} // namespace MeetingCaptureReading

} // namespace velm
