#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace velm {

/// What a live meeting window asks of the meeting session controller: start,
/// pause and resume, and the name of a live speaker. `MeetingManager` answers
/// it in the application; tests answer with a fake. Main thread only.
class MeetingLiveControls {
public:
    virtual ~MeetingLiveControls() = default;
    /// True when the meeting started; otherwise `statusMessage` says why.
    virtual QCoro::Task<bool> startMeeting() = 0;
    virtual std::optional<QString> statusMessage() const = 0;
    virtual bool isMeetingPaused() const = 0;
    virtual void pauseMeeting() = 0;
    virtual void resumeMeeting() = 0;
    /// Keeps the name for that diarizer identity for the rest of the meeting.
    virtual void renameLiveSpeaker(qint64 mint, const QString& name) = 0;
};

} // namespace velm
