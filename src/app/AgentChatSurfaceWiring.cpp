/*
 * Joins the chat surface to the agent session manager, the application state and the notification
 * bus. The source reads what is drawn directly from the manager and the state, whose change
 * signals it forwards as changed(), and it writes the user's choices back to the manager. Sending
 * and cancelling go over the bus instead, to run on a later turn. The wiring owns the source and
 * builds panels over it, so it has to outlive the panels it returns.
 */
#include "app/AgentChatSurfaceWiring.h"

#include "agent/AgentSessionManager.h"
#include "dictation/ApplicationState.h"
#include "platform/linux/X11KeyboardHandOff.h"
#include "ui/agent/ChatSurfacePanel.h"
#include "ui/dialogs/WarningConfig.h"
#include "ui/dialogs/WarningWindowController.h"
#include "ui/kit/DelayScheduler.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QGuiApplication>

namespace velm {

AgentManagerChatSurfaceSource::AgentManagerChatSurfaceSource(AgentSessionManager& manager, ApplicationState& state,
                                                             NotificationCenter& bus, QObject* parent)
    : ChatSurfaceSource(parent), m_manager(manager), m_state(state), m_bus(bus)
{
    // Both signals are passed on as one changed(), which does not say what changed; a listener has
    // to read the values again.
    connect(&manager, &AgentSessionManager::stateChanged, this, &ChatSurfaceSource::changed);
    connect(&state, &ApplicationState::displayStateChanged, this, &ChatSurfaceSource::changed);
}

bool AgentManagerChatSurfaceSource::isAwaitingReply() const
{
    // The answer comes from the application's display state and not from the manager, which is why
    // the constructor listens to both.
    return m_state.displayState() == ApplicationState::DisplayState::agentPendingSend;
}

QString AgentManagerChatSurfaceSource::agentName() const
{
    return m_manager.agentName();
}

QString AgentManagerChatSurfaceSource::agentProject() const
{
    return m_manager.agentProject();
}

QString AgentManagerChatSurfaceSource::agentBranch() const
{
    return m_manager.agentBranch();
}

QString AgentManagerChatSurfaceSource::agentTitle() const
{
    return m_manager.agentTitle();
}

QString AgentManagerChatSurfaceSource::summaryText() const
{
    return m_manager.summaryText();
}

const AgentPromptState& AgentManagerChatSurfaceSource::prompt() const
{
    return m_manager.prompt();
}

bool AgentManagerChatSurfaceSource::bypassMode() const
{
    return m_manager.bypassMode();
}

int AgentManagerChatSurfaceSource::activeSessionCount() const
{
    return int(m_manager.activeSessionIds().size());
}

std::optional<AgentLayoutHint> AgentManagerChatSurfaceSource::layoutHint() const
{
    return m_manager.layoutHint();
}

void AgentManagerChatSurfaceSource::setLayoutHint(const std::optional<AgentLayoutHint>& hint)
{
    // An equal hint ends here, so a surface that sets its hint while handling changed() does not
    // set off another round.
    if (hint == m_manager.layoutHint())
        return;
    m_manager.setLayoutHint(hint);
    emit changed();
}

void AgentManagerChatSurfaceSource::setTextOpacity(double opacity)
{
    if (opacity == m_textOpacity)
        return;
    // The opacity is kept in this object alone; the manager and the application state do not learn
    // of it.
    m_textOpacity = opacity;
    emit changed();
}

void AgentManagerChatSurfaceSource::setContentWidth(double width)
{
    // The width goes to the application state, unlike the other setters that pass a value on,
    // which write to the manager.
    m_state.setAgentContentWidth(width);
}

void AgentManagerChatSurfaceSource::setPendingMessage(const QString& text)
{
    m_manager.setPendingMessage(text);
}

void AgentManagerChatSurfaceSource::setSelectedOptions(const QSet<QString>& options)
{
    m_manager.setSelectedOptions(options);
}

void AgentManagerChatSurfaceSource::setElicitationAnswers(int questionIndex, const QSet<QString>& answers)
{
    m_manager.setElicitationAnswers(questionIndex, answers);
}

void AgentManagerChatSurfaceSource::setElicitationQuestionIndex(int index)
{
    m_manager.setElicitationQuestionIndex(index);
}

quint64 AgentManagerChatSurfaceSource::returnWindow() const
{
    // 0 stands for no window, when the manager knows of no external application that had the
    // focus.
    const auto application = m_manager.lastFocusedExternalApplication();
    return application ? application->windowIdentifier : 0;
}

void AgentManagerChatSurfaceSource::setOptionFocusIndex(int index)
{
    m_manager.setOptionFocusIndex(index);
}

// The send runs on a later turn, by when the request clicked may have ended
// and another be drawn: the intent names the request it was taken from.
void AgentManagerChatSurfaceSource::postSendMessage()
{
    m_bus.postOnMain(QString(notifications::agentSendMessage), QVariant::fromValue(m_manager.shownRequest()));
}

void AgentManagerChatSurfaceSource::postCancelSend()
{
    // The request is read now, at the click, for the same reason as in postSendMessage(): a late
    // cancel must not hit a request that was drawn afterwards.
    m_bus.postOnMain(QString(notifications::agentCancelSend), QVariant::fromValue(m_manager.shownRequest()));
}

void AgentManagerChatSurfaceSource::revokeBypassMode()
{
    m_manager.revokeBypassMode();
}

void AgentManagerChatSurfaceSource::disableCurrentSession()
{
    m_manager.disableForCurrentSession();
}

void AgentManagerChatSurfaceSource::askToDisableForSession(const QString& agent, QWidget* anchor,
                                                           std::function<void()> confirm)
{
    // Until showWarningsIn() has been called there is nothing to ask with, and `confirm` is not
    // run: the session is not disabled without an answer.
    if (m_warnings)
        m_warnings->show(WarningConfig::disableAgentForSession(agent), anchor, std::move(confirm), {});
}

AgentChatSurfaceWiring::AgentChatSurfaceWiring(AgentSessionManager& manager, ApplicationState& state,
                                               NotificationCenter& bus)
    : m_source(manager, state, bus)
{
}

AgentChatSurfaceWiring::~AgentChatSurfaceWiring() = default;

std::unique_ptr<ChatSurface> AgentChatSurfaceWiring::makeChatSurface()
{
    auto panel = std::make_unique<ChatSurfacePanel>(m_source, DelayScheduler::qtTimers(), nullptr);
    // The function is handed over while the panel is built, so keepClearOf() has to be called
    // before this.
    panel->setKeepClear(m_keepClear);
    // Made once, on the first panel under X11, and used again for later ones. It stays owned here
    // and the panel gets a bare pointer, which is null on other platforms.
    if (!m_handOff && QGuiApplication::platformName() == QLatin1String("xcb"))
        m_handOff = std::make_unique<X11KeyboardHandOff>();
    panel->setKeyboardHandOff(m_handOff.get());
    return panel;
}

} // namespace velm
