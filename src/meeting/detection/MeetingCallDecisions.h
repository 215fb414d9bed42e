#pragma once

#include "meeting/detection/MeetingApp.h"
#include "meeting/detection/MeetingDetectionTypes.h"

#include <QStringList>

namespace velm {

/// What a confirmed stop hands to the main thread.
struct MeetingEndAction {
    std::optional<QDateTime> recordingStart; ///< Set when the recording began with this call.
    MeetingCallCandidate candidate;
    bool hostHoldsMic = false;
    double callSeconds = 0;
};

/// Turns the stream of presence results into confirmed starts and stops of a
/// call, with short holds so that a flicker starts or ends nothing, and keeps
/// the microphone evidence the end reminder rests on. Detection thread only.
class MeetingCallDecisions {
public:
    static constexpr double kStartHoldSeconds = 1.0;
    static constexpr double kBrowserSurfaceWaitSeconds = 7.0;
    static constexpr double kStopHoldSeconds = 0.5;
    static constexpr double kStopHoldInFlightSeconds = 1.0;
    static constexpr double kResumeSeconds = 1.0;

    struct Dependencies {
        MeetingDetectionTimers* timers = nullptr;
        std::function<MeetingDetectionMode()> mode;
        std::function<bool()> isRunning;
        std::function<bool()> presenceReadInFlight;
        /// The microphone hosts of the last presence read; none without one.
        std::function<std::optional<QSet<QString>>()> lastReadMicHosts;
        /// Republish the confirmed-call signal.
        std::function<void()> publishConfirmedCall;
        /// Handed to the main thread (posted, never waited on).
        std::function<void(const MeetingCallCandidate&)> suggestForConfirmedCall;
        std::function<void(const MeetingEndAction&)> performEndAction;
        std::function<void(const QSet<QString>& micHosts, const QSet<QString>& joinedHosts, const QDateTime& recording)>
            checkEndReminder;
        std::function<void(const QDateTime& recording, const QString& host)> reportSustainedRelease;
        std::function<void(const QSet<QString>& micHosts)> clearDismissalIfReleased;
        /// The running meeting's call title (posted to the main thread).
        std::function<void(const QString& title)> setDetectedCallTitle;
        /// The tab titles that show a call surface, of `service` when given.
        std::function<QSet<QString>(const QSet<QString>& titles, std::optional<MeetingApp> service)> callSurfaceTitles;
        /// The hosts holding the microphone now, read afresh for the end evaluation.
        std::function<QSet<QString>()> currentMicHosts;
    };

    explicit MeetingCallDecisions(Dependencies deps);

    /// One presence read's outcome (none, false when the scan found no host).
    void observeCandidate(const std::optional<MeetingCallCandidate>& candidate, bool confirmedStillPresent);
    /// After every current presence read: the hosts holding the microphone now
    /// and those whose controls showed a joined call.
    void evaluateEnd(const QSet<QString>& micHosts, const QSet<QString>& joinedHosts);
    /// A current presence read's answers: candidates, the end evaluation and
    /// the candidate of this read.
    void applyPresenceResults(const MeetingPresenceRead& read);
    /// A browser call whose tab no longer uses the microphone while another tab does.
    bool callTabReleasedMicrophone(const QSet<QString>& microphoneTabs, const QSet<QString>& otherTabs,
                                   const QSet<QString>& micHosts);
    /// The microphone holders of a scan.
    void updateEvidence(const QSet<QString>& holders) { m_evidence.update(holders, now()); }

    void recordingDidStart(const QDateTime& at);
    void recordingDidEnd();
    /// Stopping the service: decisions and evidence dropped; the tracked
    /// recording and the times stay.
    void reset();

    const std::optional<MeetingCallCandidate>& confirmedCandidate() const { return m_confirmed; }
    const std::optional<MeetingCallCandidate>& pendingStartCandidate() const { return m_pendingStart; }
    bool stopHoldPending() const { return bool(m_stopJob); }
    std::optional<QDateTime> trackedRecording() const { return m_trackedRecording; }
    std::optional<QString> recordingCandidateIdentity() const { return m_recordingCandidateIdentity; }
    MeetingMicrophoneEndEvidence& evidence() { return m_evidence; }
    std::optional<QString>& dismissedCandidateIdentity() { return m_dismissedCandidateIdentity; }
    void noteConfirmedHeldMic() { m_confirmedHeldMic = true; }
    bool confirmedHeldMic() const { return m_confirmedHeldMic; }
    QSet<QString>& callTabTitles() { return m_callTabTitles; }

private:
    QDateTime now() const { return m_deps.timers->now(); }
    void armStartHold(double seconds);
    void startHoldFired();
    void confirmStart(const MeetingCallCandidate& candidate);
    void armStopHold(double seconds, bool announce);
    void stopHoldFired();
    void resumeFired(const QString& identity);
    void confirmStop(const MeetingCallCandidate& candidate);

    MeetingCallCandidate fallbackCandidate(const QString& host, bool isBrowser) const;

    Dependencies m_deps;
    QMap<QString, QString> m_lastPresenceStatus;
    std::optional<QString> m_lastNotedCallTitle;
    std::optional<MeetingCallCandidate> m_confirmed;
    std::optional<MeetingCallCandidate> m_lastObserved;
    std::optional<MeetingCallCandidate> m_pendingStart;
    std::optional<QDateTime> m_pendingStartArmedAt;
    std::unique_ptr<MeetingDetectionJob> m_startJob;
    std::unique_ptr<MeetingDetectionJob> m_stopJob;
    std::unique_ptr<MeetingDetectionJob> m_resumeJob;
    std::optional<QDateTime> m_confirmedSince;
    bool m_confirmedHeldMic = false;
    QSet<QString> m_callTabTitles;
    std::optional<QDateTime> m_trackedRecording;
    std::optional<QString> m_recordingCandidateIdentity;
    std::optional<QString> m_dismissedCandidateIdentity;
    MeetingMicrophoneEndEvidence m_evidence;
};

} // namespace velm
