/*
 * Takes a meeting from idle to recording: checks, microphone choice, session, title, pipeline,
 * microphone tap, live transcript, then timers and the state change. The start is a coroutine on
 * the main thread, so other code runs at its awaits; a weak token tells it afterwards whether the
 * manager still exists. Captured audio leaves the pipeline twice, as a mix for the session and the
 * live transcript, and as separate sources for the speaker labelling. Callbacks that may arrive
 * late carry the meeting number or the session's identity. Refusals pass through one helper that
 * also ends the authorizing phase.
 */
#include "meeting/MeetingManager.h"

#include "audio/SilentMicDetector.h"
#include "history/Recording.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "meeting/MeetingCapturePipeline.h"
#include "meeting/MeetingTranscriptionRoute.h"
#include "util/Logger.h"
#include "util/MainThread.h"

#include <QPointer>

namespace velm {

namespace {

QStringList cleanAttendees(const QStringList& attendees)
{
    QStringList cleaned;
    for (const QString& attendee : attendees) {
        const QString name = MeetingManager::cleanTitle(attendee);
        if (!name.isEmpty())
            cleaned << name;
        // The limit counts kept names, so entries that clean to nothing do not use up places.
        if (cleaned.size() >= MeetingManager::kMaxAttendees)
            break;
    }
    return cleaned;
}

// Keeps absent and empty apart: nullopt stays nullopt, while a text that cleans to nothing comes
// back as a present, empty string.
std::optional<QString> cleanOptional(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return MeetingManager::cleanTitle(*text);
}

} // namespace

// Gives false so that a caller can leave with one co_return. Without a message the status line
// stays as it is, which the microphone failure in startMeeting relies on after setting its own
// text.
bool MeetingManager::refuse(std::optional<QString> message)
{
    if (message)
        setStatusMessage(std::move(message));
    setAuthorizingStart(false);
    return false;
}

QCoro::Task<std::optional<uint32_t>> MeetingManager::queryMicrophone()
{
    MeetingInputDevices& devices = m_deps.devices;
    auto current = withDeviceQueryTimeout(m_deps.scheduler, kDeviceQueryTimeoutSeconds,
                                          [&devices] { return devices.currentInputDevice(); });
    const std::optional<VLAudioDevice> device = co_await std::move(current);
    if (device)
        co_return device->id;
    // Asked once the first query gave no device, with a timeout of its own. If this gives nothing
    // either, the caller gets nullopt and refuses the start.
    auto fallback = withDeviceQueryTimeout(m_deps.scheduler, kDeviceQueryTimeoutSeconds,
                                           [&devices] { return devices.defaultInputDeviceID(); });
    const std::optional<uint32_t> defaultID = co_await std::move(fallback);
    co_return defaultID;
}

QCoro::Task<bool> MeetingManager::startMeeting(std::optional<Mode> mode, std::optional<QString> title,
                                               QStringList attendees, std::optional<QString> calendarEventID,
                                               std::optional<QString> eventTitle)
{
    // The state stays idle until near the end of this coroutine, so the authorizing flag is what
    // turns away a second start during the awaits.
    if (m_state != State::idle || m_isAuthorizingStart)
        co_return false;
    // Lives in the coroutine's frame, not in the manager, so it can still be asked after an await
    // during which the manager was destroyed. No member may be touched before that check.
    const std::weak_ptr<bool> alive = m_alive;
    setStatusMessage(std::nullopt);
    setAuthorizingStart(true);

    // Without this hook, meetings are allowed.
    if (m_deps.organizationAllowsMeetings && !m_deps.organizationAllowsMeetings())
        co_return refuse(tr("Meetings are disabled by your organization."));
    if (m_state != State::idle)
        co_return refuse(std::nullopt);

    Mode meetingMode = m_deps.modes.ensureMeetingMode();
    if (m_deps.modes.meetingModelsNeedSetup(meetingMode))
        co_return refuse(tr("Set up meeting models in the Meetings tab first."));
    if (!m_capturesSystemAudio) {
        m_capturesSystemAudio = true;
        emit capturesSystemAudioChanged(true);
    }
    // Without a mode from the caller, a copy of the meeting mode is used, with diarization on and
    // its activation triggers and shortcut removed. A caller's mode is taken as passed, although
    // the setup check above looks at the meeting mode in both cases.
    if (!mode) {
        meetingMode.diarize = true;
        meetingMode.activationApps.clear();
        meetingMode.activationSites.clear();
        meetingMode.shortcut.reset();
        mode = meetingMode;
    }

    // Both queries are awaited; the main thread keeps running meanwhile.
    auto querying = queryMicrophone();
    const std::optional<uint32_t> deviceID = co_await std::move(querying);
    if (alive.expired())
        co_return false;
    if (!deviceID)
        co_return refuse(tr("No microphone available."));

    // Opened after the microphone is known, so that refusal leaves no session behind. From here on
    // a failed start has to give the session back, as the microphone's catch block does.
    std::shared_ptr<RecordingSession> session = m_deps.sessions.startMeetingSession();
    if (!session)
        co_return refuse(tr("A meeting is already recording."));
    if (m_deps.describeSession) {
        // The meeting mode's own flag says nothing of this recording: what it captures does.
        Mode described = *mode;
        described.useSystemAudio = m_capturesSystemAudio;
        m_deps.describeSession(*session, described);
    }
    m_session = session;
    m_mode = *mode;
    {
        // Reported on the session's writer; the watchdog acts on the main
        // thread and only while this meeting records.
        const QPointer<MeetingCaptureWatchdog> watchdog(m_watchdog.get());
        // Captured by value in the handlers below: a report from meeting 3 that arrives while
        // meeting 4 records still says 3.
        const quint64 meeting = ++m_meetingNumber;
        session->setAudioWriteFailureHandler([watchdog, meeting](const Error&) {
            postToMain([watchdog, meeting] {
                if (watchdog)
                    watchdog->handleAudioWriteFailure(meeting);
            });
        });
        // meta.json holds the transcript checkpoints, the title and the notes.
        const QPointer<MeetingManager> self(this);
        // The session stores these handlers itself, so a shared pointer in them would form a cycle
        // and keep it alive for good.
        const std::weak_ptr<RecordingSession> weakSession = session;
        session->setSaveFailureHandler([self, meeting, weakSession](const QString& error) {
            postToMain([self, meeting, error, weakSession] {
                if (!self)
                    return;
                const auto failed = weakSession.lock();
                self->reportRecordingFailure(meeting, {MeetingRecordingFailure::Kind::notesNotSaved, error,
                                                       failed ? failed->heldWritesCopy() : std::nullopt});
                // A write after the end (the notes, an edit in the review) is
                // tried again until it lands, as the end's own writes are.
                if (const auto ended = weakSession.lock())
                    self->keepUntilWritten(ended, meeting);
            });
        });
        // A full disk or a removed folder: the writes are held and retried.
        session->setStorageEventHandler(
            [self, meeting, weakSession](RecordingSession::StorageEvent event, const QString& detail) {
                postToMain([self, meeting, event, detail, weakSession] {
                    const auto held = weakSession.lock();
                    if (self)
                        self->handleStorageEvent(meeting, event, detail, held ? held->heldWritesCopy() : std::nullopt);
                });
            });
    }
    resetPublishedCapture();
    setStatusMessage(std::nullopt);

    // Title and calendar context.
    auto titling =
        applyTitle(std::move(title), std::move(attendees), std::move(calendarEventID), std::move(eventTitle));
    // Capture starts after this, so a calendar lookup delays the microphone tap, and the title is
    // settled before any audio comes in.
    co_await std::move(titling);
    if (alive.expired())
        co_return false;

    m_isMicMuted = false;
    emit isMicMutedChanged(false);
    setMeetingPaused(false);
    m_micLevel = m_systemLevel = 0;
    setInputLevel(0);
    m_stagedMicBuffers = m_stagedSystemBuffers = 0;
    // What a previous meeting's sources left is not this meeting's.
    m_micArrivals->take(m_deps.scheduler.uptime());
    m_systemArrivals->take(m_deps.scheduler.uptime());
    m_stagedLastMicBufferAt = m_stagedLastSystemBufferAt = QDateTime();
    m_micSilence->reset();
    m_micSilenceCheckPending = true;
    m_ownsSilentMicWarning = false;
    resetTranscript();

    // Made at the first start and reused by later meetings; begin() points it at the new session.
    if (!m_pipeline)
        m_pipeline = m_deps.makePipeline ? m_deps.makePipeline() : std::make_unique<MeetingCapturePipeline>();
    {
        MeetingLiveTranscriptPort* live = &m_deps.liveTranscript;
        // The sink owns a share of the session and does not go through the manager, so the session
        // outlives each chunk handed to it. The write comes before the live transcript sees the
        // same samples.
        m_pipeline->begin(session.get(), m_deps.scheduler.now(), {m_capturesSystemAudio, false},
                          [session, live](const std::vector<float>& mix, qint64 from, qint64 to) {
                              session->writeMeetingChunk(mix);
                              live->append(mix, from, to);
                          });
        MeetingSpeakerLabelling* labelling = &speakerLabelling();
        // Reset before the sources handler is installed, so the first buffers of this meeting do
        // not meet the last one's speaker state.
        labelling->resetStreamingDiarization(session);
        m_callSides->reset();
        m_pipeline->setSourcesHandler([labelling, sides = m_callSides](const std::vector<float>& microphone,
                                                                       const std::vector<float>& system, qint64 from,
                                                                       qint64 to) {
            sides->feed(microphone, system, from);
            labelling->feedCapture(microphone, system, from, to);
        });
    }

    // The microphone.
    try {
        auto registering = m_deps.microphone.addTap(*deviceID, makeMicrophoneTap(session.get()));
        const QUuid tap = co_await std::move(registering);
        if (alive.expired()) {
            co_return false;
        }
        // Kept so that stopMeeting can remove the tap.
        m_micTapID = tap;
    } catch (const std::exception& error) {
        if (alive.expired())
            co_return false;
        // The state is still idle here, so stopMeeting would do nothing and the start is undone by
        // hand: the pipeline is closed and drained before its session is discarded. Nothing is
        // awaited, since C++ does not allow co_await in a catch block.
        m_pipeline->stopAccepting();
        m_pipeline->drain(true);
        logError("[Meeting] Mic subscribe failed", error);
        setStatusMessage(tr("Couldn't start the microphone. Try again."));
        m_deps.sessions.discardMeeting();
        m_session.reset();
        co_return refuse(std::nullopt);
    }

    // The live transcript; the meeting records even when it cannot run.
    setVoiceModelSwitchNotice(std::nullopt);
    setLiveVoiceModel(m_deps.modes.voiceModel(m_mode.voiceModelID));
    if (m_liveVoiceModel) {
        // Started but not awaited: a QCoro task runs on after its handle is dropped, so loading
        // the model does not hold up the recording.
        auto preloading = preloadVoiceModel(*m_liveVoiceModel, false);
        Q_UNUSED(preloading);
    }
    // Each route other than chunked counts as realtime.
    const bool realtime = routeForVoiceModel(m_mode.voiceModelID) != MeetingTranscriptionRoute::chunked;
    if (m_usesRealtimeTranscription != realtime) {
        m_usesRealtimeTranscription = realtime;
        emit usesRealtimeTranscriptionChanged(realtime);
    }
    {
        const std::weak_ptr<bool> weakAlive = m_alive;
        // Compared as an address, not dereferenced, so it need not keep the session alive.
        const RecordingSession* identity = session.get();
        m_deps.liveTranscript.setChunkFailureHandler([this, weakAlive, meeting = m_meetingNumber](QString detail) {
            if (!weakAlive.expired())
                reportRecordingFailure(meeting, {MeetingRecordingFailure::Kind::chunkNotTranscribed, detail});
        });
        // The stop reads this flag: when false, it keeps the transcript already held instead of
        // draining the port.
        m_liveTranscriptRunning = m_deps.liveTranscript.start(
            session, m_mode, m_liveVoiceModel, [this, weakAlive, identity](MeetingLiveTranscriptPort::Update update) {
                // Results of an earlier meeting are dropped.
                if (weakAlive.expired() || m_session.get() != identity)
                    return;
                applyLiveTranscriptUpdate(std::move(update));
            });
    }

    m_deps.devices.liftPlaybackSuppressionForMeeting();
    if (m_capturesSystemAudio)
        subscribeSystemAudio();
    // Begun before the timers, because the health timer calls into the watchdog.
    m_watchdog->begin(m_meetingNumber);
    startTimers();
    // Set before the state, so code that reacts to recording finds the start time in place.
    setRecordingStartedAt(m_deps.scheduler.now());
    setState(State::recording);
    // Dictation that took the microphone before this meeting recorded is passed on by hand.
    if (m_deps.sessions.isDictationMicActive())
        dictationMicrophoneChanged(true);
    // The meeting joins the history at its end: its labels' locale data is
    // loaded now, while the user talks, rather than as the end is shown.
    prepareRecordingLabelFormats();
    // A refusal at once is told by the recording meeting's window.
    if (m_deps.sleepGuard)
        m_deps.sleepGuard->preventIdleSleep([this, alive = std::weak_ptr<bool>(m_alive), meeting = m_meetingNumber] {
            if (!alive.expired())
                tellSleepNotPrevented(meeting);
        });
    if (m_deps.neighbours)
        m_deps.neighbours->meetingRecordingDidStart(m_recordingStartedAt);
    // Runs in the same turn as the state change, ahead of the activation that
    // noteSpeakerStateChange posts for a later one.
    subscribeToSpeakerSpans();
    auto preparing = speakerLabelling().prepareDiarizationWhileRecording(session);
    Q_UNUSED(preparing);
    // Lowered after the state left idle, so there is no moment at which the guard at the top would
    // let a second start in.
    setAuthorizingStart(false);
    co_return true;
}

QCoro::Task<void> MeetingManager::applyTitle(std::optional<QString> title, QStringList attendees,
                                             std::optional<QString> calendarEventID, std::optional<QString> eventTitle)
{
    const std::weak_ptr<bool> alive = m_alive;
    // The calendar is asked when there is neither a title nor an event ID: a start titled "Sync"
    // skips it, an empty title does not. The event then supplies titles and ID, but its attendees
    // are used only if the caller passed none.
    if ((!title || title->isEmpty()) && !calendarEventID && m_deps.calendar) {
        auto lookup = m_deps.calendar->meetingEvent(m_deps.scheduler.now());
        const std::optional<MeetingCalendarEvent> event = co_await std::move(lookup);
        if (alive.expired())
            co_return;
        if (event) {
            title = event->title;
            eventTitle = event->title;
            calendarEventID = event->id;
            if (attendees.isEmpty())
                attendees = event->attendees;
        }
    }
    // Cleaned after the lookup, so calendar texts get the same treatment as the caller's.
    title = cleanOptional(title);
    eventTitle = cleanOptional(eventTitle);
    attendees = cleanAttendees(attendees);
    if (calendarEventID)
        calendarEventID = calendarEventID->left(kMaxTitleLength);

    // The published titles use an empty string for no title, while the session is still given the
    // absent value.
    const QString startTitle = title.value_or(QString());
    if (m_startTitle != startTitle) {
        m_startTitle = startTitle;
        emit startTitleChanged(startTitle);
    }
    if (m_liveTitle != startTitle) {
        m_liveTitle = startTitle;
        emit liveTitleChanged(startTitle);
    }
    // Overwritten even when empty, or the notes would get the previous meeting's attendees.
    // finishStoppedMeeting copies these into its request.
    m_summaryContext.calendarTitle = eventTitle;
    m_summaryContext.attendees = attendees;
    m_summaryContext.userName.reset();
    if (m_detectedCallTitle) {
        m_detectedCallTitle.reset();
        emit detectedCallTitleChanged(QString());
    }
    // An event title alone does not count as a detail, but an event ID does, even without a title.
    const bool hasDetails = !startTitle.isEmpty() || !attendees.isEmpty() || calendarEventID.has_value();
    if (hasDetails && m_session)
        m_session->updateMeetingDetails(title, attendees, calendarEventID, eventTitle);
}

// Each value is compared first, so a signal goes out only for a real change.
void MeetingManager::resetPublishedCapture()
{
    if (m_micBuffersReceived != 0) {
        m_micBuffersReceived = 0;
        emit micBuffersReceivedChanged(0);
    }
    if (m_systemBuffersReceived != 0) {
        m_systemBuffersReceived = 0;
        emit systemBuffersReceivedChanged(0);
    }
    if (m_lastMicBufferAt.isValid()) {
        m_lastMicBufferAt = QDateTime();
        emit lastMicBufferAtChanged(m_lastMicBufferAt);
    }
    if (m_lastSystemBufferAt.isValid()) {
        m_lastSystemBufferAt = QDateTime();
        emit lastSystemBufferAtChanged(m_lastSystemBufferAt);
    }
    // The stream counts as alive at the start of a meeting.
    if (!m_systemStreamAlive) {
        m_systemStreamAlive = true;
        emit systemStreamAliveChanged(true);
    }
    if (m_systemStreamError) {
        m_systemStreamError.reset();
        emit systemStreamErrorChanged(QString());
    }
}

void MeetingManager::resetTranscript()
{
    // Both belong to an earlier meeting, whose notes may have been finished after it ended.
    if (m_partialSummary) {
        m_partialSummary.reset();
        emit partialSummaryChanged();
    }
    if (m_lastSummary) {
        m_lastSummary.reset();
        emit lastSummaryChanged();
    }
    setTranscriptState(QString(), {}, std::nullopt);
    // The speaker-labelled window transcript starts over.
    invalidateTranscript();
}

void MeetingManager::startTimers()
{
    MeetingCapturePipeline* pipeline = m_pipeline.get();
    // Holds a bare pointer to the pipeline, which stays valid because the pipeline is kept between
    // meetings and the stop resets this timer.
    m_flushTimer = m_deps.scheduler.repeat(kFlushIntervalSeconds, [pipeline] { pipeline->flushSoon(); });
    paceCaptureLevels(false);
    m_healthTimer = m_deps.scheduler.repeat(kHealthIntervalSeconds, [this] { m_watchdog->checkCaptureHealth(); });
}

} // namespace velm
