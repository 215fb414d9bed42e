#include "app/ModelReadiness.h"

#include "app/RecordingEngine.h"
#include "util/Error.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QCoroSignal>

namespace velm {

namespace {

QString tryAgainText()
{
    return QCoreApplication::translate(
        "ModelReadiness",
        "Try switching models, restarting velmorandine and quitting resource intensive applications.");
}

} // namespace

ModelReadiness::ModelReadiness(RecordingEngine* engine, ModelReadinessEnvironment& environment, QObject* parent)
    : QObject(parent), m_engine(engine), m_environment(environment)
{
}

QCoro::Task<bool> ModelReadiness::ensureVoiceModelLoaded()
{
    if (!m_engine)
        co_return false;
    const std::optional<QString> loaded = m_engine->loadedModel();
    if (loaded && *loaded == m_environment.activeVoiceModel().id)
        co_return true;
    if (m_isActiveModelLoading) {
        // Answering "ready" here would let a caller transcribe before the model
        // is in memory; wait for the load under way instead. Only the loading
        // call clears the flag, so no third caller starts a second load.
        const bool result = co_await qCoro(this, &ModelReadiness::voiceModelLoadFinished);
        co_return result;
    }
    m_isActiveModelLoading = true;
    const bool result = co_await loadVoiceModel();
    m_isActiveModelLoading = false;
    emit voiceModelLoadFinished(result);
    co_return result;
}

QCoro::Task<bool> ModelReadiness::loadVoiceModel()
{
    const ActiveVoiceModel model = m_environment.activeVoiceModel();
    if (model.id.isEmpty()) {
        // Nothing to load or download: the dictation's failure tells the
        // user that no speech engine is chosen, with the way to the settings.
        logMessage("No speech engine chosen for the active mode");
        co_return false;
    }
    if (!model.isCloud && !model.isReady) {
        m_environment.showModelDownloadWindow(model.id);
        co_return false;
    }
    try {
        co_await m_engine->loadModel();
        co_return true;
    } catch (const std::exception& error) {
        logError("Could not load the voice model", error);
    }
    m_environment.showCriticalAlert(QCoreApplication::translate("ModelReadiness", "Could not load selected model"),
                                    tryAgainText());
    co_return false;
}

QCoro::Task<bool> ModelReadiness::ensureLanguageModelReady()
{
    if (!m_environment.needsLocalLanguageModel())
        co_return true;
    QString message; // the error's own text for the user, when it has one
    try {
        co_await m_environment.loadLanguageModelForDictation();
        co_return true;
    } catch (const std::exception& error) {
        logError("Could not load the language model", error);
        if (const auto* userFacing = dynamic_cast<const UserFacingError*>(&error))
            message = userFacing->localizedMessage();
    } catch (...) {
        logErrorMessage("Could not load the language model");
    }
    m_environment.showCriticalAlert(QCoreApplication::translate("ModelReadiness", "Could not load Language model"),
                                    message.isEmpty() ? tryAgainText() : message);
    co_return false;
}

} // namespace velm
