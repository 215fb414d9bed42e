/*
 * Connects the dictation engine and its transcription run to the mode manager, the model
 * catalogue, the settings and the speech clients. A run asks DictationRunServices for the active
 * mode, voice activity, prompt context and text filters, and sends its audio through the
 * voice-model stage, the K4 cloud or whisper.cpp, or takes the live text. CloudVoiceEngines turns
 * the stage's cloud calls into client requests. No copy of the mode is kept for a whole run:
 * methods that need it read it again. RecordingRunState is shared, read for trimming and voice
 * activity and written with server durations. The engine, run, diarizer and live results are
 * attached after construction, so their pointers are checked before use.
 */
#include "app/DictationAdapters.h"

#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "dictation/DictationEngine.h"
#include "dictation/K4DictationTranscription.h"
#include "dictation/LocalWhisperRoute.h"
#include "dictation/RealtimeResults.h"
#include "dictation/TranscriptionRun.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "meeting/MeetingTranscriberPorts.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "processing/Prompt.h"
#include "processing/PromptContext.h"
#include "processing/PromptRenderer.h"
#include "transcription/DeepgramBatchClient.h"
#include "transcription/ElevenLabsBatchClient.h"
#include "transcription/K4Cloud.h"
#include "transcription/OpenAICompatibleClient.h"
#include "transcription/TranscriptPostFilters.h"
#include "transcription/VoiceModelStage.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QDateTime>

namespace velm {
namespace {

// Builds the error and leaves the throw to the caller. Domain and code are the same for each
// route, so the message alone tells them apart: "Deepgram" becomes "Deepgram is not available in
// this version. Choose another voice model."
DomainError unavailable(const QString& what)
{
    return DomainError(QStringLiteral("VoiceModelEngines"), 1,
                       what + QStringLiteral(" is not available in this version. Choose another voice model."));
}

// Copies the segments in order. Needed because the live text and the stage hand out a QList while
// TranscriptPiece is built from a std::vector.
std::vector<RecordingSegment> toVector(const QList<RecordingSegment>& segments)
{
    return std::vector<RecordingSegment>(segments.begin(), segments.end());
}

} // namespace

// Covers what can be read from the mode alone. The vocabulary, the language model's name, the
// streaming flags and the bundled-model flag keep their defaults here;
// DictationRunServices::activeMode fills in the last three kinds from the catalogue and the mode
// manager.
DictationModeInfo dictationModeInfo(const Mode& mode)
{
    DictationModeInfo info;
    info.name = mode.name;
    info.voiceModelID = mode.voiceModelID;
    info.languageModelID = mode.languageModelID;
    info.usesLanguageModel = mode.usesLanguageModel();
    info.language = mode.language;
    info.literalPunctuation = mode.literalPunctuation;
    info.translateToEnglish = mode.translateToEnglish;
    info.realtimeOutput = mode.realtimeOutput;
    info.diarize = mode.diarize;
    info.useSystemAudio = mode.useSystemAudio;
    info.contextFromActiveApplication = mode.contextFromActiveApplication;
    return info;
}

// ---- ModeDictationSource ----

ModeDictationSource::ModeDictationSource(ModeManager& modes, ModelManager& models, SettingsManager& settings)
    : m_modes(modes), m_models(models), m_settings(settings)
{
}

// A smaller selection than dictationModeInfo: name, language, punctuation, translation and
// language-model fields stay at their defaults, so a reader of this source must not rely on them.
// The vocabulary comes from the settings, not from the mode.
DictationModeInfo ModeDictationSource::activeMode() const
{
    const Mode mode = m_modes.activeMode();
    DictationModeInfo info;
    info.voiceModelID = mode.voiceModelID;
    info.useSystemAudio = mode.useSystemAudio;
    info.diarize = mode.diarize;
    info.realtimeOutput = mode.realtimeOutput;
    info.contextFromActiveApplication = mode.contextFromActiveApplication;
    info.vocabulary = m_settings.activeSettings().vocabulary;
    return info;
}

std::optional<Model> ModeDictationSource::voiceModel(const QString& id) const
{
    return m_models.voiceModel(id);
}

// The inverse of the catalogue's question. DictationRunServices::cloudModelsAllowed answers the
// same state without the negation, so take care when moving a condition from one port to the
// other.
bool ModeDictationSource::cloudModelsDisabled() const
{
    return !m_models.cloudModelsAllowed();
}

bool ModeDictationSource::isModelReady(const Model& model) const
{
    return m_models.isModelReady(model);
}

// ---- CloudVoiceEngines ----

CloudVoiceEngines::CloudVoiceEngines(OpenAICompatibleClient& openAI, HttpClient& http, CloudAccountAccess account,
                                     CloudSpeechHosts hosts)
    : m_openAI(openAI), m_http(http), m_account(std::move(account)), m_hosts(std::move(hosts))
{
}

// As this is a coroutine, both the "not available" error and a failure of the account's callback
// reach the caller when it awaits the task, not at the call itself.
QCoro::Task<QString> CloudVoiceEngines::deepgramKey()
{
    if (!m_account.fetchKey)
        throw unavailable(QStringLiteral("Deepgram"));
    auto fetching = m_account.fetchKey(QStringLiteral("deepgram/v1/key"));
    co_return co_await std::move(fetching);
}

// The key is an argument and is not fetched here, so a caller that uses the account's key has to
// await deepgramKey first.
QCoro::Task<EngineTranscript> CloudVoiceEngines::deepgram(const std::vector<float>& samples, QString language,
                                                          bool diarize, QString model, QStringList keywords,
                                                          QString apiKey, std::optional<QByteArray> oggData)
{
    DeepgramBatchRequest request;
    // Copied before the first co_await, so the request owns its audio while the client works and
    // the caller's vector is no longer read.
    request.samples = samples;
    request.language = std::move(language);
    request.diarize = diarize;
    // An empty model name means "no preference": the assignment is skipped and the request keeps
    // its own default instead of being overwritten with an empty string.
    if (!model.isEmpty())
        request.model = std::move(model);
    request.keywords = std::move(keywords);
    request.apiKey = std::move(apiKey);
    request.oggData = std::move(oggData);
    DeepgramBatchClient client(m_http, m_hosts);
    auto transcribing = client.transcribe(std::move(request));
    auto [text, segments] = co_await std::move(transcribing);
    co_return EngineTranscript{text, segments};
}

QCoro::Task<EngineTranscript> CloudVoiceEngines::elevenLabs(const std::vector<float>& samples, QString language,
                                                            bool diarize, QStringList keyterms,
                                                            std::optional<QByteArray> oggData)
{
    // Checked before any audio is copied or client built, so an account without signing fails at
    // once.
    if (!m_account.signedHeaders)
        throw unavailable(QStringLiteral("ElevenLabs"));
    // The client asks for its headers synchronously: sign once, before it starts.
    auto signing = m_account.signedHeaders();
    // The coroutine may suspend here, before the samples are copied into the request. The vector
    // behind the samples reference must therefore stay alive at least until the headers have
    // arrived.
    const HttpHeaders headers = co_await std::move(signing);
    ElevenLabsBatchRequest request;
    request.samples = samples;
    request.language = std::move(language);
    request.diarize = diarize;
    request.keyterms = std::move(keyterms);
    request.oggData = std::move(oggData);
    // The lambda holds its own copy of the headers and gives the same set each time the client
    // asks during this transcription. A later transcription signs afresh.
    ElevenLabsBatchClient client(
        m_http, [headers] { return headers; }, m_hosts);
    auto transcribing = client.transcribe(std::move(request));
    auto [text, segments] = co_await std::move(transcribing);
    co_return EngineTranscript{text, segments};
}

QCoro::Task<VoiceModelStageOutput>
CloudVoiceEngines::openAICompatible(std::vector<float> samples, const Mode& mode, const Model& model,
                                    QStringList vocabulary, std::optional<QString> prompt, bool tokenTimestamps)
{
    // Mode and model come in by reference, and what is needed of them is copied into the input
    // before the first co_await. Keep new reads of either above that point, or the caller would
    // have to keep them alive for the whole request.
    OpenAITranscriptionInput input;
    input.samples = std::move(samples);
    input.language = mode.language;
    input.translateToEnglish = mode.translateToEnglish;
    input.model = model;
    input.vocabulary = std::move(vocabulary);
    input.prompt = std::move(prompt);
    input.tokenTimestamps = tokenTimestamps;
    auto transcribing = m_openAI.transcribe(std::move(input));
    co_return co_await std::move(transcribing);
}

QCoro::Task<K4StageResult> CloudVoiceEngines::k4(const std::vector<float>& samples, QString language,
                                                 QStringList vocabulary, bool sendsPrompt, QString prompt,
                                                 std::optional<QByteArray> encodedAudio, bool silenceGate)
{
    // This callback belongs to the account and serves the stage's route.
    // DictationRunServices::transcribeWithK4Cloud uses its separate sendToK4 dependency, so one
    // can be set while the other is empty.
    if (!m_account.k4)
        throw unavailable(QStringLiteral("The cloud voice model"));
    K4TranscriptionRequest request;
    request.samples = samples;
    request.language = std::move(language);
    request.vocabulary = std::move(vocabulary);
    request.sendsPrompt = sendsPrompt;
    request.prompt = std::move(prompt);
    request.encodedAudio = std::move(encodedAudio);
    request.silenceGate = silenceGate;
    auto sending = m_account.k4(std::move(request));
    const K4TranscriptionResult result = co_await std::move(sending);
    co_return K4StageResult{result.transcription, result.text, result.segments};
}

// ---- UnavailableLocalEngines ----

QCoro::Task<EngineTranscript> UnavailableLocalEngines::transcribe(QString, const std::vector<float>&, QString,
                                                                  std::shared_ptr<CohereLiveLongForm>)
{
    // The unreachable co_return below makes this function a coroutine. Without it the throw would
    // leave the call directly; with it the error is stored in the task and raised where the caller
    // awaits it, as with the other engines.
    throw unavailable(QStringLiteral("The local conformer voice model"));
    co_return EngineTranscript{};
}

QCoro::Task<ConformerTranscriber::Detection>
UnavailableLocalEngines::transcribeDetectingLanguage(QString, const std::vector<float>&, QSet<QString>,
                                                     QMap<QString, float>)
{
    // The co_return below has the same role as in transcribe: it keeps the error inside the task.
    throw unavailable(QStringLiteral("The local conformer voice model"));
    co_return Detection{};
}

// ---- DictationRunServices ----

DictationRunServices::DictationRunServices(Dependencies services) : m_services(std::move(services)) {}

// Starts from the mode's own fields and adds what needs other services. The result is a snapshot
// built on each call, so two calls around a co_await can differ if the user switches modes in
// between.
DictationModeInfo DictationRunServices::activeMode() const
{
    ModeManager& modes = m_services.modes;
    DictationModeInfo info = dictationModeInfo(modes.activeMode());
    if (info.usesLanguageModel) {
        // An ID the catalogue does not know leaves languageModelName at its default; the lookup is
        // skipped altogether when the mode uses no language model.
        if (const auto model = m_services.models.languageModel(info.languageModelID))
            info.languageModelName = model->name;
    }
    info.usesDeepgramStreaming = modes.activeModeUsesDeepgramStreaming();
    info.usesScribeStreaming = modes.activeModeUsesScribeStreaming();
    info.usesBundledLanguageModel = modes.activeModeUsesBundledLanguageModel();
    return info;
}

std::optional<Model> DictationRunServices::voiceModel(const QString& id) const
{
    return m_services.models.voiceModel(id);
}

bool DictationRunServices::cloudModelsAllowed() const
{
    return m_services.models.cloudModelsAllowed();
}

bool DictationRunServices::boolSetting(const QString& key) const
{
    return m_services.defaults.boolValue(key);
}

QString DictationRunServices::selectedDeviceID() const
{
    return m_services.defaults.stringValue(QStringLiteral("selectedDeviceID"));
}

// The mode passed in is ignored, since the renderer needs the full Mode and not the reduced info.
// The context is therefore gathered for the mode active at this moment, even if the argument was
// read earlier.
QCoro::Task<QJsonObject> DictationRunServices::renderPromptContext(const DictationModeInfo&)
{
    if (!m_services.prompts)
        co_return QJsonObject();
    // The full mode: the gathering honours its context switches and template.
    const Mode mode = m_services.modes.activeMode();
    // Stays empty when the mode uses no language model or its ID is unknown, so the renderer is
    // told of no limit rather than a limit of zero.
    std::optional<int> contextLimit;
    if (mode.usesLanguageModel()) {
        if (const std::optional<Model> model = m_services.models.languageModel(mode.languageModelID))
            contextLimit = model->contextWindow;
    }
    auto gathering = m_services.prompts->renderPrompt(mode, contextLimit);
    const PromptContext context = co_await std::move(gathering);
    co_return context.toJson();
}

// Emits the engine's own signal on behalf of the run, so listeners need to connect to the engine
// alone.
void DictationRunServices::samplesSentToEngine()
{
    if (m_engine)
        emit m_engine->samplesSentToEngine();
}

QString DictationRunServices::realtimeTranscriptText() const
{
    return realtimeTranscript().text;
}

bool DictationRunServices::realtimeTranscriptCoversRecording() const
{
    // The same test the streaming engine applies before it takes the live text.
    const DictationModeInfo mode = activeMode();
    // All conditions must hold. A Deepgram streaming mode with realtime output and the text
    // "hello" gives true; the same mode with lost audio, or with a text of spaces that trims to
    // nothing, gives false. Without an engine the text is empty, so the answer is false too.
    return mode.realtimeOutput && (mode.usesDeepgramStreaming || mode.usesScribeStreaming) && !realtimeAudioLost() &&
           !realtimeTranscriptText().trimmed().isEmpty();
}

QCoro::Task<std::optional<SpeechSegments>> DictationRunServices::shortClipSegments(std::vector<float>)
{
    // No short-clip model is exposed by the engine: the gate fails open.
    co_return std::nullopt;
}

// An empty optional means that no voice activity pass was applied, which differs from a pass that
// ran and found no speech: that one returns a value with whatever segments it has. Callers must
// not treat the two alike.
QCoro::Task<std::optional<SpeechSegments>> DictationRunServices::speechSegments(const std::vector<float>& samples)
{
    if (!m_engine)
        co_return std::nullopt;
    auto pass = m_engine->runVoiceActivityPass(samples);
    const DictationEngine::VoiceActivityPass result = co_await std::move(pass);
    if (!result.applied)
        co_return std::nullopt;
    co_return result.segments;
}

// Runs the same engine pass as speechSegments, but returns the segments together with the applied
// flag instead of folding "not applied" into an empty optional.
QCoro::Task<TranscriptionRunHost::SilencePass>
DictationRunServices::silenceRemovalSegments(const std::vector<float>& samples)
{
    if (!m_engine)
        co_return SilencePass{};
    auto pass = m_engine->runVoiceActivityPass(samples);
    const DictationEngine::VoiceActivityPass result = co_await std::move(pass);
    co_return SilencePass{result.segments, result.applied};
}

QStringList DictationRunServices::settingsVocabulary() const
{
    return m_services.settings.activeSettings().vocabulary;
}

// Contributes no words from the interface; the list is always empty.
QCoro::Task<QStringList> DictationRunServices::interfaceTexts()
{
    co_return QStringList{};
}

void DictationRunServices::scheduleVoiceModelUnload()
{
    if (m_engine)
        m_engine->scheduleVoiceModelUnload();
}

// With no diarizer attached the segments come back as given and the samples are dropped. Otherwise
// both vectors are moved into the pass, so its result is the one remaining copy.
QCoro::Task<std::vector<RecordingSegment>> DictationRunServices::diarize(std::vector<float> samples,
                                                                         std::vector<RecordingSegment> segments)
{
    if (!m_batchDiarizer)
        co_return segments;
    // Never throws: without a usable model the segments stay as they are.
    auto diarizing = m_batchDiarizer->diarize(std::move(samples), std::move(segments));
    co_return co_await std::move(diarizing);
}

// Mode and replacements are read when the filter runs, not when the recording started, so an edit
// made to the replacements in the meantime applies to this text.
QCoro::Task<QString> DictationRunServices::postFilter(QString text)
{
    const Mode mode = m_services.modes.activeMode();
    PostFilterOptions options;
    options.literalPunctuation = mode.literalPunctuation;
    options.modeLanguage = mode.language;
    options.replacements = m_services.settings.activeSettings().replacements;
    co_return TranscriptPostFilters::apply(text, options);
}

std::shared_ptr<RecordingSession> DictationRunServices::dictationSession() const
{
    return m_services.sessions.dictation();
}

// False for an ID the catalogue does not know, for a model whose engine is not available, and for
// a cloud model while cloud models are not allowed. A local model skips the cloud test. The
// model's readiness is not asked here.
bool DictationRunServices::speechEngineChosen() const
{
    const std::optional<Model> model = m_services.models.voiceModel(m_services.modes.activeMode().voiceModelID);
    return model && isModelEngineAvailable(*model) && (!model->isCloud() || m_services.models.cloudModelsAllowed());
}

void DictationRunServices::reportFailure(std::exception_ptr error)
{
    // speechEngineChosen is evaluated now, at the time of failure, so it describes the mode active
    // at this moment.
    const DictationFailure failure = DictationFailure::fromError(error, speechEngineChosen());
    logErrorMessage(QStringLiteral("Transcription failed: ") + failure.reason());
    // A missing engine skips just the state change; the failure callback below still runs.
    if (m_engine)
        m_engine->setState(RecordingState::ready);
    if (m_services.failure)
        m_services.failure(failure);
}

// Unlike reportFailure, this leaves the engine's state alone and passes true without consulting
// speechEngineChosen, since a streamed text was produced. The flag is set before the callback,
// which can then tell this case from a run that ended with no text.
void DictationRunServices::reportStreamedTextKept(std::exception_ptr error)
{
    DictationFailure failure = DictationFailure::fromError(error, true);
    failure.streamedTextKept = true;
    logErrorMessage(QStringLiteral("Transcription failed; the live transcript was kept: ") + failure.detail);
    if (m_services.failure)
        m_services.failure(failure);
}

// The percentage is passed on as given, without clamping.
void DictationRunServices::postProgress(int percent)
{
    m_services.notifications.postOnMain(QString(notifications::activeTranscribeProgressUpdate), percent);
}

// Wall-clock time, which can jump when the system clock is set. A duration taken from two readings
// can therefore be off or even negative.
qint64 DictationRunServices::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Without an engine nothing is known to be lost, so the answer is false.
bool DictationRunServices::realtimeAudioLost() const
{
    return m_engine && m_engine->realtimeAudioLost();
}

TranscriptPiece DictationRunServices::realtimeTranscript() const
{
    // The engine holds what the streams published, whichever stream it was;
    // a live text read as empty would send the recording out a second time.
    if (!m_engine)
        return {};
    RealtimeText live;
    live.resultText = m_engine->resultText();
    live.preresultText = m_engine->preresultText();
    // The text comes from the engine, the segments from the cloud streams' results. Without
    // attached results the segment lists stay empty and the text is still delivered.
    if (m_realtimeResults) {
        live.resultTextSegments = m_realtimeResults->confirmedSegments();
        live.preresultTextSegments = m_realtimeResults->text().preresultTextSegments;
    }
    const auto [text, segments] = live.realtimeTranscript();
    return TranscriptPiece{text, toVector(segments)};
}

QCoro::Task<std::optional<QByteArray>> DictationRunServices::takeRecordedOpusAudio()
{
    // Trimmed samples no longer match the recorded stream: the recorder then answers none.
    auto taking = m_services.recorder.takeRecordedOpusAudio(m_services.runState.silenceRemovalTrimmedSamples);
    co_return co_await std::move(taking);
}

QCoro::Task<TranscriptPiece> DictationRunServices::runVoiceModelStage(StageRequest request)
{
    VoiceModelStageRequest stage;
    stage.samples = std::move(request.samples);
    // The request carries no mode: the stage gets the one active when this method is called.
    stage.mode = m_services.modes.activeMode();
    stage.model = std::move(request.model);
    stage.vocabulary = std::move(request.vocabulary);
    stage.prompt = std::move(request.fieldText);
    stage.diarize = request.diarize;
    // Handed over as the caller supplied it. This method does not call takeRecordedOpusAudio
    // itself, so a caller that wants the compressed audio sent has to take it first.
    stage.oggData = std::move(request.opusAudio);
    stage.leaseLabel = request.label;
    auto running = m_services.stage.transcribe(std::move(stage));
    const VoiceModelStageOutput output = co_await std::move(running);
    co_return TranscriptPiece{output.text, toVector(output.segments)};
}

// Sends the recording to the cloud service and, for a mode with the bundled language model, the
// rendered prompt along with it, so that recognition and text processing share one request. Errors
// from sending pass through to the awaiting caller.
QCoro::Task<TranscriptPiece> DictationRunServices::transcribeWithK4Cloud(std::vector<float> samples,
                                                                         QStringList vocabulary, bool withOpusAudio)
{
    if (!m_services.sendToK4)
        throw unavailable(QStringLiteral("The cloud voice model"));
    const Mode mode = m_services.modes.activeMode();
    K4DictationRequest request;
    request.samples = std::move(samples);
    request.language = mode.language;
    request.vocabulary = std::move(vocabulary);
    // Read right after the mode was copied, with no suspension in between, so both describe the
    // same mode.
    request.carried = m_services.modes.activeModeUsesBundledLanguageModel();
    if (request.carried) {
        // No attached run and a run with an empty context lead to the same result: the prompt is
        // rendered with a default PromptContext instead of failing.
        const QJsonObject stored = m_run ? m_run->promptContext() : QJsonObject();
        PromptContext context = stored.isEmpty() ? PromptContext{} : PromptContext::fromJson(stored);
        // The transcript does not exist yet when the prompt is rendered, so a literal marker takes
        // its place. Changing its spelling changes the text that is sent.
        request.prompt = PromptRenderer::systemPrompt(mode.effectivePrompt(Prompt::promptTexts()),
                                                      QStringLiteral("{{VL_USER_TRANSCRIPT}}"), context);
    }
    request.velmoModeType = mode.type == ModeType::velm;
    if (withOpusAudio) {
        auto taking = takeRecordedOpusAudio();
        // The first possible suspension. The mode and the partly filled request live in the
        // coroutine's frame, so they keep their values across it.
        request.opusAudio = co_await std::move(taking);
    }
    request.onDeviceVADApplied = m_services.runState.onDeviceVADApplied;

    K4DictationDependencies k4Dependencies;
    k4Dependencies.send = m_services.sendToK4;
    SettingsManager& settings = m_services.settings;
    // Captures the settings manager by reference and reads the replacements when called, so the
    // newest list is applied. The manager must outlive the request.
    k4Dependencies.applyReplacements = [&settings](const QString& text) {
        return applyReplacements(settings.activeSettings().replacements, text);
    };
    RecordingSessionRegistry& sessions = m_services.sessions;
    k4Dependencies.saveLanguageModelResult = [&sessions](const QString& text, const QString& prompt,
                                                         std::optional<qint64> llmMs) {
        // The shared pointer keeps the session alive through the save. With no current dictation
        // session the result is not stored.
        const std::shared_ptr<RecordingSession> session = sessions.dictation();
        if (!session)
            return;
        session->saveLanguageModelResult(text, prompt, llmMs);
        // The registry is asked again after the save rather than reusing the pointer above, so the
        // flag goes to the session that is current at that point, or nowhere if there is none.
        if (const std::shared_ptr<RecordingSession> again = sessions.dictation())
            again->setUsedBundledLanguageModelFlag(true);
    };
    // Seeded with the present values, so a duration the call leaves untouched is written back
    // unchanged. If sending throws, the two assignments after the await are skipped and the run
    // state keeps its earlier numbers.
    K4ServerDurations durations{m_services.runState.serverASRDurationMs, m_services.runState.serverLLMDurationMs};
    // The namespace qualifier is required: inside this class the plain name finds the member
    // function, which hides the free function.
    auto sending = velm::transcribeWithK4Cloud(std::move(request), std::move(k4Dependencies), durations);
    TranscriptPiece piece = co_await std::move(sending);
    m_services.runState.serverASRDurationMs = durations.asrMs;
    m_services.runState.serverLLMDurationMs = durations.llmMs;
    co_return piece;
}

// Completes at once when no engine is attached; otherwise it finishes with the engine's loading,
// and a loading error reaches the caller.
QCoro::Task<void> DictationRunServices::ensureModelLoaded()
{
    if (!m_engine)
        co_return;
    auto loading = m_engine->ensureModelLoaded();
    co_await std::move(loading);
}

QCoro::Task<TranscriptPiece> DictationRunServices::transcribeWithWhisperCpp(std::vector<float> samples,
                                                                            std::optional<QString> fieldText,
                                                                            QStringList vocabulary,
                                                                            bool tokenTimestamps)
{
    if (!m_services.localWhisper)
        throw unavailable(QStringLiteral("The local whisper.cpp engine"));
    // Language and translation come from the active mode, while the remaining inputs come from the
    // caller.
    const DictationModeInfo mode = activeMode();
    // The braces fill the route's input by position. Reordering its fields, or inserting one,
    // would shift values to the wrong place, so change both sides together.
    auto running = m_services.localWhisper->transcribe({std::move(samples), std::move(fieldText), std::move(vocabulary),
                                                        tokenTimestamps, mode.language, mode.translateToEnglish});
    TranscriptPiece piece = co_await std::move(running);
    co_return piece;
}

// Logs and does nothing more: the engine's state and the failure callback are left alone, in
// contrast to reportFailure.
void DictationRunServices::reportError(std::exception_ptr error)
{
    // The stored exception can be examined only by rethrowing it. The null check comes first
    // because std::rethrow_exception on a null pointer is undefined behaviour; a null error logs
    // nothing. The last handler keeps types outside std::exception from escaping.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        logErrorMessage(QStringLiteral("Voice model failed: ") + localizedDescriptionOf(failure));
    } catch (...) {
        logErrorMessage("Voice model failed with an unknown error");
    }
}

} // namespace velm
