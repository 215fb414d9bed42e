/*
 * Finishes a dictation by passing its steps to the services in m_dependencies. Required services
 * are references and are called directly; optional pointers and callbacks are tested at the time
 * of the call. An absent one turns into nullopt, false or no action, except that a missing cloud
 * service answers through onError and a missing model loader throws. Agent questions go through
 * m_agents, which is null until setAgentCompanion is called, so earlier calls behave as if there
 * were no agent. No dictation state is kept here: context, session and mode are read anew from
 * their owners, so two calls may see different answers.
 */
#include "app/ServiceCompletionEnvironment.h"

#include "agent/AgentSessionManager.h"
#include "app/AgentCompanionWiring.h"

#include "accessibility/VLUIElement.h"
#include "catalog/ModelManager.h"
#include "dictation/DictationEngine.h"
#include "dictation/TranscriptionRun.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "platform/ActiveWindow.h"
#include "platform/FocusedElementReader.h"
#include "platform/FocusedElementSnapshot.h"
#include "platform/FrontmostApplication.h"
#include "platform/KeyOutput.h"
#include "processing/CloudState.h"
#include "processing/VelmoLLM.h"
#include "util/Error.h"

#include <QTimer>

namespace velm {

namespace {

constexpr quint16 kReturnKeyCode = 36;

} // namespace

ServiceCompletionEnvironment::ServiceCompletionEnvironment(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

RecordingState ServiceCompletionEnvironment::engineState()
{
    return m_dependencies.engine.currentState();
}

void ServiceCompletionEnvironment::setEngineState(RecordingState state)
{
    m_dependencies.engine.setState(state);
}

void ServiceCompletionEnvironment::setEngineResultText(const QString& text)
{
    m_dependencies.engine.setResultText(text);
}

PromptContext ServiceCompletionEnvironment::enginePromptContext()
{
    // An empty object means that no context was stored for this run. It yields a default
    // PromptContext and never reaches fromJson, so the parser does not have to cope with missing
    // fields on that path.
    const QJsonObject stored = m_dependencies.run.promptContext();
    return stored.isEmpty() ? PromptContext{} : PromptContext::fromJson(stored);
}

Mode ServiceCompletionEnvironment::activeMode()
{
    return m_dependencies.modes.activeMode();
}

bool ServiceCompletionEnvironment::activeModeUsesBundledLanguageModel()
{
    return m_dependencies.modes.activeModeUsesBundledLanguageModel();
}

bool ServiceCompletionEnvironment::activeModeAutocapitalizes()
{
    return m_dependencies.modes.activeModeAutocapitalizes();
}

bool ServiceCompletionEnvironment::autoPasteEnabled()
{
    return m_dependencies.modes.autoPasteEnabled();
}

std::optional<Model> ServiceCompletionEnvironment::languageModel(const QString& id)
{
    return m_dependencies.models.languageModel(id);
}

void ServiceCompletionEnvironment::streamCloudCompletion(const QString& prompt, CloudCompletionHandlers handlers,
                                                         std::stop_token stop)
{
    // On this path the stop token is not consulted and onDelta and onComplete are never called:
    // onError is the only answer. It is moved into the timer's lambda because handlers is gone
    // once this function returns, and the lambda captures nothing of this object, so it does not
    // depend on the environment still existing.
    if (!m_dependencies.cloud) {
        // Answered on the next turn, as a request would be.
        QTimer::singleShot(0, [onError = std::move(handlers.onError)] {
            onError(QStringLiteral("Cloud language models are not available in this build"));
        });
        return;
    }
    CloudState::CallOptions options;
    options.stop = stop;
    // onDelta takes one string while the service reports two, so the adapter passes on the first
    // and drops the second. The three handlers are moved out of different members, which makes the
    // order in which the arguments are evaluated irrelevant.
    m_dependencies.cloud->streamCompletion(
        prompt, std::nullopt, std::nullopt,
        [onDelta = std::move(handlers.onDelta)](const QString& textSoFar, const QString&) { onDelta(textSoFar); },
        std::move(handlers.onComplete), std::move(handlers.onError), options);
}

std::optional<LocalGenerateFunction> ServiceCompletionEnvironment::localGenerateFunction()
{
    // Nullopt tells the caller that there is no runner at all, before any generation is attempted,
    // rather than handing out a function that would fail later.
    if (!m_dependencies.localRunner)
        return std::nullopt;
    return LocalGenerateFunction(m_dependencies.localRunner->generateFunction());
}

QCoro::Task<void> ServiceCompletionEnvironment::loadLocalLanguageModel(Model model)
{
    // This is a coroutine, so the error is stored in the returned task and reaches the caller when
    // it awaits that task, not at the call itself. A caller that drops the task never sees it.
    if (!m_dependencies.loadLocalLanguageModel)
        throw DomainError(QStringLiteral("VelmoLLM"), 0,
                          QStringLiteral("Local language models cannot be loaded in this build"));
    // The model is a by-value parameter and so lives in the coroutine frame until it is moved on
    // here. The task is kept in a local for the whole wait, and an exception from the loader
    // passes through co_await to the caller.
    auto loading = m_dependencies.loadLocalLanguageModel(std::move(model));
    co_await loading;
}

std::optional<DictationSessionInfo> ServiceCompletionEnvironment::currentDictationSession()
{
    const std::shared_ptr<RecordingSession> session = m_dependencies.sessions.dictation();
    // Nullopt means that no dictation session is registered, which differs from a session without
    // a stored answer: that one gives a filled DictationSessionInfo whose result is empty.
    if (!session)
        return std::nullopt;
    // The stored answer matters only after a bundled request; reading it
    // waits for the session's writer, which the text should not.
    const bool bundled = session->usedBundledLanguageModelFlag();
    // With the flag false the pair is {false, nullopt} even if the metadata holds an answer; with
    // it true, llmResult is passed on as stored and may itself be empty.
    return DictationSessionInfo{bundled, bundled ? session->metadata().llmResult : std::nullopt};
}

void ServiceCompletionEnvironment::saveLanguageModelResult(const QString& result, const QString& prompt,
                                                           qint64 processingMs)
{
    // The registry is asked again at the moment of saving, so the result goes to whichever
    // dictation is registered then and is dropped silently if there is none. The local shared_ptr
    // keeps the session alive for the length of the save.
    if (const std::shared_ptr<RecordingSession> session = m_dependencies.sessions.dictation())
        session->saveLanguageModelResult(result, prompt, processingMs);
}

std::shared_ptr<VLUIElement> ServiceCompletionEnvironment::focusedElement()
{
    // The full snapshot: its placeholder text tells an empty field from one
    // that holds text, which the cursor context depends on.
    const AccessibleElementPtr element = m_dependencies.focusedElements.focusedAXElement(std::nullopt);
    // A null pointer means that nothing focused could be read; no wrapper is made around a missing
    // element, so callers need to test only the pointer.
    return element ? VLUIElement::make(element) : nullptr;
}

std::optional<quint64> ServiceCompletionEnvironment::activeWindowIdentifier()
{
    const auto window = m_dependencies.activeWindow ? m_dependencies.activeWindow->activeWindow() : std::nullopt;
    // Identifier 0 counts as unknown. Passed on as a number, it would make two unidentified
    // windows look like the same one to a caller comparing identifiers; 42 is returned as 42, 0 as
    // nullopt.
    if (!window || window->windowIdentifier == 0)
        return std::nullopt;
    return window->windowIdentifier;
}

FocusAnchor ServiceCompletionEnvironment::focusAnchor()
{
    // The callback wins when it is set. The fallback names PasteTarget explicitly because a plain
    // focusAnchor() would call this override again without end.
    if (m_dependencies.focusAnchor)
        return m_dependencies.focusAnchor();
    return PasteTarget::focusAnchor();
}

std::optional<qint32> ServiceCompletionEnvironment::frontmostProcessIdentifier()
{
    const auto application = m_dependencies.frontmost.frontmostApplication();
    // Only positive process identifiers count: 0 or -1 gives nullopt, just as no frontmost
    // application does, so callers never receive a number that names no single process.
    if (!application || application->processIdentifier <= 0)
        return std::nullopt;
    return application->processIdentifier;
}

std::optional<PasteConfirmationSnapshot>
ServiceCompletionEnvironment::pasteConfirmationSnapshot(qint32 processIdentifier)
{
    return focusedElementSnapshot(m_dependencies.focusedElements, processIdentifier);
}

bool ServiceCompletionEnvironment::checkPasteBlocked()
{
    // Without a callback the answer is "not blocked", so a missing check never holds back a paste.
    return m_dependencies.checkPasteBlocked && m_dependencies.checkPasteBlocked();
}

void ServiceCompletionEnvironment::refreshPasteKeyCode()
{
    m_dependencies.keyboardCache.pasteKeyCode();
}

bool ServiceCompletionEnvironment::shiftIsDown()
{
    return m_dependencies.shortcuts.shiftIsDown();
}

void ServiceCompletionEnvironment::setShortcutActive(const QString& name, bool active)
{
    m_dependencies.shortcuts.setShortcutsActive({VLKeyboardShortcutName{name}}, active);
}

void ServiceCompletionEnvironment::postReturnKey()
{
    m_dependencies.keyOutput.postKeystroke(kReturnKeyCode, 0);
}

bool ServiceCompletionEnvironment::recordingViewEnabled()
{
    // Asks the callback alone, whereas ServiceRecordingEnvironment combines the application state
    // with the mode manager. The two environments agree only as far as the callback is wired to
    // the same sources.
    return m_dependencies.recordingViewEnabled && m_dependencies.recordingViewEnabled();
}

void ServiceCompletionEnvironment::closeRecordingWindow()
{
    if (m_dependencies.closeRecordingWindow)
        m_dependencies.closeRecordingWindow();
}

void ServiceCompletionEnvironment::tellTextLeftOnClipboard(const PasteOutcome& outcome)
{
    if (m_dependencies.tellTextLeftOnClipboard)
        m_dependencies.tellTextLeftOnClipboard(outcome);
}

void ServiceCompletionEnvironment::showSettingsWindow()
{
    if (m_dependencies.showSettingsWindow)
        m_dependencies.showSettingsWindow();
}

void ServiceCompletionEnvironment::playStopSound()
{
    if (m_dependencies.playStopSound)
        m_dependencies.playStopSound();
}

void ServiceCompletionEnvironment::playNoResultSound()
{
    if (m_dependencies.playNoResultSound)
        m_dependencies.playNoResultSound();
}

void ServiceCompletionEnvironment::startVocabularyCapture(const QString& insertedText,
                                                          std::shared_ptr<VLUIElement> element, const QString& language)
{
    // The element is shared, and this function's reference is moved into the callback, which has
    // to keep its own if it works on after returning.
    if (m_dependencies.startVocabularyCapture)
        m_dependencies.startVocabularyCapture(insertedText, std::move(element), language);
}

bool ServiceCompletionEnvironment::hasActiveAgentSessions()
{
    return m_agents && m_agents->hasActiveSessions();
}

bool ServiceCompletionEnvironment::wasAgentModeAtRecordingStart()
{
    return m_agents && m_agents->wasAgentModeAtRecordingStart();
}

void ServiceCompletionEnvironment::setWasAgentModeAtRecordingStart(bool wasAgentMode)
{
    if (m_agents)
        m_agents->setWasAgentModeAtRecordingStart(wasAgentMode);
}

bool ServiceCompletionEnvironment::agentActivationPending()
{
    return m_agents && m_agents->agentActivationPending();
}

std::optional<QString> ServiceCompletionEnvironment::displayedAgentSessionId()
{
    // No companion and a companion that displays nothing both come out as nullopt; a caller cannot
    // tell them apart here.
    return m_agents ? m_agents->displayedSession() : std::nullopt;
}

bool ServiceCompletionEnvironment::isActiveAgentSession(const QString& id)
{
    return m_agents && m_agents->activeSessionIds().contains(id);
}

void ServiceCompletionEnvironment::setAgentPendingShowOnWindowClose(bool pending)
{
    if (m_agents)
        m_agents->setPendingShowOnWindowClose(pending);
}

void ServiceCompletionEnvironment::handleDictatedReply(const QString& text)
{
    // Without a companion the text goes nowhere and the caller is not told, so choose this route
    // only after establishing that an agent session exists.
    if (m_agents)
        m_agents->manager().handleDictatedReply(text);
}

} // namespace velm
