#pragma once

#include "meeting/detection/MeetingCallDecisions.h"

namespace velm {

/// The reminder that the meeting seems over: raised at most once per
/// recording, withdrawn when the call comes back, the recording ends or
/// detection stops. Main thread only.
class MeetingEndReminder {
public:
    static constexpr double kLongCallSeconds = 60.0;

    struct Dependencies {
        std::function<MeetingDetectionMode()> mode;
        std::function<MeetingSessionState()> meetingState;
        std::function<std::optional<QDateTime>()> recordingStartedAt;
        std::function<void()> onWithdraw;            ///< Withdraw the shown suggestion.
        std::function<void()> onMeetingSeemsOver;    ///< Raise the reminder.
        std::function<void()> onWithdrawEndReminder; ///< Withdraw it.
        std::function<void()> clearEvidenceReleases; ///< Posted to the detection thread.
    };

    explicit MeetingEndReminder(Dependencies deps);

    void performEndAction(const MeetingEndAction& action);
    void checkEndReminder(const QSet<QString>& micHosts, const QSet<QString>& joinedHosts,
                          const QDateTime& recordingStart);
    void reportSustainedRelease(const QDateTime& recordingStart, const QString& host);
    void clearEndPrompt();

    std::optional<QDateTime> lastEndPromptRecording() const { return m_lastEndPromptRecording; }

private:
    void presentStopPrompt(const QDateTime& recordingStart, const QString& host, const QString& reason,
                           bool hostHoldsMic);
    static void call(const std::function<void()>& callback)
    {
        if (callback)
            callback();
    }

    Dependencies m_deps;
    std::optional<QDateTime> m_lastEndPromptRecording;
    std::optional<QString> m_endPromptHost;
    bool m_endPromptWatchesMic = true;
};

} // namespace velm
