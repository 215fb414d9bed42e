/*
 * Holds the state of one meeting window and announces it by signals, while playback, speakers,
 * sharing, notes and edit saving are done by parts it owns. Several parts read the model directly
 * and change the rest through ports that the model itself implements. The window moves between
 * idle, recording and review by resetToIdle, resetForLiveMeeting, the finish methods and
 * loadReviewRecording, which set many properties one after another and so announce states in
 * between. Delayed work goes through schedule, which drops it once the model is gone;
 * m_loadGeneration marks delayed work that a later load has overtaken.
 */
#include "ui/meeting/MeetingViewModel.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "ui/meeting/MeetingLiveControls.h"
#include "ui/meeting/MeetingPlaybackPosition.h"
#include "ui/meeting/MeetingWaveformState.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace velm {

// The parts receive a model still under construction and may only keep the reference for now.
// Members are initialised in declaration order, whatever the order here, so m_timing and
// m_services have to be declared before m_edits, which takes both.
MeetingViewModel::MeetingViewModel(bool isLive, bool isPresentationOnly, MeetingTiming timing, Services services,
                                   QObject* parent)
    : QObject(parent), m_isLive(isLive), m_isPresentationOnly(isPresentationOnly), m_timing(std::move(timing)),
      m_services(services), m_playbackPosition(new MeetingPlaybackPosition(this)),
      m_waveform(new MeetingWaveformState(this)), m_edits(new MeetingEditsWriter(m_timing, m_services.history, this)),
      m_playback(std::make_unique<MeetingPlayback>(*this, static_cast<MeetingPlayback::Port&>(*this))),
      m_speakers(std::make_unique<MeetingSpeakerList>(*this, static_cast<MeetingSpeakerList::Port&>(*this))),
      m_share(std::make_unique<MeetingShare>(*this, static_cast<MeetingShare::Port&>(*this))),
      m_summary(std::make_unique<MeetingSummary>(*this, static_cast<MeetingSummary::Port&>(*this)))
{
    connect(m_edits, &MeetingEditsWriter::writesSettled, this, &MeetingViewModel::writesSettled);
    connect(m_edits, &MeetingEditsWriter::writeFailed, this,
            [this](const QString& message) { setEditsSaveError(message); });
    connect(m_edits, &MeetingEditsWriter::writeSucceeded, this, [this] { setEditsSaveError(std::nullopt); });
    // What other writers store of the shown meeting is shown here as they store it.
    if (HistoryManager* history = m_services.history)
        connect(history, &HistoryManager::metadataStored, this, &MeetingViewModel::takeStoredEdits);
    if (auto* center = m_services.notifications) {
        // A meeting deleted while it is shown: its waiting writes must not
        // recreate files in a folder that is going away.
        center->addObserver(QString(notifications::recordingWillDelete), this,
                            [this](const Notification& note) { forgetDeletedRecording(note.object.toString()); });
    }
}

// Stops what could still call into this object: the notification observer and the model's own
// delays. MeetingSummary cancels its timers in its own destructor.
MeetingViewModel::~MeetingViewModel()
{
    if (m_services.notifications)
        m_services.notifications->removeObservers(this);
    for (auto* handle : {&m_streamTask, &m_summaryTask})
        cancel(*handle);
}

// The plain setters below store the value first and emit afterwards, so a listener reads the new
// state. They emit even when nothing changed; a listener that sets the same property again must
// check the value itself or it would loop.
void MeetingViewModel::setPresentationTemplatePickerOpen(bool value)
{
    m_presentationTemplatePickerOpen = std::move(value);
    emit presentationTemplatePickerOpenChanged();
}

// The mention colours are dropped and the generation raised before the signal, so no listener
// meets the old colours with the new session. updateSession ends here too, which means even a
// changed title resets them.
void MeetingViewModel::setSession(MeetingSession value)
{
    m_session = std::move(value);
    m_mentionColors.reset();
    ++m_mentionGeneration;
    emit sessionChanged();
}

void MeetingViewModel::setReviewRecording(std::optional<Recording> value)
{
    m_reviewRecording = std::move(value);
    emit reviewRecordingChanged();
}

void MeetingViewModel::setUsesRealtimeTranscription(bool value)
{
    m_usesRealtimeTranscription = std::move(value);
    emit usesRealtimeTranscriptionChanged();
}

void MeetingViewModel::setRealtimeDraftRowID(std::optional<qint64> value)
{
    m_realtimeDraftRowID = std::move(value);
    emit realtimeDraftRowIDChanged();
}

void MeetingViewModel::setTranscriptPanelTab(TranscriptPanelTab value)
{
    m_transcriptPanelTab = std::move(value);
    emit transcriptPanelTabChanged();
}

void MeetingViewModel::setTranscriptSearchText(QString value)
{
    m_transcriptSearchText = std::move(value);
    emit transcriptSearchTextChanged();
}

void MeetingViewModel::setFoundWords(QString value)
{
    // Unlike its neighbours this setter is silent for an equal value.
    if (m_foundWords == value)
        return;
    m_foundWords = std::move(value);
    emit foundWordsChanged();
}

void MeetingViewModel::setTranscriptSearchResultCount(int value)
{
    m_transcriptSearchResultCount = std::move(value);
    emit transcriptSearchResultCountChanged();
}

void MeetingViewModel::setTranscriptSearchOpen(bool value)
{
    m_transcriptSearchOpen = std::move(value);
    emit transcriptSearchOpenChanged();
}

void MeetingViewModel::setTranscriptSearchCloseRequest(int value)
{
    m_transcriptSearchCloseRequest = std::move(value);
    emit transcriptSearchCloseRequestChanged();
}

void MeetingViewModel::setStopConfirmationRequest(int value)
{
    m_stopConfirmationRequest = std::move(value);
    emit stopConfirmationRequestChanged();
}

void MeetingViewModel::setPhase(MeetingPhase value)
{
    m_phase = std::move(value);
    emit phaseChanged();
}

void MeetingViewModel::setContentMode(MeetingContentMode value)
{
    m_contentMode = std::move(value);
    emit contentModeChanged();
}

void MeetingViewModel::setShowSpeakers(bool value)
{
    m_showSpeakers = std::move(value);
    emit showSpeakersChanged();
}

void MeetingViewModel::setReplacingSavedMeeting(bool value)
{
    m_replacingSavedMeeting = std::move(value);
    emit replacingSavedMeetingChanged();
}

void MeetingViewModel::setShowPrivateNotes(bool value)
{
    m_showPrivateNotes = std::move(value);
    emit showPrivateNotesChanged();
}

void MeetingViewModel::setPrivateNotesFocusToken(int value)
{
    m_privateNotesFocusToken = std::move(value);
    emit privateNotesFocusTokenChanged();
}

void MeetingViewModel::setSummaryStatus(SummaryStatus value)
{
    m_summaryStatus = std::move(value);
    emit summaryStatusChanged();
}

// A counter rather than a flag: completeSummary raises it by one, so two completions in a row are
// still two changes of value.
void MeetingViewModel::setCompletionPulse(int value)
{
    m_completionPulse = std::move(value);
    emit completionPulseChanged();
}

void MeetingViewModel::setIsPlaying(bool value)
{
    m_isPlaying = std::move(value);
    emit isPlayingChanged();
}

void MeetingViewModel::setSpeed(PlaybackSpeed value)
{
    m_speed = std::move(value);
    emit speedChanged();
}

void MeetingViewModel::setScrubbing(bool value)
{
    m_scrubbing = std::move(value);
    emit scrubbingChanged();
}

void MeetingViewModel::setRevealedSegments(int value)
{
    m_revealedSegments = std::move(value);
    emit revealedSegmentsChanged();
}

void MeetingViewModel::setCurrentWords(int value)
{
    m_currentWords = std::move(value);
    emit currentWordsChanged();
}

void MeetingViewModel::setIsRecordingPaused(bool value)
{
    m_isRecordingPaused = std::move(value);
    emit isRecordingPausedChanged();
}

void MeetingViewModel::setMicMuted(bool value)
{
    m_micMuted = std::move(value);
    emit micMutedChanged();
}

void MeetingViewModel::setDisplayedTemplateKey(std::optional<QString> value)
{
    m_displayedTemplateKey = std::move(value);
    emit displayedTemplateKeyChanged();
}

void MeetingViewModel::setShareDraft(std::optional<MeetingShareDraft> value)
{
    m_shareDraft = std::move(value);
    emit shareDraftChanged();
}

void MeetingViewModel::setShowingTemplatesEditor(bool value)
{
    m_showingTemplatesEditor = std::move(value);
    emit showingTemplatesEditorChanged();
}

void MeetingViewModel::setTemplatesEditorCreatesNew(bool value)
{
    m_templatesEditorCreatesNew = std::move(value);
    emit templatesEditorCreatesNewChanged();
}

void MeetingViewModel::setRecordingStartedAt(std::optional<QDateTime> value)
{
    m_recordingStartedAt = std::move(value);
    emit recordingStartedAtChanged();
}

void MeetingViewModel::setStartError(std::optional<QString> value)
{
    m_startError = std::move(value);
    emit startErrorChanged();
}

void MeetingViewModel::setPlaybackUnavailable(bool value)
{
    m_playbackUnavailable = std::move(value);
    emit playbackUnavailableChanged();
}

void MeetingViewModel::setLocked(bool value)
{
    m_locked = std::move(value);
    emit lockedChanged();
}

void MeetingViewModel::setIsStreamingSummary(bool value)
{
    m_isStreamingSummary = std::move(value);
    emit isStreamingSummaryChanged();
}

// Raised by one when a recording finishes and when a regeneration begins, each time together with
// the lock.
void MeetingViewModel::setLockPulse(int value)
{
    m_lockPulse = std::move(value);
    emit lockPulseChanged();
}

void MeetingViewModel::setSeekPulse(int value)
{
    m_seekPulse = std::move(value);
    emit seekPulseChanged();
}

void MeetingViewModel::setShowAurora(bool value)
{
    m_showAurora = std::move(value);
    emit showAuroraChanged();
}

void MeetingViewModel::setAuroraCompleting(bool value)
{
    m_auroraCompleting = std::move(value);
    emit auroraCompletingChanged();
}

void MeetingViewModel::setGenieArmed(bool value)
{
    m_genieArmed = std::move(value);
    emit genieArmedChanged();
}

void MeetingViewModel::setWindowTransitioning(bool value)
{
    m_windowTransitioning = std::move(value);
    emit windowTransitioningChanged();
}

void MeetingViewModel::setSpeakerNames(MeetingSpeakerNames value)
{
    // Compared before the move. Equal names keep the mention colours but are still announced.
    if (value != m_speakerNames) {
        m_mentionColors.reset();
        ++m_mentionGeneration;
    }
    m_speakerNames = std::move(value);
    emit speakerNamesChanged();
}

void MeetingViewModel::setPendingSpeakerMerge(std::optional<PendingSpeakerMerge> value)
{
    m_pendingSpeakerMerge = std::move(value);
    emit pendingSpeakerMergeChanged();
}

// Holds an ID only while a regeneration counts as current. Clearing or replacing it is enough to
// make the running one discard its result when it resumes.
void MeetingViewModel::setRegenerationID(std::optional<QUuid> value)
{
    m_regenerationID = std::move(value);
    emit regenerationIDChanged();
}

void MeetingViewModel::setSpeakerSampleRange(std::optional<MeetingSampleRange> value)
{
    m_speakerSampleRange = std::move(value);
    emit speakerSampleRangeChanged();
}

void MeetingViewModel::setSamplePlayhead(std::optional<double> value)
{
    m_samplePlayhead = std::move(value);
    emit samplePlayheadChanged();
}

// The work is wrapped so that it runs only while the model lives; the model's methods may
// therefore capture this. The ticks and completion steps of MeetingSummary are scheduled through
// here as well, by way of its port.
std::shared_ptr<DelayScheduler::Handle> MeetingViewModel::schedule(double seconds, std::function<void()> work)
{
    return m_timing.scheduler.schedule(seconds, [self = QPointer<MeetingViewModel>(this), work = std::move(work)] {
        if (self)
            work();
    });
}

// Accepts an empty handle and leaves it empty, so callers can use a set handle as the sign that
// something is pending.
void MeetingViewModel::cancel(std::shared_ptr<DelayScheduler::Handle>& handle)
{
    if (handle)
        handle->cancel();
    handle.reset();
}

// The change works on a copy, and the model keeps the old session until setSession swaps it.
// Listeners are told once per call, after the change is complete. The copy includes the
// transcript, which is why typed notes go through updateSessionNotes.
void MeetingViewModel::updateSession(const std::function<void(MeetingSession&)>& change)
{
    MeetingSession next = m_session;
    change(next);
    setSession(std::move(next));
}

// Changes the session in place and emits sessionNotesChanged instead of sessionChanged. The
// mention colours are not reset, so this suits the note fields only.
void MeetingViewModel::updateSessionNotes(const std::function<void(MeetingSession&)>& change)
{
    // A keystroke in a long meeting must not copy or compare its transcript.
    change(m_session);
    emit sessionNotesChanged();
}

double MeetingViewModel::playhead() const
{
    return m_playbackPosition->playhead();
}

void MeetingViewModel::setPlayhead(double seconds)
{
    m_playbackPosition->setPlayhead(seconds);
}

void MeetingViewModel::resetForLiveMeeting()
{
    ++m_loadGeneration;
    // Runs while the old session and speaker names are still in place; both are emptied below.
    m_speakers->settleMentionRenames();
    m_mentionIndex.reset();
    // The old meeting's reveal has to stop with it; a tick left running would write its text into
    // the new meeting.
    m_summary->cancelSummaryRegeneration();
    acceptsLiveSummary = true;
    m_playback->pausePlayback();
    setSession(MeetingSession::empty());
    setReviewRecording(std::nullopt);
    setTranscriptPanelTab(TranscriptPanelTab::transcript);
    setStartError(std::nullopt);
    setSpeakerNames({});
    setPlayhead(0);
    setSpeed(PlaybackSpeed::x1);
    setRevealedSegments(0);
    setCurrentWords(0);
    setPhase(MeetingPhase::recording);
    setContentMode(MeetingContentMode::panes);
    setShowSpeakers(true);
    setShowPrivateNotes(true);
    setIsRecordingPaused(false);
    setMicMuted(false);
    setLocked(false);
    m_waveform->setSpeechBump(0);
    // Processing from the start, because applySummary turns away a first text once the status is
    // ready and completeSummary runs in this status only.
    setSummaryStatus(SummaryStatus::processing);
    setShowAurora(false);
}

void MeetingViewModel::finishRecording(const QDateTime& end)
{
    // An end before the start gives zero: 2500 ms become 2.5 s, -300 ms become 0. Without a known
    // start the duration stays as it was.
    if (m_recordingStartedAt) {
        const double seconds = double(m_recordingStartedAt->msecsTo(end)) / 1000.0;
        updateSession([&](MeetingSession& session) { session.duration = std::max(seconds, 0.0); });
    }
    stopTranscriptReveal(true);
    setPhase(MeetingPhase::review);
    setContentMode(MeetingContentMode::panes);
    setShowSpeakers(false);
    setShowPrivateNotes(false);
    setSummaryStatus(SummaryStatus::processing);
    setLocked(true);
    setLockPulse(m_lockPulse + 1);
    // A completion sequence left from earlier would otherwise hide the aurora again shortly after
    // it is shown.
    m_summary->cancelCompletion();
    setAuroraCompleting(false);
    setShowAurora(true);
}

// Leaves the duration alone and, unlike finishRecording, arranges the completion itself through
// scheduleLocalSummary, which does nothing in a live window.
void MeetingViewModel::finishLocalRecording()
{
    setPhase(MeetingPhase::review);
    stopTranscriptReveal(true);
    setContentMode(MeetingContentMode::panes);
    setShowSpeakers(false);
    setShowPrivateNotes(false);
    setSummaryStatus(SummaryStatus::processing);
    setLocked(true);
    setLockPulse(m_lockPulse + 1);
    setShowAurora(true);
    scheduleLocalSummary();
}

void MeetingViewModel::scheduleLocalSummary()
{
    if (m_isLive)
        return;
    // Only one local completion may be pending. The work depends on the status being processing
    // when it fires; otherwise completeSummary returns without effect.
    cancel(m_summaryTask);
    m_summaryTask = schedule(kLocalSummaryDelay, [this] {
        m_summaryTask.reset();
        m_summary->completeSummary();
    });
}

// With revealAll every segment counts as revealed, 12 of 12 for instance; without it the counts
// stay where the ticks left them.
void MeetingViewModel::stopTranscriptReveal(bool revealAll)
{
    cancel(m_streamTask);
    if (revealAll) {
        setRevealedSegments(int(m_session.segments.size()));
        setCurrentWords(0);
    }
}

void MeetingViewModel::togglePause()
{
    if (m_isPresentationOnly)
        return;
    // A live window only asks the controls and does not flip the paused flag here; a local one
    // flips the flag and stops or resumes the reveal itself.
    if (m_isLive) {
        m_waveform->setSpeechBump(0);
        if (auto* controls = m_services.controls) {
            if (controls->isMeetingPaused())
                controls->resumeMeeting();
            else
                controls->pauseMeeting();
        }
        return;
    }
    setIsRecordingPaused(!m_isRecordingPaused);
    if (m_isRecordingPaused) {
        m_waveform->setSpeechBump(0);
        cancel(m_streamTask);
    } else {
        startTranscriptReveal(false);
    }
}

void MeetingViewModel::startLiveMeeting()
{
    if (!m_isLive || m_isPresentationOnly || !m_services.controls)
        return;
    setStartError(std::nullopt);
    auto starting = m_services.controls->startMeeting();
    // The model is the context object, so the callback is dropped when the model is destroyed
    // first.
    QCoro::connect(std::move(starting), this, [this](bool started) {
        if (!started)
            setStartError(m_services.controls->statusMessage());
    });
}

void MeetingViewModel::resetToIdle()
{
    if (!m_isLive)
        return;
    if (m_isPlaying)
        m_playback->syncPlayhead(false, m_timing.now());
    m_playback->pausePlayback();
    setPhase(MeetingPhase::idle);
    setSummaryStatus(SummaryStatus::processing);
    setShowAurora(false);
    m_summary->cancelCompletion();
    setAuroraCompleting(false);
    setReviewRecording(std::nullopt);
    // Clears single fields rather than the whole session, so the duration, for one, survives. Each
    // call announces a session of its own, and listeners see the partly cleared ones.
    updateSession([](MeetingSession& s) { s.segments.clear(); });
    updateSession([](MeetingSession& s) { s.summaryBody.clear(); });
    updateSession([](MeetingSession& s) { s.privateNotes.clear(); });
    updateSession([](MeetingSession& s) { s.privateNotesTitle.clear(); });
    updateSession([](MeetingSession& s) { s.name.clear(); });
    setLocked(false);
    m_summary->cancelSummaryRegeneration();
}

void MeetingViewModel::loadReviewRecording(const Recording& recording)
{
    // Builds the session from the recording during this call; the longer overload lets a caller
    // hand in one prepared beforehand.
    loadReviewRecording(recording, MeetingSession::fromRecording(recording));
}

void MeetingViewModel::loadReviewRecording(const Recording& recording, MeetingSession prepared, bool knownNamesFollow,
                                           std::optional<MeetingPreparedMentions> mentions)
{
    // Set while the signals below pass through mixed states; savedMeetingApplied marks the point
    // at which old and new no longer mix.
    m_applyingSavedMeeting = true;
    // The edits of the meeting shown so far go to disk first; their writes
    // are queued per recording ahead of anything the new meeting does.
    auto flushing = flushSummaryWrites();
    QCoro::connect(std::move(flushing), this, [] {});
    setFoundWords(QString());
    setTranscriptSearchText(QString());
    setTranscriptSearchResultCount(0);
    setTranscriptSearchOpen(false);
    setReplacingSavedMeeting(true);
    // Ends any text editing in the panes, so that an editor of the meeting
    // shown so far does not go on editing (or saving into) the next one.
    if (QWidget* active = QApplication::activeWindow()) {
        if (QWidget* focused = active->focusWidget())
            focused->clearFocus();
    }
    if (m_isPlaying)
        m_playback->syncPlayhead(false, m_timing.now());
    m_playback->pausePlayback();
    // Ends a reveal or regeneration without restoring its old text, which belongs to the meeting
    // being left.
    m_summary->cancelSummaryRegeneration();

    MeetingSession next = std::move(prepared);
    std::optional<QString> key;
    if (recording.metadata) {
        // The summary on record wins over the body in the prepared session, and its key tells
        // which template it belongs to.
        auto [body, templateKey] = recording.metadata->currentSummary();
        next.summaryBody = body;
        key = templateKey;
    }
    setDisplayedTemplateKey(key);
    const bool hasSummary = !next.summaryBody.isEmpty();
    const int segments = int(next.segments.size());
    // Another meeting's speakers: none of its colours stand in meanwhile.
    m_mentionIndex.reset();
    std::shared_ptr<RecordingMetadata> knownNameSource;
    if (knownNamesFollow && recording.metadata) {
        // As the meeting was opened: later renames are stored into its metadata.
        knownNameSource = std::make_shared<RecordingMetadata>();
        knownNameSource->speakers = recording.metadata->speakers;
        knownNameSource->attendees = recording.metadata->attendees;
    }
    m_speakers->restart(std::move(knownNameSource));
    // The writer knows the stored texts before setSession announces them, so a reaction to that
    // signal already finds them there.
    m_edits->setStoredNotes(recording.folderPath, {next.name, next.privateNotes, next.privateNotesTitle});
    m_edits->setStoredNotesText(recording.folderPath, key.value_or(QString()), next.summaryBody);
    setSession(std::move(next));
    setReviewRecording(recording);
    setTranscriptPanelTab(TranscriptPanelTab::transcript);
    setRevealedSegments(segments);
    setCurrentWords(0);
    setSpeakerNames({});
    setPlayhead(0);
    setIsPlaying(false);
    setIsRecordingPaused(false);
    setMicMuted(false);
    m_waveform->setSpeechBump(0);
    setPhase(MeetingPhase::review);
    setContentMode(hasSummary ? MeetingContentMode::summary : MeetingContentMode::panes);
    setShowSpeakers(false);
    setShowPrivateNotes(false);
    setSummaryStatus(SummaryStatus::ready);
    setLocked(false);
    // Two loads in one turn of the event loop: the first captures 5, the second raises the count
    // to 6. The first callback then finds 6 and does nothing, and the second one ends the
    // replacing state.
    const int generation = ++m_loadGeneration;
    schedule(0, [this, generation] {
        if (generation == m_loadGeneration)
            setReplacingSavedMeeting(false);
    });
    // A completion still pending from the previous meeting would otherwise change the view and
    // lock of this one.
    m_summary->cancelCompletion();
    setAuroraCompleting(false);
    cancel(m_summaryTask);
    setShowAurora(false);
    // Comes after setSession, which drops the mention colours and raises the mention generation.
    if (mentions)
        adoptPreparedMentions(std::move(*mentions));
    m_applyingSavedMeeting = false;
    emit savedMeetingApplied();
}

// Shares m_loadGeneration with loadReviewRecording, so of several requests only the latest ends
// the replacing state.
void MeetingViewModel::resetTranscriptTools()
{
    setTranscriptSearchText(QString());
    setTranscriptSearchResultCount(0);
    setTranscriptSearchOpen(false);
    setReplacingSavedMeeting(true);
    setShowSpeakers(false);
    setTranscriptPanelTab(TranscriptPanelTab::transcript);
    const int generation = ++m_loadGeneration;
    schedule(0, [this, generation] {
        if (generation == m_loadGeneration)
            setReplacingSavedMeeting(false);
    });
}

// Freezing stops the completion sequence with the glow left as it is; unfreezing takes the glow
// away. Windows that are not presentations are untouched.
void MeetingViewModel::freezePresentation(bool frozen)
{
    if (!m_isPresentationOnly)
        return;
    m_summary->cancelCompletion();
    if (frozen) {
        setWindowTransitioning(true);
    } else {
        setShowAurora(false);
        setAuroraCompleting(false);
    }
}

void MeetingViewModel::toggleSpeakers()
{
    // Opening the panel brings the transcript tab forward; closing it leaves the chosen tab alone.
    if (!m_showSpeakers && m_transcriptPanelTab != TranscriptPanelTab::transcript)
        setTranscriptPanelTab(TranscriptPanelTab::transcript);
    setShowSpeakers(!m_showSpeakers);
}

void MeetingViewModel::forgetDeletedRecording(const QString& folderName)
{
    if (folderName.isEmpty())
        return;
    m_edits->forget(folderName);
}

} // namespace velm
