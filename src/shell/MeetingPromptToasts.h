#pragma once

#include "shell/MeetingPromptPorts.h"

#include <QObject>

namespace velm {

/// Which meeting toast shows, with which texts and actions: the suggestion
/// to record a call, and the reminder that a recorded meeting seems over.
/// The toast windows and the meeting services come in through interfaces.
/// Main thread only.
class MeetingPromptToasts : public QObject {
    Q_OBJECT
public:
    static constexpr double kSuggestionSeconds = 10;

    struct Dependencies {
        MeetingToastController& suggestionToast;
        MeetingToastController& endReminderToast;
        MeetingSuggestionSource& detection;
        MeetingRecordingState& meeting;
        /// Makes sure the meeting mode exists and answers whether its models still need setting up.
        std::function<bool()> meetingModelsNeedSetup;
        /// The call platform a meeting link belongs to; none when unknown.
        std::function<std::optional<QString>(const QUrl&)> meetingPlatform;
        std::function<bool(const QUrl&)> openURL;
        std::function<bool()> isEditingNotes;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    explicit MeetingPromptToasts(Dependencies dependencies, QObject* parent = nullptr);

    /// The detection service's suggestion callback.
    void showMeetingSuggestion(const MeetingSuggestion& suggestion);
    /// Hops to the main loop, then arms the end reminder for the meeting recording now.
    void remindMeetingSeemsOver();
    /// Hops to the main loop, then dismisses the end reminder.
    void withdrawEndReminder();

    bool isSameMeetingStillRecording(const QDateTime& startedAt) const;
    void stopMeetingIfStillRecording(const QDateTime& startedAt);

private:
    void armEndReminder();

    Dependencies m_deps;
};

} // namespace velm
