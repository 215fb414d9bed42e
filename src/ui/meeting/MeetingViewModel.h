#pragma once

#include "history/MeetingSummaryOutput.h"
#include "history/Recording.h"
#include "meeting/session/MeetingSession.h"
#include "meeting/share/MeetingShareRecords.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingEditsWriter.h"
#include "ui/meeting/MeetingHaptics.h"
#include "ui/meeting/MeetingMentionColors.h"
#include "ui/meeting/MeetingPlayback.h"
#include "ui/meeting/MeetingShare.h"
#include "ui/meeting/MeetingSpeakerList.h"
#include "ui/meeting/MeetingSpeakers.h"
#include "ui/meeting/MeetingSummary.h"
#include "ui/meeting/MeetingTiming.h"
#include "ui/meeting/TranscriptBlockReassignment.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace QCoro {
template <typename T> class Task;
}

namespace velmomarkdown {
class MentionColorIndex;
}

namespace velm {

class HistoryManager;
class MeetingLiveControls;
class MeetingNotesRegeneration;
class MeetingShareService;
class MeetingTemplateManager;
class MeetingPlaybackPosition;
class MeetingWaveformState;
class NotificationCenter;

/// The collaborators of a meeting window's model; any may be absent (the tour has none).
struct MeetingViewModelServices {
    HistoryManager* history = nullptr;           ///< Where edits are stored.
    NotificationCenter* notifications = nullptr; ///< Deletions of the shown meeting.
    MeetingLiveControls* controls = nullptr;     ///< The live window's controller.
    MeetingShareService* share = nullptr;        ///< Published links follow the edits.
    /// Writes and stores a saved meeting's notes again with a template.
    MeetingNotesRegeneration* regeneration = nullptr;
    MeetingTemplateManager* templates = nullptr;
    /// The current name of a template in the template list; none when it is gone.
    std::function<std::optional<QString>(const QString& key)> templateName;
    /// Told each time the content of a published link is put together.
    std::function<void()> shareContentBuilt;
};

/// The model behind one meeting window: the live window (live), a saved
/// meeting's review window (neither) and the meetings tour (live and
/// presentation-only). Every write of a property is announced by its own
/// signal, in the order of the operation's steps, so views (and tests) can
/// follow each step. Timings run on `MeetingTiming`. Main thread only.
/// Its jobs live in owners: `playback()`, `speakers()`, `share()` and
/// `summary()`; the state they show stays announced here.
class MeetingViewModel : public QObject,
                         private MeetingPlayback::Port,
                         private MeetingShare::Port,
                         private MeetingSpeakerList::Port,
                         private MeetingSummary::Port {
    Q_OBJECT
    Q_PROPERTY(bool presentationTemplatePickerOpen READ presentationTemplatePickerOpen WRITE
                   setPresentationTemplatePickerOpen NOTIFY presentationTemplatePickerOpenChanged)
    Q_PROPERTY(velm::MeetingSession session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(std::optional<velm::Recording> reviewRecording READ reviewRecording WRITE setReviewRecording NOTIFY
                   reviewRecordingChanged)
    Q_PROPERTY(bool usesRealtimeTranscription READ usesRealtimeTranscription WRITE setUsesRealtimeTranscription NOTIFY
                   usesRealtimeTranscriptionChanged)
    Q_PROPERTY(std::optional<qint64> realtimeDraftRowID READ realtimeDraftRowID WRITE setRealtimeDraftRowID NOTIFY
                   realtimeDraftRowIDChanged)
    Q_PROPERTY(velm::TranscriptPanelTab transcriptPanelTab READ transcriptPanelTab WRITE setTranscriptPanelTab NOTIFY
                   transcriptPanelTabChanged)
    Q_PROPERTY(QString transcriptSearchText READ transcriptSearchText WRITE setTranscriptSearchText NOTIFY
                   transcriptSearchTextChanged)
    /// The words of the search the shown meeting was opened from, marked in
    /// its notes and private notes; empty when it was not found by a search.
    Q_PROPERTY(QString foundWords READ foundWords WRITE setFoundWords NOTIFY foundWordsChanged)
    Q_PROPERTY(int transcriptSearchResultCount READ transcriptSearchResultCount WRITE setTranscriptSearchResultCount
                   NOTIFY transcriptSearchResultCountChanged)
    Q_PROPERTY(bool transcriptSearchOpen READ transcriptSearchOpen WRITE setTranscriptSearchOpen NOTIFY
                   transcriptSearchOpenChanged)
    Q_PROPERTY(int transcriptSearchCloseRequest READ transcriptSearchCloseRequest WRITE setTranscriptSearchCloseRequest
                   NOTIFY transcriptSearchCloseRequestChanged)
    Q_PROPERTY(int stopConfirmationRequest READ stopConfirmationRequest WRITE setStopConfirmationRequest NOTIFY
                   stopConfirmationRequestChanged)
    Q_PROPERTY(velm::MeetingPhase phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(velm::MeetingContentMode contentMode READ contentMode WRITE setContentMode NOTIFY contentModeChanged)
    Q_PROPERTY(bool showSpeakers READ showSpeakers WRITE setShowSpeakers NOTIFY showSpeakersChanged)
    Q_PROPERTY(bool replacingSavedMeeting READ replacingSavedMeeting WRITE setReplacingSavedMeeting NOTIFY
                   replacingSavedMeetingChanged)
    Q_PROPERTY(bool showPrivateNotes READ showPrivateNotes WRITE setShowPrivateNotes NOTIFY showPrivateNotesChanged)
    Q_PROPERTY(int privateNotesFocusToken READ privateNotesFocusToken WRITE setPrivateNotesFocusToken NOTIFY
                   privateNotesFocusTokenChanged)
    Q_PROPERTY(velm::SummaryStatus summaryStatus READ summaryStatus WRITE setSummaryStatus NOTIFY summaryStatusChanged)
    Q_PROPERTY(int completionPulse READ completionPulse WRITE setCompletionPulse NOTIFY completionPulseChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(velm::PlaybackSpeed speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(bool scrubbing READ scrubbing WRITE setScrubbing NOTIFY scrubbingChanged)
    Q_PROPERTY(int revealedSegments READ revealedSegments WRITE setRevealedSegments NOTIFY revealedSegmentsChanged)
    Q_PROPERTY(int currentWords READ currentWords WRITE setCurrentWords NOTIFY currentWordsChanged)
    Q_PROPERTY(bool isRecordingPaused READ isRecordingPaused WRITE setIsRecordingPaused NOTIFY isRecordingPausedChanged)
    Q_PROPERTY(bool micMuted READ micMuted WRITE setMicMuted NOTIFY micMutedChanged)
    Q_PROPERTY(std::optional<QString> displayedTemplateKey READ displayedTemplateKey WRITE setDisplayedTemplateKey
                   NOTIFY displayedTemplateKeyChanged)
    Q_PROPERTY(
        std::optional<velm::MeetingShareDraft> shareDraft READ shareDraft WRITE setShareDraft NOTIFY shareDraftChanged)
    Q_PROPERTY(bool showingTemplatesEditor READ showingTemplatesEditor WRITE setShowingTemplatesEditor NOTIFY
                   showingTemplatesEditorChanged)
    Q_PROPERTY(bool templatesEditorCreatesNew READ templatesEditorCreatesNew WRITE setTemplatesEditorCreatesNew NOTIFY
                   templatesEditorCreatesNewChanged)
    Q_PROPERTY(std::optional<QDateTime> recordingStartedAt READ recordingStartedAt WRITE setRecordingStartedAt NOTIFY
                   recordingStartedAtChanged)
    Q_PROPERTY(std::optional<QString> startError READ startError WRITE setStartError NOTIFY startErrorChanged)
    Q_PROPERTY(bool playbackUnavailable READ playbackUnavailable WRITE setPlaybackUnavailable NOTIFY
                   playbackUnavailableChanged)
    Q_PROPERTY(bool locked READ locked WRITE setLocked NOTIFY lockedChanged)
    Q_PROPERTY(
        bool isStreamingSummary READ isStreamingSummary WRITE setIsStreamingSummary NOTIFY isStreamingSummaryChanged)
    Q_PROPERTY(int lockPulse READ lockPulse WRITE setLockPulse NOTIFY lockPulseChanged)
    Q_PROPERTY(int seekPulse READ seekPulse WRITE setSeekPulse NOTIFY seekPulseChanged)
    Q_PROPERTY(bool showAurora READ showAurora WRITE setShowAurora NOTIFY showAuroraChanged)
    Q_PROPERTY(bool auroraCompleting READ auroraCompleting WRITE setAuroraCompleting NOTIFY auroraCompletingChanged)
    Q_PROPERTY(bool genieArmed READ genieArmed WRITE setGenieArmed NOTIFY genieArmedChanged)
    Q_PROPERTY(bool windowTransitioning READ windowTransitioning WRITE setWindowTransitioning NOTIFY
                   windowTransitioningChanged)
    Q_PROPERTY(
        velm::MeetingSpeakerNames speakerNames READ speakerNames WRITE setSpeakerNames NOTIFY speakerNamesChanged)
    Q_PROPERTY(std::optional<velm::PendingSpeakerMerge> pendingSpeakerMerge READ pendingSpeakerMerge WRITE
                   setPendingSpeakerMerge NOTIFY pendingSpeakerMergeChanged)
    Q_PROPERTY(
        std::optional<QUuid> regenerationID READ regenerationID WRITE setRegenerationID NOTIFY regenerationIDChanged)
    Q_PROPERTY(std::optional<velm::MeetingSampleRange> speakerSampleRange READ speakerSampleRange WRITE
                   setSpeakerSampleRange NOTIFY speakerSampleRangeChanged)
    Q_PROPERTY(
        std::optional<double> samplePlayhead READ samplePlayhead WRITE setSamplePlayhead NOTIFY samplePlayheadChanged)
    Q_PROPERTY(std::optional<QString> editsSaveError READ editsSaveError NOTIFY editsSaveErrorChanged)
public:
    static constexpr double kRevealInterval = MeetingSummary::kRevealInterval;
    static constexpr double kPlaybackInterval = MeetingPlayback::kPlaybackInterval;
    static constexpr double kCompletionReadyDelay = MeetingSummary::kCompletionReadyDelay;
    static constexpr double kCompletionGlowDelay = MeetingSummary::kCompletionGlowDelay;
    static constexpr double kSaveDebounce = MeetingEditsWriter::kDebounce;
    static constexpr double kLocalSummaryDelay = 3;
    /// How long a flush waits for the stored files before it gives up.
    static constexpr int kFlushLimitMs = MeetingEditsWriter::kFlushLimitMs;

    using Services = MeetingViewModelServices;
    using PlayerState = MeetingPlayback::PlayerState;

    MeetingViewModel(bool isLive, bool isPresentationOnly, MeetingTiming timing, Services services = {},
                     QObject* parent = nullptr);
    ~MeetingViewModel() override;

    bool isLive() const { return m_isLive; }
    bool isPresentationOnly() const { return m_isPresentationOnly; }
    MeetingPlaybackPosition& playbackPosition() const { return *m_playbackPosition; }
    MeetingWaveformState& waveform() const { return *m_waveform; }
    MeetingHaptics& haptics() { return m_haptics; }
    MeetingPlayback& playback() { return *m_playback; }
    const MeetingPlayback& playback() const { return *m_playback; }
    MeetingSpeakerList& speakers() { return *m_speakers; }
    const MeetingSpeakerList& speakers() const { return *m_speakers; }
    MeetingShare& share() { return *m_share; }
    MeetingSummary& summary() { return *m_summary; }
    const MeetingSummary& summary() const { return *m_summary; }
    const MeetingTiming& timing() const { return m_timing; }

    bool presentationTemplatePickerOpen() const { return m_presentationTemplatePickerOpen; }
    const velm::MeetingSession& session() const { return m_session; }
    const std::optional<velm::Recording>& reviewRecording() const { return m_reviewRecording; }
    bool usesRealtimeTranscription() const { return m_usesRealtimeTranscription; }
    const std::optional<qint64>& realtimeDraftRowID() const { return m_realtimeDraftRowID; }
    const velm::TranscriptPanelTab& transcriptPanelTab() const { return m_transcriptPanelTab; }
    const QString& transcriptSearchText() const { return m_transcriptSearchText; }
    const QString& foundWords() const { return m_foundWords; }
    int transcriptSearchResultCount() const { return m_transcriptSearchResultCount; }
    bool transcriptSearchOpen() const { return m_transcriptSearchOpen; }
    int transcriptSearchCloseRequest() const { return m_transcriptSearchCloseRequest; }
    int stopConfirmationRequest() const { return m_stopConfirmationRequest; }
    const velm::MeetingPhase& phase() const { return m_phase; }
    const velm::MeetingContentMode& contentMode() const { return m_contentMode; }
    bool showSpeakers() const { return m_showSpeakers; }
    bool replacingSavedMeeting() const { return m_replacingSavedMeeting; }
    /// While `loadReviewRecording` sets the saved meeting's state one
    /// property after another: a view that rebuilds from many of them may
    /// wait for `savedMeetingApplied` and rebuild once.
    bool applyingSavedMeeting() const { return m_applyingSavedMeeting; }
    bool showPrivateNotes() const { return m_showPrivateNotes; }
    int privateNotesFocusToken() const { return m_privateNotesFocusToken; }
    const velm::SummaryStatus& summaryStatus() const { return m_summaryStatus; }
    int completionPulse() const { return m_completionPulse; }
    bool isPlaying() const { return m_isPlaying; }
    const velm::PlaybackSpeed& speed() const { return m_speed; }
    bool scrubbing() const { return m_scrubbing; }
    int revealedSegments() const { return m_revealedSegments; }
    int currentWords() const { return m_currentWords; }
    bool isRecordingPaused() const { return m_isRecordingPaused; }
    bool micMuted() const { return m_micMuted; }
    const std::optional<QString>& displayedTemplateKey() const { return m_displayedTemplateKey; }
    const std::optional<velm::MeetingShareDraft>& shareDraft() const { return m_shareDraft; }
    bool showingTemplatesEditor() const { return m_showingTemplatesEditor; }
    bool templatesEditorCreatesNew() const { return m_templatesEditorCreatesNew; }
    const std::optional<QDateTime>& recordingStartedAt() const { return m_recordingStartedAt; }
    const std::optional<QString>& startError() const { return m_startError; }
    bool playbackUnavailable() const { return m_playbackUnavailable; }
    bool locked() const { return m_locked; }
    bool isStreamingSummary() const { return m_isStreamingSummary; }
    int lockPulse() const { return m_lockPulse; }
    int seekPulse() const { return m_seekPulse; }
    bool showAurora() const { return m_showAurora; }
    bool auroraCompleting() const { return m_auroraCompleting; }
    bool genieArmed() const { return m_genieArmed; }
    bool windowTransitioning() const { return m_windowTransitioning; }
    const velm::MeetingSpeakerNames& speakerNames() const { return m_speakerNames; }
    const std::optional<velm::PendingSpeakerMerge>& pendingSpeakerMerge() const { return m_pendingSpeakerMerge; }
    const std::optional<QUuid>& regenerationID() const { return m_regenerationID; }
    const std::optional<velm::MeetingSampleRange>& speakerSampleRange() const { return m_speakerSampleRange; }
    const std::optional<double>& samplePlayhead() const { return m_samplePlayhead; }
    /// Why the last write of the user's edits failed; none once one is stored.
    const std::optional<QString>& editsSaveError() const { return m_editsSaveError; }

    void setPresentationTemplatePickerOpen(bool value);
    void setSession(velm::MeetingSession value);
    void setReviewRecording(std::optional<velm::Recording> value);
    void setUsesRealtimeTranscription(bool value);
    void setRealtimeDraftRowID(std::optional<qint64> value);
    void setTranscriptPanelTab(velm::TranscriptPanelTab value);
    void setTranscriptSearchText(QString value);
    void setFoundWords(QString value);
    void setTranscriptSearchResultCount(int value);
    void setTranscriptSearchOpen(bool value);
    void setTranscriptSearchCloseRequest(int value);
    void setStopConfirmationRequest(int value);
    void setPhase(velm::MeetingPhase value);
    void setContentMode(velm::MeetingContentMode value);
    void setShowSpeakers(bool value);
    void setReplacingSavedMeeting(bool value);
    void setShowPrivateNotes(bool value);
    void setPrivateNotesFocusToken(int value);
    void setSummaryStatus(velm::SummaryStatus value);
    void setCompletionPulse(int value);
    void setIsPlaying(bool value);
    void setSpeed(velm::PlaybackSpeed value);
    void setScrubbing(bool value);
    void setRevealedSegments(int value);
    void setCurrentWords(int value);
    void setIsRecordingPaused(bool value);
    void setMicMuted(bool value);
    void setDisplayedTemplateKey(std::optional<QString> value);
    void setShareDraft(std::optional<velm::MeetingShareDraft> value);
    void setShowingTemplatesEditor(bool value);
    void setTemplatesEditorCreatesNew(bool value);
    void setRecordingStartedAt(std::optional<QDateTime> value);
    void setStartError(std::optional<QString> value);
    void setPlaybackUnavailable(bool value);
    void setLocked(bool value);
    void setIsStreamingSummary(bool value);
    void setLockPulse(int value);
    void setSeekPulse(int value);
    void setShowAurora(bool value);
    void setAuroraCompleting(bool value);
    void setGenieArmed(bool value);
    void setWindowTransitioning(bool value);
    void setSpeakerNames(velm::MeetingSpeakerNames value);
    void setPendingSpeakerMerge(std::optional<velm::PendingSpeakerMerge> value);
    void setRegenerationID(std::optional<QUuid> value);
    void setSpeakerSampleRange(std::optional<velm::MeetingSampleRange> value);
    void setSamplePlayhead(std::optional<double> value);

    // Plain state (not announced).
    std::function<QString(const std::optional<QString>&)> presentationSummary;
    std::optional<double> privateNotesEditedAt;
    bool acceptsLiveSummary = true;

    bool isInteractionSuspended() const { return m_genieArmed || m_windowTransitioning || m_isPresentationOnly; }
    bool isSummaryBusy() const
    {
        return m_summaryStatus == SummaryStatus::processing || m_isStreamingSummary || m_locked ||
               m_regenerationID.has_value();
    }
    /// Whether a template chosen now is taken: nothing is being written, or
    /// what is being written is notes written again, which give way to it.
    bool canChangeTemplate() const { return !isSummaryBusy() || m_regenerationID.has_value(); }

    // Lifecycle.
    void resetForLiveMeeting();
    void finishRecording(const QDateTime& end);
    void finishLocalRecording();
    void togglePause();
    void startLiveMeeting();
    void resetToIdle();
    void loadReviewRecording(const Recording& recording);
    /// The same with its session made already (off the GUI thread: a long
    /// meeting's transcript takes its time to convert). `knownNamesFollow`:
    /// the session holds no known names yet; they come with
    /// `adoptKnownSpeakerNames`, made from `knownSpeakerNameSource`.
    /// `mentions`: the notes' mention colours, made from the session beside it.
    void loadReviewRecording(const Recording& recording, MeetingSession prepared, bool knownNamesFollow = false,
                             std::optional<MeetingPreparedMentions> mentions = std::nullopt);
    void resetTranscriptTools();
    void freezePresentation(bool frozen);
    void toggleSpeakers();
    /// Plays a saved meeting's transcript back word by word (not on a live model).
    void startTranscriptReveal(bool restart);
    void stopTranscriptReveal(bool revealAll);
    bool isRevealingTranscript() const { return m_streamTask != nullptr; }
    /// The point of the recording the transcript reveal has reached, seconds.
    double revealedTime() const;
    /// The pause after a revealed word, seconds.
    static double revealPause(const QString& word);
    void scheduleLocalSummary();

    // Speaker mentions.
    /// Label to colour of every speaker that can be mentioned in the notes.
    QMap<QString, std::pair<QColor, QColor>> speakerMentionColors() const;
    /// The colours of every speaker that can be mentioned, found by name,
    /// when there are more than `speakerMentionColors` lists; none otherwise.
    /// Built on a worker once `speakerMentionColors` finds more speakers than
    /// it lists; `speakerMentionColorsChanged` says when it has come.
    std::shared_ptr<const velmomarkdown::MentionColorIndex> speakerMentionColorIndex() const;

    // Edits and their storage.
    void setMeetingName(const QString& name);
    void setPrivateNotes(const QString& notes);
    /// An edit of the private notes of a saved meeting: no new note, so
    /// their edit time stays as it was.
    void amendPrivateNotes(const QString& notes);
    void setSummaryBody(const QString& body);
    /// Stores the name and private notes; with `notesChanged` (the name or
    /// the notes' text changed) the shown notes and their share link too.
    void scheduleSummaryPersist(bool notesChanged);
    /// Starts every waiting write at once and completes when all writes of
    /// this model are stored (or after `kFlushLimitMs`, logged). Text still
    /// being composed in an input method is committed first.
    QCoro::Task<void> flushSummaryWrites();
    /// While a meeting records, its name and private notes go to `sink`
    /// (the recording's own writer); empty: the recording ended.
    void setLiveNotesSink(const QString& identity, MeetingLiveNotesSink sink);
    /// The one writer of this window's edits; the editors commit their
    /// composed text on its `aboutToFlush`.
    MeetingEditsWriter& editsWriter() { return *m_edits; }
    /// The completions of a regeneration: the notes are stored under the
    /// meeting's current name, never the generated title over the user's.
    void storeTemplateSummary(Recording recording, const MeetingSummaryOutput& output, const QString& templateKey,
                              const QString& templateName);
    void storeDefaultSummary(Recording recording, const MeetingSummaryOutput& output);
    /// Before a regeneration's notes replace those of `templateKey`: the
    /// waiting name and private notes are written now, the edited notes of
    /// that template are dropped.
    void settlePendingWriteForRegeneration(const std::optional<QString>& templateKey);
    void adoptReviewRecording(const Recording& recording);
    /// Another writer stored the shown meeting's record (another view, a
    /// put-back, a regeneration): the window takes each of its name, private
    /// notes and notes that it has not changed itself since it showed them;
    /// a field it changed keeps its text (its write then says so).
    void takeStoredEdits(const QString& folderPath, const std::shared_ptr<const RecordingMetadata>& stored);
    /// "<UUID upper case>:<template key>".
    static QString persistKey(const QUuid& recordingID, const std::optional<QString>& templateKey);
    /// The window shows typing of the name or private notes that is not
    /// stored: another view stored the same field since it showed it.
    bool holdsRefusedTyping() const { return m_edits->holdsRefusedTyping(); }
    /// The user's answer to that typing at the window's close: with `keep`,
    /// it is stored in place of the other view's text (the close's flush
    /// writes it); otherwise it is let go.
    void settleRefusedTyping(bool keep);
    bool hasPendingWrites() const { return m_edits->hasPendingEdits(); }
    int writesInFlight() const { return m_edits->writesInFlight(); }

signals:
    void presentationTemplatePickerOpenChanged();
    void sessionChanged();
    void reviewRecordingChanged();
    void usesRealtimeTranscriptionChanged();
    void realtimeDraftRowIDChanged();
    void transcriptPanelTabChanged();
    void transcriptSearchTextChanged();
    void foundWordsChanged();
    void transcriptSearchResultCountChanged();
    void transcriptSearchOpenChanged();
    void transcriptSearchCloseRequestChanged();
    void stopConfirmationRequestChanged();
    void phaseChanged();
    void contentModeChanged();
    void showSpeakersChanged();
    void replacingSavedMeetingChanged();
    /// `loadReviewRecording` has set everything: `applyingSavedMeeting` is false again.
    void savedMeetingApplied();
    void showPrivateNotesChanged();
    void privateNotesFocusTokenChanged();
    void summaryStatusChanged();
    void completionPulseChanged();
    void isPlayingChanged();
    void speedChanged();
    void scrubbingChanged();
    void revealedSegmentsChanged();
    void currentWordsChanged();
    void isRecordingPausedChanged();
    void micMutedChanged();
    void displayedTemplateKeyChanged();
    void shareDraftChanged();
    void showingTemplatesEditorChanged();
    void templatesEditorCreatesNewChanged();
    void recordingStartedAtChanged();
    void startErrorChanged();
    void playbackUnavailableChanged();
    void lockedChanged();
    void isStreamingSummaryChanged();
    void lockPulseChanged();
    void seekPulseChanged();
    void showAuroraChanged();
    void auroraCompletingChanged();
    void genieArmedChanged();
    void windowTransitioningChanged();
    void speakerNamesChanged();
    void pendingSpeakerMergeChanged();
    void regenerationIDChanged();
    void speakerSampleRangeChanged();
    void samplePlayheadChanged();
    void editsSaveErrorChanged();
    /// The name, private notes or notes text of `session` changed in place:
    /// the transcript is as it was (`sessionChanged` is not sent).
    void sessionNotesChanged();
    /// Every write this model started has finished.
    void writesSettled();
    /// `speakerMentionColors` or `speakerMentionColorIndex` has something new to say.
    void speakerMentionColorsChanged();

public:
    /// Stops a scheduled step, if any, and forgets it.
    static void cancel(std::shared_ptr<DelayScheduler::Handle>& handle);

private:
    // The parts' ports: each reaches what it changes here through its own.
    std::shared_ptr<DelayScheduler::Handle> schedule(double seconds, std::function<void()> work) override;
    void setPlayhead(double seconds) override;
    double playhead() const override;
    void updateSession(const std::function<void(MeetingSession&)>& change) override;
    const Services& services() const override { return m_services; }
    void keepKnownSpeakerNames(QStringList names) override { m_session.knownSpeakerNames = std::move(names); }
    std::optional<Recording>& shownRecording() override { return m_reviewRecording; }
    MeetingEditsWriter& edits() override { return *m_edits; }

    void transcriptRevealStep();
    /// Changes the texts of `session` in place, without copying its transcript.
    void updateSessionNotes(const std::function<void(MeetingSession&)>& change);
    MeetingNotesDraft notesDraft() const;
    void setEditsSaveError(std::optional<QString> value);
    QCoro::Task<void> buildMentionIndex(std::vector<Speaker> speakers);
    void adoptPreparedMentions(MeetingPreparedMentions prepared);
    void runWrite(std::function<QCoro::Task<bool>()> write) override;
    void forgetDeletedRecording(const QString& folderName);

    const bool m_isLive;
    const bool m_isPresentationOnly;
    MeetingTiming m_timing;
    Services m_services;
    MeetingHaptics m_haptics;
    MeetingPlaybackPosition* m_playbackPosition;
    MeetingWaveformState* m_waveform;

    bool m_presentationTemplatePickerOpen = false;
    MeetingSession m_session{};
    std::optional<Recording> m_reviewRecording{};
    bool m_usesRealtimeTranscription = false;
    std::optional<qint64> m_realtimeDraftRowID{};
    TranscriptPanelTab m_transcriptPanelTab = TranscriptPanelTab::transcript;
    QString m_transcriptSearchText{};
    QString m_foundWords{};
    int m_transcriptSearchResultCount = 0;
    bool m_transcriptSearchOpen = false;
    int m_transcriptSearchCloseRequest = 0;
    int m_stopConfirmationRequest = 0;
    MeetingPhase m_phase = MeetingPhase::idle;
    MeetingContentMode m_contentMode = MeetingContentMode::panes;
    bool m_showSpeakers = true;
    bool m_replacingSavedMeeting = false;
    bool m_applyingSavedMeeting = false;
    bool m_showPrivateNotes = false;
    int m_privateNotesFocusToken = 0;
    SummaryStatus m_summaryStatus = SummaryStatus::processing;
    int m_completionPulse = 0;
    bool m_isPlaying = false;
    PlaybackSpeed m_speed = PlaybackSpeed::x1;
    bool m_scrubbing = false;
    int m_revealedSegments = 0;
    int m_currentWords = 0;
    bool m_isRecordingPaused = false;
    bool m_micMuted = false;
    std::optional<QString> m_displayedTemplateKey{};
    std::optional<MeetingShareDraft> m_shareDraft{};
    bool m_showingTemplatesEditor = false;
    bool m_templatesEditorCreatesNew = false;
    std::optional<QDateTime> m_recordingStartedAt{};
    std::optional<QString> m_startError{};
    bool m_playbackUnavailable = false;
    bool m_locked = false;
    bool m_isStreamingSummary = false;
    int m_lockPulse = 0;
    int m_seekPulse = 0;
    bool m_showAurora = false;
    bool m_auroraCompleting = false;
    bool m_genieArmed = false;
    bool m_windowTransitioning = false;
    MeetingSpeakerNames m_speakerNames{};
    std::optional<PendingSpeakerMerge> m_pendingSpeakerMerge{};
    std::optional<QUuid> m_regenerationID{};
    std::optional<MeetingSampleRange> m_speakerSampleRange{};
    std::optional<double> m_samplePlayhead{};

    std::shared_ptr<DelayScheduler::Handle> m_streamTask;
    std::shared_ptr<DelayScheduler::Handle> m_summaryTask;
    MeetingEditsWriter* m_edits;
    std::unique_ptr<MeetingPlayback> m_playback;
    std::unique_ptr<MeetingSpeakerList> m_speakers;
    std::unique_ptr<MeetingShare> m_share;
    std::unique_ptr<MeetingSummary> m_summary;
    QString m_liveNotesIdentity;
    MeetingLiveNotesSink m_liveNotesSink;
    std::optional<QString> m_editsSaveError;
    /// `speakerMentionColors` until the transcript or the names change.
    mutable std::optional<QMap<QString, std::pair<QColor, QColor>>> m_mentionColors;
    /// `speakerMentionColorIndex`: the last one built, until the names or
    /// the transcript change and a new one is built.
    std::shared_ptr<const velmomarkdown::MentionColorIndex> m_mentionIndex;
    bool m_mentionIndexBuilding = false;
    /// Bumped by every change of the transcript or the names.
    int m_mentionGeneration = 0;
    int m_mentionIndexGeneration = -1;
    /// Bumped by every reset; a yield step of an older load does nothing.
    int m_loadGeneration = 0;
};

} // namespace velm

Q_DECLARE_METATYPE(velm::MeetingSession)
