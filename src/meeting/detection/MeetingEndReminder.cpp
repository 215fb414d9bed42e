/*
 * Turns the end of a call, or a long microphone release, into one stop prompt for the recording in
 * progress, and withdraws it when the host shows signs of returning. Both triggers meet in a
 * shared step that checks the current state and remembers the recording's start, the host and
 * which signs to watch. Clearing the prompt forgets all three.
 */
#include "meeting/detection/MeetingEndReminder.h"

#include "util/Logger.h"

namespace velm {

MeetingEndReminder::MeetingEndReminder(Dependencies deps) : m_deps(std::move(deps)) {}

void MeetingEndReminder::performEndAction(const MeetingEndAction& action)
{
    // Withdraws first, even if the end action is then suppressed.
    call(m_deps.onWithdraw);
    const MeetingDetectionMode mode = m_deps.mode();
    const MeetingSessionState state = m_deps.meetingState();
    const std::optional<QDateTime> startedAt = m_deps.recordingStartedAt();
    const bool matchingRecording = action.recordingStart && startedAt && *action.recordingStart == *startedAt;
    // A call that did not begin this recording still qualifies if it was long enough; the prompt
    // then applies to the recording running now. Without a start time, nothing is shown.
    if (state == MeetingSessionState::recording && mode != MeetingDetectionMode::off &&
        (matchingRecording || action.callSeconds >= kLongCallSeconds)) {
        if (startedAt)
            presentStopPrompt(*startedAt, action.candidate.bundleID, QStringLiteral("confirmed call end"),
                              action.hostHoldsMic);
        return;
    }
    logMessage(QStringLiteral("[MeetingDetection] end action suppressed: mode=%1, state=%2, matchingRecording=%3, "
                              "callSeconds=%4")
                   .arg(meetingDetectionModeName(mode), meetingSessionStateName(state),
                        matchingRecording ? QStringLiteral("true") : QStringLiteral("false"))
                   .arg(qint64(action.callSeconds)));
}

void MeetingEndReminder::reportSustainedRelease(const QDateTime& recordingStart, const QString& host)
{
    presentStopPrompt(recordingStart, host, QStringLiteral("sustained microphone release: ") + host, false);
}

void MeetingEndReminder::presentStopPrompt(const QDateTime& recordingStart, const QString& host, const QString& reason,
                                           bool hostHoldsMic)
{
    // Checked again here because requests arrive through a queue, and the recording may have ended
    // or been replaced since.
    if (m_deps.mode() == MeetingDetectionMode::off || m_deps.meetingState() != MeetingSessionState::recording ||
        m_deps.recordingStartedAt() != recordingStart)
        return;
    if (m_lastEndPromptRecording == recordingStart)
        return;
    // Stored before the callbacks run, so that a clearEndPrompt() made from within one is not
    // overwritten.
    m_lastEndPromptRecording = recordingStart;
    m_endPromptHost = host;
    // A host still on the microphone when its call ended proves nothing by holding it, so only a
    // joined call then counts as a return.
    m_endPromptWatchesMic = !hostHoldsMic;
    call(m_deps.clearEvidenceReleases);
    logMessage(QStringLiteral("[MeetingDetection] presenting stop prompt: ") + reason);
    call(m_deps.onMeetingSeemsOver);
}

void MeetingEndReminder::checkEndReminder(const QSet<QString>& micHosts, const QSet<QString>& joinedHosts,
                                          const QDateTime& recordingStart)
{
    const QSet<QString> returning = m_endPromptWatchesMic ? micHosts | joinedHosts : joinedHosts;
    if (m_lastEndPromptRecording == recordingStart && m_endPromptHost && returning.contains(*m_endPromptHost))
        clearEndPrompt();
}

// Forgetting the recording also allows another prompt for it later. The withdrawal is sent even if
// no prompt was showing.
void MeetingEndReminder::clearEndPrompt()
{
    m_lastEndPromptRecording.reset();
    m_endPromptHost.reset();
    m_endPromptWatchesMic = true;
    call(m_deps.onWithdrawEndReminder);
}

} // namespace velm
