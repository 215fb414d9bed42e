#pragma once

#include "meeting/detection/MeetingSuggestions.h"
#include "shell/MeetingPromptPorts.h"
#include "ui/meetingtoasts/MeetingToastServices.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class AudioClients;
class CalendarService;
class MeetingWindowsWiring;
class CalendarMeetingNames;
class MeetingSpeakerMonitor;
class MeetingSpeakerPlatform;
class DesktopNotifications;
class MeetingCallPresenceReader;
class MeetingDetectionService;
class MeetingManager;
class MeetingManualAccessibility;
class ApplicationElementProvider;
class MeetingModes;
class MeetingToastSlots;
class ProcessAttribution;
class ScreenReaderFlag;
class UserDefaults;
struct CloudServices;

/// Meeting detection as its suggestions see the rest of the application:
/// the meeting controller, the calendar, the prompt toast slot and the live
/// meeting window, which shows why a start failed (a desktop notice does
/// where no window is given). Main thread only.
class ApplicationMeetingSuggestionPorts final : public MeetingSuggestionPorts {
public:
    /// `calendar` is read when asked: it appears once its backend answered.
    ApplicationMeetingSuggestionPorts(UserDefaults& defaults, MeetingManager& manager,
                                      const std::unique_ptr<CalendarService>& calendar, MeetingToastSlots& toasts,
                                      DesktopNotifications& notices, MeetingWindowsWiring* windows = nullptr);

    MeetingDetectionMode mode() const override;
    MeetingState meetingState() const override;
    std::optional<QDateTime> recordingStartedAt() const override;
    void setDetectedCallTitle(const QString& title) override;
    bool capturesSystemAudio() const override;
    void setSystemAudioCapture(bool on) override;
    std::optional<QString> statusMessage() const override;
    QCoro::Task<bool> startMeeting(std::optional<QString> title, QStringList attendees,
                                   std::optional<QString> calendarEventID, std::optional<QString> eventTitle) override;
    std::optional<CalendarEvent> currentEvent() override;
    bool isToastOnScreen() const override;
    void showStartedToast(const QString& source, double seconds) override;
    void showStartFailedToast(const QString& message, double seconds) override;
    void showMeetingWindow(const std::optional<QString>& startError) override;

private:
    UserDefaults& m_defaults;
    MeetingManager& m_manager;
    const std::unique_ptr<CalendarService>& m_calendar;
    MeetingToastSlots& m_toasts;
    DesktopNotifications& m_notices;
    MeetingWindowsWiring* m_windows;
};

/// The detection service as the meeting toasts drive it. A toast carries
/// only what it shows; the suggestion it came from (source, attendees,
/// calendar event) is kept here so that recording it starts the meeting with
/// all of it. Main thread only.
class DetectionMeetingSuggestionSource final : public MeetingSuggestionSource {
public:
    explicit DetectionMeetingSuggestionSource(MeetingDetectionService& detection) : m_detection(detection) {}

    /// The suggestion the toasts are about to show; returns their form of it.
    MeetingSuggestion remember(const MeetingDetectionSuggestion& suggestion);

    void startSuggestedMeeting(const MeetingSuggestion& suggestion, bool automatic, bool announce) override;
    void dismissSuggestion() override;
    bool isDetectionOff() const override;

private:
    MeetingDetectionService& m_detection;
    std::optional<MeetingDetectionSuggestion> m_shown;
};

/// The call detection confirmed, as the meeting toasts follow it (a toast
/// for a calendar event of the same platform then offers no join). Main
/// thread only.
class DetectionConfirmedCalls final : public ConfirmedCallSource {
    Q_OBJECT
public:
    explicit DetectionConfirmedCalls(MeetingDetectionService& detection, QObject* parent = nullptr);
    std::optional<ConfirmedCallSignal> confirmedCall() const override;

private:
    MeetingDetectionService& m_detection;
};

/// Meeting detection in the running application: the sound server's
/// recording streams attributed through /proc, the installed browsers from
/// the desktop entries, the accessibility holds over the desktop's
/// screen-reader flag (a flag a crashed run left on is turned off at launch;
/// every hold goes at quit), the call presence reader, and the launch step
/// that hands the service's four callbacks to the meeting toasts, feeds it
/// the controller's start and end and the calendar's nudges, and starts it.
/// The service follows "meetingDetectionMode" from then on. Main thread only.
class MeetingDetectionWiring final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults& defaults;
        MeetingManager& manager;
        MeetingModes& modes;
        MeetingRecordingState& recording;
        MeetingToastSlots& toasts;
        CloudServices& cloud;
        DesktopNotifications& notices;
        /// Where the record of a screen-reader flag turned on by this application is kept.
        QString holdRecordPath;
        /// Whether other applications' trees can be read (the desktop's accessibility status).
        std::function<bool()> isAccessibilityTrusted;
        /// Gets the call roster's names ahead of the calendar's; may be null.
        CalendarMeetingNames* meetingNames = nullptr;
        /// Where a started or failed meeting is shown; null: a desktop notice tells a failure.
        MeetingWindowsWiring* windows = nullptr;
    };

    explicit MeetingDetectionWiring(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingDetectionWiring() override;

    MeetingDetectionService& service() { return *m_service; }
    /// The call roster of the meeting application the user is in.
    MeetingSpeakerMonitor& speakerMonitor() { return *m_speakerMonitor; }

    /// The record file's name in the application's support folder.
    static constexpr auto kHoldRecordFile = "screen-reader-flag-turned-on";
    /// How old the list of running applications may be (browsers probed for
    /// an unexplained microphone user).
    static constexpr double kRunningApplicationsSeconds = 10;

private:
    void followController();

    Dependencies m_deps;
    std::unique_ptr<AudioClients> m_audioClients;
    std::unique_ptr<ProcessAttribution> m_attribution;
    std::unique_ptr<ScreenReaderFlag> m_screenReaderFlag;
    std::unique_ptr<MeetingManualAccessibility> m_holds;
    std::unique_ptr<ApplicationElementProvider> m_elements;
    std::unique_ptr<MeetingCallPresenceReader> m_presence;
    std::unique_ptr<ApplicationMeetingSuggestionPorts> m_ports;
    std::unique_ptr<MeetingDetectionService> m_service;
    std::unique_ptr<DetectionMeetingSuggestionSource> m_source;
    std::unique_ptr<DetectionConfirmedCalls> m_confirmedCalls;
    std::unique_ptr<MeetingSpeakerPlatform> m_speakerPlatform;
    std::unique_ptr<MeetingSpeakerMonitor> m_speakerMonitor;
    bool m_controllerRecording = false;
};

} // namespace velm
