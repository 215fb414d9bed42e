/*
 * Buffer notes feed a health record, and each tick weighs that record against the controller's
 * conditions and the last playback observation. It may then start a capture restart, report the
 * microphone lost or launch a playback probe. The restart is a coroutine and the probe a
 * background job, so both can outlive their tick; they carry a guarded pointer and the meeting
 * number to cope with a watchdog or meeting that is gone. Before begin and after end, notes and
 * ticks do nothing.
 */
#include "meeting/MeetingCaptureWatchdog.h"

#include "util/Logger.h"
#include "util/MainThread.h"

#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <chrono>

namespace velm {

MeetingCaptureWatchdog::MeetingCaptureWatchdog(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // Only configured here: begin starts the timer, and not at all when the owner drives the
    // ticks.
    m_timer.setInterval(kTickMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &MeetingCaptureWatchdog::checkCaptureHealth);
}

double MeetingCaptureWatchdog::now() const
{
    if (m_deps.uptime)
        return m_deps.uptime();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void MeetingCaptureWatchdog::begin(quint64 meeting)
{
    m_meeting = meeting;
    // Replaces the earlier meeting's record, so its silences and restart attempts do not count
    // against this one.
    m_health.emplace(now());
    m_micLostTold = false;
    m_observation.reset();
    m_probeStartedAt.reset();
    if (m_deps.tickOnOwnTimer)
        m_timer.start();
}

void MeetingCaptureWatchdog::end()
{
    // The health record stays readable through health(); without a current meeting, late notes no
    // longer change it.
    m_timer.stop();
    m_meeting.reset();
}

void MeetingCaptureWatchdog::noteMicBuffer(quint64 meeting, std::optional<double> at)
{
    if (isCurrent(meeting) && m_health) {
        m_health->noteMicBuffer(at.value_or(now()));
        // A delivered buffer arms the microphone warning again, so a later silence is reported
        // anew.
        m_micLostTold = false;
    }
}

void MeetingCaptureWatchdog::noteSystemBuffer(quint64 meeting, std::optional<double> at)
{
    if (isCurrent(meeting) && m_health)
        m_health->noteSystemBuffer(at.value_or(now()));
}

void MeetingCaptureWatchdog::noteSystemStreamState(quint64 meeting, bool alive)
{
    if (isCurrent(meeting) && m_health)
        m_health->noteSystemStreamState(alive, now());
}

void MeetingCaptureWatchdog::checkCaptureHealth()
{
    if (!m_meeting || !m_health || !m_deps.conditions)
        return;
    const Conditions conditions = m_deps.conditions();
    if (!conditions.recording)
        return;
    const double time = now();
    const bool systemExpected = conditions.capturesSystemAudio && !conditions.paused;
    const bool micExpected = !conditions.paused && !conditions.micMuted && !conditions.dictationMicActive;
    // An observation of playback made at 10 s counts until just before 16 s; without a fresh one,
    // playback is taken as absent.
    const bool playing = m_observation && time - m_observation->at < kObservationFreshSeconds && m_observation->playing;
    const std::optional<MeetingCaptureHealth::RestartReason> reason =
        m_health->evaluate(micExpected, systemExpected, playing, isRecoveryInFlight(), time);
    if (reason) {
        // Marked before the coroutine starts, because it may finish within the call and clear the
        // mark itself. Until it is cleared, evaluate is told that a recovery is in flight.
        m_recoveryID = ++m_lastRecoveryID;
        logMessage(QStringLiteral("[MeetingCaptureHealth] restarting system capture: ") +
                   QString::fromLatin1(restartReasonName(*reason)));
        restartSystemCapture(QPointer<MeetingCaptureWatchdog>(this), *m_meeting, *reason, m_recoveryID);
    }
    // The health record counts the microphone's silence only while it is
    // expected (not paused, muted or lent to a dictation).
    if (micExpected && !m_micLostTold && time - m_health->lastMic >= MeetingCaptureHealth::kStaleSeconds) {
        m_micLostTold = true;
        if (m_deps.microphoneLost)
            m_deps.microphoneLost();
    }
    if (systemExpected && !m_probeStartedAt && (!m_observation || time - m_observation->at >= kProbeIntervalSeconds)) {
        // Set before the call, since a job run inline records its result, and clears this, before
        // probePlayback returns. While it is set no second probe starts.
        m_probeStartedAt = time;
        probePlayback(*m_meeting);
    }
}

// Static, with its arguments held by value, so that the coroutine can resume after the watchdog is
// destroyed. It reads the conditions afresh, and falls through to clearing its mark when no
// restart is wanted.
QCoro::Task<void> MeetingCaptureWatchdog::restartSystemCapture(QPointer<MeetingCaptureWatchdog> self, quint64 meeting,
                                                               MeetingCaptureHealth::RestartReason reason,
                                                               quint64 recoveryID)
{
    if (self && self->isCurrent(meeting) && self->m_deps.conditions && self->m_deps.restartSystemCapture) {
        const Conditions conditions = self->m_deps.conditions();
        if (conditions.recording && conditions.capturesSystemAudio && !conditions.paused) {
            auto restarting = self->m_deps.restartSystemCapture(QStringLiteral("meeting capture health: ") +
                                                                QString::fromLatin1(restartReasonName(reason)));
            co_await std::move(restarting);
        }
    }
    // A newer recovery keeps its own mark.
    if (self && self->m_recoveryID == recoveryID)
        self->m_recoveryID = 0;
}

void MeetingCaptureWatchdog::probePlayback(quint64 meeting)
{
    QPointer<MeetingCaptureWatchdog> self(this);
    // Copied so that the job never reads the watchdog's members from another thread.
    std::function<bool()> probe = m_deps.isOtherAudioPlaying;
    QThread* home = thread();
    auto job = [self, meeting, probe, home] {
        const bool playing = probe ? probe() : false;
        // A job run inline records at once. Otherwise the result is queued to the application
        // object's thread, which does not depend on the watchdog still existing, and the pointer
        // is tested there.
        if (QThread::currentThread() == home) {
            if (self)
                self->recordPlaybackObservation(meeting, playing);
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, meeting, playing] {
                if (self)
                    self->recordPlaybackObservation(meeting, playing);
            },
            Qt::QueuedConnection);
    };
    if (m_deps.runInBackground)
        m_deps.runInBackground(std::move(job));
    else
        QThreadPool::globalInstance()->start(std::move(job));
}

void MeetingCaptureWatchdog::recordPlaybackObservation(quint64 meeting, bool playing)
{
    // Cleared ahead of the checks, so that a result which is then dropped does not block further
    // probes.
    m_probeStartedAt.reset();
    if (!isCurrent(meeting) || !m_deps.conditions || !m_deps.conditions().recording)
        return;
    m_observation = PlaybackObservation{playing, now()};
}

void MeetingCaptureWatchdog::handleAudioWriteFailure(quint64 meeting)
{
    QPointer<MeetingCaptureWatchdog> self(this);
    // Reported from the session's writer: acted on from the main thread.
    postToMain([self, meeting] {
        // Checked when the posted call runs, not when the failure is reported: the meeting may
        // have ended in between.
        if (!self || !self->isCurrent(meeting) || !self->m_deps.conditions || !self->m_deps.conditions().recording)
            return;
        if (self->m_deps.stopForWriteFailure)
            self->m_deps.stopForWriteFailure(QString::fromUtf8(kWriteFailureMessage));
    });
}

} // namespace velm
