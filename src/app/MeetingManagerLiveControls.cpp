/*
 * Passes the live meeting window's controls straight to the meeting controller, keeping no state
 * but a reference to it, so the controller must outlive this object.
 */
#include "app/MeetingManagerLiveControls.h"

#include "meeting/MeetingManager.h"

#include <QCoroTask>

namespace velm {

QCoro::Task<bool> MeetingManagerLiveControls::startMeeting()
{
    // No title, attendees or event are given here, so the controller's default arguments apply.
    auto starting = m_manager.startMeeting();
    const bool started = co_await std::move(starting);
    co_return started;
}

std::optional<QString> MeetingManagerLiveControls::statusMessage() const
{
    return m_manager.statusMessageValue();
}

bool MeetingManagerLiveControls::isMeetingPaused() const
{
    return m_manager.isMeetingPaused();
}

void MeetingManagerLiveControls::pauseMeeting()
{
    m_manager.pauseMeeting();
}

void MeetingManagerLiveControls::resumeMeeting()
{
    m_manager.resumeMeeting();
}

void MeetingManagerLiveControls::renameLiveSpeaker(qint64 mint, const QString& name)
{
    m_manager.renameSpeaker(mint, name);
}

} // namespace velm
