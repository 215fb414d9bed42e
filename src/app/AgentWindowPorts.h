#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace velm {

/// The coding agent's reply panel, shown beside the recording window while an
/// agent request waits for an answer. Built by the agent companion; the
/// windows only place and hide it. Main thread only.
class ChatSurface {
public:
    virtual ~ChatSurface() = default;
    /// The panel's own top-level window (shown, hidden, made transparent by the caller).
    virtual QWidget& window() = 0;
    /// True until the panel has measured its content: the recording window
    /// stays transparent meanwhile.
    virtual bool needsMeasurement() const = 0;
    /// Follows `recordingWindow`'s moves and size from now on.
    virtual void attach(QWidget& recordingWindow) = 0;
    /// Stops following; `restoreTrackedAlpha` gives a recording window left
    /// transparent its full opacity back.
    virtual void detach(bool restoreTrackedAlpha) = 0;
    /// Stops following at once, forgets the followed window and any width
    /// animation target, without touching the recording window.
    virtual void stopTracking() = 0;
    /// The next show fades in again.
    virtual void resetFadeIn() = 0;
};

/// What the windows need of the agent session manager. Main thread only.
class AgentSessionWindows {
public:
    virtual ~AgentSessionWindows() = default;
    /// Called before the recording window closes over a displayed request:
    /// 0 when an answer is on its way (the window must stay); otherwise the
    /// waiting hook has been released and the request cleared.
    virtual int resolvePendingRequestForClose() = 0;
    virtual QStringList activeSessionIds() const = 0;
    /// Empty when no session is displayed.
    virtual QString displayedSessionId() const = 0;
    /// A displayed request was held back by a dictation and is shown again
    /// once the recording window has closed.
    virtual bool pendingShowOnWindowClose() const = 0;
    virtual void setPendingShowOnWindowClose(bool pending) = 0;
    /// Sets the agent layout hint for the session and shows it.
    virtual void showSessionWithLayoutHint(const QString& sessionId) = 0;
    /// A link or request is about to show an agent session.
    virtual bool agentActivationPending() const = 0;
};

} // namespace velm
