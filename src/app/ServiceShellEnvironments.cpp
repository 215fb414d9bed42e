/*
 * Connects hot keys and deep links to the mode manager, recording control, agent sessions and
 * shell callbacks. The hot-key side finds its windows through lookup functions each time it needs
 * them, so it keeps no widget pointers between calls. The link side awaits recording control, so
 * its tasks end when the requested action has ended. Absent callbacks and agents are tolerated
 * throughout, and here the agent pointer is the session manager itself.
 */
#include "app/ServiceShellEnvironments.h"

#include "agent/AgentSessionManager.h"

#include "app/RecordingControl.h"
#include "modes/ModeManager.h"
#include "ui/agent/ChatSurfacePanel.h"
#include "util/Logger.h"

#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace velm {

void ServiceHotKeyEnvironment::setModeChangeShown(bool shown)
{
    if (m_dependencies.setModeChangeShown)
        m_dependencies.setModeChangeShown(shown);
}

namespace {

// Folds two cases into null: no lookup function set, and a lookup that finds no window. Callers
// therefore test only the pointer, and should use it at once rather than store it.
QWidget* lookUp(const std::function<QWidget*()>& find)
{
    return find ? find() : nullptr;
}

bool isActive(QWidget* window)
{
    // Being visible is not enough: a shown window that lacks keyboard activation must not claim
    // the keys.
    return window && window->isVisible() && window->isActiveWindow();
}

} // namespace

bool ServiceHotKeyEnvironment::isRecordingWindowKey() const
{
    return isActive(lookUp(m_agentWindows.recordingWindow));
}

bool ServiceHotKeyEnvironment::isChatPanelKey() const
{
    return isActive(lookUp(m_agentWindows.chatSurfaceWindow));
}

void ServiceHotKeyEnvironment::leaveChatPanel()
{
    // qobject_cast gives null for a null pointer as well as for a widget of another class, so this
    // one test covers a missing panel too.
    if (auto* panel = qobject_cast<ChatSurfacePanel*>(lookUp(m_agentWindows.chatSurfaceWindow)))
        panel->leaveToReplyField();
}

bool ServiceHotKeyEnvironment::isNavigationWindow(const QWindow* window) const
{
    // Needed for correctness, not just speed: windowHandle() is null for a widget that has no
    // native window yet, so a null argument would otherwise match such a candidate.
    if (!window)
        return false;
    for (QWidget* candidate : {lookUp(m_agentWindows.recordingWindow), lookUp(m_agentWindows.chatSurfaceWindow)}) {
        if (candidate && candidate->windowHandle() == window)
            return true;
    }
    return false;
}

bool ServiceHotKeyEnvironment::canSendPendingMessage() const
{
    return m_agentWindows.agents && m_agentWindows.agents->hasReplyToSend();
}

quint64 ServiceHotKeyEnvironment::shownAgentRequest() const
{
    // 0 is the answer when there is no session manager, so callers must not treat 0 as the number
    // of a shown request.
    return m_agentWindows.agents ? m_agentWindows.agents->shownRequest() : 0;
}

void ServiceHotKeyEnvironment::closeRecordingWindow()
{
    if (m_dependencies.closeRecordingWindow)
        m_dependencies.closeRecordingWindow();
}

QStringList ServiceHotKeyEnvironment::modeKeysWithShortcut()
{
    QStringList keys;
    for (const Mode& mode : m_modes.modes()) {
        // Modes without a shortcut are left out; the rest keep the mode manager's order.
        if (mode.shortcut)
            keys << mode.key;
    }
    return keys;
}

void ServiceHotKeyEnvironment::activateMode(const QString& key, bool notify)
{
    m_modes.activateMode(key, notify);
}

QCoro::Task<void> ServiceDeepLinkEnvironment::toggleRecording()
{
    auto toggling = m_control.toggleRecording();
    // Awaiting here ties the link's task to the toggle: it completes only when the toggle does,
    // and an exception from it reaches whoever awaits this task.
    co_await std::move(toggling);
}

QCoro::Task<void> ServiceDeepLinkEnvironment::startRecordingIfIdle()
{
    auto starting = m_control.startRecordingIfIdle();
    co_await std::move(starting);
}

QCoro::Task<void> ServiceDeepLinkEnvironment::stopRecordingIfActive()
{
    auto stopping = m_control.stopRecordingIfActive();
    co_await std::move(stopping);
}

QCoro::Task<void> ServiceDeepLinkEnvironment::transcribeFile(const QString& fileUrl)
{
    const QUrl url(fileUrl);
    if (!m_dependencies.transcribeFile || !url.isLocalFile()) {
        logErrorMessage("Transcribing a file needs a local file");
        co_return;
    }
    // The path is taken from the local url; the fileUrl reference is not touched after the first
    // suspension, when the caller's string may be gone.
    auto transcribing = m_dependencies.transcribeFile(url.toLocalFile());
    co_await std::move(transcribing);
}

void ServiceDeepLinkEnvironment::showSettingsWindow()
{
    if (m_dependencies.showSettingsWindow)
        m_dependencies.showSettingsWindow();
}

void ServiceDeepLinkEnvironment::refreshMenus()
{
    if (m_dependencies.refreshMenus)
        m_dependencies.refreshMenus();
}

QStringList ServiceDeepLinkEnvironment::modeKeys()
{
    QStringList keys;
    for (const Mode& mode : m_modes.modes())
        keys << mode.key;
    return keys;
}

std::optional<QString> ServiceDeepLinkEnvironment::readModeKey(const QString& key)
{
    const std::optional<Mode> mode = m_modes.readModeFile(key);
    // A mode without a key could not be selected later, so it counts as not found. The key
    // returned is the one inside the file, not the one asked for.
    if (!mode || mode->key.isEmpty())
        return std::nullopt;
    return mode->key;
}

void ServiceDeepLinkEnvironment::selectMode(const QString& key)
{
    m_modes.selectMode(key);
}

bool ServiceDeepLinkEnvironment::hasActiveAgentSessions()
{
    return m_agents && m_agents->hasActiveSessions();
}

void ServiceDeepLinkEnvironment::setAgentActivationPending()
{
    if (m_agents)
        m_agents->setActivationPending(true);
}

QString ServiceDeepLinkEnvironment::lastFocusedExternalApplication()
{
    const auto application = m_agents ? m_agents->lastFocusedExternalApplication() : std::nullopt;
    if (!application)
        return {};
    // The bundle identifier is preferred and the desktop file id used only when it is empty, so
    // the string may be of either kind; an empty result means no application is known.
    return application->bundleIdentifier.isEmpty() ? application->desktopFileId : application->bundleIdentifier;
}

void ServiceDeepLinkEnvironment::handleAgentUpdate(const QString& url)
{
    if (m_agents)
        m_agents->handleAgentUpdateLink(QUrl(url));
}

void ServiceDeepLinkEnvironment::handleAgentDismiss(const QString& url)
{
    if (m_agents)
        m_agents->handleAgentDismissLink(QUrl(url));
}

void ServiceDeepLinkEnvironment::scheduleInboxProcessing()
{
    if (m_agents)
        m_agents->scheduleInboxProcessing();
}

void ServiceDeepLinkEnvironment::restoreFocusToExternalApp(bool force)
{
    if (m_agents)
        m_agents->restoreFocus(force);
}

void ServiceDeepLinkEnvironment::handleAgentInstalledLink(const QString& agent)
{
    if (m_agents)
        m_agents->handleAgentInstalledLink(agent);
}

} // namespace velm
