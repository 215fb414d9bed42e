/*
 * Picks an engine from the mode's voice model id and the resolved model, runs it, then cleans and
 * limits the answer. Cloud engines are awaited directly; local ones share one function that takes
 * a runner lease and gives it back whether the engine returns or throws. Local transcripts also go
 * through the vocabulary swap when a cache is set. The clean-up and the limit check sit in the
 * outermost call, so they cover every route.
 */
#include "transcription/VoiceModelStage.h"

#include "transcription/TranscriptLimits.h"

#include "catalog/EngineSupport.h"
#include "modes/Language.h"
#include "transcription/TranscriptLimits.h"
#include "transcription/VelmovocabCache.h"
#include "transcription/WhisperContext.h"
#include "util/CancellationError.h"
#include "util/Logger.h"

namespace velm {
namespace {

const QStringList kDeepgramIDs = {"vl-deepgram-nova-2", "vl-deepgram-nova-2-medical", "vl-deepgram-nova-3"};
const QStringList kOpenAICompatibleIDs = {"whisper-1", "whisper-large-v3", "whisper-large-v3-turbo",
                                          "gpt-4o-transcribe", "gpt-4o-mini-transcribe"};
const QString kTranslationPrompt =
    QStringLiteral("Translate this transcript into English. Return only the translation:\n{{VL_USER_TRANSCRIPT}}");

DomainError noVoiceModelError()
{
    return DomainError(QStringLiteral("VoiceModelStage"), 2, QStringLiteral("No voice model for mode"));
}

} // namespace

// The engine pointers are not owned and must outlive the stage and its running coroutines. Only
// the vocabulary cache is tested for null before use.
VoiceModelStage::VoiceModelStage(Engines engines) : m_engines(engines) {}

VoiceModelRoute VoiceModelStage::routeFor(const QString& voiceModelID, const std::optional<Model>& model)
{
    if (kDeepgramIDs.contains(voiceModelID))
        return VoiceModelRoute::deepgram;
    if (voiceModelID == u"vl-elevenlabs-scribe")
        return VoiceModelRoute::elevenLabs;
    const QString modelID = model ? model->modelID.value_or(QString()) : QString();
    // Compared with the model's own id, not the mode's. A missing model or id becomes an empty
    // string, which is not in the list, so this route implies that a model is present; runRoute
    // relies on that when it dereferences it. A match here also wins over the model's engine type
    // below.
    if (kOpenAICompatibleIDs.contains(modelID))
        return VoiceModelRoute::openAICompatible;
    if (voiceModelID == u"kv-4" || voiceModelID == u"vl-torvane-cloud-v1-east")
        return VoiceModelRoute::k4;
    if (voiceModelID == u"cohere-transcribe-q4")
        return VoiceModelRoute::conformer;
    // The routes chosen by voice model id alone work without a model; from here on one is
    // required.
    if (!model)
        return VoiceModelRoute::none;
    if (model->engine == EngineType::argmax)
        return VoiceModelRoute::coreMLSpeech;
    return VoiceModelRoute::whisperCpp;
}

QStringList VoiceModelStage::elevenLabsKeyTerms(const QStringList& vocabulary)
{
    QStringList terms;
    for (const QString& word : vocabulary) {
        if (word.size() <= 49 && word.split(u' ', Qt::SkipEmptyParts).size() < 6)
            terms.append(word);
        // Counts the accepted terms, so words that are too long do not use up the limit.
        if (terms.size() == 100)
            break;
    }
    return terms;
}

QCoro::Task<VoiceModelStageOutput> VoiceModelStage::transcribe(VoiceModelStageRequest request)
{
    // Empty audio returns an empty output without reaching an engine or taking a lease.
    if (request.samples.empty())
        co_return VoiceModelStageOutput{};
    // Worked out before the request is moved away; 48000 samples give 3 seconds.
    const double audioSeconds = double(request.samples.size()) / 16000.0;
    auto routing = runRoute(std::move(request));
    VoiceModelStageOutput output = co_await routing;
    // Whatever the engine: no terminal or reordering controls reach the
    // focused application, and no answer beyond what the audio can hold is
    // kept.
    output.text = withoutControlCharacters(output.text);
    removeControlCharacters(output.segments);
    // Comes after the clean-up, so the limits apply to the text that would be returned.
    TranscriptLimits::forAudio(audioSeconds).check(output.text, output.segments);
    co_return output;
}

QCoro::Task<VoiceModelStageOutput> VoiceModelStage::runRoute(VoiceModelStageRequest request)
{
    const VoiceModelRoute route = routeFor(request.mode.voiceModelID, request.model);
    switch (route) {
    case VoiceModelRoute::deepgram: {
        // The key is fetched before the clock starts, so waiting for it is not counted as engine
        // time.
        const QString key = co_await m_engines.cloud->deepgramKey();
        const qint64 start = currentTimeMillis();
        QString name = request.mode.voiceModelID;
        // "vl-deepgram-nova-2-medical" is sent as "nova-2-medical".
        name.replace(QStringLiteral("vl-deepgram-"), QString());
        const EngineTranscript result = co_await m_engines.cloud->deepgram(
            request.samples, request.mode.language, request.diarize, name, request.vocabulary, key, request.oggData);
        co_return VoiceModelStageOutput{result.text, result.segments, currentTimeMillis() - start, std::nullopt};
    }
    case VoiceModelRoute::elevenLabs: {
        const qint64 start = currentTimeMillis();
        const EngineTranscript result =
            co_await m_engines.cloud->elevenLabs(request.samples, request.mode.language, request.diarize,
                                                 elevenLabsKeyTerms(request.vocabulary), request.oggData);
        co_return VoiceModelStageOutput{result.text, result.segments, currentTimeMillis() - start, std::nullopt};
    }
    case VoiceModelRoute::openAICompatible:
        // The samples are moved out, so nothing after this call may read them. Diarizing also
        // turns token timestamps on, as it does for whisper.
        co_return co_await m_engines.cloud->openAICompatible(std::move(request.samples), request.mode, *request.model,
                                                             request.vocabulary, request.prompt,
                                                             request.wordTimestamps || request.diarize);
    // This and the local routes take the request by reference. It lives in this coroutine's frame,
    // which lasts until the awaited call is done.
    case VoiceModelRoute::k4: co_return co_await k4(request);
    case VoiceModelRoute::conformer: co_return co_await runLocal(LocalRunner::mlx, route, request);
    case VoiceModelRoute::coreMLSpeech: co_return co_await runLocal(LocalRunner::coreMLSpeech, route, request);
    case VoiceModelRoute::whisperCpp: co_return co_await runLocal(LocalRunner::whisperCpp, route, request);
    case VoiceModelRoute::none: break;
    }
    throw noVoiceModelError();
}

QCoro::Task<VoiceModelStageOutput> VoiceModelStage::k4(const VoiceModelStageRequest& request)
{
    const qint64 start = currentTimeMillis();
    // Both conditions are needed: "kv-4" with translation switched on still sends no prompt.
    const bool sendsPrompt =
        request.mode.translateToEnglish && request.mode.voiceModelID == u"vl-torvane-cloud-v1-east";
    // Arguments are plain locals: this compiler mishandles conditional
    // temporaries inside a co_await expression.
    QString prompt;
    if (sendsPrompt)
        prompt = kTranslationPrompt;
    const K4StageResult result =
        co_await m_engines.cloud->k4(request.samples, request.mode.language, request.vocabulary, sendsPrompt, prompt,
                                     request.oggData, request.silenceGate);
    QString text = result.transcription;
    if (sendsPrompt) {
        // With a prompt the translated text is taken even when it is empty; falling back to the
        // transcription would pass untranslated words off as the translation.
        text = result.text;
    } else if (result.transcription.isEmpty() && !result.text.isEmpty()) {
        logErrorMessage(QStringLiteral("[K4] response omitted transcription; using text for meeting chunk"));
        text = result.text;
    }
    co_return VoiceModelStageOutput{text, result.segments, currentTimeMillis() - start, std::nullopt};
}

QCoro::Task<VoiceModelStageOutput> VoiceModelStage::runLocal(LocalRunner runner, VoiceModelRoute route,
                                                             const VoiceModelStageRequest& request)
{
    co_await m_engines.leases->acquire(runner, request.priority, request.stop);
    // A stop may have come in during the wait for the lease. The try block has not been entered
    // yet, so the lease has to be given back here before the throw.
    if (request.stop.stop_requested()) {
        m_engines.leases->release(runner, request.leaseLabel);
        throw CancellationError();
    }
    logDebug("Runner lease acquired: " + localRunnerName(runner) + " (" + request.leaseLabel + ")");
    // The lease goes back before the output or the error reaches the caller.
    std::exception_ptr failure;
    VoiceModelStageOutput output;
    try {
        switch (route) {
        case VoiceModelRoute::conformer: output = co_await conformer(request); break;
        case VoiceModelRoute::whisperCpp: output = co_await whisper(request); break;
        default:
            // No engine serves the Core ML speech format here; an empty text
            // would pass for a silent recording, so the run fails instead.
            throw *unavailableEngineError(EngineType::argmax);
        }
    } catch (...) {
        // Keeping the exception lets success and failure share the single release below, and
        // rethrowing it later preserves its type.
        failure = std::current_exception();
    }
    m_engines.leases->release(runner, request.leaseLabel);
    if (failure)
        std::rethrow_exception(failure);
    co_return output;
}

QCoro::Task<VoiceModelStageOutput> VoiceModelStage::conformer(const VoiceModelStageRequest& request)
{
    const qint64 start = currentTimeMillis();
    const QString modelId = request.mode.voiceModelID;
    const QString language = providerLanguageCode(request.mode.language);
    const auto& hint = request.languageHint;
    EngineTranscript transcript;
    std::optional<LanguageEvidence> evidence;
    // A locked language wins over the mode's. Otherwise any hint leads to detection, even when the
    // mode names a language: mode "en" with candidates "en" and "de" still chooses between those
    // two. Without a hint, only "auto" detects, among all the codes the recogniser supports.
    if (hint && hint->lockedLanguage) {
        transcript = co_await m_engines.conformer->transcribe(
            modelId, request.samples, providerLanguageCode(*hint->lockedLanguage), request.longForm);
    } else if (language == u"auto" || hint) {
        const QSet<QString> candidates = hint ? QSet<QString>(hint->candidates.begin(), hint->candidates.end())
                                              : m_engines.conformer->supportedLanguageCodes();
        QMap<QString, float> prior;
        if (hint)
            prior = hint->languageLogPrior;
        // The live long form is not passed on here; only the two calls with a fixed language can
        // finish it.
        const auto detection =
            co_await m_engines.conformer->transcribeDetectingLanguage(modelId, request.samples, candidates, prior);
        transcript = {detection.text, detection.segments};
        // Evidence is set only when the recogniser gave log probabilities; a detected language
        // alone leaves it empty.
        if (detection.languageLogProbs)
            evidence = LanguageEvidence{*detection.languageLogProbs, detection.language, detection.probability};
    } else {
        transcript = co_await m_engines.conformer->transcribe(modelId, request.samples, language, request.longForm);
    }
    // The swap runs before the clock is read, so the reported time includes it.
    const EngineTranscript result = swapped(transcript, request.vocabulary);
    co_return VoiceModelStageOutput{result.text, result.segments, currentTimeMillis() - start, evidence};
}

QCoro::Task<VoiceModelStageOutput> VoiceModelStage::whisper(const VoiceModelStageRequest& request)
{
    // Starts after the lease was acquired but before the model is opened, so loading counts
    // towards the time and queueing does not.
    const qint64 start = currentTimeMillis();
    // Awaitables are named: GCC 12 may destroy temporaries of a co_await twice.
    auto opening = m_engines.whisper->whisperContext(*request.model);
    WhisperContext* context = co_await std::move(opening);
    // The prompt comes from the language entry. The request's vocabulary takes effect only in the
    // swap after the transcription.
    const QString prompt = Language::find(request.mode.language).vocabularyString;
    const bool tokenLevel = request.wordTimestamps || request.diarize;
    // Transcribing and reading the result are two calls on one context, in this order and with the
    // same `tokenLevel`. The lease held by runLocal spans both.
    auto running = context->fullTranscribe(request.samples, providerLanguageCode(request.mode.language),
                                           request.mode.translateToEnglish, prompt, tokenLevel);
    co_await std::move(running);
    auto reading = context->getTranscription(tokenLevel);
    const WhisperTranscription transcription = co_await std::move(reading);
    const EngineTranscript result = swapped({transcription.text, transcription.segments}, request.vocabulary);
    co_return VoiceModelStageOutput{result.text, result.segments, currentTimeMillis() - start, std::nullopt};
}

EngineTranscript VoiceModelStage::swapped(const EngineTranscript& transcript, const QStringList& vocabulary) const
{
    // Without a cache the transcript passes through unchanged. Otherwise text and segments are
    // both taken from the swap's result, so that neither keeps the terms from before it.
    if (!m_engines.vocabulary)
        return transcript;
    const auto result = m_engines.vocabulary->swapTerms(transcript.text, transcript.segments, vocabulary);
    return {result.text, result.segments};
}

} // namespace velm
