// Voice-model loading, the voice-activity models and the idle unload.
#include "dictation/DictationEngine.h"

#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/OneShotEvent.h"
#include "util/UserDefaults.h"

#include <QDateTime>

namespace velm {

/// One load shared by every concurrent ensureModelLoaded() caller.
struct DictationEngine::SharedLoad {
    // Set when the load has ended, whether it worked or failed; error is read only after that.
    OneShotEvent done;
    // Null after a success; otherwise each waiter rethrows it.
    std::exception_ptr error;
};

// Gives nullopt both for an unknown id and for a cloud model while cloud models are disabled, so
// callers handle the two alike, as having no model.
std::optional<Model> DictationEngine::usableVoiceModel(const QString& id) const
{
    auto model = m_deps.modes->voiceModel(id);
    if (model && model->isCloud() && m_deps.modes->cloudModelsDisabled())
        return std::nullopt;
    return model;
}

void DictationEngine::handleModelLoadFailure(const QString& id, const std::exception& error)
{
    setState(RecordingState::ready);
    logError(LocatedItem(QStringLiteral("Failed to load model %1").arg(id)), error);
}

// Loads the active mode's model in the way its engine needs and records the id in m_loadedModel,
// which later lets ensureModelLoaded return at once. If the mode's model is not found, it ends
// without an error after the voice-activity part.
QCoro::Task<void> DictationEngine::loadModel()
{
    setState(RecordingState::initializing);
    auto model = m_deps.modes->voiceModel(m_deps.modes->activeMode().voiceModelID);
    bool silenceRemoval = m_deps.defaults->boolValue(QString::fromLatin1(kEnableSilenceRemoval));
    bool shortClipGate = m_deps.defaults->boolValue(QString::fromLatin1(kEnableShortClipSilenceGate));
    if (silenceRemoval) {
        // Started without waiting: the creation runs on the voice-activity queue beside the model
        // load. The short-clip model below is awaited instead, and is wanted only when silence
        // removal is off.
        [](QPointer<DictationEngine> engine) -> QCoro::Task<void> {
            if (engine)
                co_await engine->ensureVoiceActivity();
        }(this);
    }
    if (shortClipGate && !silenceRemoval)
        co_await ensureShortClipVoiceActivity();
    if (!model)
        co_return;
    // A cloud model has nothing to load here, so the local Whisper context is let go and the id
    // alone marks the model as loaded.
    if (model->isCloud()) {
        m_whisperContext.reset();
        m_loadedModel = model->id;
        co_return;
    }
    if (!m_deps.modes->isModelReady(*model)) {
        setState(RecordingState::ready);
        DictationModelError error(DictationModelError::Kind::couldNotLocateModel);
        crashReporter().captureError(error);
        throw error;
    }
    switch (model->engine) {
    case EngineType::mlx: try { co_await m_deps.models->loadConformerModel(model->id);
        } catch (const std::exception& error) {
            handleModelLoadFailure(model->id, error);
            throw DictationModelError(DictationModelError::Kind::couldNotLoadModel);
        }
        m_loadedModel = model->id;
        break;
    case EngineType::ggml: try { m_whisperContext = co_await m_deps.models->openWhisperModel(*model);
        } catch (const std::exception& error) {
            handleModelLoadFailure(model->id, error);
            throw DictationModelError(DictationModelError::Kind::couldNotLoadModel);
        }
        m_loadedModel = model->id;
        break;
    case EngineType::argmax: m_loadedModel = model->id; break;
    case EngineType::velmovocab:
    case EngineType::coreml:
    case EngineType::cloud: break;
    }
}

// Concurrent callers share one load: the first creates the SharedLoad and runs loadModel, the
// others wait on it and end with the same success or error.
QCoro::Task<void> DictationEngine::ensureModelLoaded()
{
    if (m_loadedModel && *m_loadedModel == m_deps.modes->activeMode().voiceModelID)
        co_return;
    if (auto running = m_loadTask) {
        co_await running->done.wait();
        if (running->error)
            std::rethrow_exception(running->error);
        co_return;
    }
    auto load = std::make_shared<SharedLoad>();
    m_loadTask = load;
    try {
        co_await loadModel();
    } catch (...) {
        load->error = std::current_exception();
    }
    // The entry is cleared before done is set, so a waiter that wakes and calls again starts a new
    // load instead of joining the finished one. The comparison leaves the entry of a newer load
    // alone.
    if (m_loadTask == load)
        m_loadTask.reset();
    load->done.set();
    if (load->error)
        std::rethrow_exception(load->error);
}

QCoro::Task<void> DictationEngine::ensureWhisperModelLoaded(Model model)
{
    // The id alone is not enough: other engines and cloud models also set m_loadedModel without
    // opening a Whisper context.
    if (m_loadedModel == model.id && m_whisperContext)
        co_return;
    if (!m_deps.modes->isModelReady(model))
        throw DictationModelError(DictationModelError::Kind::couldNotLocateModel);
    auto context = co_await m_deps.models->openWhisperModel(model);
    if (!context)
        throw DictationModelError(DictationModelError::Kind::couldNotLoadModel);
    m_whisperContext = std::move(context);
    m_loadedModel = model.id;
}

bool DictationEngine::hasVoiceActivity() const
{
    std::lock_guard lock(m_voiceActivityMutex);
    return bool(m_voiceActivity);
}

// The check and the creation both run on the serial voice-activity queue, so of two callers the
// second finds the model the first one made. A failed creation stores null, and the next call
// tries again.
QCoro::Task<void> DictationEngine::ensureVoiceActivity()
{
    // Awaitables are named: GCC 12 may destroy temporaries of a co_await twice.
    auto creation = m_vadQueue->run([this] {
        qint64 start = QDateTime::currentMSecsSinceEpoch();
        {
            // The mutex is held only for the check and later for the store, not while the model is
            // created, so hasVoiceActivity need not wait for a load.
            std::lock_guard lock(m_voiceActivityMutex);
            if (m_voiceActivity) {
                logDebug("Silero VAD already initialized");
                return;
            }
        }
        std::shared_ptr<VoiceActivityModel> model;
        if (m_deps.voiceActivity)
            model = m_deps.voiceActivity->create(VoiceActivityFactory::mainParameters());
        if (!model)
            logErrorMessage("Silero VAD failed to load");
        {
            std::lock_guard lock(m_voiceActivityMutex);
            m_voiceActivity = model;
        }
        logDebug(QStringLiteral("Initialize Silero VAD: %1 ms").arg(QDateTime::currentMSecsSinceEpoch() - start));
    });
    co_await std::move(creation);
}

QCoro::Task<void> DictationEngine::ensureShortClipVoiceActivity()
{
    auto creation = m_vadQueue->run([this] {
        {
            std::lock_guard lock(m_voiceActivityMutex);
            if (m_shortClipVoiceActivity)
                return;
        }
        std::shared_ptr<VoiceActivityModel> model;
        if (m_deps.voiceActivity)
            model = m_deps.voiceActivity->create(VoiceActivityFactory::shortClipParameters());
        if (!model)
            logErrorMessage("Short-clip silence gate: VAD initialization failed; failing open");
        std::lock_guard lock(m_voiceActivityMutex);
        m_shortClipVoiceActivity = model;
    });
    co_await std::move(creation);
}

void DictationEngine::scheduleVoiceModelUnload()
{
    postTo(this, [this] {
        double delay = m_deps.defaults->doubleValue(QString::fromLatin1(kVoiceModelActiveDelay));
        logDebug(QStringLiteral("Set model unload timer: Scheduled for %1 seconds").arg(delay, 0, 'f', 1));
        // Seconds become milliseconds: 2.5 gives 2500. A negative delay is raised to 0.
        m_unloadTimer.start(std::max(0, int(delay * 1000)));
    });
}

// Runs work while holding the runner's lease, asked for at deferrable priority. With an empty work
// it only waits for its turn and gives the lease back.
QCoro::Task<void> DictationEngine::acquireForUnload(LocalRunner runner, std::stop_token stop,
                                                    std::function<void()> work)
{
    const QString label = QStringLiteral("idle-unload");
    // The engine may go while this waits: only locals after the await.
    RunnerLeaseProvider* leases = m_deps.leases;
    try {
        auto acquisition = leases->acquire(runner, ProcessingPriority::deferrable, stop);
        co_await std::move(acquisition);
    } catch (...) {
        // Not acquired or cancelled while waiting: the model stays until the next unload.
        co_return;
    }
    // A stop can arrive just as the lease is granted. The lease is held by now, so it has to be
    // given back before leaving.
    if (stop.stop_requested()) {
        leases->release(runner, label);
        co_return;
    }
    logDebug(QStringLiteral("Runner lease acquired: %1 (%2)").arg(localRunnerName(runner), label));
    if (work)
        work();
    leases->release(runner, label);
}

QCoro::Task<void> DictationEngine::unloadVoiceModel()
{
    logDebug("Unload voice model");
    if (m_deps.releaseBatchDiarizer)
        m_deps.releaseBatchDiarizer();
    std::optional<EngineType> engine;
    // Read before the awaits: the active mode may change while a lease is awaited, and the unload
    // is meant for the engine seen at the start.
    if (auto model = usableVoiceModel(m_deps.modes->activeMode().voiceModelID))
        engine = model->engine;
    std::stop_token stop = m_unloadStop.get_token();
    QPointer<DictationEngine> self(this);
    auto whisperUnload = acquireForUnload(LocalRunner::whisperCpp, stop, [self] {
        if (!self)
            return;
        // Clearing the id together with the context makes the next ensureModelLoaded load again
        // instead of relying on a freed model. The Whisper lease is asked for first whatever the
        // engine is, so this step is not tied to ggml models.
        self->m_loadedModel.reset();
        self->m_whisperContext.reset();
    });
    co_await std::move(whisperUnload);
    if (!self)
        co_return;
    if (engine == EngineType::argmax) {
        auto coreMLUnload = acquireForUnload(LocalRunner::coreMLSpeech, stop, {});
        co_await std::move(coreMLUnload);
    } else if (engine == EngineType::mlx) {
        auto mlxUnload = acquireForUnload(LocalRunner::mlx, stop, [self] {
            if (self)
                self->m_deps.models->unloadConformerModel();
        });
        co_await std::move(mlxUnload);
    }
}

} // namespace velm
