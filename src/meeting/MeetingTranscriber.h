#pragma once

#include "diarization/DiarizationResult.h"
#include "meeting/MeetingChunkPlanning.h"
#include "meeting/MeetingChunkStitching.h"
#include "meeting/MeetingLanguageTracker.h"
#include "meeting/MeetingTranscriberPorts.h"
#include "transcription/LocalAgreementBuffer.h"
#include "transcription/StreamingLanguageSwitch.h"
#include "transcription/StreamingWindowPolicy.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace velm {

class CrashReporter;
class MeetingSpeechGate;
class NameTagger;
class OneShotEvent;
class ProcessingQueue;
class RecordingSession;
class SerialExecutor;
class SileroVAD;

/// Turns one meeting's audio into text while the meeting records. It follows
/// the session's output.ogg as the recording grows, scans it for speech, cuts
/// chunks at pauses and transcribes each through the meeting's voice model
/// (a deferrable processing job, or a task of its own for cloud models),
/// stitches the chunk texts into the running transcript, survives failing
/// backends with retries and a bounded drain, tracks languages, and at stop
/// returns the final transcript with repaired timings and speakers. For the
/// local streaming model it re-decodes a moving window instead of chunks.
///
/// Main thread only: its state lives on the main thread, where its
/// coroutines run one step at a time; the `draining`, `finishing` and
/// `cancelled` flags guard the suspension points. Decoding the recording and
/// the speech scan run on the transcriber's own strand. Callbacks are called
/// on the main thread with copied values. Create with `create`; queued jobs
/// and tasks hold it weakly and end when it is gone.
class MeetingTranscriber : public std::enable_shared_from_this<MeetingTranscriber> {
public:
    using StitchedTranscript = MeetingStitchedTranscript;
    using TranscriptUpdate = std::function<void(QString text, std::vector<RecordingSegment> segments)>;
    using HypothesisUpdate =
        std::function<void(QString text, float start, float end, std::optional<StitchedTranscript> committed)>;
    using LanguageSpanHandler = std::function<void(std::vector<LanguageSpan> spans)>;

    struct Config {
        Mode mode;                                     ///< the meeting mode
        std::optional<Model> model;                    ///< its voice model; none when unknown
        MeetingChunkConfig chunks;                     ///< adjusted on construction (overlap, lookahead)
        bool streaming = false;                        ///< the streaming-window route
        QStringList userVocabulary;                    ///< the settings' vocabulary
        QString vadModelPath;                          ///< Silero weights; empty: all audio counts as speech
        StreamingWindowPolicy::Config streamingWindow; ///< with the user's overrides applied
    };
    struct Dependencies {
        RecordingSession& session;
        MeetingVoiceModel& voiceModel;
        ProcessingQueue& queue;
        MeetingClock& clock;
        MeetingNameSource* names = nullptr;
        MeetingForcedAligner* aligner = nullptr;
        MeetingBatchDiarizer* batchDiarizer = nullptr;
        MeetingLanguageIdentifier* languageIdentifier = nullptr;
        CrashReporter* crashReporter = nullptr; ///< none: the process's reporter
        const NameTagger* nameTagger = nullptr; ///< none: the system word list
    };
    struct FinalTranscript {
        QString text;
        std::vector<RecordingSegment> segments;
    };

    static constexpr qint64 kFailedAudioCapSamples = 9600000;
    static constexpr double kStopDeadlineSeconds = 120;
    /// How long a transcription running at the stop deadline may still take.
    static constexpr double kStopGraceSeconds = 60;
    static constexpr double kSaveIntervalSeconds = 10;

    static std::shared_ptr<MeetingTranscriber> create(Config config, Dependencies dependencies);
    ~MeetingTranscriber();
    MeetingTranscriber(const MeetingTranscriber&) = delete;
    MeetingTranscriber& operator=(const MeetingTranscriber&) = delete;

    // The controller's operations.
    void setOnTranscriptUpdate(TranscriptUpdate callback) { m_onTranscriptUpdate = std::move(callback); }
    void setOnHypothesisUpdate(HypothesisUpdate callback) { m_onHypothesisUpdate = std::move(callback); }
    void setLanguageSpanHandler(LanguageSpanHandler handler) { m_languageSpanHandler = std::move(handler); }
    /// Each time a chunk fails (it waits for a retry), with the reason.
    void setOnChunkFailure(std::function<void(QString detail)> callback) { m_onChunkFailure = std::move(callback); }
    void markExternallyTranscribed(SampleRange range);
    void start();
    QCoro::Task<> nudge();
    QCoro::Task<> drainForPause();
    void updateMode(Mode mode, std::optional<Model> model);
    QCoro::Task<FinalTranscript> finish(std::optional<std::vector<LabeledSegment>> speakerTurns,
                                        bool usesNativeSpeakerTurns,
                                        std::optional<std::vector<LabeledSegment>> speakerTimeline);
    void cancel();
    QCoro::Task<> setSpeakerTimeline(std::vector<LabeledSegment> timeline, float settleSeconds);
    /// The merged language spans of the tracker; empty without one.
    std::vector<LanguageSpan> mergedLanguageSpans() const;

    /// The words, with speakers, of a transcript: pure, any thread; also the
    /// batch diarizer's labelling step.
    static std::vector<RecordingSegment> attributeSpeakers(const std::vector<RecordingSegment>& segments,
                                                           const std::vector<LabeledSegment>& turns,
                                                           bool usesNativeSpeakerTurns);

    // State, for the controller and tests.
    const MeetingChunkConfig& config() const { return m_config; }
    MeetingChunkBackendProfile backendProfile() const { return m_backendProfile; }
    bool tracksLanguage() const { return m_tracksLanguage; }
    const std::optional<MeetingLanguageTracker>& languageTracker() const { return m_languageTracker; }
    bool usesCloudBackend() const;
    int inFlightLimit() const;
    qint64 head() const { return m_head; }
    qint64 bufferStart() const { return m_bufferStart; }
    qint64 bufferedSamples() const { return qint64(m_buffer.size()); }
    qint64 transcribedCursor() const { return m_transcribedCursor; }
    const std::vector<SampleRange>& externallyTranscribed() const { return m_externallyTranscribed; }
    const std::vector<MeetingChunkResult>& results() const { return m_results; }
    qint64 computeMs() const { return m_computeMs; }
    int inFlightChunks() const { return m_inFlightChunks; }
    int runningChunks() const { return m_runningChunks; }
    int consecutiveFailures() const { return m_consecutiveFailures; }
    std::optional<double> backoffUntil() const { return m_backoffUntil; }
    std::optional<double> currentCapSeconds() const { return m_currentCapSeconds; }
    double meanChunkRTF() const { return m_meanChunkRTF; }
    qint64 vadScannedSamples() const { return m_vadScannedSamples; }
    bool isDraining() const { return m_draining; }
    bool isFinishing() const { return m_finishing; }
    bool isCancelled() const { return m_cancelled; }
    std::vector<std::pair<MeetingChunkPlan, int>> failedChunkPlans() const;
    /// Where the earliest chunk whose text is still to come begins (queued,
    /// being transcribed, or failed and waiting for a retry), while text of
    /// later chunks may be in the transcript already; none when every chunk
    /// cut so far has its text. What is stored while the meeting records
    /// ends there, so a meeting cut off now is transcribed again from there.
    std::optional<qint64> firstUntranscribedSample() const;
    const StreamingWindowPolicy::Config& streamingConfig() const { return m_streamingConfig; }
    const LocalAgreementBuffer& agreement() const { return m_agreement; }
    const StreamingLanguageSwitch& languageSwitch() const { return m_languageSwitch; }
    int revisionsLaunched() const { return m_revisionsLaunched; }

    /// Feeds the adaptive cap with one transcription's compute and audio seconds.
    void recordChunkService(double seconds, double audioSeconds);

private:
    struct ChunkWork {
        MeetingChunkPlan plan;
        std::vector<float> samples;
        int attempts = 0;
    };
    struct ChunkTask {
        std::stop_source stop;
    };

    MeetingTranscriber(Config config, Dependencies dependencies);
    CrashReporter& reporter() const;
    const NameTagger& tagger() const;
    void adjustConfig();
    void decideProfile();

    // Scheduling (MeetingTranscriber.cpp).
    static QCoro::Task<> poll(std::weak_ptr<MeetingTranscriber> weak, std::shared_ptr<bool> stopped);
    void scheduleCheckpoint();
    static QCoro::Task<> saveCheckpointLater(std::weak_ptr<MeetingTranscriber> weak, MeetingClock* clock,
                                             double delaySeconds);
    QCoro::Task<> tick();
    QCoro::Task<> planLiveChunks();
    /// The least planning end at which a live step that waited could decide
    /// otherwise, all else equal.
    static qint64 nextDecisionHead(qint64 start, qint64 end, const std::vector<SampleRange>& speech,
                                   const MeetingChunkConfig& config);
    void submitChunk(MeetingChunkPlan plan, std::vector<float> samples, int attempts);
    QCoro::Task<> runChunk(int ticket);
    /// Runs `work` on the transcriber later as a task of its own, recorded
    /// under a ticket; the task holds the transcriber weakly.
    void startChunkTask(int ticket, std::function<QCoro::Task<>(MeetingTranscriber&, std::stop_token)> work);
    void enqueueJob(QString label, std::function<QCoro::Task<>(MeetingTranscriber&)> work);

    // Intake (MeetingTranscriberIntake.cpp).
    QCoro::Task<> readNewAudio();
    void applyBacklogLimit();
    std::vector<float> samples(qint64 from, qint64 to) const;
    void trimBuffer();
    void skipExternallyTranscribed();
    qint64 planningEnd() const;
    QCoro::Task<std::vector<SampleRange>> speechRanges(qint64 planningEnd);
    std::shared_ptr<SileroVAD> loadVAD();
    MeetingChunkConfig planningConfig() const;

    // Results (MeetingTranscriberResults.cpp).
    QCoro::Task<> transcribeChunk(MeetingChunkPlan plan, std::optional<std::vector<float>> samples,
                                  std::stop_token stop = {});
    QStringList chunkVocabulary() const;
    QCoro::Task<VoiceModelStageOutput> callVoiceModel(MeetingTranscriptionRequest request);
    const StitchedTranscript& publishTranscript();
    /// The stitched transcript of all results, stitching only those new since
    /// the last call while results only arrive in order. Valid until the
    /// results change.
    const StitchedTranscript& stitchedResults();
    /// Called after results were changed, removed or placed before others:
    /// the kept stitching starts over.
    void resultsRearranged();
    /// What a checkpoint stores of `whole`: the results before the first
    /// chunk still without text.
    StitchedTranscript storedTranscript(const StitchedTranscript& whole) const;
    void settleChunkAt(qint64 nominalStart);
    void deliverTranscript(const StitchedTranscript& transcript);
    void deliverLanguageSpans();
    void pruneChunkAudio();
    MeetingLanguageTracker::ChunkWords chunkWords(float after, float through) const;
    void insertResult(MeetingChunkResult result);

    // Failures and drain (MeetingTranscriberDrain.cpp).
    void chunkFailed(const ChunkWork& work, const std::exception& error);
    void addFailedChunk(MeetingChunkPlan plan, std::vector<float> samples, int attempts);
    void moveQueuedChunksToFailed();
    QCoro::Task<> waitForQuiet(bool waitForQueued);
    QCoro::Task<> drain(bool waitForQueued);
    void markLost(qint64 from, qint64 to, const QString& reason);
    void reportLostAtStop(qint64 samples);
    bool deadlinePassed() const;

    // Final pass (MeetingTranscriberFinal.cpp).
    QCoro::Task<std::vector<RecordingSegment>> repairTimings(std::vector<RecordingSegment> segments);

    // Languages (MeetingTranscriberLanguages.cpp).
    void reviseSettledChunks();
    void launchRevision(MeetingLanguageTracker::Revision revision, MeetingChunkPlan plan, std::vector<float> samples);
    QCoro::Task<> runRevision(MeetingLanguageTracker::Revision revision, MeetingChunkPlan plan,
                              std::vector<float> samples);
    QCoro::Task<> revise(MeetingLanguageTracker::Revision revision, MeetingChunkPlan plan, std::vector<float> samples);
    QCoro::Task<MeetingChunkResult> transcribeForRevision(std::vector<float> samples, MeetingChunkPlan plan,
                                                          QString language);
    static std::vector<MeetingChunkPlan> piecePlans(const std::vector<LanguageSpan>& pieces,
                                                    const MeetingChunkPlan& plan);
    QCoro::Task<> reviseRemainingChunksAtStop(std::vector<LabeledSegment> timeline);

    // Streaming window (MeetingTranscriberStreaming.cpp).
    QCoro::Task<> advanceStreamingWindow();
    QCoro::Task<bool> streamingWindowHasSpeech(std::vector<float> samples);
    QCoro::Task<float> languageProbeSpeechSeconds(std::vector<float> samples);
    void enqueueStreamingWindow(qint64 start, std::vector<float> samples);
    QCoro::Task<> runStreamingJob(qint64 start, std::vector<float> samples);
    QCoro::Task<> transcribeStreamingWindow(qint64 start, std::vector<float> samples);
    double applyStreamingBackoff();
    float commitBeforeLanguageSwitch(float time);
    void trimStreamingWindow(float time);
    void publishHypothesis(const QList<TimedWord>& words, bool committed);
    void recordStreamingLanguage(const LanguageEvidence& evidence);
    void commitStreamingWords(const QList<TimedWord>& words);
    bool commitAllPending();
    void resetStreamingAfterBacklog();
    QCoro::Task<> flushStreamingWindow(bool waitForQueued);

    // Inputs and identity.
    RecordingSession& m_session;
    MeetingVoiceModel& m_voiceModel;
    ProcessingQueue& m_queue;
    MeetingClock& m_clock;
    MeetingNameSource* m_names;
    MeetingForcedAligner* m_aligner;
    MeetingBatchDiarizer* m_batchDiarizer;
    MeetingLanguageIdentifier* m_languageIdentifier;
    CrashReporter* m_crashReporter;
    const NameTagger* m_nameTagger;
    Mode m_mode;
    std::optional<Model> m_model;
    MeetingChunkConfig m_config;
    MeetingChunkBackendProfile m_backendProfile = MeetingChunkBackendProfile::standard;
    QStringList m_userVocabulary;
    bool m_tracksLanguage = false;
    QString m_vadModelPath;
    std::unique_ptr<SerialExecutor> m_executor;

    // Reading the recording.
    struct ReaderHolder;
    std::shared_ptr<ReaderHolder> m_reader;
    bool m_reportedDecodeFailure = false;
    bool m_reportedBacklogOverflow = false;
    std::vector<float> m_buffer;
    qint64 m_bufferStart = 0;
    qint64 m_head = 0;

    // Progress.
    qint64 m_transcribedCursor = 0;
    std::vector<SampleRange> m_externallyTranscribed;
    std::vector<MeetingChunkResult> m_results;
    MeetingChunkStitching::Fold m_stitchFold; // of the first m_stitchedResults results
    std::size_t m_stitchedResults = 0;
    // The fold's transcript, kept: its results before the last are final and
    // stay in it; only the last one's part is replaced. A long meeting's
    // transcript is not copied together again on every chunk.
    StitchedTranscript m_stitched;
    std::size_t m_stitchedClosed = 0; // fold results held for good
    std::size_t m_stitchedClosedSegments = 0;
    QString m_stitchedClosedText;
    qint64 m_computeMs = 0;

    // Voice activity.
    std::shared_ptr<SileroVAD> m_vad;
    // Reads m_vad's stream with a cheap first pass; used on the strand only.
    std::shared_ptr<MeetingSpeechGate> m_vadGate;
    bool m_vadUnavailable = false;
    qint64 m_vadScanStart = 0;
    qint64 m_vadRescanFrom = 0;
    std::vector<SampleRange> m_vadSettledSpeech;
    qint64 m_vadScannedSamples = 0;
    qint64 m_vadLoggedMinute = 0;
    // The detector reads each sample once, as a stream from m_vadStreamStart:
    // the window probabilities from m_vadProbabilitiesFrom up to
    // m_vadStreamFed are kept for the scans that read that stretch again.
    qint64 m_vadStreamStart = 0;
    qint64 m_vadStreamFed = 0;
    bool m_vadStreamRestart = true;
    qint64 m_vadProbabilitiesFrom = 0;
    std::vector<float> m_vadProbabilities;

    // Scheduling and failures.
    std::shared_ptr<bool> m_pollStopped;
    bool m_ticking = false;
    bool m_tickWaiting = false;
    std::shared_ptr<OneShotEvent> m_tickEnded;
    qint64 m_waitingCursor = -1;
    qint64 m_waitUntilHead = 0;
    int m_inFlightChunks = 0;
    int m_runningChunks = 0;
    std::vector<qint64> m_runningChunkStarts; ///< nominal starts of the chunks being transcribed
    std::vector<ChunkWork> m_failedChunks;
    std::map<int, ChunkWork> m_pendingChunks;
    int m_nextChunkTicket = 0;
    std::map<int, ChunkTask> m_chunkTasks;
    bool m_draining = false;
    bool m_finishing = false;
    bool m_cancelled = false;
    int m_consecutiveFailures = 0;
    std::optional<double> m_backoffUntil;
    std::optional<double> m_stopDeadline;

    // Publishing.
    double m_lastPersistedAt = 0;
    bool m_checkpointPending = false;
    bool m_resultsUnsaved = false;
    double m_lastCheckpointAt = -1e9; ///< The last save made for want of a result.
    TranscriptUpdate m_onTranscriptUpdate;

    // Language.
    std::optional<MeetingLanguageTracker> m_languageTracker;
    LanguageSpanHandler m_languageSpanHandler;
    std::function<void(QString)> m_onChunkFailure;
    std::map<qint64, std::pair<MeetingChunkPlan, std::vector<float>>> m_chunkAudio;
    std::map<qint64, SampleRange> m_chunkNominalRanges;
    int m_revisionsLaunched = 0;

    // Speakers.
    std::vector<LabeledSegment> m_speakerTimeline;
    float m_previousSettledBefore = -3.4028235e38f;
    float m_speakerTimelineSettleSeconds = 3;

    // Adaptive cap.
    double m_meanChunkRTF = 0;
    int m_chunkServiceSamples = 0;
    std::optional<double> m_currentCapSeconds;

    // Streaming window.
    bool m_streaming = false;
    StreamingWindowPolicy::Config m_streamingConfig;
    LocalAgreementBuffer m_agreement;
    StreamingLanguageSwitch m_languageSwitch;
    std::optional<int> m_openStreamingResult;
    qint64 m_windowHeadTranscribed = 0;
    std::optional<qint64> m_silentSince;
    qint64 m_lastDecodedHead = 0;
    float m_lastWindowServiceSeconds = 0;
    QString m_lastHypothesisText;
    HypothesisUpdate m_onHypothesisUpdate;
    std::shared_ptr<SileroVAD> m_probeVAD;
};

} // namespace velm
