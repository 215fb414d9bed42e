/*
 * Gives recording control and the model readiness check their answers from the mode, model,
 * shortcut, clipboard and accessibility services. Window and paste steps are optional callbacks
 * that do nothing when empty, and agent steps do nothing until setAgentCompanion has supplied a
 * companion. The two accessibility reads are coroutines, so modes or focus may have changed by the
 * time they resume. For readiness, activeVoiceModel describes the mode's model and
 * showModelDownloadWindow handles one that still has to be fetched, reporting through the same
 * logged alert as other failures.
 */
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
#include "util/CriticalAlert.h"
#include "util/Logger.h"

#include <QCoreApplication>

namespace velm {

ServiceRecordingEnvironment::ServiceRecordingEnvironment(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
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
    m_dependencies.recorder.prewarmMicrophone(claim);
}

QCoro::Task<std::optional<FrontmostContext>> ServiceRecordingEnvironment::frontmostApplication()
{
    AxManager* accessibility = m_dependencies.accessibility;
    if (!accessibility)
        co_return std::nullopt;
    auto reading = accessibility->currentApplication();
    const std::optional<WorkspaceApplication> application = co_await std::move(reading);
    // Without accessibility, or with no application found, the whole context is nullopt, so a
    // filled context always comes from an application that was read.
    if (!application)
        co_return std::nullopt;
    FrontmostContext context;
    context.applicationName = application->name;
    // A missing address becomes an empty string here, so consumers of FrontmostContext recognise
    // "no page" by an empty pageURL and not by an optional.
    context.pageURL = application->url.value_or(QString());
    co_return context;
}

QCoro::Task<std::optional<QString>> ServiceRecordingEnvironment::selectedText()
{
    AxManager* accessibility = m_dependencies.accessibility;
    if (!accessibility)
        co_return std::nullopt;
    // Nullopt is also the answer when accessibility is absent, so it cannot be read as proof that
    // the user has selected nothing.
    auto reading = accessibility->selectedText();
    co_return co_await std::move(reading);
}

Mode ServiceRecordingEnvironment::activeMode()
{
    return m_dependencies.modes.activeMode();
}

std::optional<Mode> ServiceRecordingEnvironment::modeForURL(const QString& url)
{
    return m_dependencies.modes.modeForURL(url);
}

std::optional<Mode> ServiceRecordingEnvironment::modeForApplication(const QString& applicationName)
{
    return m_dependencies.modes.modeForApplication(applicationName);
}

QString ServiceRecordingEnvironment::lastSelectedModeKey()
{
    return m_dependencies.modes.lastSelectedModeKey();
}

void ServiceRecordingEnvironment::activateMode(const QString& key, bool notify)
{
    m_dependencies.modes.activateMode(key, notify);
}

void ServiceRecordingEnvironment::setShortcutActive(const QString& name, bool active)
{
    m_dependencies.shortcuts.setShortcutsActive({VLKeyboardShortcutName{name}}, active);
}

bool ServiceRecordingEnvironment::recordingViewEnabled()
{
    // Onboarding takes precedence: while it shows the recording itself, the answer is false even
    // if the mode manager's setting is on, and that setting is not even asked.
    return !m_dependencies.state.onboardingShowsRecording() && m_dependencies.modes.recordingViewEnabled();
}

void ServiceRecordingEnvironment::presentRecordingView()
{
    if (m_dependencies.presentRecordingView)
        m_dependencies.presentRecordingView();
}

void ServiceRecordingEnvironment::showRecorderPill()
{
    if (m_dependencies.showRecorderPill)
        m_dependencies.showRecorderPill();
}

void ServiceRecordingEnvironment::closeRecordingWindow()
{
    if (m_dependencies.closeRecordingWindow)
        m_dependencies.closeRecordingWindow();
}

void ServiceRecordingEnvironment::setModeChangeShown(bool shown)
{
    if (m_dependencies.setModeChangeShown)
        m_dependencies.setModeChangeShown(shown);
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
    if (m_dependencies.prefetchPasteContext)
        m_dependencies.prefetchPasteContext();
}

QString ServiceRecordingEnvironment::recentClipboardText(double seconds)
{
    // The conversion cuts off the fraction instead of rounding: 2.9 asks the clipboard for 2
    // seconds and 0.5 asks for 0.
    return m_dependencies.clipboard.recentString(int(seconds));
}

void ServiceRecordingEnvironment::endVocabularySession(const QString& reason)
{
    if (m_dependencies.endVocabularySession)
        m_dependencies.endVocabularySession(reason);
}

void ServiceRecordingEnvironment::preloadRealtimeConnection(const Mode&, bool) {}

// The text is logged first, joined as "message: informativeText", so the log has it before the
// alert appears. The alert call needs its velm:: prefix: without it the name would find this
// member and recurse.
void ServiceRecordingEnvironment::showCriticalAlert(const QString& message, const QString& informativeText)
{
    logErrorMessage(message + QStringLiteral(": ") + informativeText);
    // Recording and model failures the user can act on: always shown.
    velm::showCriticalAlert(message, informativeText);
}

ActiveVoiceModel ServiceRecordingEnvironment::activeVoiceModel()
{
    // A mode without a usable voice model gets no stand-in here: an alert to
    // download some other model would only mislead.
    const std::optional<Model> model = m_dependencies.models.voiceModel(m_dependencies.modes.activeMode().voiceModelID);
    // The null test must stay first because the later tests dereference the model. An unknown
    // model, one whose engine is unavailable and a cloud model while cloud models are disallowed
    // all give the same default value.
    if (!model || !isModelEngineAvailable(*model) || (model->isCloud() && !m_dependencies.models.cloudModelsAllowed()))
        return ActiveVoiceModel{};
    // A usable model that is not ready is still returned with its id. A local one waiting for its
    // download gives {id, false, false}, which differs from the default value and lets the caller
    // name the model to download.
    return ActiveVoiceModel{model->id, model->isCloud(), m_dependencies.models.isModelReady(*model)};
}

void ServiceRecordingEnvironment::showModelDownloadWindow(const QString& modelID)
{
    logMessage(QStringLiteral("The voice model needs to be downloaded first: ") + modelID);
    // Until the model library has a view: a model with a public download starts it here.
    if (const auto model = m_dependencies.models.voiceModel(modelID); model && model->hostURL) {
        // The download is started before the alert, so the message is already true when it is read
        // and does not hold up the start.
        m_dependencies.models.startDownload(*model);
        showCriticalAlert(QCoreApplication::translate("ServiceRecordingEnvironment", "Downloading the voice model"),
                          QCoreApplication::translate("ServiceRecordingEnvironment",
                                                      "%1 is downloading. Dictate again once it has finished.")
                              .arg(model->name));
        // Leaves before the second alert, which is for an id that is unknown or a model without a
        // hostURL, where the user has to act.
        return;
    }
    showCriticalAlert(QCoreApplication::translate("ServiceRecordingEnvironment", "Voice model not downloaded"),
                      QCoreApplication::translate("ServiceRecordingEnvironment",
                                                  "Download the mode's voice model or choose another one."));
}

bool ServiceRecordingEnvironment::needsLocalLanguageModel()
{
    // Always false, so readiness never has a local language model to wait for through this
    // environment; loadLanguageModelForDictation matches it by finishing at once.
    return false;
}

QCoro::Task<void> ServiceRecordingEnvironment::loadLanguageModelForDictation()
{
    // The co_return is what makes this body a coroutine and so produces the completed task that
    // callers can await.
    co_return;
}

} // namespace velm
