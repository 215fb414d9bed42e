#pragma once

#include "history/RecordingSession.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace velm {

/// Holds the current dictation session and the current meeting session: a
/// dictation and a meeting may record at the same time, never two meetings.
/// Main thread, except `isDictationMicActive`, which any thread reads.
class RecordingSessionRegistry : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isMeetingActive READ isMeetingActive NOTIFY isMeetingActiveChanged)
public:
    /// Makes a session of a kind (its folder included).
    using SessionFactory = std::function<std::shared_ptr<RecordingSession>(RecordingSession::Kind)>;

    explicit RecordingSessionRegistry(SessionFactory factory, QObject* parent = nullptr);

    std::shared_ptr<RecordingSession> dictation() const { return m_dictation; }
    std::shared_ptr<RecordingSession> meeting() const { return m_meeting; }
    bool isMeetingActive() const;
    bool isDictationMicActive() const { return m_dictationMicActive.load(); }
    void setDictationMicActive(bool active);

    /// A new meeting session, or none (and no folder left behind) while a
    /// meeting is active.
    std::shared_ptr<RecordingSession> startMeetingSession();
    /// The running meeting stopped: a new meeting may start; its session stays.
    void meetingStopped();
    /// Opens the gate and deletes the current meeting's files.
    void discardMeeting();

    /// Registers a new dictation session and starts the recorder with it;
    /// when the recorder does not start, the session is discarded again
    /// (no orphan folder). Returns the session when it started.
    std::shared_ptr<RecordingSession> startDictation(const std::function<bool(RecordingSession&)>& startRecorder);
    void setDictation(std::shared_ptr<RecordingSession> session);
    /// Deletes the current dictation's files and forgets it.
    void discardDictation();

signals:
    void dictationChanged();
    void meetingChanged();
    void isMeetingActiveChanged(bool active);
    /// A dictation took the microphone (true) or gave it back.
    void dictationMicActiveChanged(bool active);

private:
    SessionFactory m_factory;
    std::shared_ptr<RecordingSession> m_dictation;
    std::shared_ptr<RecordingSession> m_meeting;
    std::atomic<bool> m_dictationMicActive{false};
    mutable std::mutex m_gate;
    bool m_meetingActive = false;
};

} // namespace velm
