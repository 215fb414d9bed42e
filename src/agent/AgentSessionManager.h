#pragma once

#include "agent/AgentExchangeFolder.h"
#include "agent/AgentInbox.h"
#include "agent/AgentLayoutHint.h"
#include "agent/AgentPromptState.h"
#include "agent/AgentRecords.h"
#include "agent/AgentReplyPort.h"
#include "agent/AgentSessionsFile.h"
#include "agent/MessageQueue.h"
#include "platform/AccessibleElement.h"
#include "platform/FrontmostApplication.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

namespace velm {

class AgentCompanionHost;
class ApplicationActivation;
class FocusedElementReader;
class HookProcessWatcher;

/// The application's end of the agent permission road: takes the hook
/// program's requests from the inbox and the agent links, queues them and
/// displays one at a time, reduces the user's reply and writes it into the
/// request's response file, or hands it to the reply queue. Main thread.
class AgentSessionManager : public QObject, public AgentReplyPort {
    Q_OBJECT
public:
    struct Dependencies {
        /// $XDG_DATA_HOME/velmorandine/agent: sessions.json, message-queue.json, inbox/.
        QString dataFolder;
        AgentExchangeFolder exchange;
        ReplyQueueClock& clock;
        /// Null: every request is shown, even with its terminal in front.
        FrontmostApplicationSource* frontmost = nullptr;
        /// Null: the focus stays where the reply screen leaves it.
        ApplicationActivation* focusRestorer = nullptr;
        /// Null: the focus returns to the window, not to its text field.
        FocusedElementReader* focusedElements = nullptr;
        /// Null: no dictation ever defers a request, no sounds, no shortcuts.
        AgentCompanionHost* host = nullptr;
        /// A request that came right after a dictation is shown this much later.
        int deferredShowDelayMs = 1000;
        int updateSoundDelayMs = 250;
    };

    /// Shortcuts that belong to the recording window's mode list and are off
    /// while a request is shown.
    static const QStringList kNavigationShortcuts;

    explicit AgentSessionManager(Dependencies dependencies, QObject* parent = nullptr);
    ~AgentSessionManager() override;

    /// Loads the stored sessions, starts the reply queue and watches the inbox.
    void start();
    void scheduleInboxProcessing();
    AgentInbox& inbox() { return *m_inbox; }
    MessageQueue& messageQueue() { return *m_queue; }
    AgentSessionsFile& sessionsFile() { return m_sessionsFile; }

    // Links. The agent-update and agent-dismiss links only wake the inbox:
    // any program may open a link, so none may show, hide or answer a request.
    void handleAgentUpdateLink(const QUrl& link);
    void handleAgentDismissLink(const QUrl& link);
    void handleAgentInstalledLink(const QString& agent);

    void handleUpdate(const AgentInboxItem& item);
    void handleDismiss(const std::optional<QString>& sessionId);

    // Queue
    QStringList activeSessionIds() const { return m_activeOrder; }
    std::optional<AgentSession> session(const QString& requestId) const;
    QString displayedSessionId() const override { return m_displayedId.value_or(QString()); }
    bool hasActiveSessions() const { return !m_active.isEmpty(); }
    void clearSessions(const QStringList& requestIds);
    void displaySession(const QString& requestId);
    /// Fills the display state from a stored request for the reply screen;
    /// the layout hint is the caller's.
    void showSession(const AgentSession& session);
    std::optional<AgentLayoutHint> layoutHint() const { return m_layoutHint; }
    void setLayoutHint(const std::optional<AgentLayoutHint>& hint) { m_layoutHint = hint; }
    /// The dictation's state changed: a request held back by it may show now.
    void dictationStateChanged();
    /// A displayed request waits to be shown again once the recording window has closed.
    bool pendingShowOnWindowClose() const { return m_pendingShowOnWindowClose; }
    void setPendingShowOnWindowClose(bool pending) { m_pendingShowOnWindowClose = pending; }

    // Display state
    AgentStatus agentStatus() const { return m_status; }
    const AgentPromptState& prompt() const { return m_prompt; }
    QString agentName() const { return m_agentName; }
    QString agentProject() const { return m_agentProject; }
    QString agentBranch() const { return m_agentBranch; }
    QString agentTitle() const { return m_agentTitle; }
    QString summaryText() const { return m_summaryText; }
    /// The displayed request runs with permissions bypassed: its marker file
    /// for a real request, the simulation's own flag for a simulated one.
    bool bypassMode() const;
    bool sessionDisabled() const { return m_sessionDisabled; }
    bool activationPending() const { return m_activationPending; }
    void setActivationPending(bool pending) { m_activationPending = pending; }

    // Markers
    void revokeBypassMode();
    void disableForCurrentSession();

    // Replies
    QString pendingMessage() const override { return m_prompt.pendingMessage; }
    void setPendingMessage(const QString& text);
    void syncPendingMessage(const QString& text) override;
    void setDictationInsertion(const QString& prefix, const QString& suffix) override;
    void setInlineDictationActive(bool active) override { m_inlineDictationActive = active; }
    bool inlineDictationActive() const { return m_inlineDictationActive; }
    /// The question of the displayed set being answered (the composer moves it on).
    void setElicitationQuestionIndex(int index);
    /// Files sent with the reply, as paths.
    void setAttachments(const QStringList& paths);
    void setOptionFocusIndex(int index);
    /// The reply field takes the keyboard focus when it next comes on
    /// screen, even in an inactive window; `takeAutoFocusInputOnAppear`
    /// consumes the request.
    void setAutoFocusInputOnAppear(bool focus) { m_autoFocusInputOnAppear = focus; }
    bool takeAutoFocusInputOnAppear() { return std::exchange(m_autoFocusInputOnAppear, false); }
    void setSelectedOptions(const QSet<QString>& options) override;
    void setElicitationAnswers(int questionIndex, const QSet<QString>& answers) override;
    void setPermissionReply(const QString& permissionId, const QString& reply) override;
    bool hasReplyToSend() const override { return m_prompt.hasReplyToSend(); }
    /// The finished dictation's text goes into the draft at its cursor.
    void handleDictatedReply(const QString& text);
    QString messageForSend() const { return m_prompt.messageForSend(); }
    void sendPendingMessage() override;
    void cancelAgentSend() override;
    /// Which request the display state is drawn from: a number of its own for
    /// each time a request is drawn, 0 while none is. An answer taken from
    /// the panel carries the number it was drawn with.
    quint64 shownRequest() const { return m_shownRequest; }
    /// Send or cancel only while `shownRequest` is still the one drawn;
    /// otherwise the answer is dropped and logged.
    void sendPendingMessage(quint64 shownRequest);
    void cancelAgentSend(quint64 shownRequest);
    /// Writes `text` into the request's response file; on success the
    /// request leaves the queue.
    bool writeResponse(const QString& text, const QString& requestId);
    /// Before the reply window closes over a request: 0 while an answer is on
    /// its way; else the hook is released, the request cleared, and 1.
    int resolvePendingRequestForClose();

    // Focus
    /// The application in front before the reply screen, none when unknown.
    std::optional<RunningApplication> lastFocusedExternalApplication() const { return m_lastExternal; }
    void restoreFocus(bool force);

    // Simulation (the developer's debug window). Simulated requests have ids
    // starting with "debug-": they are queued and displayed like real ones but
    // never stored in sessions.json, and the bypass flag the simulation sets
    // applies to them alone, never to a real agent's request.
    static bool isSimulatedRequest(const QString& requestId);
    /// Queues a simulated request (refused, logged, for any other id). With
    /// the simulated bypass on, a permission request is answered at once.
    void saveSimulatedSession(const AgentSession& session);
    /// The simulated requests now in the queue, in queue order.
    QStringList simulatedSessionIds() const;
    void setSimulatedBypassMode(bool bypass);
    bool simulatedBypassMode() const { return m_simulatedBypass; }
    /// The texts shown for the displayed request, written directly.
    void setDisplayTexts(const QString& name, const QString& project, const QString& branch, const QString& title,
                         const QString& summary);
    void setAgentStatus(AgentStatus status);
    /// The displayed permission request and question; the question starts at
    /// its first step with no answers. `clearPermissionBatch` also drops the
    /// batch, its index and the replies given to it.
    void setPromptRequest(const std::optional<PermissionData>& permission,
                          const std::optional<ElicitationData>& elicitation, const QSet<QString>& selectedOptions,
                          bool clearPermissionBatch);
    /// Clears the displayed prompt (the summary and layout hint unless kept).
    void clearPromptState(bool keepSummary, bool keepLayout);
    /// The simulation ends: its bypass flag goes and its requests leave the queue.
    void endSimulation();

signals:
    void stateChanged();
    void showRecordingView();
    void showNextQueuedSession(const velm::AgentSession& session);
    void closeRecordingWindow();
    void dismissAgentWindows();
    void pluginInstalled(const QString& agent);
    /// The reply the user sent to `agent` could not be delivered, even by the queue.
    void replyUndelivered(const QString& agent);

private:
    void saveSession(const AgentSession& session);
    /// The requests left the queue: they join the ended ones, which expire.
    void noteEnded(const QStringList& requestIds);
    /// Ended requests beyond the newest kept ones, or older than a week, leave the store.
    void expireEndedSessions();
    /// The request a queued reply answers still waits for it.
    bool replyAwaited(const MessageQueue::PendingMessage& message) const;
    std::optional<QString> responseFileOf(const QString& requestId, const std::optional<QString>& named) const;
    bool releaseHook(const AgentInboxPayload& payload);
    bool terminalIsFrontmost(qint32 hookPid) const;
    void watchHook(const QString& requestId, qint32 pid);
    void applyStatus(const AgentSession& session, bool onUpdate);
    void parsePermission(const QString& text);
    void parseElicitation(const QString& text);
    void resetPromptState(bool keepSummary, bool keepLayout);
    QString markerKey(const QString& requestId) const;
    void refreshBypassMode(const QString& requestId);
    void refreshDisabledState(const QString& requestId);
    void autoApproveQueuedPermissions();
    std::optional<QString> deliverQueued(const QString& requestId, const QString& content);
    bool isLastRequest(const QString& key) const;
    void noteFrontmostChange();
    bool deferForDictation(const QString& requestId);
    void showDeferredSession(const QString& requestId);
    void presentDisplayedRequest();
    void closeAgentUi();
    bool stillShown(quint64 shownRequest, const char* what);
    void playUpdateSound(const QString& status);

    Dependencies m_dependencies;
    AgentSessionsFile m_sessionsFile;
    /// Ended requests, the longest ended first.
    QStringList m_endedOrder;
    std::unique_ptr<AgentInbox> m_inbox;
    std::unique_ptr<MessageQueue> m_queue;
    QHash<QString, AgentSession> m_sessions;
    QHash<QString, AgentSession> m_active;
    QStringList m_activeOrder;
    QStringList m_sessionStoreOrder;
    std::optional<QString> m_displayedId;
    QHash<QString, HookProcessWatcher*> m_hookWatchers;
    AgentPromptState m_prompt;
    AgentStatus m_status = AgentStatus::idle;
    QString m_agentName, m_agentProject, m_agentBranch, m_agentTitle, m_summaryText;
    QString m_insertPrefix, m_insertSuffix;
    bool m_inlineDictationActive = false;
    bool m_autoFocusInputOnAppear = false;
    bool m_bypassMode = false;
    bool m_simulatedBypass = false;
    bool m_sessionDisabled = false;
    bool m_activationPending = false;
    bool m_started = false;
    std::optional<RunningApplication> m_lastExternal;
    /// The text field the user was in when the request was shown.
    AccessibleElementPtr m_lastExternalInput;
    std::optional<AgentLayoutHint> m_layoutHint;
    std::optional<QString> m_deferredId;
    quint64 m_shownRequest = 0;
    quint64 m_lastShownRequest = 0;
    bool m_pendingShowOnWindowClose = false;
};

} // namespace velm
