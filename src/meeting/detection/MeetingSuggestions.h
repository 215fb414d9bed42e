#pragma once

#include "cloud/CalendarEvent.h"
#include "meeting/detection/MeetingDetectionTypes.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace velm {

/// What detection offers to record.
struct MeetingDetectionSuggestion {
    enum class Source { appAudio, browser, calendar };
    Source source = Source::appAudio;
    QString sourceID; ///< The host's bundle identifier, or the calendar event's id.
    QString suggestedTitle;
    QStringList attendees;
    std::optional<QString> appName;
    std::optional<QString> eventTitle;
    std::optional<QString> calendarEventID;
    std::optional<QUrl> meetingLink;
    bool startingSoon = false;
    std::optional<QDateTime> startsAt;

    /// A title other than "<application> meeting" names the meeting.
    bool hasSpecificTitle() const { return suggestedTitle != appName.value_or(QString()) + QStringLiteral(" meeting"); }
    bool operator==(const MeetingDetectionSuggestion&) const = default;
};

/// The meeting controller and the windows as suggestions use them. Main thread.
class MeetingSuggestionPorts {
public:
    using MeetingState = MeetingSessionState;
    virtual ~MeetingSuggestionPorts() = default;
    virtual MeetingDetectionMode mode() const = 0;
    virtual MeetingState meetingState() const = 0;
    virtual std::optional<QDateTime> recordingStartedAt() const = 0;
    /// The running meeting takes the call's title (only while it records).
    virtual void setDetectedCallTitle(const QString& title) = 0;
    virtual bool capturesSystemAudio() const = 0;
    virtual void setSystemAudioCapture(bool on) = 0;
    virtual std::optional<QString> statusMessage() const = 0;
    /// Starts a meeting in the meeting mode; whether it records.
    virtual QCoro::Task<bool> startMeeting(std::optional<QString> title, QStringList attendees,
                                           std::optional<QString> calendarEventID,
                                           std::optional<QString> eventTitle) = 0;
    /// The calendar's meeting around now.
    virtual std::optional<CalendarEvent> currentEvent() = 0;
    virtual bool isToastOnScreen() const = 0;
    virtual void showStartedToast(const QString& source, double seconds) = 0;
    virtual void showStartFailedToast(const QString& message, double seconds) = 0;
    /// The meeting window (not fresh), with the start error when one is given.
    virtual void showMeetingWindow(const std::optional<QString>& startError) = 0;
};

/// Turns confirmed calls and imminent calendar events into what the user
/// sees: a prompt, or in auto-start mode a meeting started at once; and the
/// user's dismissal. Main thread only.
class MeetingSuggestions : public QObject {
    Q_OBJECT
public:
    static constexpr double kStartedToastSeconds = 6.0;
    static constexpr double kStartFailedToastSeconds = 10.0;

    struct Dependencies {
        MeetingSuggestionPorts* ports = nullptr;
        /// The identity of the dismissed call, as last seen on the detection thread.
        std::function<std::optional<QString>()> dismissedCandidateIdentity;
        /// Posts the dismissal of the confirmed or pending call to the detection thread.
        std::function<void()> recordDismissal;
        std::function<void(const MeetingDetectionSuggestion&)> onSuggest;
        std::function<void()> onWithdraw;
    };

    explicit MeetingSuggestions(Dependencies deps, QObject* parent = nullptr);

    void suggestForConfirmedCall(const MeetingCallCandidate& candidate);
    /// True when a suggestion was shown.
    bool calendarNudge(const CalendarEvent& event);
    void dismissPrompt();
    void withdrawSuggestion();
    QCoro::Task<bool> startMeetingFromSuggestion(MeetingDetectionSuggestion suggestion, bool automatic, bool reveal);

    const std::optional<MeetingDetectionSuggestion>& activeSuggestion() const { return m_active; }

signals:
    void activeSuggestionChanged();

private:
    void setActive(std::optional<MeetingDetectionSuggestion> suggestion);
    Dependencies m_deps;
    std::optional<MeetingDetectionSuggestion> m_active;
};

} // namespace velm
