/*
 * Carries values between the live source and the window's model through Qt signal handlers, and
 * drives one meeting by the source's state. Entering recording clears what the previous meeting
 * left, processing stores the typed notes, and the step from processing to idle starts a coroutine
 * that prepares the audio. Summaries that arrive before that audio is installed wait in the
 * pending members, and m_audioFinalized opens the way for them. Slow work carries the value of
 * m_playbackRevision it started with, so a reset in between makes its result stale. Transcript
 * rebuilds have their own path, with a throttle and a pending flag for rebuilds the row builder
 * defers.
 */
#include "ui/meeting/MeetingLiveBridge.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingSession.h"
#include "meeting/session/MeetingPlaybackEngine.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/MeetingWaveformState.h"
#include "util/MainThread.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>

#include <cmath>

namespace velm {

namespace {

// Copies field by field, so a field added to both structs reaches the window only if it is copied
// here too. The title is what applyPendingSummary falls back to for a meeting without a name.
MeetingSummaryOutput summaryOutputOf(const MeetingNotesResult& result)
{
    MeetingSummaryOutput output;
    output.title = result.title;
    output.summaryBody = result.summaryBody;
    output.succeeded = result.succeeded;
    output.rawResponse = result.rawResponse;
    output.prompt = result.prompt;
    output.processingTime = result.processingTime;
    output.languageModel = result.languageModel;
    output.generatedTitle = result.generatedTitle;
    return output;
}

// An empty text counts as blank, because all_of holds for an empty range. A line break or any
// other character counts as content: " \t" is blank, " \n" is not.
bool isBlankOfSpacesAndTabs(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// Does nothing when there is no prepared audio or its path is empty, so callers can pass whatever
// they hold. The result of the removal is ignored.
void removePreparedFile(const std::optional<MeetingPreparedAudio>& prepared)
{
    if (prepared && !prepared->path.isEmpty())
        QFile::remove(prepared->path);
}

} // namespace

// The model and the source are held by reference and must outlive the bridge. The connections are
// made before the handlers first run, so changes those first runs cause in the model already reach
// the handlers.
MeetingLiveBridge::MeetingLiveBridge(MeetingViewModel& model, MeetingLiveSource& source, MeetingTiming timing,
                                     Services services, QObject* parent)
    : QObject(parent), m_model(model), m_source(source), m_timing(std::move(timing)), m_services(std::move(services))
{
    using Source = MeetingLiveSource;
    // The flag follows the source only while the model is live, and is set only when the two
    // differ.
    auto realtime = [this] {
        if (m_model.isLive() && m_model.usesRealtimeTranscription() != m_source.usesRealtimeTranscription())
            m_model.setUsesRealtimeTranscription(m_source.usesRealtimeTranscription());
    };
    // updateSpeechBump returns early while the recording is paused, so the bump has to be brought
    // to zero here; otherwise it would stand at its last value for the whole pause.
    auto paused = [this] {
        m_model.setIsRecordingPaused(m_source.isMeetingPaused());
        if (m_source.isMeetingPaused())
            m_model.waveform().setSpeechBump(0);
    };
    // A detected call title fills in only a blank name; a name that the user or the start title
    // gave stays. The session is changed as a copy and handed back whole through setSession.
    auto callTitle = [this] {
        const auto title = m_source.detectedCallTitle();
        if (title && isBlankOfSpacesAndTabs(m_model.session().name)) {
            MeetingSession next = m_model.session();
            next.name = *title;
            m_model.setSession(std::move(next));
        }
    };
    auto offerName = [this] {
        // Every distinct name goes back to the controller, which keeps it
        // only while recording.
        if (m_model.session().name == m_lastOfferedName)
            return;
        // The name is remembered before it is offered, so if the offer leads back here through a
        // model signal, the comparison above ends the round.
        m_lastOfferedName = m_model.session().name;
        m_source.renameLiveTitle(m_lastOfferedName);
    };
    auto muted = [this] { m_model.setMicMuted(m_source.isMicMuted()); };
    auto level = [this] { updateSpeechBump(m_source.inputLevel()); };
    auto startedAt = [this] { m_model.setRecordingStartedAt(m_source.recordingStartedAt()); };

    connect(&source, &Source::usesRealtimeTranscriptionChanged, this, realtime);
    connect(&source, &Source::stateChanged, this, &MeetingLiveBridge::handleStateChange);
    connect(&source, &Source::transcriptChanged, this, &MeetingLiveBridge::transcriptSourcesChanged);
    connect(&source, &Source::isMeetingPausedChanged, this, paused);
    // A rebuild that was deferred is made up once the window's transition ends. The flag is
    // cleared before the call because rebuildTranscript sets it again if the rows are deferred
    // once more.
    connect(&model, &MeetingViewModel::windowTransitioningChanged, this, [this] {
        if (!m_model.windowTransitioning() && m_transcriptRebuildPending) {
            m_transcriptRebuildPending = false;
            rebuildTranscript();
        }
    });
    connect(&model, &MeetingViewModel::genieArmedChanged, this, &MeetingLiveBridge::windowPresenceChanged);
    // The flag is taken and cleared in one step, so a single settling of writes causes at most one
    // refresh, and a request made during that refresh is kept for the next one.
    connect(&model, &MeetingViewModel::writesSettled, this, [this] {
        if (std::exchange(m_reviewReadAfterEdits, false))
            refreshReviewRecording();
    });
    connect(&source, &Source::detectedCallTitleChanged, this, callTitle);
    connect(&model, &MeetingViewModel::sessionChanged, this, offerName);
    connect(&model, &MeetingViewModel::sessionNotesChanged, this, offerName);
    connect(&source, &Source::isMicMutedChanged, this, muted);
    connect(&source, &Source::inputLevelChanged, this, level);
    connect(&source, &Source::recordingStartedAtChanged, this, startedAt);
    connect(&source, &Source::partialSummaryChanged, this, &MeetingLiveBridge::receivePartialSummary);
    connect(&source, &Source::lastSummaryChanged, this, &MeetingLiveBridge::receiveSummary);

    // Every handler runs once with the current values, as a subscription to
    // a published value would.
    realtime();
    handleStateChange();
    transcriptSourcesChanged();
    paused();
    windowPresenceChanged();
    callTitle();
    // The first offer is made directly, not through offerName: m_lastOfferedName starts empty, so
    // an empty name would be taken as already offered. It comes after callTitle, so a title filled
    // in there is the one offered.
    m_lastOfferedName = m_model.session().name;
    m_source.renameLiveTitle(m_lastOfferedName);
    muted();
    level();
    startedAt();
    receivePartialSummary();
    receiveSummary();
}

MeetingLiveBridge::~MeetingLiveBridge()
{
    // Both timers are cancelled with the bridge. Their callbacks also hold a QPointer, so one that
    // still ran would find it null.
    if (m_throttle)
        m_throttle->cancel();
    if (m_minimumProcessing)
        m_minimumProcessing->cancel();
}

// Acts on the state the source has now and remembers it for the next call. The previous state
// matters for idle alone: the constructor's first call with an idle source finds idle before it
// and starts no finalization.
void MeetingLiveBridge::handleStateChange()
{
    using State = MeetingLiveSource::State;
    const State old = m_lastState;
    const State now = m_source.state();
    m_lastState = now;
    switch (now) {
    case State::recording:
        // Row state, playback and waiting summaries of the previous meeting are dropped before the
        // model is reset, so none of them can show up in the new one.
        m_rows.reset();
        resetPlayback();
        m_audioFinalized = false;
        m_pendingSummary.reset();
        m_pendingPartialSummary.reset();
        m_model.resetForLiveMeeting();
        {
            // The start title goes in after the model's reset, into the session that the reset
            // leaves behind.
            MeetingSession next = m_model.session();
            next.name = m_source.startTitle();
            m_model.setSession(std::move(next));
        }
        // While it records, what the user types reaches the recording's
        // meta.json through the recording's own writer.
        m_model.setLiveNotesSink(
            QString::number(++m_liveMeetings),
            [source = QPointer(&m_source)](const MeetingNotesDraft& notes, std::function<void(bool)> done) {
                if (!source) {
                    done(false);
                    return;
                }
                source->saveWindowNotes(notes.name, notes.privateNotes, notes.privateNotesTitle, std::move(done));
            });
        break;
    case State::processing: {
        // The window's name and private notes belong to the recording before
        // its notes are written from them: what waits is written now, and
        // the name as shown (a call's title may have filled it) with it.
        auto flushing = m_model.flushSummaryWrites();
        QCoro::connect(std::move(flushing), this, [] {});
        const MeetingSession& shown = m_model.session();
        if (const auto session = m_source.session()) {
            m_source.saveWindowNotes(shown.name, shown.privateNotes, shown.privateNotesTitle, {});
            // The review's later edits start from what the recording was given here.
            if (session->folderPath())
                m_model.editsWriter().setStoredNotes(*session->folderPath(),
                                                     {shown.name, shown.privateNotes, shown.privateNotesTitle});
        }
        // The start of processing is stamped here, and finalizePlayback measures the minimum
        // display time from it.
        m_processingBeganAt = m_timing.now();
        m_model.finishRecording(QDateTime::currentDateTimeUtc());
        m_model.playback().beginPreparingPlayback();
        break;
    }
    case State::idle:
        // The notes sink is taken away in idle whatever came before, while finalizing needs
        // processing as the previous state. A recording that goes straight to idle therefore
        // starts none.
        m_model.setLiveNotesSink({}, {});
        if (old == State::processing)
            beginFinalizing();
        break;
    }
}

// For example, changes at 0, 50 and 120 ms give two rebuilds: one at 0 ms, and one at about 200 ms
// that covers the other two and opens a new window.
void MeetingLiveBridge::transcriptSourcesChanged()
{
    // The first change passes at once; within the next 200 ms changes only
    // mark that one more rebuild, with the latest values, is due.
    if (m_throttle) {
        m_throttledChange = true;
        return;
    }
    rebuildTranscript();
    m_throttle = m_timing.scheduler.schedule(kTranscriptThrottle, [self = QPointer(this)] {
        if (self)
            self->throttleWindowEnded();
    });
}

void MeetingLiveBridge::throttleWindowEnded()
{
    // The handle has to be dropped first, because transcriptSourcesChanged takes a held handle as
    // a running window and would only mark the change again. Without a marked change nothing is
    // scheduled, and the next one passes at once.
    m_throttle.reset();
    if (!m_throttledChange)
        return;
    m_throttledChange = false;
    transcriptSourcesChanged();
}

// Makes up a deferred rebuild as soon as the window is visible or the genie is armed. Without an
// isWindowVisible service the window counts as hidden.
void MeetingLiveBridge::windowPresenceChanged()
{
    const bool visible = m_services.isWindowVisible && m_services.isWindowVisible();
    if ((visible || m_model.genieArmed()) && m_transcriptRebuildPending) {
        m_transcriptRebuildPending = false;
        rebuildTranscript();
    }
}

// Gathers the source's and the window's state, lets m_rows decide, and writes back only the parts
// of the result that are set. A deferred outcome leaves the pending flag for the transition and
// presence handlers; any other outcome but applied changes nothing.
void MeetingLiveBridge::rebuildTranscript()
{
    ++m_rebuilds;
    const QStringList known = m_model.session().knownSpeakerNames;
    const bool recording = m_source.state() == MeetingLiveSource::State::recording;
    // Outside recording no hypothesis is passed on, so the rows are then built from the window's
    // segments without a draft.
    const std::optional<RecordingSegment> hypothesis =
        recording ? m_source.hypothesisSegment() : std::optional<RecordingSegment>();
    const MeetingLiveTranscriptRows::Source source{recording, m_source.windowTranscriptSegments(), hypothesis,
                                                   m_source.knownSpeakerNames()};
    const MeetingLiveTranscriptRows::Shown shown{m_model.isLive(),
                                                 m_model.phase(),
                                                 m_model.windowTransitioning(),
                                                 m_services.isWindowVisible && m_services.isWindowVisible(),
                                                 m_model.genieArmed(),
                                                 m_model.session().segments,
                                                 known,
                                                 m_model.realtimeDraftRowID()};
    auto result = m_rows.rebuild(source, shown);
    if (result.outcome == MeetingLiveTranscriptRows::Outcome::deferred) {
        m_transcriptRebuildPending = true;
        return;
    }
    if (result.outcome != MeetingLiveTranscriptRows::Outcome::applied)
        return;
    if (result.knownSpeakerNames || result.segments) {
        MeetingSession next = m_model.session();
        if (result.knownSpeakerNames)
            next.knownSpeakerNames = *result.knownSpeakerNames;
        if (result.segments)
            next.segments = std::move(*result.segments);
        // The count is taken before the session is moved away. The revealed count is set after the
        // new segments are in the model, so it never runs ahead of them.
        const int rows = int(next.segments.size());
        m_model.setSession(std::move(next));
        if (result.segments)
            m_model.setRevealedSegments(rows);
    }
    if (result.draftRowID)
        m_model.setRealtimeDraftRowID(*result.draftRowID);
}

void MeetingLiveBridge::beginFinalizing()
{
    // The revision is taken before any work starts; a resetPlayback from here on makes it differ,
    // and the finalization then discards its result.
    const int revision = m_playbackRevision;
    auto session = m_source.lastFinishedSession();
    if (session && session->folderPath() && m_services.history) {
        // The file is what is on disk so far; the session's record, which
        // its final transcript may still be on the way to, follows.
        auto recording = m_services.history->loadRecording(*session->folderPath());
        m_model.setReviewRecording(recording);
        m_model.setDisplayedTemplateKey(recording && recording->metadata ? recording->metadata->currentSummary().second
                                                                         : std::nullopt);
        // The session's record is asked for only when the file loaded, because the reply is
        // dropped unless the review already holds a recording of the same folder.
        if (recording)
            readReviewFromSession(*session);
    }
    auto finalizing = finalizePlayback(std::move(session), revision);
    QCoro::connect(std::move(finalizing), this, [] {});
}

// Finalizing may go on only if no reset has happened, the source is still idle and the window
// still shows the review. It is asked again after every wait, since each of these can change
// meanwhile.
bool MeetingLiveBridge::finalizationIsCurrent(int revision) const
{
    return m_playbackRevision == revision && m_source.state() == MeetingLiveSource::State::idle &&
           m_model.phase() == MeetingPhase::review;
}

// Runs to its end without a session or a prepareAudio service too: prepared then stays empty, and
// installPreparedAudio still ends the preparing state and releases waiting summaries.
QCoro::Task<void> MeetingLiveBridge::finalizePlayback(std::shared_ptr<RecordingSession> session, int revision)
{
    std::optional<MeetingPreparedAudio> prepared;
    if (session && session->folderPath() && m_services.prepareAudio) {
        // The bridge may be destroyed while the coroutine is suspended, so after the co_await no
        // member may be touched before this pointer is checked.
        QPointer self(this);
        // Decoding left from an earlier finalization is asked to stop before its stop source is
        // replaced.
        if (m_finalizeStop)
            m_finalizeStop->request_stop();
        m_finalizeStop = std::make_shared<std::stop_source>();
        const QString audio = QDir(*session->folderPath()).filePath(QStringLiteral("output.ogg"));
        // Only the file is read: the session is not held while its audio is
        // prepared, so a late end of this task never ends the session after
        // the services it writes through are gone.
        session.reset();
        auto preparing = m_services.prepareAudio(audio, m_finalizeStop->get_token());
        prepared = co_await preparing;
        if (!self) {
            removePreparedFile(prepared);
            co_return;
        }
    }
    if (!finalizationIsCurrent(revision)) {
        removePreparedFile(prepared);
        co_return;
    }
    // The window shows processing for at least 3 s from its start, however
    // quickly the audio is ready.
    const double elapsed = m_processingBeganAt ? m_timing.now() - *m_processingBeganAt : kMinimumProcessing;
    if (elapsed < kMinimumProcessing) {
        if (m_minimumProcessing)
            m_minimumProcessing->cancel();
        m_minimumProcessing =
            m_timing.scheduler.schedule(kMinimumProcessing - elapsed, [self = QPointer(this), prepared, revision] {
                if (!self) {
                    removePreparedFile(prepared);
                    return;
                }
                self->m_minimumProcessing.reset();
                self->installPreparedAudio(prepared, revision);
            });
        co_return;
    }
    installPreparedAudio(std::move(prepared), revision);
}

// Checks the revision again, because the delayed path arrives here well after the coroutine's own
// check. Missing audio or an engine that cannot be made does not stop the rest: the review opens
// without a player and still gets its summary.
void MeetingLiveBridge::installPreparedAudio(std::optional<MeetingPreparedAudio> prepared, int revision)
{
    if (!finalizationIsCurrent(revision)) {
        removePreparedFile(prepared);
        return;
    }
    if (prepared) {
        m_model.playback().applyPreparedAudio(prepared->duration, prepared->waveform);
        // The main engine is made with ownsFile true and the sample engine, on the same file, with
        // false. When there is no main engine nobody has taken the file over, so it is removed
        // here.
        m_playback = m_services.makeEngine ? m_services.makeEngine(*prepared, true) : nullptr;
        if (m_playback) {
            m_samplePlayback = m_services.makeEngine(*prepared, false);
            attachLivePlayback();
        } else {
            removePreparedFile(prepared);
        }
    }
    m_model.playback().finishPreparingPlayback();
    // This must be set before applyPendingSummary, which returns while it is false. A waiting
    // partial text is shown only if no final summary waits, since the final one would replace it
    // at once.
    m_audioFinalized = true;
    if (m_model.acceptsLiveSummary && m_pendingPartialSummary && !m_pendingSummary)
        m_model.summary().applySummary(*m_pendingPartialSummary);
    applyPendingSummary();
}

// The model's playback gets callbacks that look up the engine at each call, through a guarded
// pointer. A call that comes after the engine or the bridge is gone does nothing, and a state
// query then returns a default state.
void MeetingLiveBridge::attachLivePlayback()
{
    QPointer self(this);
    m_model.playback().livePlay = [self](double seconds) {
        if (self && self->m_playback)
            self->m_playback->play(seconds);
    };
    // Seeking is the same call as playing from a position, so a seek through this callback also
    // starts the engine.
    m_model.playback().liveSeek = m_model.playback().livePlay;
    m_model.playback().livePause = [self] {
        if (self && self->m_playback)
            self->m_playback->pause();
    };
    m_model.playback().liveSetRate = [self](float rate) {
        if (self && self->m_playback)
            self->m_playback->setRate(rate);
    };
    m_model.playback().livePlaybackState = [self]() -> MeetingViewModel::PlayerState {
        if (!self || !self->m_playback)
            return {};
        const auto state = self->m_playback->playbackState();
        return {state.position, state.playing};
    };
    // A new engine does not know the speed chosen in the window, so it is given it here; later
    // changes come through liveSetRate.
    if (m_playback)
        m_playback->setRate(float(playbackRate(m_model.speed())));
    if (m_samplePlayback) {
        m_model.playback().samplePlay = [self](double seconds) {
            if (self && self->m_samplePlayback)
                self->m_samplePlayback->play(seconds);
        };
        m_model.playback().samplePause = [self] {
            if (self && self->m_samplePlayback)
                self->m_samplePlayback->pause();
        };
        m_model.playback().samplePlaybackState = [self]() -> MeetingViewModel::PlayerState {
            if (!self || !self->m_samplePlayback)
                return {};
            const auto state = self->m_samplePlayback->playbackState();
            return {state.position, state.playing};
        };
    }
}

// The revision goes up first, which makes any finalization under way stale: one started under 4
// finds 5 and throws its result away. Calling this with nothing to play is fine, as each engine
// and handle is checked first.
void MeetingLiveBridge::resetPlayback()
{
    ++m_playbackRevision;
    if (m_finalizeStop) {
        m_finalizeStop->request_stop();
        m_finalizeStop.reset();
    }
    if (m_minimumProcessing) {
        m_minimumProcessing->cancel();
        m_minimumProcessing.reset();
    }
    // The speaker sample is stopped while its callbacks and engine still exist; only then are they
    // taken away.
    m_model.playback().stopSpeakerSample();
    m_model.playback().samplePlay = nullptr;
    m_model.playback().samplePause = nullptr;
    m_model.playback().samplePlaybackState = nullptr;
    m_samplePlayback.reset();
    if (m_playback) {
        m_playback->pause();
        m_playback.reset();
    }
    // The playhead is brought up to date as not playing before the playback state is paused. The
    // live callbacks are still set at this point but find no engine, and are cleared afterwards.
    if (m_model.isPlaying())
        m_model.playback().syncPlayhead(false, m_timing.now());
    m_model.playback().pausePlayback();
    m_model.playback().livePlay = nullptr;
    m_model.playback().livePause = nullptr;
    m_model.playback().liveSeek = nullptr;
    m_model.playback().liveSetRate = nullptr;
    m_model.playback().livePlaybackState = nullptr;
    m_audioFinalized = false;
}

// A summary counts only for the meeting that finished last, and only in the review. The session is
// compared by identity, and both pointers must be set, because two empty ones would compare equal.
bool MeetingLiveBridge::acceptsSummaryOf(const std::weak_ptr<RecordingSession>& session) const
{
    if (!m_model.isLive() || !m_model.acceptsLiveSummary || m_model.phase() != MeetingPhase::review)
        return false;
    const auto tagged = session.lock();
    const auto finished = m_source.lastFinishedSession();
    return tagged && finished && tagged == finished;
}

void MeetingLiveBridge::receivePartialSummary()
{
    const auto partial = m_source.partialSummary();
    // A final summary that is waiting takes precedence, so a partial text arriving after it is
    // dropped.
    if (!partial || !acceptsSummaryOf(partial->session) || m_pendingSummary)
        return;
    // Each partial text replaces the one before. Until the audio is finalized it is only kept, and
    // installPreparedAudio shows the latest.
    m_pendingPartialSummary = partial->text;
    if (m_audioFinalized)
        m_model.summary().applySummary(partial->text);
}

void MeetingLiveBridge::receiveSummary()
{
    const auto summary = m_source.lastSummary();
    if (!summary || !acceptsSummaryOf(summary->session))
        return;
    // The result is stored first and then applied through the shared path: at once if the audio is
    // finalized, otherwise when installPreparedAudio gets there.
    m_pendingSummary = summary->value;
    applyPendingSummary();
}

// The session must have a folder path, which both callers check. The reply is posted to the main
// thread, where the model may be used, and counts only if it belongs to the latest read and the
// same folder: once read 8 is asked, a late reply to read 7 is dropped.
void MeetingLiveBridge::readReviewFromSession(RecordingSession& session)
{
    const int read = ++m_reviewReads;
    const int edits = m_model.speakers().speakerEdits();
    // Taken when the read is asked, together with the edit count, so that the reply can tell
    // whether the record may lack an edit made in the window.
    const bool settled = m_model.writesInFlight() == 0;
    const QString folderPath = *session.folderPath();
    session.readMetadata([self = QPointer(this), read, edits, settled, folderPath](RecordingMetadata record) {
        postToMain([self, read, edits, settled, folderPath, record = std::move(record)]() mutable {
            if (!self || read != self->m_reviewReads || !self->m_model.reviewRecording() ||
                self->m_model.reviewRecording()->folderPath != folderPath)
                return;
            // A speaker edit made since the read was asked, or still on its
            // way then, may have reached the record after it (a merge
            // renumbers): this copy would undo it.
            if (!settled || self->m_model.speakers().speakerEdits() != edits) {
                self->readReviewAfterEdits();
                return;
            }
            // Names given in the window since the read was asked are on
            // their way to the record behind it: they stay given.
            HistoryManager::applySpeakerRenames(self->m_model.speakerNames(), record);
            // The template key is read before the record is moved into the review recording.
            const auto current = record.currentSummary().second;
            self->m_model.setReviewRecording(Recording::fromMetadata(folderPath, std::move(record)));
            self->m_model.setDisplayedTemplateKey(current);
        });
    });
}

// With writes still in flight the read waits for writesSettled, since a record read now could
// again miss them. With none left no such signal may be due, so the refresh happens directly.
void MeetingLiveBridge::readReviewAfterEdits()
{
    if (m_model.writesInFlight() > 0) {
        m_reviewReadAfterEdits = true;
        return;
    }
    refreshReviewRecording();
}

void MeetingLiveBridge::refreshReviewRecording()
{
    if (!m_model.reviewRecording() || !m_services.history)
        return;
    // While its session lives, the record is the session's, not the file's
    // (which a full disk may keep behind).
    const auto session = m_source.lastFinishedSession();
    if (session && session->folderPath() == m_model.reviewRecording()->folderPath) {
        readReviewFromSession(*session);
        return;
    }
    // A file that cannot be loaded leaves the review's present copy as it is.
    auto fresh = m_services.history->loadRecording(m_model.reviewRecording()->folderPath);
    if (!fresh)
        return;
    m_model.setReviewRecording(fresh);
    m_model.setDisplayedTemplateKey(fresh->metadata ? fresh->metadata->currentSummary().second : std::nullopt);
}

// Called both when a summary arrives and when the audio is installed; whichever comes second finds
// all conditions met and applies it.
void MeetingLiveBridge::applyPendingSummary()
{
    if (!m_audioFinalized || !m_pendingSummary || m_model.phase() != MeetingPhase::review ||
        !m_model.acceptsLiveSummary)
        return;
    // The output is a copy of its own, so the pending members can be cleared before it is used.
    // Clearing them keeps a later call from applying the same summary again.
    const MeetingSummaryOutput output = summaryOutputOf(*m_pendingSummary);
    m_pendingSummary.reset();
    m_pendingPartialSummary.reset();
    refreshReviewRecording();
    // Only an empty name is filled with the summary's title; unlike with a call title, a name of
    // spaces stays. A failed summary may still give the meeting its name this way.
    auto fillEmptyName = [&] {
        if (m_model.session().name.isEmpty()) {
            MeetingSession next = m_model.session();
            next.name = output.title;
            m_model.setSession(std::move(next));
        }
    };
    if (output.succeeded) {
        if (m_model.isStreamingSummary()) {
            fillEmptyName();
            // The final flag is set before the text is handed over, so that streamSummary already
            // finds it set when it runs.
            m_model.summary().streamedSummaryIsFinal = true;
            m_model.summary().streamSummary(output.summaryBody);
        } else {
            m_model.summary().applyFinalSummary(output);
            m_model.summary().completeSummary();
        }
        return;
    }
    m_model.summary().finishFailedSummary();
    fillEmptyName();
}

// Level changes count only while a live, unpaused recording is shown in a focused window that is
// not in transition. A missing visibility or focus service counts as not shown.
void MeetingLiveBridge::updateSpeechBump(float level)
{
    if (!m_model.isLive() || m_source.state() != MeetingLiveSource::State::recording || m_model.isRecordingPaused() ||
        m_model.windowTransitioning())
        return;
    const bool shown = m_services.isWindowVisible && m_services.isWindowVisible() && m_services.isWindowFocused &&
                       m_services.isWindowFocused();
    if (!shown)
        return;
    // The level is tripled and capped at 1: 0.2 gives 0.6, while 0.4 would give 1.2 and becomes
    // 1.0.
    const double bump = std::min(double(level) * 3.0, 1.0);
    auto& waveform = m_model.waveform();
    // Any rise renews lastWordTime, even one too small to move the bump. From 0.60 to 0.61 the
    // time is renewed but the bump stays, as steps under 0.02 are not passed on.
    if (bump > waveform.speechBump())
        waveform.lastWordTime = m_timing.now();
    if (std::abs(bump - waveform.speechBump()) >= 0.02)
        waveform.setSpeechBump(bump);
}

} // namespace velm
