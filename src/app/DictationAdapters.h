#pragma once

#include "app/DictationFailure.h"
#include "dictation/DictationPorts.h"
#include "dictation/TranscriptionRunPorts.h"
#include "dictation/VoiceModelChoice.h"
#include "transcription/CloudSpeechHosts.h"
#include "transcription/K4Errors.h"
#include "transcription/VoiceModelEngines.h"
#include "util/http/HttpRequest.h"

#include <functional>

namespace velm {

class DictationEngine;
class HttpClient;
class LocalWhisperRoute;
class MeetingBatchDiarizer;
class RealtimeResults;
class ModeManager;
class ModelManager;
class NotificationCenter;
class OpenAICompatibleClient;
class PromptRenderer;
class RecordingSessionRegistry;
class SettingsManager;
class TranscriptionRun;
class UserDefaults;
class VoiceModelStage;
struct K4TranscriptionRequest;
struct Mode;

/// The account's side of the cloud speech routes. Each may be empty: that
/// route then answers that it is not available.
struct CloudAccountAccess {
    /// The account API's key for a path ("deepgram/v1/key"); throws on failure.
    std::function<QCoro::Task<QString>(QString path)> fetchKey;
    /// The signed headers of the product API (ElevenLabs is forwarded by it).
    std::function<QCoro::Task<HttpHeaders>()> signedHeaders;
    /// The regional service's voice transcription; throws its error.
    std::function<QCoro::Task<K4TranscriptionResult>(K4TranscriptionRequest)> k4;
};

/// What the transcription run reads of a mode.
DictationModeInfo dictationModeInfo(const Mode& mode);

/// The mode manager and the catalogue as the dictation engine reads them. Main thread.
class ModeDictationSource final : public DictationModeSource {
public:
    ModeDictationSource(ModeManager& modes, ModelManager& models, SettingsManager& settings);
    DictationModeInfo activeMode() const override;
    std::optional<Model> voiceModel(const QString& id) const override;
    bool cloudModelsDisabled() const override;
    bool isModelReady(const Model& model) const override;

private:
    ModeManager& m_modes;
    ModelManager& m_models;
    SettingsManager& m_settings;
};

/// The speech engines the voice-model stage dispatches to: the OpenAI-compatible
/// route (OpenAI, Groq, custom servers) with the mode's own key, and the
/// Deepgram, ElevenLabs and regional routes with the account's keys. Main thread.
class CloudVoiceEngines final : public VoiceModelCloudEngines {
public:
    CloudVoiceEngines(OpenAICompatibleClient& openAI, HttpClient& http, CloudAccountAccess account,
                      CloudSpeechHosts hosts = {});
    QCoro::Task<QString> deepgramKey() override;
    QCoro::Task<EngineTranscript> deepgram(const std::vector<float>& samples, QString language, bool diarize,
                                           QString model, QStringList keywords, QString apiKey,
                                           std::optional<QByteArray> oggData) override;
    QCoro::Task<EngineTranscript> elevenLabs(const std::vector<float>& samples, QString language, bool diarize,
                                             QStringList keyterms, std::optional<QByteArray> oggData) override;
    QCoro::Task<VoiceModelStageOutput> openAICompatible(std::vector<float> samples, const Mode& mode,
                                                        const Model& model, QStringList vocabulary,
                                                        std::optional<QString> prompt, bool tokenTimestamps) override;
    QCoro::Task<K4StageResult> k4(const std::vector<float>& samples, QString language, QStringList vocabulary,
                                  bool sendsPrompt, QString prompt, std::optional<QByteArray> encodedAudio,
                                  bool silenceGate) override;

private:
    OpenAICompatibleClient& m_openAI;
    HttpClient& m_http;
    CloudAccountAccess m_account;
    CloudSpeechHosts m_hosts;
};

/// The local engine this build has no runtime for (the conformer recogniser):
/// each call fails with a clear "not available" error instead of an empty text.
class UnavailableLocalEngines final : public ConformerTranscriber {
public:
    QCoro::Task<EngineTranscript> transcribe(QString modelId, const std::vector<float>& samples, QString language,
                                             std::shared_ptr<CohereLiveLongForm> longForm) override;
    QCoro::Task<Detection> transcribeDetectingLanguage(QString modelId, const std::vector<float>& samples,
                                                       QSet<QString> candidates,
                                                       QMap<QString, float> languageLogPrior) override;
    QSet<QString> supportedLanguageCodes() const override { return {}; }
};

/// The dictation engine and the services around it as the transcription run
/// and the engine choice need them. The engine and the run are attached after
/// they are built (the engine needs the run, which needs this). Main thread.
class DictationRunServices final : public TranscriptionRunHost, public VoiceModelEngines {
public:
    struct Dependencies {
        ModeManager& modes;
        ModelManager& models;
        SettingsManager& settings;
        UserDefaults& defaults;
        NotificationCenter& notifications;
        RecordingSessionRegistry& sessions;
        VoiceModelStage& stage;
        DictationRecorder& recorder;
        RecordingRunState& runState; ///< Whether the silence removal trimmed this recording's samples.
        /// The run failed: tell the user, end the dictation.
        std::function<void(const DictationFailure& failure)> failure;
        /// The regional service's voice transcription; empty: not available.
        std::function<QCoro::Task<K4TranscriptionResult>(K4TranscriptionRequest)> sendToK4 = {};
        /// Gathers a dictation's prompt context; null: every run gets the empty context.
        PromptRenderer* prompts = nullptr;
        /// The whisper.cpp route; null: not available.
        LocalWhisperRoute* localWhisper = nullptr;
    };
    explicit DictationRunServices(Dependencies services);
    /// A failed run ends the dictation: the engine is ready again before the
    /// failure is told.
    void attachEngine(DictationEngine* engine) { m_engine = engine; }
    /// The speaker pass of modes that ask for speaker labels; null: none.
    void attachBatchDiarizer(MeetingBatchDiarizer* diarizer, std::function<void()> prewarm)
    {
        m_batchDiarizer = diarizer;
        m_prewarmBatchDiarizer = std::move(prewarm);
    }
    void prewarmBatchDiarizer()
    {
        if (m_prewarmBatchDiarizer)
            m_prewarmBatchDiarizer();
    }
    /// The run whose prompt context a prompt run on the server uses.
    void attachRun(const TranscriptionRun* run) { m_run = run; }
    /// The cloud streams' results, for the segments of the live text; null: none.
    void attachRealtimeResults(const RealtimeResults* results) { m_realtimeResults = results; }

    // Shared by both ports.
    DictationModeInfo activeMode() const override;
    std::optional<Model> voiceModel(const QString& id) const override;
    bool cloudModelsAllowed() const override;

    // TranscriptionRunHost
    bool boolSetting(const QString& key) const override;
    QString selectedDeviceID() const override;
    QCoro::Task<QJsonObject> renderPromptContext(const DictationModeInfo& mode) override;
    QString realtimeTranscriptText() const override;
    void samplesSentToEngine() override;
    bool realtimeTranscriptCoversRecording() const override;
    QCoro::Task<std::optional<SpeechSegments>> shortClipSegments(std::vector<float> samples) override;
    QCoro::Task<std::optional<SpeechSegments>> speechSegments(const std::vector<float>& samples) override;
    QCoro::Task<SilencePass> silenceRemovalSegments(const std::vector<float>& samples) override;
    QStringList settingsVocabulary() const override;
    QCoro::Task<QStringList> interfaceTexts() override;
    void scheduleVoiceModelUnload() override;
    QCoro::Task<std::vector<RecordingSegment>> diarize(std::vector<float> samples,
                                                       std::vector<RecordingSegment> segments) override;
    QCoro::Task<QString> postFilter(QString text) override;
    std::shared_ptr<RecordingSession> dictationSession() const override;
    void reportFailure(std::exception_ptr error) override;
    void reportStreamedTextKept(std::exception_ptr error) override;
    void postProgress(int percent) override;
    qint64 nowMs() const override;

    // VoiceModelEngines
    bool realtimeAudioLost() const override;
    TranscriptPiece realtimeTranscript() const override;
    QCoro::Task<std::optional<QByteArray>> takeRecordedOpusAudio() override;
    QCoro::Task<TranscriptPiece> runVoiceModelStage(StageRequest request) override;
    QCoro::Task<TranscriptPiece> transcribeWithK4Cloud(std::vector<float> samples, QStringList vocabulary,
                                                       bool withOpusAudio) override;
    QCoro::Task<void> ensureModelLoaded() override;
    QCoro::Task<TranscriptPiece> transcribeWithWhisperCpp(std::vector<float> samples, std::optional<QString> fieldText,
                                                          QStringList vocabulary, bool tokenTimestamps) override;
    void reportError(std::exception_ptr error) override;

    /// Whether the active mode names a voice model this build can run.
    bool speechEngineChosen() const;

private:
    Dependencies m_services;
    DictationEngine* m_engine = nullptr;
    MeetingBatchDiarizer* m_batchDiarizer = nullptr;
    std::function<void()> m_prewarmBatchDiarizer;
    const TranscriptionRun* m_run = nullptr;
    const RealtimeResults* m_realtimeResults = nullptr;
};

} // namespace velm
