// The start-time warm-ups, the live local decoders, the mid-recording clear
// of the realtime text and the import of an audio file.
#include "dictation/DictationEngine.h"

#include "audio/DynNormalization.h"
#include "history/RecordingSessionRegistry.h"
#include "transcription/CohereLiveLongForm.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/OneShotEvent.h"
#include "util/UserDefaults.h"

namespace velm {

/// The final vocabulary decode started at the stop. Main thread.
struct DictationEngine::PendingVocabDecode {
    OneShotEvent done;
    LiveVocabularyDecode::Decoded value;
    // Length of the recording the decode belongs to. takePendingVocabDecode compares it, so a
    // result goes only to a run over the same number of samples.
    qint64 sampleCount = 0;
};

namespace {

/// Runs a warm-up to its end; its failure is only logged.
QCoro::Task<void> runWarmUp(std::function<QCoro::Task<void>()> warmUp, QString failureMessage)
{
    // The callable and the message are taken by value, so they live in the coroutine's own frame
    // and outlast the launchWarmUps call that starts this without awaiting it.
    try {
        auto running = warmUp();
        co_await std::move(running);
    } catch (const std::exception& error) {
        logErrorMessage(failureMessage + QString::fromUtf8(error.what()));
    }
}

} // namespace

void DictationEngine::launchWarmUps(const DictationModeInfo& mode, const std::optional<Model>& model)
{
    // A diarizing mode skips the batch prewarm when realtime output is on and the model id has
    // this prefix. With realtime output off, the same model still gets it.
    const bool deepgramStreaming = mode.realtimeOutput && model && model->id.startsWith(QStringLiteral("vl-deepgram-"));
    if (mode.diarize && !deepgramStreaming && m_deps.prewarmBatchDiarizer)
        m_deps.prewarmBatchDiarizer();

    // Looked up again without the organisation rule: a local model is never forbidden.
    if (auto any = m_deps.modes->voiceModel(mode.voiceModelID); any && any->engine == EngineType::mlx) {
        // The inputs are parameters, not captures: a coroutine lambda reads its captures through
        // the closure object, which is gone at the end of this statement, while parameters are
        // kept in the coroutine frame.
        [](VoiceModelBackend* models, QString id) -> QCoro::Task<void> {
            try {
                auto loading = models->loadConformerModel(id);
                co_await std::move(loading);
            } catch (...) {
                // The run loads it again and reports a failure there.
            }
        }(m_deps.models, any->id);
    }

    const bool cloudWarmUp =
        model && (model->id == QLatin1String(kTorvaneVoiceModelID) ||
                  (model->id == QLatin1String(kK4VoiceModelID) && !m_deps.modes->cloudModelsDisabled()));
    // Without an account the service would only learn of this machine.
    if (!cloudWarmUp || !m_deps.productAccountStored || !m_deps.productAccountStored())
        return;
    if (m_deps.warmUpCloudModel)
        runWarmUp(m_deps.warmUpCloudModel, QStringLiteral("Could not warm-up Cloud model "));
    if (m_deps.prefetchInferenceKey)
        runWarmUp(m_deps.prefetchInferenceKey, QStringLiteral("Could not prefetch K4 inference API key "));
}

// Makes decode the current live decoder and points the recorder's sink at it. The sink holds its
// own shared reference, so clearing the member alone does not destroy the decoder. A null decode
// clears both.
void DictationEngine::attachLiveVocabularyDecode(std::shared_ptr<LiveVocabularyDecode> decode)
{
    {
        std::lock_guard lock(m_liveDecodeMutex);
        m_liveVocabularyDecode = decode;
    }
    if (!decode) {
        m_deps.recorder->setLiveVocabSink({});
        return;
    }
    m_deps.recorder->setLiveVocabSink([decode](const std::vector<float>& samples) { decode->append(samples); });
}

// Turns the live decoder into a pending final decode at the stop. The sink goes first so that the
// recorder no longer feeds the decoder; moving it out of the member makes a second call find
// nothing and return.
void DictationEngine::finishLiveVocabularyDecode(const std::vector<float>& samples)
{
    m_deps.recorder->setLiveVocabSink({});
    std::shared_ptr<LiveVocabularyDecode> decode;
    {
        std::lock_guard lock(m_liveDecodeMutex);
        decode = std::move(m_liveVocabularyDecode);
        m_liveVocabularyDecode.reset();
    }
    if (!decode)
        return;
    auto pending = std::make_shared<PendingVocabDecode>();
    pending->sampleCount = qint64(samples.size());
    {
        // Published before the decode starts, so a run that asks early finds the entry and waits
        // on done.
        std::lock_guard lock(m_liveDecodeMutex);
        m_pendingVocabDecode = pending;
    }
    // Not awaited here: the run picks the result up when it needs it.
    [](std::shared_ptr<LiveVocabularyDecode> decode, std::shared_ptr<PendingVocabDecode> pending,
       std::vector<float> audio) -> QCoro::Task<void> {
        // audio is the coroutine's own copy: stopRecording goes on to replace or move away its
        // samples while this decode runs.
        auto finishing = decode->finish(std::move(audio));
        pending->value = co_await std::move(finishing);
        pending->done.set();
    }(decode, pending, samples);
}

// Hands over the pending decode at most once, as a function that waits for the result. An empty
// function means there is none or it belongs to other audio: with 48000 samples pending, a request
// for 47000 gets nothing and leaves the entry in place. The task reads pending through the
// closure, so the caller must keep the returned function alive until the task ends.
std::function<QCoro::Task<LiveVocabularyDecode::Decoded>()> DictationEngine::takePendingVocabDecode(qint64 sampleCount)
{
    std::shared_ptr<PendingVocabDecode> pending;
    {
        std::lock_guard lock(m_liveDecodeMutex);
        if (!m_pendingVocabDecode || m_pendingVocabDecode->sampleCount != sampleCount)
            return {};
        pending = std::move(m_pendingVocabDecode);
        m_pendingVocabDecode.reset();
    }
    return [pending]() -> QCoro::Task<LiveVocabularyDecode::Decoded> {
        co_await pending->done.wait();
        LiveVocabularyDecode::Decoded value = pending->value;
        co_return value;
    };
}

// Drops both the decoder being fed and a final decode not yet taken. A decode already running
// keeps its own references, but its result can no longer be fetched through
// takePendingVocabDecode.
void DictationEngine::cancelLiveVocabularyDecode()
{
    m_deps.recorder->setLiveVocabSink({});
    {
        std::lock_guard lock(m_liveDecodeMutex);
        m_liveVocabularyDecode.reset();
    }
    std::lock_guard lock(m_liveDecodeMutex);
    m_pendingVocabDecode.reset();
}

QCoro::Task<LiveVocabularyDecode::Decoded> DictationEngine::liveVocabularySnapshot(std::vector<float> samples,
                                                                                   qint64 startSample)
{
    std::shared_ptr<LiveVocabularyDecode> decode;
    {
        std::lock_guard lock(m_liveDecodeMutex);
        // The shared pointer is copied under the lock and used outside it, so the mutex is not
        // held across the await and a cancel meanwhile cannot destroy the decoder in use.
        decode = m_liveVocabularyDecode;
    }
    if (!decode)
        co_return {};
    auto snapshot = decode->snapshot(std::move(samples), startSample);
    co_return co_await std::move(snapshot);
}

// Makes the long-form decoder and stores it as the current one. The result is null for another
// model, for system audio, with dynamic normalisation on, without a factory or when the making
// fails.
QCoro::Task<std::shared_ptr<CohereLiveLongForm>> DictationEngine::prepareLiveLongForm(QString modelID,
                                                                                      bool usesSystemAudio)
{
    if (modelID != QLatin1String(kCohereTranscribeModelID) || usesSystemAudio ||
        m_deps.defaults->boolValue(QString::fromLatin1(kEnableDynamicNormalization)) || !m_deps.makeLiveLongForm)
        co_return {};
    QPointer<DictationEngine> self(this);
    // A ticket for this recording. If clearLiveLongForm runs while the decoder is made, the
    // counter moves, say from 4 to 5, and the finished decoder is dropped instead of being
    // attached to a later recording.
    const quint64 generation = m_liveLongFormGeneration;
    std::shared_ptr<CohereLiveLongForm> decoder;
    try {
        auto making = m_deps.makeLiveLongForm(modelID, m_deps.modes->activeMode().language);
        decoder = co_await std::move(making);
    } catch (const std::exception&) {
        // No decoder: the run decodes the whole recording after the stop.
    }
    // A recording torn down meanwhile gets no decoder.
    if (!self || !decoder || generation != m_liveLongFormGeneration)
        co_return {};
    std::lock_guard lock(m_liveDecodeMutex);
    m_liveLongForm = decoder;
    co_return decoder;
}

void DictationEngine::launchLiveLongForm(QString modelID, bool usesSystemAudio)
{
    [](QPointer<DictationEngine> engine, QString modelID, bool usesSystemAudio) -> QCoro::Task<void> {
        if (!engine)
            co_return;
        auto preparing = engine->prepareLiveLongForm(modelID, usesSystemAudio);
        std::shared_ptr<CohereLiveLongForm> decoder = co_await std::move(preparing);
        if (!engine || !decoder)
            co_return;
        // The recording may have ended while the decoder was made.
        {
            std::lock_guard lock(engine->m_liveDecodeMutex);
            // takeLiveLongForm and clearLiveLongForm empty the member, so a different pointer here
            // means the recording has moved on and the sink must stay unset.
            if (engine->m_liveLongForm != decoder)
                co_return;
        }
        engine->m_deps.recorder->setLiveLongFormSink(
            [decoder](const std::vector<float>& samples) { decoder->append(samples); });
    }(this, std::move(modelID), usesSystemAudio);
}

std::shared_ptr<CohereLiveLongForm> DictationEngine::takeLiveLongForm()
{
    m_deps.recorder->setLiveLongFormSink({});
    std::lock_guard lock(m_liveDecodeMutex);
    return std::exchange(m_liveLongForm, nullptr);
}

void DictationEngine::clearLiveLongForm()
{
    // Bumped even when no decoder is stored, because one may still be in the making.
    ++m_liveLongFormGeneration;
    m_deps.recorder->setLiveLongFormSink({});
    std::lock_guard lock(m_liveDecodeMutex);
    m_liveLongForm.reset();
}

void DictationEngine::clearRealtimeAccumulatedState()
{
    if (m_deps.streams)
        m_deps.streams->clearAccumulated();
    // A later turn: a result already queued still lands first and is cleared with the rest.
    postTo(this, [this] {
        if (!m_resultText.isEmpty()) {
            m_resultText.clear();
            emit resultTextChanged({});
        }
        if (!m_preresultText.isEmpty()) {
            m_preresultText.clear();
            emit preresultTextChanged({});
        }
    });
}

void DictationEngine::restartRealtimeStream()
{
    logDebug("[WhisperState] restartRealtimeStream \u2014 clearing accumulated state");
    clearRealtimeAccumulatedState();
}

// Takes a file through the same normalising, saving and run as a stopped recording. A failed read
// is rethrown; a cancel ends it without a result.
QCoro::Task<void> DictationEngine::transcribeAudioFile(QString path)
{
    QPointer<DictationEngine> self(this);
    cancelLiveVocabularyDecode();
    clearLiveLongForm();
    if (!m_deps.makeFileSession)
        throw std::runtime_error("Importing audio files is not available");
    std::shared_ptr<RecordingSession> session = m_deps.makeFileSession();
    m_deps.sessions->setDictation(session);
    // A fresh stop source gives this import its own token; a cancel requested earlier would
    // otherwise end it before it began.
    m_dictationStop = {};
    std::stop_token cancelled = m_dictationStop.get_token();
    resetForNewRecording();
    setState(RecordingState::processing);

    std::vector<float> samples;
    try {
        auto reading = m_deps.recorder->readSamplesFromFile(path);
        samples = co_await std::move(reading);
    } catch (...) {
        // Nothing to transcribe: the import ends where it began, with no orphan folder.
        if (self) {
            // Only the session made here is discarded: another may have become current while the
            // file was read.
            if (m_deps.sessions->dictation() == session)
                m_deps.sessions->discardDictation();
            setState(RecordingState::ready);
        }
        throw;
    }
    if (!self || cancelled.stop_requested())
        co_return;
    auto normalizing = normalizeSamples(samples);
    std::optional<std::vector<float>> normalized = co_await std::move(normalizing);
    if (!self || cancelled.stop_requested())
        co_return;
    if (normalized)
        samples = std::move(*normalized);
    // Unlike the stop, the file is always written: the session has no audio yet.
    if (auto current = m_deps.sessions->dictation()) {
        if (current->audioFormat() == RecordingAudioFormat::ogg)
            current->writeOpusSamples(samples, true);
        else
            current->writeWaveSamples(samples, false);
    }
    auto run = m_deps.run->run(std::move(samples), std::nullopt, true, cancelled);
    const std::optional<QString> text = co_await std::move(run);
    if (self && text)
        deliverResult(*text, cancelled);
}

// The result is empty when the setting is off or normalising failed, and the callers then keep
// their original samples. After the await only locals are used, so the engine may be gone by then.
QCoro::Task<std::optional<std::vector<float>>> DictationEngine::normalizeSamples(const std::vector<float>& samples)
{
    if (!m_deps.defaults->boolValue(QString::fromLatin1(kEnableDynamicNormalization)))
        co_return std::nullopt;
    std::optional<std::vector<float>> normalized;
    try {
        // Read in place: the caller keeps the samples until this ends.
        auto normalizing = runPreprocessing([&samples] { return DynNormalization::normalizeForDictation(samples); });
        normalized = co_await std::move(normalizing);
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("Error while normalizing audio: %1").arg(QString::fromUtf8(error.what())));
    }
    co_return normalized;
}

} // namespace velm
