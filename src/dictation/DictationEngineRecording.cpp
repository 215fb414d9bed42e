// Starting, stopping and cancelling a recording, and the streams meanwhile.
#include "dictation/DictationEngine.h"

#include "dictation/LiveSilenceDetector.h"
#include "history/RecordingSessionRegistry.h"
#include "util/Logger.h"
#include "util/StepLog.h"
#include "util/MainThread.h"
#include "util/UserDefaults.h"

namespace velm {

// Runs the start in order: session, streams, recorder, live decoders, warm-ups and last the
// recording state. m_isStartingRecording stays set meanwhile, so a second call returns at once and
// cancelRecording only leaves a flag for this method to act on.
QCoro::Task<void> DictationEngine::startRecording()
{
    if (m_isStartingRecording)
        co_return;
    m_isStartingRecording = true;
    m_isStartCancelled = false;
    m_isStopRequestedDuringStart = false;
    m_dictationStop = {};
    resetForNewRecording();

    QPointer<DictationEngine> self(this);
    DictationRecorder* recorder = m_deps.recorder;
    m_deps.sessions->startDictation([](RecordingSession&) { return true; });
    m_liveSilenceDetector.reset();

    const DictationModeInfo mode = m_deps.modes->activeMode();
    const std::optional<Model> model = usableVoiceModel(mode.voiceModelID);

    // Leftovers of an earlier recording go before the recorder starts.
    recorder->dropOpusStreamEncoder();
    recorder->setLiveSampleSink({});
    if (m_deps.streams)
        m_deps.streams->beginRecording();

    // Decides when the start sound plays: now for a fast input, or after waitForLiveInput for a
    // slow one, where it would otherwise sound before the input delivers anything.
    const bool slowStart = co_await recorder->hasSlowInputStart();
    if (!self)
        co_return;
    if (!slowStart && m_deps.playStartSound)
        m_deps.playStartSound();

    // Audio for a socket that connects later is buffered by the streams.
    if (mode.realtimeOutput && model && m_deps.streams && m_deps.streams->streamsRealtime(*model)) {
        DictationStreams* streams = m_deps.streams;
        // prepare comes before the callback, and both before the recorder starts, so the streams
        // know their model when the first samples reach feed.
        streams->prepare(*model);
        recorder->setMicrophoneBufferCallback([streams](const std::vector<float>& samples) { streams->feed(samples); });
    }
    // Both clears must come before launchLiveLongForm below: clearLiveLongForm moves the
    // generation counter, which would make a decoder already in preparation count as stale.
    cancelLiveVocabularyDecode();
    clearLiveLongForm();

    try {
        co_await recorder->startRecording();
    } catch (...) {
        if (self) {
            // No orphan folder for a recording that never started.
            m_deps.sessions->discardDictation();
            setState(RecordingState::ready);
            m_isStartingRecording = false;
        }
        throw;
    }
    if (!self)
        co_return;

    // A failed encoder is only logged; the recording itself goes on.
    if (model && model->supportsOpus && !mode.useSystemAudio) {
        try {
            recorder->attachOpusStreamEncoder();
        } catch (const std::exception& error) {
            logError(LocatedItem(QStringLiteral("Could not start Opus stream encoder")), error);
        }
    }

    const auto& defaults = *m_deps.defaults;
    // Live segments are of use only if the run later sees the same samples, and dynamic
    // normalisation replaces them after the stop. If the model is still being created, this
    // recording gets no live detector, and runVoiceActivityPass has to go over all samples with
    // whatever model is there by then.
    if (defaults.boolValue(QString::fromLatin1(kEnableSilenceRemoval)) && !mode.useSystemAudio &&
        !defaults.boolValue(QString::fromLatin1(kEnableDynamicNormalization)) && hasVoiceActivity())
        attachLiveSilenceDetector();

    launchLiveLongForm(mode.voiceModelID, mode.useSystemAudio);
    launchWarmUps(mode, model);

    if (mode.realtimeOutput && model && m_deps.streams && m_deps.streams->streamsRealtime(*model)) {
        // Stops a stream start left from before and gives this one a fresh token. The start is not
        // awaited, so a slow connection does not hold back the recording state.
        m_streamStartup.request_stop();
        m_streamStartup = {};
        [](QPointer<DictationEngine> engine, Model model, DictationModeInfo mode) -> QCoro::Task<void> {
            if (engine) {
                auto start = engine->startStreams(std::move(model), std::move(mode));
                co_await std::move(start);
            }
        }(this, *model, mode);
    }

    if (slowStart) {
        co_await waitForLiveInput();
        if (!self)
            co_return;
    }
    // A cancel during the start is acted on only here, once the recorder has been started and
    // there is a single place to tear it down.
    if (!m_isStartCancelled) {
        setState(RecordingState::recording);
        if (slowStart && m_deps.playStartSound)
            m_deps.playStartSound();
        m_isStartingRecording = false;
        co_return;
    }

    // Cancelled during the start.
    m_isStopRequestedDuringStart = false;
    m_deps.sessions->discardDictation();
    co_await teardownLiveCapture();
    if (!self)
        co_return;
    scheduleVoiceModelUnload();
    // Cleared last, so a new start is refused until the teardown has ended.
    m_isStartingRecording = false;
}

QCoro::Task<void> DictationEngine::waitForLiveInput()
{
    QPointer<DictationEngine> self(this);
    DictationClock* clock = m_deps.clock;
    DictationRecorder* recorder = m_deps.recorder;
    // Polls every 10 ms for about a second at most: from 5000 the deadline is 6000. A cancel ends
    // the wait early and without the log line.
    const qint64 deadline = clock->nowMs() + 1000;
    while (!recorder->isInputLive() && !m_isStartCancelled && clock->nowMs() < deadline) {
        co_await clock->sleep(10);
        if (!self)
            co_return;
    }
    if (!recorder->isInputLive() && !m_isStartCancelled)
        logErrorMessage("Mic still silent after 1s, showing the recording anyway");
}

QCoro::Task<void> DictationEngine::startStreams(Model model, DictationModeInfo mode)
{
    QPointer<DictationEngine> self(this);
    // Taken before the first await, so it stays tied to this start even after m_streamStartup has
    // been replaced for a newer one.
    std::stop_token stop = m_streamStartup.get_token();
    QStringList keywords;
    if (m_deps.streams->usesKeywords(model)) {
        // Window and menu texts leave the machine only when the mode asks
        // for context from the active application.
        if (mode.contextFromActiveApplication && m_deps.interfaceTexts) {
            auto reading = m_deps.interfaceTexts();
            keywords = co_await std::move(reading);
        }
        if (!self || stop.stop_requested())
            co_return;
        keywords.append(mode.vocabulary);
    }
    if (stop.stop_requested())
        co_return;
    auto start = m_deps.streams->start(model, keywords);
    co_await std::move(start);
}

// Moves a running recording to the stream of the mode that is active now. The capture goes on;
// only the streams are ended and set up again. Outside the recording state, or without streams, it
// does nothing.
QCoro::Task<void> DictationEngine::restartRealtimeStreaming()
{
    if (m_currentState != RecordingState::recording || !m_deps.streams)
        co_return;
    QPointer<DictationEngine> self(this);
    m_streamStartup.request_stop();
    m_streamStartup = {};
    m_deps.streams->closeSessions();
    co_await m_deps.streams->cancelLocalStartup();
    co_await m_deps.streams->stopLocalStream();
    if (!self)
        co_return;
    clearResults();
    // Text locked before a socket drop stays for the new mode's stream.
    m_deps.streams->clearResults();
    const DictationModeInfo mode = m_deps.modes->activeMode();
    const auto model = usableVoiceModel(mode.voiceModelID);
    DictationStreams* streams = m_deps.streams;
    if (!mode.realtimeOutput || !model || !streams->streamsRealtime(*model)) {
        // Without this the recorder would go on feeding the streams for a mode that does not use
        // them.
        m_deps.recorder->setMicrophoneBufferCallback({});
        co_return;
    }
    streams->prepare(*model);
    m_deps.recorder->setMicrophoneBufferCallback(
        [streams](const std::vector<float>& samples) { streams->feed(samples); });
    auto start = startStreams(*model, mode);
    co_await std::move(start);
    if (self)
        setState(RecordingState::recording);
}

// Ends the local startup, the sessions and the local stream one after the other and leaves the
// outcome in two flags. m_realtimeAudioLost is only raised here, not lowered, so an earlier loss
// is kept.
QCoro::Task<void> DictationEngine::finishStreams()
{
    if (!m_deps.streams)
        co_return;
    QPointer<DictationEngine> self(this);
    DictationStreams* streams = m_deps.streams;
    co_await streams->cancelLocalStartup();
    const bool lost = co_await streams->finishSessions();
    if (!self)
        co_return;
    if (lost)
        m_realtimeAudioLost = true;
    const bool hadLocalStream = co_await streams->stopLocalStream();
    // Lets stopRecording skip its wait for the last realtime text.
    if (hadLocalStream && self)
        m_realtimeFinalReceived = true;
}

QCoro::Task<void> DictationEngine::stopRecording(std::optional<QString> fieldText)
{
    logDictationStep("recording stops");
    QPointer<DictationEngine> self(this);
    DictationClock* clock = m_deps.clock;
    // Taken before any await: a later recording replaces the member, while this token still
    // follows the cancel of this one.
    std::stop_token cancelled = m_dictationStop.get_token();
    // The capture stops first: the "processing" state's view updates then
    // run while the last samples are handed over, not before the stop.
    QCoro::Task<void> captureStop = m_deps.recorder->stopRecording();
    setState(RecordingState::processing);
    co_await std::move(captureStop);
    if (!self)
        co_return;
    logDictationStep("capture stopped");
    m_isStoppingRealtimeRecording = true;
    co_await finishStreams();
    if (!self)
        co_return;

    if (m_deps.modes->activeMode().realtimeOutput) {
        // Checks every 50 ms, so around 40 times at most, then goes on with whatever has arrived.
        // self is tested in the loop because the engine may be destroyed during a sleep.
        const qint64 deadline = clock->nowMs() + 2000;
        while (self && !m_realtimeFinalReceived && clock->nowMs() < deadline)
            co_await clock->sleep(50);
        if (!self)
            co_return;
    }

    // The samples come from memory: the session's files are finished on its
    // writer meanwhile, and the text never waits for them.
    auto session = m_deps.sessions->dictation();
    std::vector<float> samples = session ? session->takeCapturedSamples() : std::vector<float>{};
    if (samples.empty() && session)
        samples = session->loadSamples();
    logDebug(QStringLiteral("Dictation samples ready: %1").arg(samples.size()));
    logDictationStep("samples ready");
    if (cancelled.stop_requested())
        co_return;
    // An empty recording still goes through deliverResult, with an empty text, instead of starting
    // a run.
    if (samples.empty()) {
        logErrorMessage("No samples found in the recording");
        deliverResult({}, cancelled);
        co_return;
    }
    // Gets the captured samples before normalising can replace them, and decodes while the steps
    // below go on.
    finishLiveVocabularyDecode(samples);
    auto normalizing = normalizeSamples(samples);
    std::optional<std::vector<float>> normalized = co_await std::move(normalizing);
    if (!self || cancelled.stop_requested())
        co_return;
    // Only changed samples are written again; otherwise the audio saved during the recording
    // stands.
    if (normalized) {
        samples = std::move(*normalized);
        if (auto current = m_deps.sessions->dictation()) {
            if (current->audioFormat() == RecordingAudioFormat::ogg)
                current->writeOpusSamples(samples, true);
            else
                current->writeWaveSamples(samples, false);
        }
    }
    auto run = m_deps.run->run(std::move(samples), std::move(fieldText), false, cancelled);
    const std::optional<QString> text = co_await std::move(run);
    if (self && text)
        deliverResult(*text, cancelled);
}

QCoro::Task<void> DictationEngine::cancelRecording()
{
    // startRecording sees the flag near its end and tears down there. Doing it here would take the
    // recorder away from a start that is still awaiting it.
    if (m_isStartingRecording) {
        m_isStartCancelled = true;
        co_return;
    }
    QPointer<DictationEngine> self(this);
    const RecordingState state = m_currentState;
    // A run under way is stopped from delivering: nothing is pasted after a cancel.
    m_dictationStop.request_stop();
    // Only a dictation still being made is thrown away; a recording already
    // saved (its result delivered) stays in the history.
    if (state == RecordingState::recording || state == RecordingState::processing)
        m_deps.sessions->discardDictation();
    // While processing, stopRecording has already asked the capture to stop, so only a live
    // recording needs the teardown.
    if (state == RecordingState::recording) {
        co_await teardownLiveCapture();
        if (!self)
            co_return;
    }
    scheduleVoiceModelUnload();
}

// Unhooks the sinks and callbacks before the abort, so the recorder no longer feeds decoders and
// streams that are being taken down. The reset and the ready state come last, after the awaits,
// and only if the engine still exists.
QCoro::Task<void> DictationEngine::teardownLiveCapture()
{
    QPointer<DictationEngine> self(this);
    DictationRecorder* recorder = m_deps.recorder;
    cancelLiveVocabularyDecode();
    clearLiveLongForm();
    recorder->setLiveSampleSink({});
    detachLiveSilenceDetector();
    recorder->setMicrophoneBufferCallback({});
    recorder->setSystemBufferCallback({});
    recorder->setMixedBufferCallback({});
    m_streamStartup.request_stop();
    m_streamStartup = {};
    co_await recorder->abortRecording();
    if (!self)
        co_return;
    if (m_deps.streams) {
        DictationStreams* streams = m_deps.streams;
        streams->closeSessions();
        co_await streams->cancelLocalStartup();
        co_await streams->stopLocalStream();
        if (!self)
            co_return;
    }
    resetForNewRecording();
    setState(RecordingState::ready);
}

void DictationEngine::attachLiveSilenceDetector()
{
    std::shared_ptr<VoiceActivityModel> model;
    {
        std::lock_guard lock(m_voiceActivityMutex);
        model = m_voiceActivity;
    }
    if (!model)
        return;
    auto detector = std::make_shared<LiveSilenceDetector>(
        model, LiveSilenceDetector::dictationBlocks(VoiceActivityFactory::mainParameters()));
    m_liveSilenceDetector = detector;
    SerialExecutor* strand = m_vadQueue.get();
    // The audio queue never waits for the model: each chunk is queued.
    m_deps.recorder->setLiveSampleSink([detector, strand](const std::vector<float>& samples) {
        // The chunk is copied into the posted task because it is only borrowed from the recorder.
        // The task's shared reference keeps the detector alive until its queued chunks are done,
        // even after detachLiveSilenceDetector.
        strand->post([detector, samples] { detector->append(samples); });
    });
}

void DictationEngine::detachLiveSilenceDetector()
{
    m_deps.recorder->setLiveSampleSink({});
    m_liveSilenceDetector.reset();
}

QCoro::Task<DictationEngine::VoiceActivityPass> DictationEngine::runVoiceActivityPass(const std::vector<float>& samples)
{
    // Taken before the sink goes; the strand runs the chunks queued before it first.
    auto detector = std::move(m_liveSilenceDetector);
    // The pass uses the live detector up: a second pass over the same recording finds none and
    // goes straight to the model.
    m_liveSilenceDetector.reset();
    m_deps.recorder->setLiveSampleSink({});
    std::shared_ptr<VoiceActivityModel> model;
    {
        std::lock_guard lock(m_voiceActivityMutex);
        model = m_voiceActivity;
    }
    // The caller keeps the samples until the pass ends: a long recording is
    // read where it lies, not copied for the strand.
    auto pass = m_vadQueue->run([detector, model, &samples] {
        VoiceActivityPass pass;
        if (!model) {
            logDebug("VAD not initialized, skipping.");
            // Bounds are sample positions, not seconds: 16000 samples give one segment from 0 to
            // 16000, so the whole recording is kept. applied is set only further down, after a
            // real detection.
            pass.segments = {{0.0, double(samples.size())}};
            return pass;
        }
        std::optional<std::vector<VoiceActivityModel::Segment>> segments;
        // The live detector has already worked through the chunks, so its result comes first. When
        // it gives none, the model goes over the whole recording.
        if (detector)
            segments = detector->finish(static_cast<long long>(samples.size()));
        if (!segments) {
            try {
                segments = model->segments(samples);
            } catch (const std::exception& error) {
                logErrorMessage(
                    QStringLiteral("Error during voice detection: %1").arg(QString::fromUtf8(error.what())));
                throw;
            }
        }
        pass.segments = std::move(*segments);
        pass.applied = true;
        return pass;
    });
    co_return co_await std::move(pass);
}

} // namespace velm
