#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <vector>

namespace velm {

class ShutdownParticipant;

/// Ends the application in order: everything that holds a running dictation
/// or meeting finishes and writes it, then the event loop ends. Main thread only.
class ApplicationLifecycle : public QObject {
    Q_OBJECT
public:
    /// How long a participant may take before the process ends anyway.
    static constexpr int kFinishLimitMs = 15000;

    /// `exitLoop` ends the event loop; QCoreApplication::quit when empty.
    /// `finishLimitMs`: how long the participants may take in all.
    explicit ApplicationLifecycle(std::function<void()> exitLoop = {}, int finishLimitMs = kFinishLimitMs,
                                  QObject* parent = nullptr);

    /// Participants finish in the order they were added.
    void addParticipant(ShutdownParticipant& participant);
    /// Before a participant is destroyed: it is never called again, by a
    /// quit under way or by finishAtOnce.
    void removeParticipant(ShutdownParticipant& participant);

    /// The termination request (menu Quit, SIGTERM, SIGINT, session end).
    /// Repeated requests while one runs are ignored.
    QCoro::Task<void> quit();
    /// The session ends (its manager's save request, logind's shutdown,
    /// SIGTERM): each participant stores what it holds at once, in order
    /// (ShutdownParticipant::storeAtSessionEnd), before the event loop turns
    /// again, then the quit begins. `reason` is logged.
    void endSession(const QString& reason);
    /// The session may end soon (its manager's save request, which the user
    /// can still cancel): each participant stores what it holds so far
    /// (ShutdownParticipant::storeAtSaveRequest), in order; nothing ends.
    /// The session's end, if it comes, is told by endSession.
    void storeAtSaveRequest(const QString& reason);
    /// The process ends at once, without the event loop: each participant
    /// closes what it holds, in order (ShutdownParticipant::finishAtOnce).
    void finishAtOnce();
    bool isQuitting() const { return m_quitting; }

signals:
    /// A termination request began, before any participant finishes: what
    /// takes new requests from outside (forwarded links) stops here.
    void quitting();
    void finished();

private:
    std::function<void()> m_exitLoop;
    int m_finishLimitMs;
    /// A removed participant leaves an empty place: a quit under way keeps its turn.
    std::vector<ShutdownParticipant*> m_participants;
    bool m_quitting = false;
    /// The limit ended the loop: the services go, and the quit calls none of them.
    bool m_loopEndedByLimit = false;
    bool m_sessionEnded = false;
};

} // namespace velm
