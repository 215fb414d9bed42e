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

/// The content of a meeting toast that the prompts build.
struct MeetingToastState {
    enum class Kind { detected, scheduled };
    Kind kind = Kind::detected;
    QString source; ///< detected: the source line.
    QString title;  ///< scheduled
    QDateTime startsAt;
    std::optional<QString> platform;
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
    virtual void closeNow() = 0;
    virtual void dismiss() = 0;
    virtual bool hasToastModel() const = 0;
    /// Follows whether the user has joined the call on `platform`.
    virtual void trackJoinedState(const QString& platform) = 0;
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
