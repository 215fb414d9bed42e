#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace velm {

/// What the meeting detection service suggests recording.
struct MeetingSuggestion {
    QString suggestedTitle;
    std::optional<QString> appName;
    std::optional<QString> eventTitle;
    std::optional<QUrl> meetingLink;
    bool startingSoon = false; ///< A calendar event begins soon.
    std::optional<QDateTime> startsAt;
};

/// What a meeting toast says; each kind reads only its own fields.
struct MeetingToastState {
    enum class Kind { detected, scheduled, ended, started, startFailed };
    Kind kind = Kind::detected;
    QString source;                  ///< detected: where the call was noticed; started: the meeting now recorded.
    QString title;                   ///< scheduled, ended
    QDateTime startsAt;              ///< scheduled
    std::optional<QString> platform; ///< scheduled: the meeting application
    QDateTime deadline;              ///< ended: when the recording will be ended
    QString message;                 ///< startFailed: why the start failed
    bool operator==(const MeetingToastState&) const = default;
};

/// One toast window controller; shows at most one toast, a new one closing
/// the old. Main thread only.
class MeetingToastController {
public:
    virtual ~MeetingToastController() = default;
    /// `onJoinAndRecord` may be empty: no join button.
    virtual void show(const MeetingToastState& state, double autoDismissAfterSeconds, bool persistent,
                      std::function<void()> onJoinAndRecord, std::function<void()> onPrimary) = 0;
    /// Shows that a recording started; `action` runs, then the toast goes.
    virtual void showStarted(const QString& source, std::optional<double> autoDismissAfterSeconds,
                             std::function<void()> action) = 0;
    /// Shows that a recording failed to start; `action` runs, then the toast goes.
    virtual void showStartFailed(const QString& message, std::optional<double> autoDismissAfterSeconds,
                                 std::function<void()> action) = 0;
    /// Shows the 15-second countdown that runs `endMeeting` unless the user
    /// keeps recording, the recording stops or the user turns busy.
    virtual void showEnded(const std::optional<QString>& title, std::function<bool()> isUserBusy,
                           std::function<bool()> isStillRecording, std::function<void()> endMeeting) = 0;
    virtual void closeNow() = 0;
    virtual void dismiss() = 0;
    virtual bool hasToastModel() const = 0;
    /// A toast is up: from `show` until it has closed.
    virtual bool isPresenting() const = 0;
    /// Follows whether the user has joined the call behind `meetingLink`;
    /// links of no known meeting platform are not followed.
    virtual void trackJoinedCall(const QUrl& meetingLink) = 0;
    /// Run when the user dismisses the toast.
    virtual void setUserDismissAction(std::function<void()> action) = 0;
    /// Waits while `shouldContinue` holds and `isUserBusy` does, then shows
    /// the ended toast whose stop runs `onStop`. Closing or dismissing the
    /// controller cancels the wait.
    virtual void startEndReminder(const QString& title, std::function<bool()> shouldContinue,
                                  std::function<bool()> isUserBusy, std::function<void()> onStop) = 0;
};

/// The meeting detection service as the prompts use it. Main thread only.
class MeetingSuggestionSource {
public:
    virtual ~MeetingSuggestionSource() = default;
    virtual void startSuggestedMeeting(const MeetingSuggestion& suggestion, bool automatic, bool announce) = 0;
    /// Keeps the same candidate from being suggested again for now.
    virtual void dismissSuggestion() = 0;
    virtual bool isDetectionOff() const = 0;
};

/// The meeting controller as the end reminder uses it. Main thread only.
class MeetingRecordingState {
public:
    virtual ~MeetingRecordingState() = default;
    virtual bool isRecording() const = 0;
    virtual std::optional<QDateTime> recordingStartedAt() const = 0;
    /// The title of the recording session's metadata; none without one.
    virtual std::optional<QString> sessionTitle() const = 0;
    virtual void stopMeeting() = 0;
};

} // namespace velm
