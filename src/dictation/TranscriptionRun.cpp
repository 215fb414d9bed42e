/*
 * Takes the samples of a stopped recording, or of a file, through to a delivered text. run()
 * resets the shared state, lets the silence gate turn away a short clip, then sends the samples
 * whole or in chunks. Paths that produce a text end in finishTranscription(), which filters it,
 * stores it on the dictation session and leaves it in m_delivered for run() to hand back. A
 * failure with no live text to fall back on is reported to the host instead, and m_delivered stays
 * empty. The mode and session are read from the host again after waits, since they may have
 * changed meanwhile.
 */
#include "dictation/TranscriptionRun.h"

#include "dictation/DictationEngine.h"
#include "history/RecordingSession.h"
#include "processing/PromptContext.h"
#include "util/Error.h"
#include "util/Logger.h"

#include <QDateTime>

#include <cmath>

namespace velm {
namespace {

// The clipboard and selection were copied for other purposes: the recording
// keeps the context without them.
QJsonObject storedPromptContext(const QJsonObject& context)
{
    if (context.isEmpty())
        return context;
    // A context that cannot be parsed is still stored, but its two sections that may hold copied
    // text are removed whole by key. Only Error is handled here; another exception type goes on to
    // the caller.
    try {
        return PromptContext::fromJson(context).storedForm().toJson();
    } catch (const Error&) {
        QJsonObject stripped = context;
        stripped.remove(QStringLiteral("systemContext"));
        stripped.remove(QStringLiteral("applicationContext"));
        return stripped;
    }
}

} // namespace

// Only references are kept, so the host, the transcriber and the state must outlive the run and
// its unfinished tasks.
TranscriptionRun::TranscriptionRun(TranscriptionRunHost& host, VoiceModelTranscriber& transcriber,
                                   RecordingRunState& state)
    : m_host(host), m_transcriber(transcriber), m_state(state)
{
}

// Both conditions must hold, and an empty model gives false: "kv-4" with cloud models forbidden is
// treated like a model that was not found.
bool TranscriptionRun::isK4VoiceModel(const std::optional<Model>& model, bool cloudAllowed)
{
    return model && model->id == QLatin1String("kv-4") && cloudAllowed;
}

// An empty optional means a failure was reported; an optional holding an empty string is a
// finished dictation without text. Callers must keep the two apart.
QCoro::Task<std::optional<QString>> TranscriptionRun::run(std::vector<float> samples, std::optional<QString> fieldText,
                                                          bool fromFile, std::stop_token)
{
    // A cancel during the run is the engine's to honour: it drops the text.
    // Durations reported by the service belong to one recording only.
    m_state = RecordingRunState{};
    // Cleared first, so that a run ending in a failure cannot return a text left by an earlier
    // one.
    m_delivered.reset();
    const DictationModeInfo startMode = m_host.activeMode();
    auto rendering = m_host.renderPromptContext(startMode);
    m_promptContext = co_await std::move(rendering);

    if (co_await shouldRejectShortClip(samples, fromFile)) {
        logMessage(QStringLiteral("Short-clip silence gate: no speech detected; skipping transcription"));
        // A rejected clip still goes through the normal completion with an empty text, so the
        // session gets its metadata. No duration is passed, so the session's own audio length is
        // used.
        co_await finishTranscription(QString(), m_host.nowMs(), {}, std::nullopt);
        // The exchange empties the member, so the text is handed over once and does not linger in
        // the object.
        std::optional<QString> delivered = std::exchange(m_delivered, std::nullopt);
        co_return delivered;
    }

    // Read again rather than reusing startMode: the waits above give the user time to switch
    // modes.
    const DictationModeInfo mode = m_host.activeMode();
    const std::optional<Model> model = m_host.voiceModel(mode.voiceModelID);
    const bool cloudAllowed = m_host.cloudModelsAllowed();
    const qint64 count = qint64(samples.size());
    // At 16,000 samples per second this limit is ten minutes, against five for the general one. A
    // missing model does not count as local.
    const bool localWithinLimit = model && !model->isCloud() && count <= kLocalWholeRecordingLimit;
    std::optional<Model> checked = model;
    if (checked && checked->isCloud() && !cloudAllowed)
        checked.reset();
    // The live stream's transcript stands for the whole recording: cutting it
    // into chunks again would only risk a second upload failing.
    const bool streamCoversRecording = !fromFile && m_host.realtimeTranscriptCoversRecording();
    // A six-minute recording has 5,760,000 samples: a local model takes it whole, while a cloud
    // model other than "kv-4" gets it in chunks. Both limits are inclusive, so exactly 4,800,000
    // samples still go whole.
    if (streamCoversRecording || isK4VoiceModel(checked, cloudAllowed) || count <= kWholeRecordingLimit ||
        localWithinLimit)
        co_await transcribeWholeRecording(std::move(samples), std::move(fieldText), fromFile);
    else
        co_await transcribeLongRecording(std::move(samples), std::move(fieldText), fromFile);
    std::optional<QString> delivered = std::exchange(m_delivered, std::nullopt);
    co_return delivered;
}

// Returns true only when there is evidence of silence. A disabled gate, a clip over 24,000 samples
// (1.5 s), a missing model or a failing one all let the clip through, because a wrong rejection
// would lose the user's words. With silence removal on, the gate stands aside.
QCoro::Task<bool> TranscriptionRun::shouldRejectShortClip(const std::vector<float>& samples, bool fromFile)
{
    const qint64 count = qint64(samples.size());
    if (!m_host.boolSetting(QString::fromLatin1(DictationEngine::kEnableShortClipSilenceGate)) ||
        m_host.boolSetting(QString::fromLatin1(DictationEngine::kEnableSilenceRemoval)) || count > kShortClipLimit)
        co_return false;
    // Live text that is not blank already proves that speech was heard, so the voice-activity pass
    // is spared. A file has no live text of its own, hence the fromFile test.
    if (m_host.activeMode().realtimeOutput && !fromFile && !m_host.realtimeTranscriptText().trimmed().isEmpty())
        co_return false;

    std::optional<SpeechSegments> segments;
    try {
        segments = co_await m_host.shortClipSegments(samples);
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("Short-clip silence gate: VAD error; failing open: %1")
                            .arg(QString::fromUtf8(error.what())));
        co_return false;
    }
    bool rejected = false;
    // Stays at -1 in the log when no fraction was worked out: there was no model, or the clip was
    // empty.
    double fraction = -1.0;
    if (segments) {
        // An empty clip is rejected here, which also keeps the division below from dividing by
        // zero.
        if (count == 0) {
            rejected = true;
        } else {
            // Segment bounds are in samples. In a clip of 16,000 samples, 300 samples of speech
            // give 0.01875 and are rejected, while 320 give 0.02 and pass. Reversed segments count
            // as zero, and overlapping ones cannot push the fraction above 1.
            double covered = 0;
            for (const auto& segment : *segments)
                covered += std::max(0.0, segment.end - segment.start);
            fraction = std::min(1.0, covered / double(count));
            rejected = fraction < kMinimumSpeechFraction;
        }
    }
    logDebug(QStringLiteral("Short-clip silence gate: duration=%1s segments=%2 speech_fraction=%3 rejected=%4")
                 .arg(double(count) / 16000.0)
                 .arg(segments ? segments->size() : 0)
                 .arg(fraction)
                 .arg(rejected ? QStringLiteral("true") : QStringLiteral("false")));
    co_return rejected;
}

QCoro::Task<QStringList> TranscriptionRun::transcriptionVocabulary()
{
    // The interface texts are gathered anew on each call, so every chunk of a long recording asks
    // for them again.
    QStringList vocabulary = m_host.settingsVocabulary();
    if (m_host.activeMode().contextFromActiveApplication)
        vocabulary += co_await m_host.interfaceTexts();
    co_return vocabulary;
}

QCoro::Task<void> TranscriptionRun::transcribeWholeRecording(std::vector<float> samples,
                                                             std::optional<QString> fieldText, bool fromFile)
{
    // Taken before the silence pass, so the elapsed time covers the cut as well as the request.
    const qint64 startedAtMs = m_host.nowMs();
    m_state.silenceRemovalTrimmedSamples = false;
    m_state.onDeviceVADApplied = false;
    // Counted before the samples may be moved away. The duration must come from this number and
    // not from the cut audio, or late segments would be filtered out as hallucinated.
    const qint64 untrimmedCount = qint64(samples.size());
    const bool silenceRemoval = m_host.boolSetting(QString::fromLatin1(DictationEngine::kEnableSilenceRemoval));
    const DictationModeInfo startMode = m_host.activeMode();
    // Only the speaker pass needs the untrimmed samples after the request.
    const bool diarizes = startMode.diarize && !startMode.usesDeepgramStreaming;
    // The recording is copied only where two forms of it must live at once:
    // the cut beside the untrimmed samples, or the request beside the
    // samples the speaker pass reads.
    std::optional<std::vector<float>> speech;
    // Stays empty when nothing was cut or the pass failed; the result's times then already fit the
    // recording and are not mapped.
    std::optional<SpeechSegments> cutSegments;
    if (silenceRemoval && !samples.empty()) {
        try {
            auto passing = m_host.silenceRemovalSegments(samples);
            const auto pass = co_await std::move(passing);
            // Cut here with the padding actually kept and overlaps merged, so
            // the speech audio has no repeated parts and its times map back exactly.
            SpeechCut cut = cutSpeech(samples, pass.segments, pass.applied ? kSilencePadding : 0);
            logDebug(QStringLiteral("Trimmed %1 samples").arg(untrimmedCount - qint64(cut.samples.size())));
            m_state.silenceRemovalTrimmedSamples = qint64(cut.samples.size()) != untrimmedCount;
            m_state.onDeviceVADApplied = pass.applied;
            // Assigned after the steps that can throw, so the cut audio and its segments are set
            // together or not at all. If the pass throws, the uncut recording is sent.
            speech = std::move(cut.samples);
            cutSegments = std::move(cut.segments);
        } catch (const std::exception& error) {
            logErrorMessage(QStringLiteral("Error while clipping silence: %1").arg(QString::fromUtf8(error.what())));
        }
    }
    // Without a cut the recording itself is sent, copied only if the speaker pass needs it later.
    // With a cut and no speaker pass, the swap releases the memory at once, which clear() would
    // not do.
    if (!speech)
        speech = diarizes ? samples : std::move(samples);
    else if (!diarizes)
        std::vector<float>().swap(samples);

    VoiceModelRequest request;
    request.samples = std::move(*speech);
    speech.reset();
    request.fieldText = fieldText;
    request.vocabulary = co_await transcriptionVocabulary();
    request.fromFile = fromFile;
    // A QCoro task starts running when it is called, so the request is under way before the host
    // is told. Awaiting it in the same expression would delay that notice until the result is
    // back.
    auto transcribing = m_transcriber.transcribe(std::move(request));
    m_host.samplesSentToEngine();
    VoiceModelResult result = co_await std::move(transcribing);

    // Comes before the error check, so a local model is scheduled for unloading after a failed
    // request too.
    if (auto model = m_host.voiceModel(m_host.activeMode().voiceModelID);
        model && (model->engine == EngineType::ggml || model->engine == EngineType::mlx))
        m_host.scheduleVoiceModelUnload();

    if (result.error) {
        // The stream dropped and the recording could not be sent again: the
        // text it gave, which the user saw live, is delivered rather than
        // nothing, and the user is told its end may be missing.
        const QString live = fromFile ? QString() : m_host.realtimeTranscriptText();
        if (startMode.realtimeOutput && !live.trimmed().isEmpty()) {
            logErrorMessage(QStringLiteral("Transcription failed (%1); keeping the live transcript")
                                .arg(describeFailure(result.error)));
            // 80,000 samples at 16,000 per second make 5,000 ms.
            const qint64 durationMs = qint64(double(untrimmedCount) / 16000.0 * 1000.0);
            // The live text is stored and made ready for delivery before the user is told about
            // it. It comes without segments, so the hallucination filter has nothing to drop.
            co_await finishTranscription(live, startedAtMs, {}, durationMs);
            m_host.reportStreamedTextKept(result.error);
            co_return;
        }
        // A failed transcription is no empty dictation: the user is told why
        // and the recording stays for a retry.
        m_host.reportFailure(result.error);
        // m_delivered is still empty here, so run() returns no text.
        co_return;
    }

    // After a cut the times count on the shortened audio. They must be back on the recording's
    // timeline before the speaker pass, which reads the untrimmed samples.
    std::vector<RecordingSegment> segments = std::move(result.segments);
    if (m_host.boolSetting(QString::fromLatin1(DictationEngine::kEnableSilenceRemoval)) && cutSegments &&
        !result.timedOnWholeRecording)
        segments = mapSegmentsToRecording(segments, *cutSegments);
    if (diarizes)
        segments = co_await m_host.diarize(samples, std::move(segments));
    const qint64 durationMs = qint64(double(untrimmedCount) / 16000.0 * 1000.0);
    co_await finishTranscription(result.text, startedAtMs, std::move(segments), durationMs);
}

QCoro::Task<void> TranscriptionRun::transcribeLongRecording(std::vector<float> samples,
                                                            std::optional<QString> fieldText, bool fromFile)
{
    std::vector<ConcatenatedChunk> chunks;
    // C++ does not allow co_await inside a catch handler, so the handler only sets this flag and
    // the fallback runs after it.
    bool segmentationFailed = false;
    try {
        auto segments = co_await m_host.speechSegments(samples);
        if (!segments) {
            co_await transcribeWholeRecording(std::move(samples), std::move(fieldText), fromFile);
            co_return;
        }
        // The samples are lent and not moved, because the speaker pass at the end reads the full
        // recording.
        chunks = buildConcatenatedChunks(std::move(*segments), samples);
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("VAD segmentation failed: %1").arg(QString::fromUtf8(error.what())));
        segmentationFailed = true;
    }
    if (segmentationFailed) {
        co_await transcribeWholeRecording(std::move(samples), std::move(fieldText), fromFile);
        co_return;
    }

    QString text;
    std::vector<RecordingSegment> segments;
    // With no chunks the loops are skipped, and the recording finishes with an empty text rather
    // than as a failure.
    const int count = int(chunks.size());
    const bool pipelined = !chunks.empty() && m_host.activeMode().voiceModelID == kPipelinedModelID;
    if (pipelined) {
        try {
            co_await m_host.loadConformerModel(kPipelinedModelID);
        } catch (...) {
            // Each chunk's transcription loads the model itself if it must.
        }
    }
    // Pipelined: chunk i is already being transcribed while chunk i - 1 is
    // awaited, so at most two chunk tasks exist; results merge in chunk order.
    std::optional<QCoro::Task<VoiceModelResult>> previous;
    std::exception_ptr failure;
    for (int i = 0; i < count && !failure; ++i) {
        // Only the samples leave the chunk. Its originalSegments stay behind for mergeChunk(), so
        // the chunks must live until the last merge.
        QCoro::Task<VoiceModelResult> current =
            transcribeChunkSamples(std::move(chunks[i].samples), fieldText, fromFile);
        std::optional<QCoro::Task<VoiceModelResult>> awaited;
        int awaitedIndex = i;
        if (pipelined) {
            // With three chunks, the first pass starts chunk 0 and awaits nothing, the second
            // starts 1 and awaits 0, the third starts 2 and awaits 1. Chunk 2 is then awaited
            // after the loop.
            awaited = std::exchange(previous, std::move(current));
            awaitedIndex = i - 1;
        } else {
            awaited.emplace(std::move(current));
        }
        if (!awaited)
            continue;
        VoiceModelResult result = co_await std::move(*awaited);
        // An error ends the loop, so no further chunk is started. When pipelined, the next chunk
        // is already running and is awaited below.
        failure = result.error;
        if (!failure)
            mergeChunk(std::move(result), chunks[awaitedIndex], awaitedIndex, count, text, segments);
    }
    if (previous) {
        // Also after a failure: no chunk task outlives the run.
        VoiceModelResult result = co_await std::move(*previous);
        // Without a failure the loop ran to its end, so the remaining task is the last chunk.
        // After a failure its result is dropped, and the first error is the one reported.
        if (!failure) {
            failure = result.error;
            if (!failure)
                mergeChunk(std::move(result), chunks[count - 1], count - 1, count, text, segments);
        }
    }
    if (failure) {
        // A live stream that lost audio still heard most of the recording:
        // its text is kept rather than nothing at all.
        const QString live = fromFile ? QString() : m_host.realtimeTranscriptText();
        if (!live.trimmed().isEmpty()) {
            logErrorMessage(QStringLiteral("Long-recording pass failed (%1); keeping the live transcript")
                                .arg(describeFailure(failure)));
            co_await finishTranscription(live, m_host.nowMs(), {}, std::nullopt);
            m_host.reportStreamedTextKept(failure);
            co_return;
        }
        // Dropping a chunk would store a transcript with a hole in it.
        m_host.reportFailure(failure);
        co_return;
    }
    // The segments were mapped onto the recording as they were merged, so they match the full
    // samples given here.
    if (m_host.activeMode().diarize)
        segments = co_await m_host.diarize(samples, std::move(segments));
    co_await finishTranscription(text, m_host.nowMs(), std::move(segments), std::nullopt);
}

// The parameters are taken by value because they live in the coroutine's own frame: in a pipelined
// run the task goes on after the loop pass that started it.
QCoro::Task<VoiceModelResult> TranscriptionRun::transcribeChunkSamples(std::vector<float> samples,
                                                                       std::optional<QString> fieldText, bool fromFile)
{
    VoiceModelRequest request;
    request.samples = std::move(samples);
    request.fieldText = std::move(fieldText);
    request.vocabulary = co_await transcriptionVocabulary();
    request.fromFile = fromFile;
    request.partOfLongRecording = true;
    auto transcribing = m_transcriber.transcribe(std::move(request));
    m_host.samplesSentToEngine();
    VoiceModelResult result = co_await std::move(transcribing);
    co_return result;
}

// Must be called in chunk order, since text and segments are only appended and never sorted.
void TranscriptionRun::mergeChunk(VoiceModelResult result, const ConcatenatedChunk& chunk, int index, int count,
                                  QString& text, std::vector<RecordingSegment>& segments)
{
    for (auto& segment : mapSegmentsToRecording(result.segments, chunk.originalSegments))
        segments.push_back(std::move(segment));
    text += QLatin1Char(' ') + result.text;
    // Rounded up: three chunks report 34, 67 and 100, and the last chunk gives exactly 100.
    const int progress = int(std::ceil(double(index + 1) / double(count) * 100.0));
    logMessage(QStringLiteral("Current Chunk: %1/%2, Progress: %3%").arg(index + 1).arg(count).arg(progress));
    m_host.postProgress(progress);
}

// Common end of the gate, whole and long paths. Without durationMs the length comes from the
// session; without a session it is 0, which turns the segment filter off.
QCoro::Task<void> TranscriptionRun::finishTranscription(QString text, qint64 startedAtMs,
                                                        std::vector<RecordingSegment> segments,
                                                        std::optional<qint64> durationMs)
{
    // Measured before the post filter, so its time does not count as transcription time.
    const qint64 elapsed = m_host.nowMs() - startedAtMs;
    auto session = m_host.dictationSession();
    qint64 duration = 0;
    if (durationMs)
        duration = *durationMs;
    else if (session)
        duration = qint64(std::floor(std::max(0.0, session->audioDuration()) * 1000.0));

    std::vector<RecordingSegment> kept;
    // Without a known duration nothing can be told apart as hallucinated.
    if (duration > 0) {
        // In seconds, like the segment times. For 5,000 ms the limit is about 5.01 s: a segment
        // starting at 4.9 is kept even if it ends later, and one starting at 5.2 is dropped.
        const double limit = double(duration) / 1000.0 + kHallucinationMargin;
        for (const auto& segment : segments)
            if (segment.start < limit)
                kept.push_back(segment);
    } else {
        kept = segments;
    }
    QString raw = text;
    // The text is rebuilt from the kept segments only if one was dropped; otherwise the engine's
    // own text stands. If all were dropped, the raw text becomes empty.
    if (kept.size() != segments.size()) {
        logMessage(QStringLiteral("Filtered %1 hallucinated segment(s) starting after audio end (%2s)")
                       .arg(segments.size() - kept.size())
                       .arg(double(duration) / 1000.0));
        QStringList texts;
        for (const auto& segment : kept)
            texts << segment.text;
        raw = texts.join(QLatin1Char(' '));
    }
    const QString finalText = co_await m_host.postFilter(raw);
    // The time reported by the service wins over the local measurement, which also includes
    // waiting and silence removal.
    const qint64 processingTime = m_state.serverASRDurationMs.value_or(elapsed);

    // Fetched again because the session may have been replaced or closed while the filter ran.
    session = m_host.dictationSession();
    QString delivered = finalText;
    const DictationModeInfo mode = m_host.activeMode();
    // The bundled language model's text is delivered if the session has one; otherwise the
    // filtered transcript is. The stored result below is the filtered transcript in both cases.
    if (mode.usesBundledLanguageModel && session && session->usedBundledLanguageModelFlag()) {
        if (auto llm = session->metadata().llmResult)
            delivered = *llm;
    }

    // Without a session nothing is stored, but the text is still delivered.
    if (session) {
        const auto model = m_host.voiceModel(mode.voiceModelID);
        const QString device = m_host.selectedDeviceID();
        const QJsonObject promptContext = storedPromptContext(m_promptContext);
        const std::optional<qint64> llmTime = m_state.serverLLMDurationMs;
        const QString modelName = model ? model->qualifiedName() : QString();
        // Captures by copy, so the update does not depend on this coroutine's locals still being
        // alive.
        session->updateMetadata([=](RecordingMetadata& metadata) {
            metadata.modelKey = mode.voiceModelID;
            metadata.modelName = modelName;
            metadata.languageModelKey = mode.usesLanguageModel ? std::optional(mode.languageModelID) : std::nullopt;
            metadata.languageModelName = mode.usesLanguageModel ? mode.languageModelName : std::optional(QString());
            metadata.languageSelected = mode.language;
            metadata.literalPunctuationEnabled = mode.literalPunctuation;
            metadata.translationEnabled = mode.translateToEnglish;
            metadata.realtimeEnabled = mode.realtimeOutput;
            // The text came after all (the quit that marked it waited for it).
            metadata.endedUnexpectedly = std::nullopt;
            metadata.separateSpeakersEnabled = mode.diarize;
            metadata.systemAudioEnabled = mode.useSystemAudio;
            metadata.applicationContextEnabled = mode.contextFromActiveApplication;
            metadata.modeName = mode.name;
            metadata.recordingDevice = device;
            metadata.promptContext = promptContext;
            metadata.rawResult = raw;
            metadata.result = finalText;
            metadata.languageModelProcessingTime = llmTime;
            metadata.duration = duration;
            metadata.processingTime = processingTime;
            metadata.segments = kept;
        });
    }
    // Set last, and set even for an empty text, which tells run() that the recording was
    // completed.
    m_delivered = delivered;
}

} // namespace velm
