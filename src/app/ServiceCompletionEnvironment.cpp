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

ServiceCompletionEnvironment::ServiceCompletionEnvironment(Dependencies services, CompletionHooks hooks)
    : m_services(services), m_hooks(std::move(hooks))
{
}

RecordingState ServiceCompletionEnvironment::engineState()
{
    return m_services.engine.currentState();
}

void ServiceCompletionEnvironment::setEngineState(RecordingState state)
{
    m_services.engine.setState(state);
}

void ServiceCompletionEnvironment::setEngineResultText(const QString& text)
{
    m_services.engine.setResultText(text);
}

PromptContext ServiceCompletionEnvironment::enginePromptContext()
{
    const QJsonObject stored = m_services.run.promptContext();
    return stored.isEmpty() ? PromptContext{} : PromptContext::fromJson(stored);
}

Mode ServiceCompletionEnvironment::activeMode()
{
    return m_services.modes.activeMode();
}

bool ServiceCompletionEnvironment::activeModeUsesBundledLanguageModel()
{
    return m_services.modes.activeModeUsesBundledLanguageModel();
}

bool ServiceCompletionEnvironment::activeModeAutocapitalizes()
{
    return m_services.modes.activeModeAutocapitalizes();
}

bool ServiceCompletionEnvironment::autoPasteEnabled()
{
    return m_services.modes.autoPasteEnabled();
}

std::optional<Model> ServiceCompletionEnvironment::languageModel(const QString& id)
{
    return m_services.models.languageModel(id);
}

void ServiceCompletionEnvironment::streamCloudCompletion(const QString& prompt, CloudCompletionHandlers handlers,
                                                         std::stop_token stop)
{
    if (!m_services.cloud) {
        // Answered on the next turn, as a request would be.
        QTimer::singleShot(0, [onError = std::move(handlers.onError)] {
            onError(QStringLiteral("Cloud language models are not available in this build"));
        });
        return;
    }
    CloudState::CallOptions options;
    options.stop = stop;
    m_services.cloud->streamCompletion(
        prompt, std::nullopt, std::nullopt,
        [onDelta = std::move(handlers.onDelta)](const QString& textSoFar, const QString&) { onDelta(textSoFar); },
        std::move(handlers.onComplete), std::move(handlers.onError), options);
}

std::optional<LocalGenerateFunction> ServiceCompletionEnvironment::localGenerateFunction()
{
    if (!m_services.localRunner)
        return std::nullopt;
    return LocalGenerateFunction(m_services.localRunner->generateFunction());
}

QCoro::Task<void> ServiceCompletionEnvironment::loadLocalLanguageModel(Model model)
{
    if (!m_hooks.loadLocalLanguageModel)
        throw DomainError(QStringLiteral("VelmoLLM"), 0,
                          QStringLiteral("Local language models cannot be loaded in this build"));
    auto loading = m_hooks.loadLocalLanguageModel(std::move(model));
    co_await loading;
}

std::optional<DictationSessionInfo> ServiceCompletionEnvironment::currentDictationSession()
{
    const std::shared_ptr<RecordingSession> session = m_services.sessions.dictation();
    if (!session)
        return std::nullopt;
    // The stored answer matters only after a bundled request; reading it
    // waits for the session's writer, which the text should not.
    const bool bundled = session->usedBundledLanguageModelFlag();
    return DictationSessionInfo{bundled, bundled ? session->metadata().llmResult : std::nullopt};
}

void ServiceCompletionEnvironment::saveLanguageModelResult(const QString& result, const QString& prompt,
                                                           qint64 processingMs)
{
    if (const std::shared_ptr<RecordingSession> session = m_services.sessions.dictation())
        session->saveLanguageModelResult(result, prompt, processingMs);
}

std::shared_ptr<VLUIElement> ServiceCompletionEnvironment::focusedElement()
{
    // The full snapshot: its placeholder text tells an empty field from one
    // that holds text, which the cursor context depends on.
    const AccessibleElementPtr element = m_services.focusedElements.focusedAXElement(std::nullopt);
    return element ? VLUIElement::make(element) : nullptr;
}

std::optional<qint32> ServiceCompletionEnvironment::frontmostProcessIdentifier()
{
    const auto application = m_services.frontmost.frontmostApplication();
    if (!application || application->processIdentifier <= 0)
        return std::nullopt;
    return application->processIdentifier;
}

std::optional<PasteConfirmationSnapshot>
ServiceCompletionEnvironment::pasteConfirmationSnapshot(qint32 processIdentifier)
{
    return focusedElementSnapshot(m_services.focusedElements, processIdentifier);
}

bool ServiceCompletionEnvironment::checkPasteBlocked()
{
    return m_hooks.checkPasteBlocked && m_hooks.checkPasteBlocked();
}

void ServiceCompletionEnvironment::refreshPasteKeyCode()
{
    m_services.keyboardCache.pasteKeyCode();
}

bool ServiceCompletionEnvironment::shiftIsDown()
{
    return m_services.shortcuts.shiftIsDown();
}

void ServiceCompletionEnvironment::setShortcutActive(const QString& name, bool active)
{
    m_services.shortcuts.setShortcutsActive({VLKeyboardShortcutName{name}}, active);
}

void ServiceCompletionEnvironment::postReturnKey()
{
    m_services.keyOutput.postKeystroke(kReturnKeyCode, 0);
}

bool ServiceCompletionEnvironment::recordingViewEnabled()
{
    return m_hooks.recordingViewEnabled && m_hooks.recordingViewEnabled();
}

void ServiceCompletionEnvironment::closeRecordingWindow()
{
    if (m_hooks.closeRecordingWindow)
        m_hooks.closeRecordingWindow();
}

void ServiceCompletionEnvironment::showSettingsWindow()
{
    if (m_hooks.showSettingsWindow)
        m_hooks.showSettingsWindow();
}

void ServiceCompletionEnvironment::playStopSound()
{
    if (m_hooks.playStopSound)
        m_hooks.playStopSound();
}

void ServiceCompletionEnvironment::playNoResultSound()
{
    if (m_hooks.playNoResultSound)
        m_hooks.playNoResultSound();
}

void ServiceCompletionEnvironment::startVocabularyCapture(const QString& insertedText,
                                                          std::shared_ptr<VLUIElement> element, const QString& language)
{
    if (m_hooks.startVocabularyCapture)
        m_hooks.startVocabularyCapture(insertedText, std::move(element), language);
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
    if (m_agents)
        m_agents->manager().handleDictatedReply(text);
}

} // namespace velm
