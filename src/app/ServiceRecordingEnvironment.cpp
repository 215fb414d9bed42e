#include "app/ServiceRecordingEnvironment.h"

#include "accessibility/AxManager.h"
#include "agent/AgentSessionManager.h"
#include "app/AgentCompanionWiring.h"
#include "audio/Recorder.h"
#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "dictation/ApplicationState.h"
#include "input/ClipboardManager.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "util/Logger.h"

#include <QCoreApplication>

namespace velm {

ServiceRecordingEnvironment::ServiceRecordingEnvironment(Dependencies services, RecordingWindowHooks hooks)
    : m_services(services), m_hooks(std::move(hooks))
{
}

bool ServiceRecordingEnvironment::isMicrophoneAuthorized()
{
    // The sound server grants every session's client the microphone; a
    // device that fails to open is reported by the recorder's start.
    return true;
}

void ServiceRecordingEnvironment::startMicrophone(bool claim)
{
    m_services.recorder.prewarmMicrophone(claim);
}

QCoro::Task<std::optional<FrontmostContext>> ServiceRecordingEnvironment::frontmostApplication()
{
    AxManager* accessibility = m_services.accessibility;
    if (!accessibility)
        co_return std::nullopt;
    auto reading = accessibility->currentApplication();
    const std::optional<WorkspaceApplication> application = co_await std::move(reading);
    if (!application)
        co_return std::nullopt;
    FrontmostContext context;
    context.applicationName = application->name;
    context.pageURL = application->url.value_or(QString());
    co_return context;
}

QCoro::Task<std::optional<QString>> ServiceRecordingEnvironment::selectedText()
{
    AxManager* accessibility = m_services.accessibility;
    if (!accessibility)
        co_return std::nullopt;
    auto reading = accessibility->selectedText();
    co_return co_await std::move(reading);
}

Mode ServiceRecordingEnvironment::activeMode()
{
    return m_services.modes.activeMode();
}

std::optional<Mode> ServiceRecordingEnvironment::modeForURL(const QString& url)
{
    return m_services.modes.modeForURL(url);
}

std::optional<Mode> ServiceRecordingEnvironment::modeForApplication(const QString& applicationName)
{
    return m_services.modes.modeForApplication(applicationName);
}

QString ServiceRecordingEnvironment::lastSelectedModeKey()
{
    return m_services.modes.lastSelectedModeKey();
}

void ServiceRecordingEnvironment::activateMode(const QString& key, bool notify)
{
    m_services.modes.activateMode(key, notify);
}

void ServiceRecordingEnvironment::setShortcutActive(const QString& name, bool active)
{
    m_services.shortcuts.setShortcutsActive({VLKeyboardShortcutName{name}}, active);
}

bool ServiceRecordingEnvironment::recordingViewEnabled()
{
    return !m_services.state.isOnboardingPresented && m_services.modes.recordingViewEnabled();
}

void ServiceRecordingEnvironment::presentRecordingView()
{
    if (m_hooks.presentRecordingView)
        m_hooks.presentRecordingView();
}

void ServiceRecordingEnvironment::showRecorderPill()
{
    if (m_hooks.showRecorderPill)
        m_hooks.showRecorderPill();
}

void ServiceRecordingEnvironment::closeRecordingWindow()
{
    if (m_hooks.closeRecordingWindow)
        m_hooks.closeRecordingWindow();
}

void ServiceRecordingEnvironment::setModeChangeShown(bool shown)
{
    if (m_hooks.setModeChangeShown)
        m_hooks.setModeChangeShown(shown);
}

bool ServiceRecordingEnvironment::hasActiveAgentSessions()
{
    return m_agents && m_agents->hasActiveSessions();
}

void ServiceRecordingEnvironment::setWasAgentModeAtRecordingStart(bool wasAgentMode)
{
    if (m_agents)
        m_agents->setWasAgentModeAtRecordingStart(wasAgentMode);
}

void ServiceRecordingEnvironment::focusAgentReply() {}

void ServiceRecordingEnvironment::cancelAgentSend()
{
    if (m_agents)
        m_agents->manager().cancelAgentSend();
}

void ServiceRecordingEnvironment::prefetchPasteContext()
{
    if (m_hooks.prefetchPasteContext)
        m_hooks.prefetchPasteContext();
}

QString ServiceRecordingEnvironment::recentClipboardText(double seconds)
{
    return m_services.clipboard.recentString(int(seconds));
}

void ServiceRecordingEnvironment::endVocabularySession(const QString&) {}

void ServiceRecordingEnvironment::preloadRealtimeConnection(const Mode&, bool) {}

void ServiceRecordingEnvironment::showCriticalAlert(const QString& message, const QString& informativeText)
{
    logErrorMessage(message + QStringLiteral(": ") + informativeText);
    if (m_hooks.showCriticalAlert)
        m_hooks.showCriticalAlert(message, informativeText);
}

ActiveVoiceModel ServiceRecordingEnvironment::activeVoiceModel()
{
    // A mode without a usable voice model gets no stand-in here: an alert to
    // download some other model would only mislead.
    const std::optional<Model> model = m_services.models.voiceModel(m_services.modes.activeMode().voiceModelID);
    if (!model || !isModelEngineAvailable(*model) || (model->isCloud() && !m_services.models.cloudModelsAllowed()))
        return ActiveVoiceModel{};
    return ActiveVoiceModel{model->id, model->isCloud(), m_services.models.isModelReady(*model)};
}

void ServiceRecordingEnvironment::showModelDownloadWindow(const QString& modelID)
{
    logMessage(QStringLiteral("The voice model needs to be downloaded first: ") + modelID);
    // Until the model library has a view: a model with a public download starts it here.
    if (const auto model = m_services.models.voiceModel(modelID); model && model->hostURL) {
        m_services.models.startDownload(*model);
        showCriticalAlert(QCoreApplication::translate("ServiceRecordingEnvironment", "Downloading the voice model"),
                          QCoreApplication::translate("ServiceRecordingEnvironment",
                                                      "%1 is downloading. Dictate again once it has finished.")
                              .arg(model->name));
        return;
    }
    showCriticalAlert(QCoreApplication::translate("ServiceRecordingEnvironment", "Voice model not downloaded"),
                      QCoreApplication::translate("ServiceRecordingEnvironment",
                                                  "Download the mode's voice model or choose another one."));
}

bool ServiceRecordingEnvironment::needsLocalLanguageModel()
{
    return false;
}

QCoro::Task<void> ServiceRecordingEnvironment::loadLanguageModelForDictation()
{
    co_return;
}

} // namespace velm
