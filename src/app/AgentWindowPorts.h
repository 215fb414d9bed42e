#pragma once

#include "ui/agent/ChatSurface.h"

#include <QString>
#include <QStringList>

namespace velm {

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
