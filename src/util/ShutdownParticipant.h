#pragma once

#include <QCoroTask>

namespace velm {

/// Something that holds unfinished user data while it runs (a dictation, a
/// meeting) and must close it properly before the process ends.
class ShutdownParticipant {
public:
    virtual ~ShutdownParticipant() = default;
    /// Stops what runs and writes what it holds (audio closed, metadata and
    /// database row written), then releases its resources. Never throws.
    /// Main thread only.
    virtual QCoro::Task<void> finishForQuit() = 0;
    /// The session ends (the session manager, logind or SIGTERM said so):
    /// stores now, without the event loop, what would be lost if the process
    /// were gone the next moment (the display and the sound server go with
    /// the session), blocking for at most a few seconds; finishForQuit
    /// follows. Never throws. Main thread only.
    virtual void storeAtSessionEnd() {}
    /// The session manager asks to save before the session may end (a
    /// logout the user can still cancel): stores what the user has so far
    /// without ending anything, so that it runs on if the session does.
    /// Never throws. Main thread only.
    virtual void storeAtSaveRequest() {}
    /// The process ends now and no event loop runs again (the display went
    /// away under it): closes what it holds without the event loop, blocking
    /// for at most a moment. Never throws. Main thread only.
    virtual void finishAtOnce() {}
};

} // namespace velm
