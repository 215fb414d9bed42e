/*
 * Carries captured audio from the delivery threads into the shared pipeline and turns what arrived
 * into meter levels, counters and warnings on the main thread. The buffer callbacks hold the
 * capture gate, offer samples to the pipeline and note the result in an arrivals object. The main
 * thread drains those objects from the level timer, or sooner when a noted buffer asks for it,
 * then publishes the staged values. Session pointers and subscription tokens tell late callbacks
 * from current ones, and meeting numbers do the same for failure reports.
 */
#include "meeting/MeetingManager.h"

#include "audio/SilentMicDetector.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "meeting/MeetingCapturePipeline.h"
#include "meeting/speakers/MeetingSpeakerMonitor.h"
#include "platform/DesktopNotifications.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/MainThread.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace velm {

namespace {

// The sign is ignored, so {0.1, -0.4} gives 0.4; an empty block gives 0.
float peakMagnitude(const std::vector<float>& samples)
{
    float peak = 0;
    for (const float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

/// Runs `work` on the main thread while the controller behind `alive` exists.
void onMain(const std::weak_ptr<bool>& alive, std::function<void()> work)
{
    // Expiry is tested when the work runs, not when it is posted, because the controller can be
    // destroyed while the call waits in the queue.
    postToMain([alive, work = std::move(work)] {
        if (!alive.expired())
            work();
    });
}

} // namespace

// The tap is bound to one session by a raw pointer that it neither owns nor dereferences; it is
// handed to the pipeline with each block.
MeetingMicrophone::Tap MeetingManager::makeMicrophoneTap(const RecordingSession* session)
{
    // The tap runs on the microphone's thread: it touches only the shared
    // pipeline and the registry's atomic gate; the rest goes to the main thread.
    const std::shared_ptr<MeetingCapturePipeline> pipeline = m_pipeline;
    // The pipeline, gate and arrivals are shared with the tap and live as long as it does. These
    // raw pointers are not, so the tap uses them only after finding the gate open.
    RecordingSessionRegistry* sessions = &m_deps.sessions;
    MeetingScheduler* scheduler = &m_deps.scheduler;
    const std::weak_ptr<bool> alive = m_alive;
    const std::shared_ptr<CaptureGate> gate = m_captureGate;
    const std::shared_ptr<MeetingCaptureArrivals> arrivals = m_micArrivals;
    // One reset at a time is asked for: muted or paused, the buffers (about
    // fifty a second) would each wake the main thread to do it again.
    const auto resetAsked = std::make_shared<std::atomic<bool>>(false);
    return [this, pipeline, sessions, scheduler, alive, gate, arrivals, session,
            resetAsked](const std::vector<float>& samples, double capturedAt) {
        // Held for the whole call: whoever closes the gate under an exclusive lock waits for
        // blocks in progress, and later ones stop at the check. Shared mode lets microphone and
        // system blocks pass side by side.
        const std::shared_lock open(gate->mutex);
        if (!gate->open)
            return;
        const QDateTime now = scheduler->now();
        const double uptime = scheduler->uptime();
        if (pipeline->isPaused() || pipeline->isMicMuted() || sessions->isDictationMicActive()) {
            // Only the block that finds the flag false posts a reset. The flag is cleared before
            // the reset runs, so a block that is still skipped afterwards can ask again.
            if (!resetAsked->exchange(true))
                onMain(alive, [this, resetAsked] {
                    resetAsked->store(false);
                    resetMicrophoneSilence();
                    // The detector is not armed here but by the next arrival taken, so that its
                    // start time is that of a heard buffer and not of the skipped stretch.
                    m_micSilenceCheckPending = true;
                });
            return;
        }
        const float peak = peakMagnitude(samples);
        const bool admitted = pipeline->admitMicrophone(session, samples, now, capturedAt);
        // A refused block is noted too, with `admitted` false: the silence detector still judges
        // its peak, while the counters and the watchdog leave it out.
        if (arrivals->note(now, uptime, peak, admitted))
            onMain(alive, [this] { takeAskedCaptureArrivals(); });
    };
}

// Drains both arrivals objects at one uptime. A side that heard nothing is skipped, so its level
// and staged counts stay as they were.
void MeetingManager::takeCaptureArrivals()
{
    const double uptime = m_deps.scheduler.uptime();
    if (const MeetingCaptureArrivals::Heard heard = m_micArrivals->take(uptime); heard.any)
        noteMicrophoneArrival(heard);
    if (const MeetingCaptureArrivals::Heard heard = m_systemArrivals->take(uptime); heard.any)
        noteSystemArrival(heard);
}

void MeetingManager::noteMicrophoneArrival(const MeetingCaptureArrivals::Heard& heard)
{
    const QDateTime& at = heard.lastAt;
    // The detector lives on the main thread only; the tap hands it the peak.
    if (m_micSilenceCheckPending) {
        // Arming comes before `process` below, so the peak that ends the wait is already judged by
        // an armed detector.
        m_micSilenceCheckPending = false;
        m_micSilence->arm(at);
    }
    // The loudest of the buffers stands for them all: the detector asks
    // whether every one stayed below its threshold.
    const float samples[] = {heard.peak};
    if (m_micSilence->process(samples, at)) {
        if (m_micSilence->isWarning) {
            // Set before the coroutine starts, since it checks this flag after its wait. Clearing
            // the flag meanwhile therefore cancels a warning that is still looking up the device
            // name.
            m_ownsSilentMicWarning = true;
            auto raising = raiseSilentMicWarning(m_session);
            Q_UNUSED(raising);
        } else if (m_ownsSilentMicWarning) {
            m_ownsSilentMicWarning = false;
            if (m_deps.applicationState)
                m_deps.applicationState->setPendingSilentMicWarning(std::nullopt);
        }
    }
    // From here on only admitted audio counts: five buffers heard and none admitted leave the
    // count, the last time and the watchdog untouched.
    if (heard.admitted == 0)
        return;
    m_stagedMicBuffers += heard.admitted;
    m_stagedLastMicBufferAt = heard.lastAdmittedAt;
    // The watchdog gets the uptime at which the buffer came, not the present one, because arrivals
    // may be taken some time after they were noted.
    m_watchdog->noteMicBuffer(m_meetingNumber, heard.lastAdmittedUptime);
    // Buffers admitted just before a mute or pause can be taken after it; without this check they
    // would lift the level that `pauseMeeting` set to zero.
    if (m_pipeline && !m_pipeline->isMicMuted() && !m_pipeline->isPaused())
        m_micLevel = heard.admittedPeak;
}

QCoro::Task<void> MeetingManager::raiseSilentMicWarning(std::shared_ptr<RecordingSession> session)
{
    // Copied before the wait, because `this` may be gone when the coroutine resumes.
    const std::weak_ptr<bool> alive = m_alive;
    MeetingInputDevices& devices = m_deps.devices;
    // The name query runs while the microphone keeps delivering: nothing waits on it.
    auto querying = withDeviceQueryTimeout(m_deps.scheduler, kDeviceQueryTimeoutSeconds,
                                           [&devices] { return devices.currentInputDevice(); });
    const std::optional<VLAudioDevice> device = co_await std::move(querying);
    // The expiry test must stay first, as the other two read members. They drop a warning that was
    // withdrawn, or whose session was replaced, during the query.
    if (alive.expired() || !m_ownsSilentMicWarning || m_session != session)
        co_return;
    // No device and a device with an empty name both fall back to the translated generic wording.
    const QString name = device && !device->name.isEmpty()
                             ? device->name
                             : QCoreApplication::translate("MeetingManager", "your microphone");
    if (m_deps.applicationState)
        m_deps.applicationState->setPendingSilentMicWarning(SilentMicWarning{name, SilentMicWarning::Source::meeting});
}

// The detector is reset in any case, but the pending warning is cleared only if this controller
// raised it, so one from another source survives.
void MeetingManager::resetMicrophoneSilence()
{
    m_micSilence->reset();
    if (!m_ownsSilentMicWarning)
        return;
    m_ownsSilentMicWarning = false;
    if (m_deps.applicationState)
        m_deps.applicationState->setPendingSilentMicWarning(std::nullopt);
}

void MeetingManager::subscribeSystemAudio()
{
    if (!m_session || !m_pipeline)
        return;
    // Renewed before subscribing, so that callbacks of an earlier subscription hold a token that
    // no longer matches the pipeline's.
    const int token = m_pipeline->renewSystemSubscription();
    auto subscribing = runSystemSubscription(m_session, token);
    Q_UNUSED(subscribing);
}

// Subscribes, then checks again whether the result is still wanted, since the meeting can stop or
// the capture be switched off during the wait. An id that is not kept is unsubscribed here.
QCoro::Task<void> MeetingManager::runSystemSubscription(std::shared_ptr<RecordingSession> session, int token)
{
    const std::weak_ptr<bool> alive = m_alive;
    const std::shared_ptr<MeetingCapturePipeline> pipeline = m_pipeline;
    MeetingScheduler* scheduler = &m_deps.scheduler;
    const RecordingSession* identity = session.get();
    const std::shared_ptr<CaptureGate> gate = m_captureGate;
    const std::shared_ptr<MeetingCaptureArrivals> arrivals = m_systemArrivals;
    auto onBuffer = [this, alive, gate, arrivals, pipeline, scheduler, identity,
                     token](const std::vector<float>& samples, double capturedAt) {
        const std::shared_lock open(gate->mutex);
        if (!gate->open)
            return;
        const QDateTime now = scheduler->now();
        const double uptime = scheduler->uptime();
        if (pipeline->isPaused())
            return;
        const float peak = peakMagnitude(samples);
        // The order matters: a refused block is never noted, so whatever `noteSystemArrival`
        // receives was admitted and needs no zero check there.
        if (pipeline->admitSystem(identity, token, samples, now, capturedAt) && arrivals->note(now, uptime, peak, true))
            onMain(alive, [this] { takeAskedCaptureArrivals(); });
    };
    auto onState = [this, alive, token](bool isAlive, std::optional<QString> error) {
        // States arrive on the hub's delivery thread, while `handleSystemState` changes members
        // and emits signals, hence the hop to the main thread.
        onMain(alive, [this, isAlive, error, token] { handleSystemState(isAlive, error, token); });
    };
    // A local reference, so the hub can still be told to unsubscribe after the wait without
    // reading a member of a destroyed controller.
    MeetingSystemAudio& hub = m_deps.systemAudio;
    auto subscribing = hub.subscribe(std::move(onBuffer), std::move(onState));
    const QUuid id = co_await std::move(subscribing);
    if (alive.expired()) {
        auto dropping = hub.unsubscribe(id);
        co_await std::move(dropping);
        co_return;
    }
    // The flag alone is not enough: switched off and on again during the wait,
    // `m_capturesSystemAudio` is true once more, but the token belongs to the older subscription
    // and that one is dropped.
    const bool current = m_state == State::recording && m_session == session && m_capturesSystemAudio && m_pipeline &&
                         token == m_pipeline->systemSubscription();
    if (current) {
        // Until this is set, `setSystemAudioCapture(false)` finds no id to drop and leaves the
        // unsubscribing to the check above.
        m_systemTapID = id;
        co_return;
    }
    auto dropping = hub.unsubscribe(id);
    co_await std::move(dropping);
}

void MeetingManager::noteSystemArrival(const MeetingCaptureArrivals::Heard& heard)
{
    m_stagedSystemBuffers += heard.admitted;
    m_stagedLastSystemBufferAt = heard.lastAdmittedAt;
    m_watchdog->noteSystemBuffer(m_meetingNumber, heard.lastAdmittedUptime);
    if (m_pipeline && !m_pipeline->isPaused())
        m_systemLevel = heard.admittedPeak;
}

void MeetingManager::handleSystemState(bool alive, std::optional<QString> error, int token)
{
    if (m_systemStreamAlive != alive) {
        m_systemStreamAlive = alive;
        emit systemStreamAliveChanged(alive);
    }
    if (m_systemStreamError != error) {
        m_systemStreamError = error;
        emit systemStreamErrorChanged(systemStreamError());
    }
    // A late state from a replaced subscription must not count for or against the current stream
    // in the watchdog.
    if (m_pipeline && token == m_pipeline->systemSubscription())
        m_watchdog->noteSystemStreamState(m_meetingNumber, alive);
}

void MeetingManager::publishCaptureLevels()
{
    const bool paused = m_pipeline && m_pipeline->isPaused();
    // The louder side drives the meter: microphone 0.1 and system 0.3 show 0.3. A pause forces
    // zero whatever the stored levels are.
    const float level = paused ? 0.0f : std::max(m_micLevel, m_systemLevel);
    setInputLevel(level);
    if (m_state == State::recording && m_deps.neighbours) {
        m_deps.neighbours->pushPillWaveform(m_deps.scheduler.now(), m_micLevel, m_systemLevel);
        if (level > 0.04f)
            m_deps.neighbours->noteAudioActivity();
    }
    if (m_state == State::recording && m_speakerMonitor && level > 0.04f)
        m_speakerMonitor->noteAudioActivity();
    // Staged values are compared once per step, so a burst of buffers leads to one signal for each
    // changed value rather than one per buffer.
    if (m_micBuffersReceived != m_stagedMicBuffers) {
        m_micBuffersReceived = m_stagedMicBuffers;
        emit micBuffersReceivedChanged(m_micBuffersReceived);
    }
    if (m_systemBuffersReceived != m_stagedSystemBuffers) {
        m_systemBuffersReceived = m_stagedSystemBuffers;
        emit systemBuffersReceivedChanged(m_systemBuffersReceived);
    }
    if (m_lastMicBufferAt != m_stagedLastMicBufferAt) {
        m_lastMicBufferAt = m_stagedLastMicBufferAt;
        emit lastMicBufferAtChanged(m_lastMicBufferAt);
    }
    if (m_lastSystemBufferAt != m_stagedLastSystemBufferAt) {
        m_lastSystemBufferAt = m_stagedLastSystemBufferAt;
        emit lastSystemBufferAtChanged(m_lastSystemBufferAt);
    }
}

void MeetingManager::stepCaptureLevels(bool fromLevelTimer)
{
    // Arrivals are taken first, so the levels published next and the quiet test below include the
    // latest buffers.
    takeCaptureArrivals();
    publishCaptureLevels();
    const bool quiet = std::max(m_micLevel, m_systemLevel) <= kQuietPeak;
    m_quietLevelSteps = quiet ? m_quietLevelSteps + 1 : 0;
    // Slow to rest, quick to wake: it takes `kQuietStepsBeforeResting` quiet steps in a row to
    // enter the resting pace, but a single louder step leaves it.
    const bool resting = m_levelsResting ? quiet : m_quietLevelSteps >= kQuietStepsBeforeResting;
    if (resting == m_levelsResting || m_levelPacePending)
        return;
    if (!fromLevelTimer) {
        paceCaptureLevels(resting);
        return;
    }
    // The timer that runs this step is not replaced under it.
    m_levelPacePending = true;
    // State and timer are checked again because the meeting may have stopped before this runs.
    // With `this` as context, Qt drops the call if the controller is destroyed.
    QTimer::singleShot(0, this, [this, resting] {
        m_levelPacePending = false;
        if (m_levelTimer && m_state == State::recording)
            paceCaptureLevels(resting);
    });
}

void MeetingManager::takeAskedCaptureArrivals()
{
    // Resting, the ask is a louder buffer: the meters show it now.
    if (m_levelsResting && m_levelTimer)
        stepCaptureLevels(false);
    else
        takeCaptureArrivals();
}

void MeetingManager::paceCaptureLevels(bool resting)
{
    // An unchanged pace returns early only when a timer exists, so the same call can also create
    // the first one.
    if (resting == m_levelsResting && m_levelTimer)
        return;
    m_levelsResting = resting;
    m_quietLevelSteps = 0;
    const double interval = resting ? kQuietLevelIntervalSeconds : kLevelIntervalSeconds;
    // At the normal pace the arrivals get no wake threshold. Resting steps are further apart, so a
    // buffer above `kQuietPeak` may ask to be taken before the next one.
    const std::optional<float> wakeAbove = resting ? std::optional(kQuietPeak) : std::nullopt;
    m_micArrivals->pace(interval, wakeAbove);
    m_systemArrivals->pace(interval, wakeAbove);
    m_levelTimer = m_deps.scheduler.repeat(interval, [this] { stepCaptureLevels(true); });
}

void MeetingManager::pauseMeeting()
{
    if (m_state != State::recording || m_isMeetingPaused || !m_pipeline)
        return;
    // Paused first, so that blocks arriving from now on are turned away before the levels are
    // zeroed below.
    m_pipeline->pause();
    setMeetingPaused(true);
    m_micLevel = m_systemLevel = 0;
    setInputLevel(0);
    resetMicrophoneSilence();
    m_micSilenceCheckPending = true;
    if (m_liveTranscriptRunning)
        m_deps.liveTranscript.pause();
}

void MeetingManager::resumeMeeting()
{
    if (m_state != State::recording || !m_isMeetingPaused || !m_pipeline)
        return;
    m_pipeline->resume(m_deps.scheduler.now());
    setMeetingPaused(false);
}

void MeetingManager::setSystemAudioCapture(bool enabled)
{
    if (m_state != State::recording || enabled == m_capturesSystemAudio)
        return;
    // Must change before `subscribeSystemAudio`, whose coroutine reads it after its wait to decide
    // whether to keep the subscription.
    m_capturesSystemAudio = enabled;
    emit capturesSystemAudioChanged(enabled);
    if (!enabled) {
        // Renewed without a new subscription: blocks still on their way carry the old token, even
        // before the hub has finished unsubscribing.
        if (m_pipeline)
            m_pipeline->renewSystemSubscription();
        if (m_systemTapID) {
            // The member is emptied as the id is read, so a second switch-off cannot unsubscribe
            // the same id again.
            const QUuid id = *std::exchange(m_systemTapID, std::nullopt);
            m_systemLevel = 0;
            setInputLevel(m_micLevel);
            auto dropping = m_deps.systemAudio.unsubscribe(id);
            Q_UNUSED(dropping);
        }
        logMessage("[Meeting] system audio stopped mid-session");
        return;
    }
    subscribeSystemAudio();
    if (m_session)
        m_session->updateMetadata([](RecordingMetadata& metadata) { metadata.systemAudioEnabled = true; });
    logMessage("[Meeting] system audio resumed mid-session");
}

MeetingCaptureWatchdog::Conditions MeetingManager::captureConditions() const
{
    MeetingCaptureWatchdog::Conditions conditions;
    conditions.recording = m_state == State::recording;
    conditions.capturesSystemAudio = m_capturesSystemAudio;
    conditions.paused = m_isMeetingPaused;
    conditions.micMuted = m_isMicMuted;
    conditions.dictationMicActive = m_deps.sessions.isDictationMicActive();
    return conditions;
}

void MeetingManager::tellSleepNotPrevented(quint64 meeting)
{
    // The failure may be reported repeatedly or after its meeting is over; the stored number lets
    // it through once per meeting.
    if (meeting != m_meetingNumber || m_sleepFailureToldFor == meeting)
        return;
    m_sleepFailureToldFor = meeting;
    logErrorMessage("[Meeting] idle sleep is not held off; the user is told");
    // Told in the meeting's window, in its own look.
    reportRecordingFailure(meeting, {MeetingRecordingFailure::Kind::sleepNotHeldOff, {}});
}

void MeetingManager::dictationMicrophoneChanged(bool active)
{
    // Becoming active matters only while recording, but becoming inactive passes in any state, so
    // a notice already given is also withdrawn after the meeting has ended.
    if (active == m_toldMicrophoneWithDictation || (active && m_state != State::recording))
        return;
    m_toldMicrophoneWithDictation = active;
    if (!active) {
        emit recordingFailureResolved(MeetingRecordingFailure::Kind::microphoneWithDictation);
        return;
    }
    // The microphone's buffers are the dictation's while it records (the tap
    // above skips them); the other side is still recorded.
    logMessage("[Meeting] a dictation holds the microphone; the user is told the meeting does not record them");
    reportRecordingFailure(m_meetingNumber, {MeetingRecordingFailure::Kind::microphoneWithDictation, {}});
}

void MeetingManager::stopForWriteFailure(const QString& message)
{
    // Write failures that come in after the state has left recording are dropped here.
    if (m_state != State::recording)
        return;
    logErrorMessage("[MeetingCaptureHealth] audio write failed; stopping the meeting");
    setStatusMessage(message);
    stopMeeting();
    if (m_deps.neighbours) {
        m_deps.neighbours->showMeetingWindow(false);
        m_deps.neighbours->setStartError(message);
    }
    // Told once the window is there to tell it.
    reportRecordingFailure(m_meetingNumber, {MeetingRecordingFailure::Kind::audioNotSaved, {}});
}

void MeetingManager::reportRecordingFailure(quint64 meeting, MeetingRecordingFailure failure)
{
    // A failure of a meeting that is over (or of an earlier one) is not this
    // window's to tell.
    if (meeting != m_meetingNumber || m_state == State::idle)
        return;
    if (failure.kind == MeetingRecordingFailure::Kind::chunkNotTranscribed) {
        // Failed stretches are tried again: the first one is told, not each.
        if (m_chunkFailureToldFor == meeting)
            return;
        // The meeting number serves as the latch: after 7 is stored, further failures of meeting 7
        // are silent, while meeting 8 differs and is told without any reset.
        m_chunkFailureToldFor = meeting;
    }
    if (failure.kind == MeetingRecordingFailure::Kind::notesNotSaved) {
        // The writes are retried: told once until they land again.
        if (m_notesFailureToldFor == meeting)
            return;
        // Unlike the chunk latch, this one is reopened within a meeting, when `handleStorageEvent`
        // sees the metadata written again.
        m_notesFailureToldFor = meeting;
    }
    emit recordingFailed(failure);
}

void MeetingManager::handleStorageEvent(quint64 meeting, RecordingSession::StorageEvent event, const QString& detail,
                                        const std::optional<QString>& copiedTo)
{
    using Event = RecordingSession::StorageEvent;
    using Kind = MeetingRecordingFailure::Kind;
    if (meeting != m_meetingNumber)
        return;
    switch (event) {
    case Event::audioHeld:
        logErrorMessage("[Meeting] the disk refuses the meeting's audio; it is held and written later");
        // Each refusal is logged, but the user hears of it once until `audioWritten` clears the
        // latch.
        if (m_audioHeldToldFor == meeting)
            return;
        m_audioHeldToldFor = meeting;
        reportRecordingFailure(meeting, {Kind::audioHeld, detail, copiedTo});
        return;
    case Event::folderRestored:
        // The lost-folder failure is withdrawn before the restoration is reported, so listeners do
        // not hold both at once.
        emit recordingFailureResolved(Kind::folderLost);
        reportRecordingFailure(meeting, {Kind::folderRestored, {}});
        return;
    case Event::folderLost: reportRecordingFailure(meeting, {Kind::folderLost, {}}); return;
    case Event::audioWritten:
    case Event::metadataWritten: {
        // Only a failure the user was told of is worth telling the end of.
        const bool told = (event == Event::audioWritten ? m_audioHeldToldFor : m_notesFailureToldFor) == meeting;
        (event == Event::audioWritten ? m_audioHeldToldFor : m_notesFailureToldFor) = 0;
        // `told` was read before the latch was zeroed, which lets a later failure be told anew.
        // The signal goes out either way; the notice needs `told`.
        emit recordingFailureResolved(event == Event::audioWritten ? Kind::audioHeld : Kind::notesNotSaved);
        if (!told || !m_deps.notices)
            return;
        //: Context: meetings.notice; Title of the notice when a meeting's writes land again after a full disk.
        m_deps.notices->show({tr("The meeting is saved again"),
                              event == Event::audioWritten
                                  //: Context: meetings.notice; Body when the held audio reached the disk.
                                  ? tr("The audio kept while the disk was full is now on disk.")
                                  //: Context: meetings.notice; Body when meta.json could be written again.
                                  : tr("The transcript and notes that could not be written are now on disk."),
                              {}});
        return;
    }
    }
}

} // namespace velm
