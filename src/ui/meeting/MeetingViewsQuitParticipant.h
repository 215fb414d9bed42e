#pragma once

#include "util/ShutdownParticipant.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace velm {

class MeetingViewModel;

/// Joins the meeting windows to the application's quit: every edit still
/// waiting in a meeting window's model (the live window's notes of a meeting
/// that records included) is stored before the process ends, then a meeting
/// still recording is stopped; at the session's end both at once. Main
/// thread only.
class MeetingViewsQuitParticipant final : public ShutdownParticipant {
public:
    void addModel(MeetingViewModel& model);
    /// Stops the meeting that records, if any, and completes once it is
    /// stored (or has waited long enough: the next launch recovers it).
    void setStopRecordingMeeting(std::function<QCoro::Task<void>()> stop) { m_stopRecordingMeeting = std::move(stop); }
    /// Stores the recording meeting at once (MeetingManager::finishAtOnce).
    void setStoreRecordingMeetingAtOnce(std::function<void()> store)
    {
        m_storeRecordingMeetingAtOnce = std::move(store);
    }
    QCoro::Task<void> finishForQuit() override;
    /// The waiting edits start on their way (a recording meeting's notes
    /// through its own writer, ahead of its end), then the recording meeting
    /// is stored.
    void storeAtSessionEnd() override;
    /// The waiting edits start on their way; the meeting records on.
    void storeAtSaveRequest() override;
    /// As storeAtSessionEnd; nothing twice.
    void finishAtOnce() override { storeAtSessionEnd(); }

private:
    QList<QPointer<MeetingViewModel>> m_models;
    std::function<QCoro::Task<void>()> m_stopRecordingMeeting;
    std::function<void()> m_storeRecordingMeetingAtOnce;
};

} // namespace velm
