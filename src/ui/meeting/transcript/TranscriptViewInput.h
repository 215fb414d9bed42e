#pragma once

#include "meeting/session/MeetingSession.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// Everything the transcript list shows, as plain data: the meeting
/// window's model hands a fresh copy whenever one of these changes.
struct TranscriptViewInput {
    MeetingPhase phase = MeetingPhase::idle;
    bool isLive = false;
    bool usesRealtimeTranscription = false;
    bool isPresentationOnly = false;
    bool readOnly = false;
    std::vector<MeetingTranscriptSegment> segments;
    double duration = 0; ///< Seconds.
    int revealedSegments = 0;
    int currentWords = 0;
    std::optional<qint64> realtimeDraftRowID;
    QHash<qint64, QString> speakerNames; ///< Names given in this meeting, by speaker index.
    bool isPlaying = false;
    double playhead = 0; ///< Seconds.
    int seekPulse = 0;   ///< Raised by the model on every committed seek.
    QString searchText;
    bool searchOpen = false;
};

} // namespace velm
