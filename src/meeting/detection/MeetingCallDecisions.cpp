/*
 * Turns presence results into confirmed calls by letting three timer jobs (start, stop, resume)
 * outlast short flickers. An observation records what was seen last and arms or cancels these
 * jobs; when a hold runs out, its handler checks the state again before it confirms a start or a
 * stop. Resetting a job pointer cancels its timer, so the pointers also tell which holds are
 * pending. Separately, the end evaluation feeds microphone evidence and reports a sustained
 * release for the tracked recording without touching the confirmed call.
 */
#include "meeting/detection/MeetingCallDecisions.h"

#include "util/Logger.h"

namespace velm {

MeetingCallDecisions::MeetingCallDecisions(Dependencies deps) : m_deps(std::move(deps)) {}

void MeetingCallDecisions::observeCandidate(const std::optional<MeetingCallCandidate>& candidate,
                                            bool confirmedStillPresent)
{
    // Stored ahead of every branch because stopHoldFired compares it with the confirmed call to
    // see whether the call came back.
    m_lastObserved = candidate;
    if (!candidate) {
        m_startJob.reset();
        m_pendingStart.reset();
        m_resumeJob.reset();
        // A hold already running is not armed again, so repeated empty reads cannot postpone the
        // end: reads at 0 s and 0.3 s still let it fire at 0.5 s.
        if (m_confirmed && !m_stopJob)
            armStopHold(kStopHoldSeconds, true);
        return;
    }
    if (m_confirmed && candidate->identity() == m_confirmed->identity()) {
        if (m_trackedRecording && !m_recordingCandidateIdentity)
            m_recordingCandidateIdentity = candidate->identity();
        // The return must last kResumeSeconds before it cancels the stop hold. A first hold of 0.5
        // s fires sooner than that and is then ignored by stopHoldFired; the resume job matters
        // when that hold was extended for a read in flight.
        if (m_stopJob && !m_resumeJob) {
            const QString identity = candidate->identity();
            m_resumeJob = m_deps.timers->after(kResumeSeconds, [this, identity] { resumeFired(identity); });
        }
        return;
    }
    // Another identity does not by itself mean that the confirmed call ended. Within the same
    // application, for instance, a changed title leaves it standing, and confirmStart later swaps
    // the candidate without an end action.
    const bool confirmedStillThere = confirmedStillPresent || candidate->surfaceConfirmed || !m_confirmed ||
                                     candidate->bundleID == m_confirmed->bundleID;
    if (confirmedStillThere)
        m_stopJob.reset();
    else if (!m_stopJob)
        armStopHold(kStopHoldSeconds, true);
    m_resumeJob.reset();

    if (m_pendingStart && m_startJob && m_pendingStart->bundleID == candidate->bundleID) {
        // Titles differ only when both are known: none followed by "Standup" continues the running
        // hold, while "Standup" followed by "Review" starts a new one.
        const bool differentTitles = m_pendingStart->meetingTitle && candidate->meetingTitle &&
                                     *m_pendingStart->meetingTitle != *candidate->meetingTitle;
        if (!differentTitles) {
            // A better candidate replaces the pending one but keeps the timer, so learning the
            // title or surface does not delay the start.
            if (!m_pendingStart->meetingTitle && candidate->meetingTitle)
                m_pendingStart = candidate;
            else if (!m_pendingStart->surfaceConfirmed && candidate->surfaceConfirmed)
                m_pendingStart = candidate;
            return;
        }
    }
    m_startJob.reset();
    m_pendingStart = candidate;
    m_pendingStartArmedAt = now();
    logDebug(QStringLiteral("[MeetingDetection] %1 took the mic -- arming %2s start hold")
                 .arg(candidate->identity(), QString::number(kStartHoldSeconds, 'f', 1)));
    armStartHold(kStartHoldSeconds);
}

void MeetingCallDecisions::armStartHold(double seconds)
{
    m_startJob = m_deps.timers->after(seconds, [this] { startHoldFired(); });
}

void MeetingCallDecisions::startHoldFired()
{
    if (!m_pendingStart)
        return;
    // In autoStart mode a browser candidate without a confirmed surface is held again in 1 s
    // steps. Timers firing on time at 1 to 6 s re-arm; at 7 s the comparison fails and the call is
    // confirmed even without a surface.
    const bool browserStillWaiting = m_deps.mode() == MeetingDetectionMode::autoStart && m_pendingStart->isBrowser &&
                                     !m_pendingStart->surfaceConfirmed && m_pendingStartArmedAt &&
                                     m_pendingStartArmedAt->msecsTo(now()) < qint64(kBrowserSurfaceWaitSeconds * 1000);
    if (browserStillWaiting) {
        armStartHold(kStartHoldSeconds);
        return;
    }
    // Copied because confirmStart takes a reference and clears m_pendingStart.
    const MeetingCallCandidate candidate = *m_pendingStart;
    confirmStart(candidate);
}

void MeetingCallDecisions::confirmStart(const MeetingCallCandidate& candidate)
{
    // The job that runs this may be the start job itself: release it last.
    auto finishedJob = std::move(m_startJob);
    m_pendingStart.reset();
    m_pendingStartArmedAt.reset();
    // A call whose stop hold is still running is ended here, so its end action goes out before the
    // new call is suggested.
    if (m_confirmed && m_confirmed->identity() != candidate.identity() && m_stopJob) {
        m_stopJob.reset();
        const MeetingCallCandidate old = *m_confirmed;
        confirmStop(old);
    }
    const std::optional<MeetingCallCandidate> previous = m_confirmed;
    // A new title in the same application keeps m_confirmedSince, so callSeconds spans the whole
    // call and not just its last title.
    if (!m_confirmed || m_confirmed->bundleID != candidate.bundleID) {
        m_confirmedSince = now();
        m_confirmedHeldMic = false;
        m_callTabTitles.clear();
    }
    m_confirmed = candidate;
    m_deps.publishConfirmedCall();
    // The recording follows a change of identity only if it was tied to the replaced candidate and
    // the application stayed the same.
    if (m_trackedRecording) {
        if (!m_recordingCandidateIdentity)
            m_recordingCandidateIdentity = candidate.identity();
        else if (previous && *m_recordingCandidateIdentity == previous->identity() &&
                 previous->bundleID == candidate.bundleID)
            m_recordingCandidateIdentity = candidate.identity();
    }
    logDebug(QStringLiteral("[MeetingDetection] confirmed start: ") + candidate.bundleID);
    m_deps.suggestForConfirmedCall(candidate);
}

void MeetingCallDecisions::armStopHold(double seconds, bool announce)
{
    if (announce)
        logMessage(
            QStringLiteral("[MeetingDetection] end hold armed: %1 (%2s)")
                .arg(m_confirmed ? m_confirmed->identity() : QStringLiteral("?"), QString::number(seconds, 'f', 1)));
    m_stopJob = m_deps.timers->after(seconds, [this] { stopHoldFired(); });
}

void MeetingCallDecisions::stopHoldFired()
{
    // Held locally so that the running job outlives this handler while m_stopJob is free to take a
    // new hold.
    auto finishedJob = std::move(m_stopJob);
    if (!m_deps.isRunning() || !m_confirmed)
        return;
    if (m_lastObserved && m_lastObserved->identity() == m_confirmed->identity())
        return;
    // The read under way may still find the call, so the decision waits another second, repeatedly
    // if need be.
    if (m_deps.presenceReadInFlight()) {
        armStopHold(kStopHoldInFlightSeconds, false);
        return;
    }
    const MeetingCallCandidate candidate = *m_confirmed;
    confirmStop(candidate);
}

void MeetingCallDecisions::resumeFired(const QString& identity)
{
    auto finishedJob = std::move(m_resumeJob);
    m_stopJob.reset();
    logDebug(QStringLiteral("[MeetingDetection] %1 back on the mic -- stop hold cancelled").arg(identity));
}

void MeetingCallDecisions::confirmStop(const MeetingCallCandidate& candidate)
{
    // The action is filled in before the state is cleared, since it needs m_confirmedSince and the
    // recording's identity. An empty identity equals no candidate and leaves recordingStart unset.
    m_resumeJob.reset();
    MeetingEndAction action;
    action.candidate = candidate;
    if (m_recordingCandidateIdentity == candidate.identity())
        action.recordingStart = m_trackedRecording;
    action.callSeconds = m_confirmedSince ? double(m_confirmedSince->msecsTo(now())) / 1000.0 : 0.0;
    const std::optional<QSet<QString>> micHosts = m_deps.lastReadMicHosts();
    action.hostHoldsMic = micHosts && micHosts->contains(candidate.bundleID);
    logMessage(QStringLiteral("[MeetingDetection] confirmed stop: %1; host holds mic=%2")
                   .arg(candidate.identity(), action.hostHoldsMic ? QStringLiteral("true") : QStringLiteral("false")));
    m_confirmed.reset();
    m_confirmedSince.reset();
    m_confirmedHeldMic = false;
    m_callTabTitles.clear();
    m_recordingCandidateIdentity.reset();
    m_dismissedCandidateIdentity.reset();
    // Published after clearing and before the end action, so the signal already shows no confirmed
    // call when the action runs.
    m_deps.publishConfirmedCall();
    m_deps.performEndAction(action);
}

void MeetingCallDecisions::evaluateEnd(const QSet<QString>& micHosts, const QSet<QString>& joinedHosts)
{
    const QDateTime at = now();
    m_evidence.update(micHosts, at);
    if (m_trackedRecording)
        m_deps.checkEndReminder(micHosts, joinedHosts, *m_trackedRecording);
    m_deps.clearDismissalIfReleased(micHosts);
    // One joined host is enough to rule out a release, whatever the microphone evidence says.
    if (!m_trackedRecording || !joinedHosts.isEmpty())
        return;
    const std::optional<QString> confirmedHost = m_confirmed ? std::optional(m_confirmed->bundleID) : std::nullopt;
    if (const auto host = m_evidence.sustainedRelease(*m_trackedRecording, at, confirmedHost))
        m_deps.reportSustainedRelease(*m_trackedRecording, *host);
}

void MeetingCallDecisions::recordingDidStart(const QDateTime& at)
{
    m_trackedRecording = at;
    m_lastNotedCallTitle.reset();
    // Tied to the confirmed call only when that call is also what was seen last.
    const bool sameCall = m_confirmed && m_lastObserved && m_confirmed->identity() == m_lastObserved->identity();
    m_recordingCandidateIdentity = sameCall ? std::optional(m_confirmed->identity()) : std::nullopt;
}

void MeetingCallDecisions::recordingDidEnd()
{
    m_trackedRecording.reset();
    m_recordingCandidateIdentity.reset();
}

void MeetingCallDecisions::reset()
{
    // The jobs go first so that no hold fires into cleared state. m_confirmedSince may stay, as
    // confirmStart sets it anew whenever no call is confirmed.
    m_startJob.reset();
    m_stopJob.reset();
    m_resumeJob.reset();
    m_pendingStart.reset();
    m_confirmed.reset();
    m_confirmedHeldMic = false;
    m_callTabTitles.clear();
    m_lastObserved.reset();
    m_recordingCandidateIdentity.reset();
    m_dismissedCandidateIdentity.reset();
    m_lastPresenceStatus.clear();
    m_evidence.clear();
    m_deps.publishConfirmedCall();
}

} // namespace velm
