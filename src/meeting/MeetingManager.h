#pragma once

#include "meeting/MeetingCallSides.h"
#include "meeting/MeetingCaptureArrivals.h"
#include "meeting/MeetingCaptureWatchdog.h"
#include "meeting/MeetingManagerPorts.h"
#include "meeting/MeetingRecordingFailure.h"
#include "meeting/MeetingScheduler.h"
#include "meeting/MeetingWindowTranscript.h"

#include "history/RecordingMetadataParts.h"
#include "history/RecordingSession.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <vector>

namespace velm {

class DesktopNotifications;
class MeetingCapturePipeline;
class MeetingSpeakerMonitor;
class MeetingSpeakerNaming;
class NotificationCenter;
class RecordingSession;
class RecordingSessionRegistry;
class UserDefaults;
struct SilentMicDetector;

/// The controller of the one meeting recording that can exist at a time:
/// idle, recording, processing. It checks and opens the recording session,
/// captures the microphone and the system audio through its capture
/// pipeline, keeps the live transcript, and at the stop drains everything
/// and stores the final transcript. Published state is Qt properties,
/// assigned only when the value changes, on the main thread. Main thread only
/// unless a method says otherwise.
class MeetingManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool isAuthorizingStart READ isAuthorizingStart NOTIFY isAuthorizingStartChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QDateTime recordingStartedAt READ recordingStartedAt NOTIFY recordingStartedAtChanged)
    Q_PROPERTY(QString startTitle READ startTitle NOTIFY startTitleChanged)
    Q_PROPERTY(QString liveTitle READ liveTitle NOTIFY liveTitleChanged)
    Q_PROPERTY(QString detectedCallTitle READ detectedCallTitle NOTIFY detectedCallTitleChanged)
    Q_PROPERTY(bool capturesSystemAudio READ capturesSystemAudio NOTIFY capturesSystemAudioChanged)
    Q_PROPERTY(QString selectedTemplateKey READ selectedTemplateKey NOTIFY selectedTemplateKeyChanged)
    Q_PROPERTY(bool isMeetingPaused READ isMeetingPaused NOTIFY isMeetingPausedChanged)
    Q_PROPERTY(bool isMicMuted READ isMicMuted NOTIFY isMicMutedChanged)
    Q_PROPERTY(float inputLevel READ inputLevel NOTIFY inputLevelChanged)
    Q_PROPERTY(int micBuffersReceived READ micBuffersReceived NOTIFY micBuffersReceivedChanged)
    Q_PROPERTY(int systemBuffersReceived READ systemBuffersReceived NOTIFY systemBuffersReceivedChanged)
    Q_PROPERTY(QDateTime lastMicBufferAt READ lastMicBufferAt NOTIFY lastMicBufferAtChanged)
    Q_PROPERTY(QDateTime lastSystemBufferAt READ lastSystemBufferAt NOTIFY lastSystemBufferAtChanged)
    Q_PROPERTY(bool systemStreamAlive READ systemStreamAlive NOTIFY systemStreamAliveChanged)
    Q_PROPERTY(QString systemStreamError READ systemStreamError NOTIFY systemStreamErrorChanged)
    Q_PROPERTY(QString liveVoiceModelName READ liveVoiceModelName NOTIFY liveVoiceModelChanged)
    Q_PROPERTY(QString voiceModelSwitchNotice READ voiceModelSwitchNotice NOTIFY voiceModelSwitchNoticeChanged)
    Q_PROPERTY(bool usesRealtimeTranscription READ usesRealtimeTranscription NOTIFY usesRealtimeTranscriptionChanged)
    Q_PROPERTY(QString liveTranscript READ liveTranscript NOTIFY liveTranscriptChanged)
    Q_PROPERTY(int transcriptAttributionRevision READ transcriptAttributionRevision NOTIFY
                   transcriptAttributionRevisionChanged)
public:
    enum class State { idle, recording, processing };
    Q_ENUM(State)

    static constexpr double kDeviceQueryTimeoutSeconds = 3;
    static constexpr double kFlushIntervalSeconds = 0.5;
    static constexpr double kLevelIntervalSeconds = 0.05;
    /// In silence the levels are taken this seldom; a louder buffer than
    /// `kQuietPeak` brings them back to `kLevelIntervalSeconds` at once.
    static constexpr double kQuietLevelIntervalSeconds = 0.5;
    /// About -50 dBFS: no bar of the level meters rises below it.
    static constexpr float kQuietPeak = 0.003f;
    /// Quiet steps before the levels are taken slowly: the meters' bars have
    /// fallen to their floor by then.
    static constexpr int kQuietStepsBeforeResting = 20;
    static constexpr double kHealthIntervalSeconds = 1;
    static constexpr int kMaxTitleLength = 200;
    static constexpr int kMaxAttendees = 100;
    /// A transcript checkpoint is written at most this often while recording.
    static constexpr double kCheckpointIntervalSeconds = 10;

    struct Dependencies {
        RecordingSessionRegistry& sessions;
        MeetingModes& modes;
        MeetingMicrophone& microphone;
        MeetingInputDevices& devices;
        MeetingSystemAudio& systemAudio;
        MeetingScheduler& scheduler;
        MeetingLiveTranscriptPort& liveTranscript;
        NotificationCenter* notifications = nullptr;
        MeetingCalendar* calendar = nullptr;
        MeetingSleepGuard* sleepGuard = nullptr;
        /// Problems of a running meeting the user should know of; none: logged only.
        DesktopNotifications* notices = nullptr;
        RecorderApplicationState* applicationState = nullptr;
        MeetingNeighbours* neighbours = nullptr;
        /// Whether a program other than this one plays sound; blocks, so it
        /// runs off the main thread. Empty: nothing ever plays.
        std::function<bool()> isOtherAudioPlaying;
        /// Runs the playback probe elsewhere; empty: the global thread pool.
        std::function<void(std::function<void()>)> runInBackground;
        /// None: no speaker labelling (every segment unlabelled).
        MeetingSpeakerLabelling* speakerLabelling = nullptr;
        /// None: the transcript-only notes.
        MeetingNotesPort* notes = nullptr;
        UserDefaults* defaults = nullptr; ///< "userEmail" for the notes' context
        /// True unless the organisation forbids recording system audio.
        std::function<bool()> organizationAllowsMeetings = [] { return true; };
        /// Fills a new meeting session's metadata from its mode.
        std::function<void(RecordingSession&, const Mode&)> describeSession;
        /// Makes the meeting's capture pipeline; empty: the real one.
        std::function<std::unique_ptr<MeetingCapturePipeline>()> makePipeline;
    };

    /// Notes of a meeting, tagged with the session they belong to so a view
    /// applies only its own meeting's.
    struct SummaryPublication {
        std::weak_ptr<RecordingSession> session;
        MeetingNotesResult value;
    };

    /// The transcript as stored: speaker-labelled segments and the speakers
    /// they name, each rank once, in order of first appearance.
    struct StoredAttribution {
        std::vector<RecordingSegment> segments;
        std::vector<RecordingSpeaker> speakers;
    };

    /// The notes' view of the meeting.
    struct SummaryContext {
        std::optional<QString> calendarTitle;
        QStringList attendees;
        std::optional<QString> userName;
        std::optional<QString> ownEmail;
    };

    explicit MeetingManager(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingManager() override;

    /// True when the meeting now records; every refusal is told through
    /// `statusMessage` (or silently, for a second start).
    QCoro::Task<bool> startMeeting(std::optional<Mode> mode = std::nullopt, std::optional<QString> title = std::nullopt,
                                   QStringList attendees = {}, std::optional<QString> calendarEventID = std::nullopt,
                                   std::optional<QString> eventTitle = std::nullopt);
    /// Stops the recording meeting and finishes it in the background.
    void stopMeeting();
    /// The session ends: what the recording meeting holds is stored now,
    /// without the event loop, waiting at most `limit` for its writer: the
    /// last chunk of audio and the end of output.ogg, the transcript as it
    /// stands, what a full disk holds, and the meeting's end (so it is no
    /// meeting cut off for the next launch). The meeting still counts as
    /// recording: a stop afterwards finishes it as usual.
    void finishAtOnce(std::chrono::milliseconds limit);
    /// The window's discard: the stopping meeting is thrown away; with
    /// nothing recording only "meetingDiscarded" is posted.
    void discardMeeting();
    void pauseMeeting();
    void resumeMeeting();
    void setSystemAudioCapture(bool enabled);
    void setDetectedCallTitle(const QString& title);
    void setSelectedTemplateKey(const std::optional<QString>& key);
    void renameLiveTitle(const QString& title);
    /// The window's rename of a speaker; an empty name gives the speaker its
    /// number back. The speaker is never named from the call roster again.
    void renameSpeaker(qint64 mint, const QString& name);
    /// The call roster of the meeting application the user is in: switched
    /// on while recording, its spans voted onto the voices, its own name
    /// given to the notes. Once, before the first meeting; outlives this.
    void attachSpeakerMonitor(MeetingSpeakerMonitor* monitor);
    /// The meeting settings' voice picker changed the meeting mode: applied
    /// at once on a chunked meeting when the model is ready, else explained
    /// in `voiceModelSwitchNotice`.
    void switchLiveVoiceModel(const Mode& mode);

    State state() const { return m_state; }
    /// True while the disk still refuses writes of a meeting that the user
    /// was told of (the one recording, or one that ended): they wait in
    /// memory, and quitting loses them.
    bool holdsRefusedWrites() const;
    /// Where a copy of those writes is kept off the disk (put back at the
    /// next start); none while they are in memory only.
    std::optional<QString> refusedWritesCopy() const;
    bool isAuthorizingStart() const { return m_isAuthorizingStart; }
    QString statusMessage() const { return m_statusMessage.value_or(QString()); }
    const std::optional<QString>& statusMessageValue() const { return m_statusMessage; }
    QDateTime recordingStartedAt() const { return m_recordingStartedAt; }
    QString startTitle() const { return m_startTitle; }
    QString liveTitle() const { return m_liveTitle; }
    QString detectedCallTitle() const { return m_detectedCallTitle.value_or(QString()); }
    bool capturesSystemAudio() const { return m_capturesSystemAudio; }
    QString selectedTemplateKey() const { return m_selectedTemplateKey.value_or(QString()); }
    bool isMeetingPaused() const { return m_isMeetingPaused; }
    bool isMicMuted() const { return m_isMicMuted; }
    /// The stopping meeting is to be thrown away; set before the state
    /// turns to processing.
    bool discardOnFinish() const { return m_discardOnFinish; }
    float inputLevel() const { return m_inputLevel; }
    int micBuffersReceived() const { return m_micBuffersReceived; }
    int systemBuffersReceived() const { return m_systemBuffersReceived; }
    QDateTime lastMicBufferAt() const { return m_lastMicBufferAt; }
    QDateTime lastSystemBufferAt() const { return m_lastSystemBufferAt; }
    bool systemStreamAlive() const { return m_systemStreamAlive; }
    QString systemStreamError() const { return m_systemStreamError.value_or(QString()); }
    const std::optional<Model>& liveVoiceModel() const { return m_liveVoiceModel; }
    QString liveVoiceModelName() const { return m_liveVoiceModel ? m_liveVoiceModel->name : QString(); }
    QString voiceModelSwitchNotice() const { return m_voiceModelSwitchNotice.value_or(QString()); }
    bool usesRealtimeTranscription() const { return m_usesRealtimeTranscription; }
    QString liveTranscript() const { return m_liveTranscript; }
    const std::vector<RecordingSegment>& transcriptSegments() const { return m_transcriptSegments; }
    /// The live words heard but not yet confirmed; none outside a recording.
    const std::optional<RecordingSegment>& hypothesisSegment() const { return m_hypothesisSegment; }
    int transcriptAttributionRevision() const { return m_transcriptAttributionRevision; }
    std::shared_ptr<RecordingSession> session() const { return m_session; }
    std::shared_ptr<RecordingSession> lastFinishedSession() const { return m_lastFinishedSession; }
    const SummaryContext& summaryContext() const { return m_summaryContext; }
    const std::optional<SummaryPublication>& lastSummary() const { return m_lastSummary; }
    /// The notes of a finished meeting while they are written, up to their
    /// last completed line, tagged like `lastSummary`.
    struct PartialSummaryPublication {
        std::weak_ptr<RecordingSession> session;
        QString text;
    };
    const std::optional<PartialSummaryPublication>& partialSummary() const { return m_partialSummary; }
    /// The live transcript as speaker-labelled blocks for the meeting window.
    const std::vector<WindowTranscriptSegment>& windowTranscriptSegments();
    StoredAttribution storedTranscriptAttribution();
    const std::vector<LanguageSpan>& transcriptLanguageSpans() const { return m_transcriptLanguageSpans; }
    const std::map<qint64, QString>& speakerNameOverrides() const;
    const MeetingSpeakerNaming& speakerNaming() const { return *m_naming; }
    /// Why live speaker labelling is unavailable; none while it works.
    std::optional<QString> streamingDiarizerUnavailableReason() const
    {
        return speakerLabelling().streamingDiarizerUnavailableReason();
    }
    /// The capture's watchdog: health record, playback observation, restarts.
    const MeetingCaptureWatchdog& captureWatchdog() const { return *m_watchdog; }

    /// The running meeting's capture; null before the first start.
    MeetingCapturePipeline* capturePipeline() const { return m_pipeline.get(); }

    /// Trims control characters and whitespace and caps the length, so a
    /// calendar's or a user's text cannot reach the files unbounded.
    static QString cleanTitle(const QString& title);

signals:
    void stateChanged(MeetingManager::State state);
    void isAuthorizingStartChanged(bool value);
    void statusMessageChanged(const QString& message);
    void recordingStartedAtChanged(const QDateTime& at);
    void startTitleChanged(const QString& title);
    void liveTitleChanged(const QString& title);
    void detectedCallTitleChanged(const QString& title);
    void capturesSystemAudioChanged(bool value);
    void selectedTemplateKeyChanged(const QString& key);
    void isMeetingPausedChanged(bool value);
    void isMicMutedChanged(bool value);
    void inputLevelChanged(float level);
    void micBuffersReceivedChanged(int count);
    void systemBuffersReceivedChanged(int count);
    void lastMicBufferAtChanged(const QDateTime& at);
    void lastSystemBufferAtChanged(const QDateTime& at);
    void systemStreamAliveChanged(bool alive);
    void systemStreamErrorChanged(const QString& error);
    void liveVoiceModelChanged();
    void voiceModelSwitchNoticeChanged(const QString& notice);
    void usesRealtimeTranscriptionChanged(bool value);
    void liveTranscriptChanged(const QString& text);
    void transcriptSegmentsChanged();
    void hypothesisSegmentChanged();
    void transcriptAttributionRevisionChanged(int revision);
    void lastFinishedSessionChanged();
    void lastSummaryChanged();
    void partialSummaryChanged();
    /// The stop's finishing ended: stored, or discarded.
    void meetingFinished(bool discarded);
    /// Something failed while the meeting records or is finished; its window tells it.
    void recordingFailed(const velm::MeetingRecordingFailure& failure);
    /// What `kind` told of is over (the writes landed, the folder is back):
    /// its warning goes.
    void recordingFailureResolved(velm::MeetingRecordingFailure::Kind kind);
    /// A meeting that ended with audio a full disk held has all of it on
    /// disk now; the part its transcription could not hear waits for text.
    void heldAudioWritten(const QString& folderPath);

private:
    struct Capture;
    // Start (MeetingManagerStart.cpp).
    QCoro::Task<std::optional<uint32_t>> queryMicrophone();
    bool refuse(std::optional<QString> message);
    QCoro::Task<void> applyTitle(std::optional<QString> title, QStringList attendees,
                                 std::optional<QString> calendarEventID, std::optional<QString> eventTitle);
    void resetPublishedCapture();
    void resetTranscript();
    void startTimers();
    // Capture (MeetingManagerCapture.cpp).
    MeetingMicrophone::Tap makeMicrophoneTap(const RecordingSession* session);
    void subscribeSystemAudio();
    QCoro::Task<void> runSystemSubscription(std::shared_ptr<RecordingSession> session, int token);
    void noteMicrophoneArrival(const MeetingCaptureArrivals::Heard& heard);
    void noteSystemArrival(const MeetingCaptureArrivals::Heard& heard);
    /// Takes what the capture threads noted of both sources since last time.
    void takeCaptureArrivals();
    void handleSystemState(bool alive, std::optional<QString> error, int token);
    void publishCaptureLevels();
    /// One step of the levels: takes, publishes, and paces the level timer
    /// by what was heard (after the step, when the timer runs it).
    void stepCaptureLevels(bool fromLevelTimer);
    /// A capture thread asked for its arrivals.
    void takeAskedCaptureArrivals();
    void paceCaptureLevels(bool resting);
    void resetMicrophoneSilence();
    QCoro::Task<void> raiseSilentMicWarning(std::shared_ptr<RecordingSession> session);
    void writeMix(const std::shared_ptr<RecordingSession>& session, const std::vector<float>& mix, qint64 from,
                  qint64 to);
    void stopForWriteFailure(const QString& message);
    /// Tells a failure of meeting `meeting` while it is the one recorded or finished.
    void reportRecordingFailure(quint64 meeting, MeetingRecordingFailure failure);
    /// A meeting's held or failed writes changed (from its session's writer).
    void handleStorageEvent(quint64 meeting, RecordingSession::StorageEvent event, const QString& detail,
                            const std::optional<QString>& copiedTo);
    /// Sleep could not be held off for meeting `meeting`: told once per meeting.
    void tellSleepNotPrevented(quint64 meeting);
    /// Tells the recording meeting's window that a dictation holds the
    /// microphone (the meeting then records none of the user's voice), and
    /// that it gave it back.
    void dictationMicrophoneChanged(bool active);
    MeetingCaptureWatchdog::Conditions captureConditions() const;
    // Voice model (MeetingManagerVoiceModel.cpp).
    QCoro::Task<void> preloadVoiceModel(Model model, bool switched);
    void setLiveVoiceModel(std::optional<Model> model);
    void setVoiceModelSwitchNotice(std::optional<QString> notice);
    // Stop and finishing (MeetingManagerStop.cpp).
    QCoro::Task<void> finishStoppedMeeting(std::shared_ptr<RecordingSession> session, std::optional<QUuid> systemTap,
                                           bool discarding);
    void handleRecordingWillDelete(const QString& folderName);
    QCoro::Task<void> summarizeFinishedMeeting(std::shared_ptr<RecordingSession> session,
                                               MeetingNotesPort::Request request);
    MeetingSpeakerLabelling& speakerLabelling() const
    {
        return m_deps.speakerLabelling ? *m_deps.speakerLabelling : m_noSpeakerLabelling;
    }
    // State (MeetingManager.cpp).
    void setState(State state);
    void setStatusMessage(std::optional<QString> message);
    void setAuthorizingStart(bool value);
    void setRecordingStartedAt(QDateTime at);
    void setInputLevel(float level);
    void setMeetingPaused(bool value);
    void setHypothesisSegment(std::optional<RecordingSegment> hypothesis);
    /// The live transcript's parts together: every part changes before any
    /// signal, so a view that rebuilds at the first one sees the whole update.
    /// `spans`: unchanged when none.
    void setTranscriptState(QString text, std::vector<RecordingSegment> segments,
                            std::optional<RecordingSegment> hypothesis,
                            std::optional<std::vector<LanguageSpan>> spans = std::nullopt);
    void invalidateTranscript();
    void applySpeakerPublication(MeetingSpeakerLabelling::Publication publication);
    // Speaker names (MeetingManagerSpeakers.cpp).
    void makeSpeakerNaming();
    void subscribeToSpeakerSpans();
    void noteSpeakerStateChange();
    void receiveVoiceEvidence(const std::vector<MeetingSpeakerLabelling::TimelineVoice>& voices);
    void stateDidChange(State old);
    // Transcript (MeetingManagerTranscript.cpp).
    void applyLiveTranscriptUpdate(MeetingLiveTranscriptPort::Update update);
    void persistTranscriptCheckpoint(std::optional<double> untranscribedFrom);

    Dependencies m_deps;
    /// Shared with the capture handlers, which run on foreign threads.
    std::shared_ptr<MeetingCapturePipeline> m_pipeline;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    /// Closed as the manager goes, after the tap under way on a capture
    /// thread: a tap still called then (its removal is queued; a delivery
    /// under way calls a copy) touches nothing, the scheduler and the
    /// registry going with the meeting group.
    struct CaptureGate {
        std::shared_mutex mutex;
        bool open = true;
    };
    std::shared_ptr<CaptureGate> m_captureGate = std::make_shared<CaptureGate>();
    /// Each source's buffers since the main thread last took them.
    std::shared_ptr<MeetingCaptureArrivals> m_micArrivals =
        std::make_shared<MeetingCaptureArrivals>(kLevelIntervalSeconds);
    std::shared_ptr<MeetingCaptureArrivals> m_systemArrivals =
        std::make_shared<MeetingCaptureArrivals>(kLevelIntervalSeconds);

    State m_state = State::idle;
    bool m_isAuthorizingStart = false;
    std::optional<QString> m_statusMessage;
    QDateTime m_recordingStartedAt;
    std::shared_ptr<RecordingSession> m_session;
    std::shared_ptr<RecordingSession> m_lastFinishedSession;
    /// An ended meeting whose writes a full disk still holds: kept, and
    /// tried again every second, until nothing is held (or it is discarded).
    struct HeldSession {
        std::shared_ptr<RecordingSession> session;
        quint64 meeting = 0;
        bool told = false;      ///< The user was told what waits for room.
        bool audioHeld = false; ///< Audio was held at the end: its transcription never heard it.
    };
    std::vector<HeldSession> m_sessionsHoldingWrites;
    std::unique_ptr<MeetingRepeatingTimer> m_heldWritesTimer;
    /// Main thread; a session that records now is retried with its audio instead.
    void keepUntilWritten(std::shared_ptr<RecordingSession> session, quint64 meeting, bool audioHeld = false);
    void retryHeldWrites();
    void tellHeldAtEnd(HeldSession& held);
    Mode m_mode;
    QString m_startTitle;
    QString m_liveTitle;
    std::optional<QString> m_detectedCallTitle;
    bool m_capturesSystemAudio = true;
    std::optional<QString> m_selectedTemplateKey;
    bool m_isMeetingPaused = false;
    bool m_isMicMuted = false;
    float m_inputLevel = 0;
    int m_micBuffersReceived = 0;
    int m_systemBuffersReceived = 0;
    QDateTime m_lastMicBufferAt;
    QDateTime m_lastSystemBufferAt;
    bool m_systemStreamAlive = true;
    std::optional<QString> m_systemStreamError;
    std::optional<Model> m_liveVoiceModel;
    std::optional<QString> m_voiceModelSwitchNotice;
    bool m_usesRealtimeTranscription = false;
    std::optional<RecordingSegment> m_hypothesisSegment;
    QString m_liveTranscript;
    std::vector<RecordingSegment> m_transcriptSegments;
    int m_transcriptAttributionRevision = 0;
    SummaryContext m_summaryContext;
    std::optional<SummaryPublication> m_lastSummary;
    std::optional<PartialSummaryPublication> m_partialSummary;
    // Speaker state the diarization of later work fills; empty until then.
    std::vector<LiveSpeakerSegment> m_streamingDiarizerSegments;
    /// The call's two sides as heard; fed on the capture executor.
    std::shared_ptr<MeetingCallSides> m_callSides = std::make_shared<MeetingCallSides>();
    /// The transcript by the sides, as last handed to the window transcript.
    std::vector<AttributedTranscriptSegment> m_callSideRows;
    std::vector<LanguageSpan> m_transcriptLanguageSpans;
    std::map<qint64, qint64> m_speakerRankIdentities;
    std::unique_ptr<MeetingSpeakerNaming> m_naming;
    MeetingSpeakerMonitor* m_speakerMonitor = nullptr;
    MeetingWindowTranscript m_windowTranscript;
    TranscriptOnlyMeetingNotes m_transcriptOnlyNotes;
    mutable MeetingSpeakerLabelling m_noSpeakerLabelling;
    bool m_discardOnFinish = false;
    /// The session's end stored the recording meeting already.
    bool m_finishedAtOnce = false;
    bool m_liveTranscriptRunning = false;
    /// Notes being written, by recording folder name.
    std::map<QString, std::shared_ptr<std::stop_source>> m_summaryTasks;
    /// Absolute seconds of the last checkpoint; kept from one meeting to the next.
    double m_lastCheckpointAt = 0;
    /// Numbers the meetings for the watchdog, which drops an earlier meeting's work.
    quint64 m_meetingNumber = 0;
    /// The meeting whose failed sleep prevention the user was told of.
    quint64 m_sleepFailureToldFor = 0;
    bool m_toldMicrophoneWithDictation = false;
    /// The meeting whose first untranscribed stretch was told (once per meeting).
    quint64 m_chunkFailureToldFor = 0;
    /// The meeting whose failing writes were told; cleared once they land again.
    quint64 m_notesFailureToldFor = 0;
    quint64 m_audioHeldToldFor = 0;
    std::unique_ptr<MeetingCaptureWatchdog> m_watchdog;

    // Capture bookkeeping, main thread.
    std::optional<QUuid> m_micTapID;
    std::optional<QUuid> m_systemTapID;
    float m_micLevel = 0;
    float m_systemLevel = 0;
    int m_stagedMicBuffers = 0;
    int m_stagedSystemBuffers = 0;
    QDateTime m_stagedLastMicBufferAt;
    QDateTime m_stagedLastSystemBufferAt;
    std::unique_ptr<SilentMicDetector> m_micSilence;
    bool m_micSilenceCheckPending = true;
    bool m_ownsSilentMicWarning = false;
    std::unique_ptr<MeetingRepeatingTimer> m_flushTimer;
    std::unique_ptr<MeetingRepeatingTimer> m_levelTimer;
    /// The level timer runs at `kQuietLevelIntervalSeconds`.
    bool m_levelsResting = false;
    /// Its pace changes after the step that decided it, not inside it.
    bool m_levelPacePending = false;
    int m_quietLevelSteps = 0;
    std::unique_ptr<MeetingRepeatingTimer> m_healthTimer;
};

/// Runs `query` and answers none when it has not answered within `seconds`
/// of `scheduler`'s time (logged). The query keeps running and its late
/// answer is dropped. Main thread.
QCoro::Task<std::optional<VLAudioDevice>>
withDeviceQueryTimeout(MeetingScheduler& scheduler, double seconds,
                       std::function<QCoro::Task<std::optional<VLAudioDevice>>()> query);
QCoro::Task<std::optional<uint32_t>>
withDeviceQueryTimeout(MeetingScheduler& scheduler, double seconds,
                       std::function<QCoro::Task<std::optional<uint32_t>>()> query);

} // namespace velm
