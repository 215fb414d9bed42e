#pragma once

#include "catalog/RunnerLeases.h"
#include "dictation/DictationPorts.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace velm {

class CohereLiveLongForm;
class NotificationCenter;
class RecordingSession;
class RecordingSessionRegistry;
class SerialExecutor;
class UserDefaults;

/// Failures of preparing the active voice model.
class DictationModelError : public std::exception {
public:
    enum class Kind { couldNotLocateModel, couldNotLoadModel };
    explicit DictationModelError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    const char* what() const noexcept override;

private:
    Kind m_kind;
};

/// Runs one dictation at a time, from the recording request until its text
/// is ready: the state machine and progress, the loaded voice model and its
/// idle unload, the voice-activity models, the start, stop and cancel of a
/// recording and the realtime streams while the user speaks.
/// Main thread only, unless a method says otherwise.
class DictationEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(int activeTranscribeProgress READ activeTranscribeProgress NOTIFY activeTranscribeProgressChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY resultTextChanged)
    Q_PROPERTY(QString preresultText READ preresultText NOTIFY preresultTextChanged)
public:
    struct Dependencies {
        DictationRecorder* recorder = nullptr;
        RecordingSessionRegistry* sessions = nullptr;
        DictationModeSource* modes = nullptr;
        VoiceModelBackend* models = nullptr;
        VoiceActivityFactory* voiceActivity = nullptr; ///< May be null: no voice activity.
        DictationStreams* streams = nullptr;           ///< May be null: no realtime streams.
        DictationRun* run = nullptr;
        RunnerLeaseProvider* leases = nullptr;
        DictationClock* clock = nullptr;
        UserDefaults* defaults = nullptr;
        NotificationCenter* notifications = nullptr;
        /// Window and menu texts of the active application (keywords).
        std::function<QCoro::Task<QStringList>()> interfaceTexts;
        /// Plays the start sound.
        std::function<void()> playStartSound;

        // Start-time warm-ups; each may be empty. They throw on failure (logged here).
        /// Pings the product's cloud speech service.
        std::function<QCoro::Task<void>()> warmUpCloudModel;
        /// Fetches the cloud inference key for the region "us" ahead of use.
        std::function<QCoro::Task<void>()> prefetchInferenceKey;
        /// Whether an account key of the product's service is stored; null:
        /// never. The two warm-ups above run only with one.
        std::function<bool()> productAccountStored;
        /// Starts loading the batch diarizer unless a load is pending.
        std::function<void()> prewarmBatchDiarizer;
        /// Drops the batch diarizer's pending load (the idle unload).
        std::function<void()> releaseBatchDiarizer;
        /// A new dictation session whose audio comes from a file (file import).
        std::function<std::shared_ptr<RecordingSession>()> makeFileSession;
        /// The conformer's live long-form decoder for a model and language, or
        /// null when that model is not the loaded one or lacks the language;
        /// may throw (then there is none).
        std::function<QCoro::Task<std::shared_ptr<CohereLiveLongForm>>(QString modelID, QString language)>
            makeLiveLongForm;
    };
    /// Keys of the settings the engine reads on every access.
    static constexpr const char* kEnableSilenceRemoval = "enableSilenceRemoval";
    static constexpr const char* kEnableShortClipSilenceGate = "enableShortClipSilenceGate";
    static constexpr const char* kEnableDynamicNormalization = "enableDynamicNormalization";
    static constexpr const char* kVoiceModelActiveDelay = "voiceModelActiveDelay";

    explicit DictationEngine(Dependencies dependencies, QObject* parent = nullptr);
    ~DictationEngine() override;

    RecordingState currentState() const { return m_currentState; }
    int activeTranscribeProgress() const { return m_activeTranscribeProgress; }
    QString resultText() const { return m_resultText; }
    QString preresultText() const { return m_preresultText; }
    std::optional<QString> loadedModel() const { return m_loadedModel; }
    bool hasLoadedVoiceModel() const { return bool(m_whisperContext); }
    /// The loaded local voice model; a holder keeps it alive past an unload.
    std::shared_ptr<LoadedVoiceModel> loadedVoiceModel() const { return m_whisperContext; }
    bool isStartingRecording() const { return m_isStartingRecording; }
    bool isStopRequestedDuringStart() const { return m_isStopRequestedDuringStart; }
    void setStopRequestedDuringStart() { m_isStopRequestedDuringStart = true; }
    bool realtimeFinalReceived() const { return m_realtimeFinalReceived; }
    bool realtimeAudioLost() const { return m_realtimeAudioLost; }
    bool isVoiceModelUnloadScheduled() const { return m_unloadTimer.isActive(); }

    /// Catalogue identifiers the start treats specially.
    static constexpr const char* kK4VoiceModelID = "kv-4";
    static constexpr const char* kTorvaneVoiceModelID = "vl-torvane-cloud-v1-east";
    static constexpr const char* kCohereTranscribeModelID = "cohere-transcribe-q4";

    // State machine (always published on a later main-loop turn).
    void setState(RecordingState state);
    void setResultText(const QString& text);
    void clearResults();
    void resetForNewRecording();
    /// The transcription run delivers its text: resultReady at once (an early
    /// paste may take it), then the result and resultDelivered in one later
    /// turn. Dropped (false) when the dictation was cancelled meanwhile, so
    /// nothing is inserted after a cancel.
    bool deliverResult(const QString& text, std::stop_token cancelled);
    /// A final realtime result arrived (from a stream handler).
    void markRealtimeFinalReceived();
    /// The streams' realtime text changed (see RealtimeResults): shows it;
    /// `finalResult` during the stop ends the stop's wait. Main thread.
    void publishRealtimeText(const QString& confirmed, const QString& hypothesis, bool finalResult);
    bool isStoppingRealtimeRecording() const { return m_isStoppingRealtimeRecording; }
    void setPreresultText(const QString& text);
    void shutdown();

    // Voice model.
    QCoro::Task<void> loadModel();
    QCoro::Task<void> ensureModelLoaded();
    QCoro::Task<void> ensureWhisperModelLoaded(Model model);
    void scheduleVoiceModelUnload();
    /// Runs the idle unload now (the timer's work).
    QCoro::Task<void> unloadVoiceModel();
    /// Creates the main voice-activity model on its strand unless it exists.
    QCoro::Task<void> ensureVoiceActivity();
    QCoro::Task<void> ensureShortClipVoiceActivity();
    bool hasVoiceActivity() const;

    /// The silence-removal input: the speech segments and whether voice
    /// activity ran. Uses the live detector's segments when they are usable,
    /// else a full pass; without a model one whole-recording segment.
    /// `samples` must stay valid until the task ends. Throws the model's error.
    struct VoiceActivityPass {
        std::vector<VoiceActivityModel::Segment> segments;
        bool applied = false;
    };
    QCoro::Task<VoiceActivityPass> runVoiceActivityPass(const std::vector<float>& samples);
    bool hasLiveSilenceDetector() const { return bool(m_liveSilenceDetector); }

    // Recording.
    QCoro::Task<void> startRecording();
    QCoro::Task<void> stopRecording(std::optional<QString> fieldText);
    QCoro::Task<void> cancelRecording();
    /// Restarts the streams after a mode change during the recording.
    QCoro::Task<void> restartRealtimeStreaming();
    /// Clears the realtime text in the middle of a recording (the agent's
    /// inline dictation re-anchors at a new cursor); streaming goes on.
    void clearRealtimeAccumulatedState();
    /// The agent's debounced restart of its inline text.
    void restartRealtimeStream();
    bool isLongRunningDictation() const;
    /// Transcribes an audio file as a dictation (file import); returns when
    /// the run has finished. Throws when the file cannot be read.
    QCoro::Task<void> transcribeAudioFile(QString path);

    // Live local decoders. Any thread (they are guarded by one lock).
    /// Feeds the recorder's audio into a vocabulary decode for this recording.
    void attachLiveVocabularyDecode(std::shared_ptr<LiveVocabularyDecode> decode);
    /// Starts the final vocabulary decode over the recording (at the stop).
    void finishLiveVocabularyDecode(const std::vector<float>& samples);
    /// The final vocabulary decode for exactly `sampleCount` samples, once;
    /// empty (and kept) for another count.
    std::function<QCoro::Task<LiveVocabularyDecode::Decoded>()> takePendingVocabDecode(qint64 sampleCount);
    /// Detaches the live vocabulary decode and drops any pending decode.
    void cancelLiveVocabularyDecode();
    /// The live vocabulary decode's snapshot of a stretch (the local stream's decoding).
    QCoro::Task<LiveVocabularyDecode::Decoded> liveVocabularySnapshot(std::vector<float> samples, qint64 startSample);
    /// Makes the conformer's live long-form decoder for this recording when
    /// the model and mode allow it; stores and returns it.
    QCoro::Task<std::shared_ptr<CohereLiveLongForm>> prepareLiveLongForm(QString modelID, bool usesSystemAudio);
    /// Takes the recording's live long-form decoder (the run); detaches its sink.
    std::shared_ptr<CohereLiveLongForm> takeLiveLongForm();

    /// Runs `work` on the preprocessing strand and resumes on the main thread.
    template <typename Function> auto runPreprocessing(Function work);

signals:
    void currentStateChanged(RecordingState state);
    void activeTranscribeProgressChanged(int progress);
    void resultTextChanged(const QString& text);
    /// A dictation's text is ready, before it is published (emitted within
    /// deliverResult): a plain transcript may be pasted early from here.
    void resultReady(const QString& text);
    /// A dictation's text is published (resultText holds it): the end of the
    /// dictation (language model, insertion) takes it from here. Once per
    /// dictation that was not cancelled.
    void resultDelivered(const QString& text);
    void preresultTextChanged(const QString& text);
    /// A dictation's samples went to the speech engine: main-thread work
    /// from here on no longer holds them up.
    void samplesSentToEngine();

private:
    struct SharedLoad;
    void onProgressNotification(const QVariant& object);
    void stepTranscribeProgress();
    QCoro::Task<void> runLoad();
    void handleModelLoadFailure(const QString& id, const std::exception& error);
    QCoro::Task<void> teardownLiveCapture();
    QCoro::Task<void> waitForLiveInput();
    QCoro::Task<void> startStreams(Model model, DictationModeInfo mode);
    QCoro::Task<void> finishStreams();
    std::optional<Model> usableVoiceModel(const QString& id) const;
    void attachLiveSilenceDetector();
    void detachLiveSilenceDetector();
    QCoro::Task<void> acquireForUnload(LocalRunner runner, std::stop_token stop, std::function<void()> work);
    /// The normalised samples, or none when normalisation is off or failed.
    QCoro::Task<std::optional<std::vector<float>>> normalizeSamples(const std::vector<float>& samples);
    void launchWarmUps(const DictationModeInfo& mode, const std::optional<Model>& model);
    void clearLiveLongForm();
    void launchLiveLongForm(QString modelID, bool usesSystemAudio);

    Dependencies m_deps;

    RecordingState m_currentState = RecordingState::initializing;
    QString m_resultText;
    QString m_preresultText;
    int m_activeTranscribeProgress = 0;
    int m_targetTranscribeProgress = 0;
    std::vector<std::unique_ptr<QTimer>> m_progressTimers;

    bool m_isStartingRecording = false;
    bool m_isStartCancelled = false;
    bool m_isStopRequestedDuringStart = false;
    bool m_isStoppingRealtimeRecording = false;
    bool m_realtimeFinalReceived = false;
    bool m_realtimeAudioLost = false;
    /// Requested when the user cancels a dictation whose run is under way.
    std::stop_source m_dictationStop;

    std::optional<QString> m_loadedModel;
    std::shared_ptr<LoadedVoiceModel> m_whisperContext;
    std::shared_ptr<SharedLoad> m_loadTask;
    QTimer m_unloadTimer;
    std::stop_source m_unloadStop;

    mutable std::mutex m_voiceActivityMutex; ///< The two models: made on the strand, read anywhere.
    std::shared_ptr<VoiceActivityModel> m_voiceActivity;
    std::shared_ptr<VoiceActivityModel> m_shortClipVoiceActivity;
    std::unique_ptr<SerialExecutor> m_vadQueue;
    std::unique_ptr<SerialExecutor> m_preprocessingQueue;
    std::stop_source m_streamStartup;
    std::shared_ptr<class LiveSilenceDetector> m_liveSilenceDetector;

    struct PendingVocabDecode;
    /// Guards the live vocabulary decode, its pending result and the live long form.
    mutable std::mutex m_liveDecodeMutex;
    std::shared_ptr<LiveVocabularyDecode> m_liveVocabularyDecode;
    std::shared_ptr<PendingVocabDecode> m_pendingVocabDecode;
    std::shared_ptr<CohereLiveLongForm> m_liveLongForm;
    quint64 m_liveLongFormGeneration = 0; ///< Main thread; moves on at every clear.
};

} // namespace velm

#include "util/SerialExecutor.h"

namespace velm {

template <typename Function> auto DictationEngine::runPreprocessing(Function work)
{
    return m_preprocessingQueue->run(std::move(work));
}

} // namespace velm
