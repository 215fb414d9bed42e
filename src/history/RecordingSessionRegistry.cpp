/*
 * Tracks one current dictation and one current meeting, and refuses a new meeting until the
 * running one is stopped or discarded. The flag under m_gate decides this, not the meeting's
 * pointer, which stays set after a stop. Signals go out once the lock is released, since a
 * directly connected slot may call isMeetingActive(), which locks the same non-recursive mutex.
 */
#include "history/RecordingSessionRegistry.h"

namespace velm {

RecordingSessionRegistry::RecordingSessionRegistry(SessionFactory factory, QObject* parent)
    : QObject(parent), m_factory(std::move(factory))
{
}

bool RecordingSessionRegistry::isMeetingActive() const
{
    std::lock_guard lock(m_gate);
    return m_meetingActive;
}

void RecordingSessionRegistry::setDictationMicActive(bool active)
{
    bool was = false;
    {
        std::lock_guard lock(m_gate);
        was = m_dictationMicActive.exchange(active);
    }
    // The value swapped out tells a change from a repeat: true after true emits nothing.
    if (was != active)
        emit dictationMicActiveChanged(active);
}

std::shared_ptr<RecordingSession> RecordingSessionRegistry::startMeetingSession()
{
    auto session = m_factory(RecordingSession::Kind::meeting);
    {
        std::unique_lock lock(m_gate);
        if (m_meetingActive) {
            lock.unlock();
            // The factory ran before the gate was checked, so the refused session's folder must
            // go.
            session->discard();
            return nullptr;
        }
        m_meeting = session;
        m_meetingActive = true;
    }
    emit meetingChanged();
    emit isMeetingActiveChanged(true);
    return session;
}

void RecordingSessionRegistry::meetingStopped()
{
    {
        std::lock_guard lock(m_gate);
        m_meetingActive = false;
    }
    emit isMeetingActiveChanged(false);
}

void RecordingSessionRegistry::discardMeeting()
{
    std::shared_ptr<RecordingSession> session;
    {
        std::lock_guard lock(m_gate);
        m_meetingActive = false;
        // Taken out under the lock, so a second call finds nullptr and discards nothing.
        session = std::exchange(m_meeting, nullptr);
    }
    if (session)
        session->discard();
    emit meetingChanged();
    emit isMeetingActiveChanged(false);
}

std::shared_ptr<RecordingSession>
RecordingSessionRegistry::startDictation(const std::function<bool(RecordingSession&)>& startRecorder)
{
    setDictation(m_factory(RecordingSession::Kind::dictation));
    bool started = false;
    try {
        started = startRecorder(*m_dictation);
    } catch (...) {
        // A throw counts as a recorder that did not start: the caller gets nullptr.
        started = false;
    }
    if (started)
        return m_dictation;
    discardDictation();
    return nullptr;
}

void RecordingSessionRegistry::setDictation(std::shared_ptr<RecordingSession> session)
{
    m_dictation = std::move(session);
    emit dictationChanged();
}

void RecordingSessionRegistry::discardDictation()
{
    if (m_dictation)
        m_dictation->discard();
    m_dictation.reset();
    emit dictationChanged();
}

} // namespace velm
