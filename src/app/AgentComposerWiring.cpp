/*
 * Joins the reply composer in the recording window to the agent session manager and the dictation
 * engine. Draft text, prompt answers and attachments pass through the port, which keeps no copy
 * and asks the manager afresh on each read. The wiring takes the recording view when it exists, or
 * once it is created, and attaches a composer to it. While the display state is agentPendingSend,
 * that composer is fed realtime text and recording states. Send and dismiss leave as bus
 * notifications. Until followEngine has run, the composer's stream controls do nothing.
 */
#include "app/AgentComposerWiring.h"

#include "agent/AgentCompanionHost.h"
#include "agent/AgentSessionManager.h"
#include "app/RecordingWindowContent.h"
#include "dictation/ApplicationState.h"
#include "dictation/DictationEngine.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/recording/PastedImageFolder.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewAgentPendingSend.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoroTask>

namespace velm {

// ---- The port

AgentManagerComposerPort::AgentManagerComposerPort(AgentSessionManager& manager, QObject* parent)
    : AgentComposerPort(parent), m_manager(manager)
{
    // Relays the manager's signal as the port's own; Qt ends the connection when either object is
    // destroyed.
    connect(&manager, &AgentSessionManager::stateChanged, this, &AgentComposerPort::changed);
}

QString AgentManagerComposerPort::pendingMessage() const
{
    return m_manager.pendingMessage();
}

void AgentManagerComposerPort::setPendingMessage(const QString& text)
{
    m_manager.setPendingMessage(text);
}

void AgentManagerComposerPort::updatePendingMessage(const QString& text)
{
    // Uses the manager's sync call, not its setter, so the two ways of writing the draft stay
    // distinct for the manager.
    m_manager.syncPendingMessage(text);
}

std::optional<ElicitationData> AgentManagerComposerPort::elicitation() const
{
    return m_manager.prompt().elicitation;
}

int AgentManagerComposerPort::elicitationQuestionIndex() const
{
    return m_manager.prompt().elicitationQuestionIndex;
}

void AgentManagerComposerPort::setElicitationQuestionIndex(int index)
{
    m_manager.setElicitationQuestionIndex(index);
}

QMap<int, QSet<QString>> AgentManagerComposerPort::elicitationAnswers() const
{
    return m_manager.prompt().elicitationAnswers;
}

void AgentManagerComposerPort::setElicitationAnswers(int questionIndex, const QSet<QString>& answers)
{
    m_manager.setElicitationAnswers(questionIndex, answers);
}

void AgentManagerComposerPort::setSelectedOptions(const QSet<QString>& options)
{
    m_manager.setSelectedOptions(options);
}

bool AgentManagerComposerPort::hasPermission() const
{
    return m_manager.prompt().permission.has_value();
}

void AgentManagerComposerPort::setOptionFocusIndex(int index)
{
    m_manager.setOptionFocusIndex(index);
}

QStringList AgentManagerComposerPort::attachments() const
{
    return m_manager.prompt().attachments;
}

void AgentManagerComposerPort::setAttachments(const QStringList& paths)
{
    m_manager.setAttachments(paths);
}

bool AgentManagerComposerPort::inlineDictationActive() const
{
    return m_manager.inlineDictationActive();
}

void AgentManagerComposerPort::setInlineDictationActive(bool active)
{
    m_manager.setInlineDictationActive(active);
}

void AgentManagerComposerPort::setDictationInsertion(const QString& prefix, const QString& suffix)
{
    m_manager.setDictationInsertion(prefix, suffix);
}

bool AgentManagerComposerPort::takeAutoFocusInputOnAppear()
{
    return m_manager.takeAutoFocusInputOnAppear();
}

// ---- The engine's realtime controls

/// The engine comes after the windows; until then nothing streams.
class AgentComposerWiring::EngineStream final : public RealtimeStreamControl {
public:
    // Holds a plain pointer, so the engine has to outlive every later call made through this
    // object.
    void follow(DictationEngine& engine) { m_engine = &engine; }
    void clearRealtimeAccumulatedState() override
    {
        if (m_engine)
            m_engine->clearRealtimeAccumulatedState();
    }
    void restartRealtimeStream() override
    {
        if (m_engine)
            m_engine->restartRealtimeStream();
    }
    void stopRecording() override
    {
        if (m_engine)
            stop(*m_engine);
    }

private:
    // The send goes on at once; the stop finishes on its own.
    static QCoro::Task<void> stop(DictationEngine& engine)
    {
        // A QCoro task starts at the call and runs on to its end even though stopRecording drops
        // the returned task. The inner task stays in this coroutine's frame until the stop is
        // done, and the engine must live that long.
        auto stopping = engine.stopRecording(QString());
        co_await std::move(stopping);
    }

    DictationEngine* m_engine = nullptr;
};

// ---- The wiring

AgentComposerWiring::AgentComposerWiring(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies), m_port(dependencies.manager),
      m_pasteFolder(
          std::make_shared<PastedImageFolder>(PastedImageFolder::userRuntimeFolder(), DelayScheduler::qtTimers())),
      m_engine(std::make_unique<EngineStream>())
{
    RecordingWindowContent& content = m_dependencies.content;
    // The view may exist already or be created later. Both paths go through attachTo, which
    // ignores a view that already has a composer.
    if (RecordingView* view = content.view())
        attachTo(*view);
    connect(&content, &RecordingWindowContent::contentCreated, this, [this](RecordingView* view) {
        if (view)
            attachTo(*view);
    });
    NotificationCenter& bus = m_dependencies.bus;
    bus.addObserver(QString(notifications::recordingInitialized), this,
                    [this](const Notification&) { recordingInitialized(); });
    bus.addObserver(QString(notifications::actionSubmit), this, [this](const Notification&) {
        // m_view is a QPointer, so it is null before the first attach and again once the view has
        // been deleted.
        if (!m_view) {
            logMessage("[AgentComposer] submit key: no recording view");
            return;
        }
        // A submit that finds no reply is only logged. The number is the display state, or -1 when
        // none is set.
        if (!m_view->submitAgentReply())
            logMessage(QStringLiteral("[AgentComposer] submit key: no reply on screen (display state %1)")
                           .arg(int(m_dependencies.state.displayState().value_or(ApplicationState::DisplayState(-1)))));
    });
    RecordingViewModel& model = content.model();
    connect(&model, &RecordingViewModel::realtimeTextChanged, this,
            [this](const QString& confirmed, const QString& hypothesis) {
                // Text that arrives outside an agent reply, or in a mode without realtime output,
                // is dropped here and not queued. The mode is looked up for each update.
                if (m_view && m_view->agentComposer() && answeringAgent() &&
                    m_dependencies.modes.activeMode().realtimeOutput)
                    m_view->agentComposer()->realtimeText(confirmed, hypothesis);
            });
    connect(&model, &RecordingViewModel::viewStateInputsChanged, this, &AgentComposerWiring::engineStateChanged);
}

// Defined here, where EngineStream is a complete type, because the unique_ptr member must be able
// to delete it.
AgentComposerWiring::~AgentComposerWiring() = default;

void AgentComposerWiring::followEngine(DictationEngine& engine)
{
    m_engine->follow(engine);
}

void AgentComposerWiring::attachTo(RecordingView& view)
{
    // A second pass over the same view would connect its signals again, and one Send would then
    // post two messages.
    if (view.agentComposer())
        return;
    m_view = &view;
    // The stream control is handed over even when no engine is known yet. followEngine later fills
    // in this same object, so the composer needs no second attach.
    view.attachAgentComposer(m_port, m_engine.get(), m_pasteFolder, &m_dependencies.pasteboard);
    NotificationCenter& bus = m_dependencies.bus;
    // Each intent names the request the reply field was drawn for (the send
    // runs on a later turn).
    AgentSessionManager& manager = m_dependencies.manager;
    connect(&view, &RecordingView::agentSendRequested, this, [&bus, &manager] {
        bus.postOnMain(QString(notifications::agentSendMessage), QVariant::fromValue(manager.shownRequest()));
    });
    connect(&view, &RecordingView::agentDismissRequested, this, [&bus, &manager] {
        bus.postOnMain(QString(notifications::agentCancelSend), QVariant::fromValue(manager.shownRequest()));
    });
    // The composer exists only after the attach above, so this connection has to follow it.
    connect(view.agentComposer(), &RecordingViewAgentPendingSend::left, this, [this] {
        logDebug("[AgentComposer] reply field left the screen");
        // While the mode switcher shows, the submit key still belongs to it.
        if (!m_dependencies.state.isModeChangeShown())
            m_dependencies.shortcuts.setShortcutsActive({VLKeyboardShortcutName::actionSubmit}, false);
    });
}

bool AgentComposerWiring::answeringAgent() const
{
    // The display state is optional, and an unset one compares as false.
    return m_dependencies.state.displayState() == ApplicationState::DisplayState::agentPendingSend;
}

void AgentComposerWiring::recordingInitialized()
{
    // A recording that starts for anything other than an agent reply is left alone.
    if (!m_view || !m_view->agentComposer() || !answeringAgent())
        return;
    m_view->agentComposer()->recordingInitialized(m_dependencies.modes.activeMode().realtimeOutput, {});
}

void AgentComposerWiring::engineStateChanged()
{
    // Without a composer the state is not remembered either, so m_lastState keeps its earlier
    // value.
    if (!m_view || !m_view->agentComposer())
        return;
    const RecordingState state = m_dependencies.content.model().recordingState();
    // The signal can come without a new recording state; a repeat would hand the same result to
    // the composer twice.
    if (state == m_lastState)
        return;
    // Stored before the check for a reply, so a state reached during an ordinary dictation counts
    // as seen. If that dictation ended in complete, a reply shown afterwards is not given its
    // text.
    m_lastState = state;
    if (!answeringAgent())
        return;
    RecordingViewAgentPendingSend& composer = *m_view->agentComposer();
    const Mode mode = m_dependencies.modes.activeMode();
    // Processing concerns only realtime modes, whose text has been streaming to the composer, and
    // not a dictation from a file.
    if (state == RecordingState::processing && mode.realtimeOutput &&
        !m_dependencies.content.model().dictationFromFile()) {
        composer.recordingProcessing();
        // The draft is read after recordingProcessing, which may change it. A draft of blanks
        // counts as empty and leaves the shortcuts as they are.
        if (!m_port.pendingMessage().trimmed().isEmpty())
            m_dependencies.host.updateNavigationShortcuts();
    } else if (state == RecordingState::complete) {
        // The result goes over with or without realtime output. States other than processing and
        // complete cause no action.
        composer.recordingCompleted(m_dependencies.content.model().resultText(), mode.usesLanguageModel());
    }
}

} // namespace velm
