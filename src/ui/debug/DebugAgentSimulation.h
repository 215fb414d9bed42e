#pragma once

#include "agent/AgentRecords.h"
#include "ui/debug/DebugAgentInputs.h"

#include <QDateTime>
#include <QObject>

#include <functional>

namespace velm {

class AgentSessionManager;

/// Shows or hides the chat surface for a simulated request, through the
/// application's windows and shortcuts.
class DebugAgentSurface {
public:
    virtual ~DebugAgentSurface() = default;
    /// `submitActive`: the submit shortcut is armed (a draft reply is shown).
    /// Main thread only.
    virtual void setAgentSurfaceVisible(bool visible, bool submitActive) = 0;
};

/// The recording window's display for a simulated request: the agent's
/// pending send, or nothing. The composition root maps it onto the
/// application's state, so the debug views reach no engine state of their own.
class DebugAgentDisplay {
public:
    virtual ~DebugAgentDisplay() = default;
    /// Main thread only.
    virtual void setAgentPendingSend(bool pending) = 0;
};

/// The Agent UI tab's actions: they push the tab's inputs into the agent
/// companion and the application state. Simulated requests are the only
/// ones they add or remove: a real agent's request waiting in the queue is
/// never dropped by Apply or Clear Queue, never answered by the simulated
/// bypass, and never has its display overwritten. Main thread only.
class DebugAgentSimulation : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        AgentSessionManager& manager;
        DebugAgentDisplay& display;
        /// Null: the surface is not shown ("Could not access AppDelegate").
        DebugAgentSurface* surface = nullptr;
        /// The agent exchange folder, where a simulated request's response file lies.
        QString exchangeFolder;
        std::function<QDateTime()> now;
    };

    explicit DebugAgentSimulation(Dependencies dependencies, QObject* parent = nullptr);
    /// Ends the simulation: its bypass flag goes and its requests leave the queue.
    ~DebugAgentSimulation() override;

    void apply(DebugAgentInputs& inputs);
    void hide(DebugAgentInputs& inputs);
    void reset(DebugAgentInputs& inputs);
    void queueSession(DebugAgentInputs& inputs, int index, bool single);
    void queueBatch(DebugAgentInputs& inputs);
    void clearQueue(DebugAgentInputs& inputs);
    void removeQueuedSession(DebugAgentInputs& inputs, const QString& requestId);

    /// The queue's sessions, oldest first.
    QList<AgentSession> queuedSessions() const;
    QString displayedSessionId() const;
    /// The response file a simulated request names.
    QString responseFilePath(const QString& sessionId) const;
    /// The process-wide count of queued simulated messages.
    static int messageCounter();

signals:
    /// The companion's queue or display changed.
    void companionChanged();

private:
    /// The companion shows no real agent's request now.
    bool displayIsSimulatedOrEmpty() const;
    bool setSurfaceVisible(DebugAgentInputs& inputs, bool visible);

    Dependencies m_dependencies;
};

} // namespace velm
