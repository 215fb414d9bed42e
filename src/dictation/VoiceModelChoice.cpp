/*
 * Turns a recording's samples into text by one of four routes: a realtime transcript, the K4 cloud
 * call, the shared voice-model stage or whisper.cpp. transcribe() turns away empty input and
 * forbidden cloud models, gives streaming modes a single attempt and runs the other models through
 * a retry loop. Errors thrown by a transcribing call are caught and returned in the result. Only
 * the whisper.cpp route takes the runner lease here, and it releases it before its error reaches
 * the retry loop.
 */
#include "dictation/VoiceModelChoice.h"

#include "dictation/TranscriptionRetryPolicy.h"
#include "util/Logger.h"

namespace velm {

namespace {

QString describeChoiceFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

const char* CloudModelForbiddenError::what() const noexcept
{
    return "Cloud voice models are turned off by your organization. Choose a local voice model for this mode.";
}

// The three references are kept, so engines, leases and clock must outlive this object and its
// running transcriptions.
VoiceModelChoice::VoiceModelChoice(VoiceModelEngines& engines, RunnerLeaseProvider& leases, DictationClock& clock)
    : m_engines(engines), m_leases(leases), m_clock(clock)
{
}

// A policy refusal would fail the same way again, so it is ruled out here; the shared retry policy
// judges the rest.
bool VoiceModelChoice::isRetryable(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CloudModelForbiddenError&) {
        return false;
    } catch (...) {
        return isRetryableTranscriptionError(error);
    }
}

QCoro::Task<VoiceModelResult> VoiceModelChoice::transcribe(VoiceModelRequest request)
{
    // Nothing to transcribe counts as an empty result, not as a failure: no error is set or
    // reported.
    if (request.samples.empty()) {
        logErrorMessage(QStringLiteral("No samples found to process"));
        co_return VoiceModelResult{};
    }
    const DictationModeInfo mode = m_engines.activeMode();
    std::optional<Model> model = m_engines.voiceModel(mode.voiceModelID);
    if (model && model->isCloud() && !m_engines.cloudModelsAllowed()) {
        // Running whisper.cpp with whatever model is loaded would hide the
        // policy from the user; say why nothing was transcribed instead.
        auto error = std::make_exception_ptr(CloudModelForbiddenError());
        logErrorMessage(QString::fromUtf8(CloudModelForbiddenError().what()));
        co_return VoiceModelResult{{}, {}, error};
    }
    // Streaming modes stay outside the retry loop, so their samples can be moved instead of kept
    // for another attempt.
    if (mode.usesDeepgramStreaming || mode.usesScribeStreaming)
        co_return co_await transcribeStreamingModel(std::move(request), std::move(model));

    for (int attempt = 1;; ++attempt) {
        // co_await is not allowed inside a catch block, so the error is carried out of it before
        // the sleep.
        std::exception_ptr error;
        try {
            // The request goes by reference and the model by copy, so both are intact for another
            // attempt.
            TranscriptPiece piece = co_await runVoiceModel(request, model);
            co_return VoiceModelResult{piece.text, std::move(piece.segments), nullptr, piece.timedOnWholeRecording};
        } catch (...) {
            error = std::current_exception();
        }
        logErrorMessage(QStringLiteral("Transcription attempt %1/%2 failed: %3")
                            .arg(attempt)
                            .arg(kAttempts)
                            .arg(describeChoiceFailure(error)));
        const bool retryable = isRetryable(error);
        if (retryable && attempt < kAttempts) {
            // The wait grows with each failure: 200 ms after the first, 400 ms after the second;
            // the third failure ends the loop without a wait.
            co_await m_clock.sleep(attempt * kRetryStepMs);
            continue;
        }
        if (!retryable)
            logErrorMessage(QStringLiteral("Non-retryable transcription error, skipping retry"));
        // Only the error that ends the loop is reported; the earlier ones are just logged.
        m_engines.reportError(error);
        co_return VoiceModelResult{{}, {}, error};
    }
}

QCoro::Task<VoiceModelResult> VoiceModelChoice::transcribeStreamingModel(VoiceModelRequest request,
                                                                         std::optional<Model> model)
{
    const DictationModeInfo mode = m_engines.activeMode();
    const QString provider = mode.usesDeepgramStreaming ? QStringLiteral("Deepgram") : QStringLiteral("ElevenLabs");
    // A chunk of a long recording is transcribed from its own audio only: the
    // realtime transcript and the Opus file both cover the whole recording.
    const bool ownAudioOnly = request.fromFile || request.partOfLongRecording;
    bool withOpus = !ownAudioOnly;
    if (mode.realtimeOutput && !ownAudioOnly) {
        if (m_engines.realtimeAudioLost()) {
            logErrorMessage(QStringLiteral("[%1] Realtime session lost audio mid-recording — falling back to batch "
                                           "transcription")
                                .arg(provider));
        } else {
            TranscriptPiece realtime = m_engines.realtimeTranscript();
            if (!realtime.text.trimmed().isEmpty())
                co_return VoiceModelResult{realtime.text, std::move(realtime.segments), nullptr, true};
            logErrorMessage(
                QStringLiteral("[%1] Realtime session produced no text — falling back to batch transcription")
                    .arg(provider));
        }
    }
    std::exception_ptr error;
    try {
        VoiceModelEngines::StageRequest stage;
        // The stream can be taken once per recording, so a file or a chunk must leave it alone.
        if (withOpus)
            stage.opusAudio = co_await m_engines.takeRecordedOpusAudio();
        stage.samples = std::move(request.samples);
        stage.model = std::move(model);
        stage.vocabulary = request.vocabulary;
        stage.diarize = mode.diarize;
        stage.label = kLeaseLabel;
        TranscriptPiece piece = co_await m_engines.runVoiceModelStage(std::move(stage));
        co_return VoiceModelResult{piece.text, std::move(piece.segments), nullptr};
    } catch (...) {
        error = std::current_exception();
    }
    logErrorMessage(QStringLiteral("Error during %1 transcription: %2").arg(provider, describeChoiceFailure(error)));
    m_engines.reportError(error);
    co_return VoiceModelResult{{}, {}, error};
}

QCoro::Task<TranscriptPiece> VoiceModelChoice::runVoiceModel(const VoiceModelRequest& request,
                                                             std::optional<Model> model)
{
    // Mode and policy are read anew on each attempt; the model stays the one transcribe() looked
    // up.
    const DictationModeInfo mode = m_engines.activeMode();
    const bool cloudAllowed = m_engines.cloudModelsAllowed();
    if (model && model->id == QLatin1String("kv-4") && cloudAllowed)
        co_return co_await m_engines.transcribeWithK4Cloud(request.samples, request.vocabulary,
                                                           !request.fromFile && !request.partOfLongRecording);
    if (model) {
        // The realtime transcript stands for the whole recording, so a file, a chunk or a session
        // that lost audio is transcribed from its samples instead.
        if (model->engine == EngineType::argmax && mode.realtimeOutput && !request.fromFile &&
            !request.partOfLongRecording && !m_engines.realtimeAudioLost()) {
            TranscriptPiece realtime = m_engines.realtimeTranscript();
            realtime.timedOnWholeRecording = true;
            if (!realtime.text.trimmed().isEmpty())
                co_return realtime;
        }
        // ggml models, and no model at all, pass this block and run on whisper.cpp below.
        if (model->engine != EngineType::ggml) {
            VoiceModelEngines::StageRequest stage;
            stage.samples = request.samples;
            stage.model = model;
            stage.vocabulary = request.vocabulary;
            stage.fieldText = request.fieldText;
            // The live decoder heard the whole recording, not this chunk.
            stage.takeLiveLongForm = !request.partOfLongRecording;
            stage.diarize = mode.diarize;
            stage.label = kLeaseLabel;
            co_return co_await m_engines.runVoiceModelStage(std::move(stage));
        }
    }
    // No stop is ever requested on this source, so the wait for the lease cannot be cancelled
    // through its token.
    std::stop_source never;
    // A failed acquire throws past the release below, so a lease never obtained is not given back.
    co_await m_leases.acquire(LocalRunner::whisperCpp, ProcessingPriority::interactive, never.get_token());
    logDebug(QStringLiteral("Runner lease acquired: whisperCpp (%1)").arg(kLeaseLabel));
    std::exception_ptr error;
    TranscriptPiece piece;
    try {
        co_await m_engines.ensureModelLoaded();
        piece = co_await m_engines.transcribeWithWhisperCpp(request.samples, request.fieldText, request.vocabulary,
                                                            mode.diarize);
    } catch (...) {
        error = std::current_exception();
    }
    // Reached on success and on failure alike, so the lease is not held during transcribe()'s
    // sleep and the next attempt acquires it again.
    m_leases.release(LocalRunner::whisperCpp, kLeaseLabel);
    if (error)
        std::rethrow_exception(error);
    co_return piece;
}

} // namespace velm
