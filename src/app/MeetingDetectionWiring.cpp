/*
 * Joins call detection and the call roster to the rest of the application. The constructor builds
 * the readers, lends them to the service and the roster monitor as plain pointers or references,
 * connects the callbacks and starts both. A suggestion travels from the service through the
 * remembering source to the prompt toast; starting it there comes back through that source, which
 * hands the service the full suggestion again, and the ports are the service's way to the meeting
 * controller, calendar and windows. The destructor takes back what it lent to outside objects,
 * ends the roster and the service, then releases the accessibility holds.
 */
#include "app/MeetingDetectionWiring.h"
#include "app/MeetingWindowsWiring.h"

#include "app/CloudServices.h"
#include "app/MeetingToastSlots.h"
#include "audio/TapMixerDetection.h"
#include "meeting/MeetingManager.h"
#include "meeting/MeetingTranscriberAdapters.h"
#include "meeting/detection/AccessibilityCallPresenceReader.h"
#include "meeting/detection/MeetingCallPresenceReader.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "meeting/detection/MeetingManualAccessibility.h"
#include "meeting/detection/MicrophoneUse.h"
#include "meeting/detection/ProcessAttribution.h"
#include "meeting/speakers/AccessibilityMeetingSpeakerPlatform.h"
#include "meeting/speakers/MeetingSpeakerMonitor.h"
#include "platform/DesktopNotifications.h"
#include "platform/linux/AtspiApplicationElements.h"
#include "platform/linux/DbusScreenReaderFlag.h"
#include "platform/linux/DesktopFileApplications.h"
#include "platform/linux/PulseAudioClients.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>

namespace velm {
namespace {

// Reduces a suggestion to the six fields a toast carries. remember() and startSuggestedMeeting()
// both go through it, so a suggestion coming back from a toast can be compared with the remembered
// one in the same form.
MeetingSuggestion detectionToastForm(const MeetingDetectionSuggestion& suggestion)
{
    MeetingSuggestion shown;
    shown.suggestedTitle = suggestion.suggestedTitle;
    shown.appName = suggestion.appName;
    shown.eventTitle = suggestion.eventTitle;
    shown.meetingLink = suggestion.meetingLink;
    shown.startingSoon = suggestion.startingSoon;
    shown.startsAt = suggestion.startsAt;
    return shown;
}

// Compares the same six fields detectionToastForm() fills. A field added there belongs here too,
// or two suggestions that differ only in it would count as the same.
bool sameDetectionToastForm(const MeetingSuggestion& a, const MeetingSuggestion& b)
{
    return a.suggestedTitle == b.suggestedTitle && a.appName == b.appName && a.eventTitle == b.eventTitle &&
           a.meetingLink == b.meetingLink && a.startingSoon == b.startingSoon && a.startsAt == b.startsAt;
}

} // namespace

// The calendar is kept as a reference to its owner's unique_ptr, not to the calendar itself: the
// pointer may still be null now and is looked at again at each use. That unique_ptr must outlive
// this object.
ApplicationMeetingSuggestionPorts::ApplicationMeetingSuggestionPorts(UserDefaults& defaults, MeetingManager& manager,
                                                                     const std::unique_ptr<CalendarService>& calendar,
                                                                     MeetingToastSlots& toasts,
                                                                     DesktopNotifications& notices,
                                                                     MeetingWindowsWiring* windows)
    : m_defaults(defaults), m_manager(manager), m_calendar(calendar), m_toasts(toasts), m_notices(notices),
      m_windows(windows)
{
}

MeetingDetectionMode ApplicationMeetingSuggestionPorts::mode() const
{
    // Read from the settings at every call, so a changed mode is seen without any notification.
    return meetingDetectionModeFromString(
        m_defaults.stringValue(QString::fromLatin1(MeetingDetectionService::kModeKey)));
}

MeetingSuggestionPorts::MeetingState ApplicationMeetingSuggestionPorts::meetingState() const
{
    switch (m_manager.state()) {
    case MeetingManager::State::recording: return MeetingState::recording;
    case MeetingManager::State::processing: return MeetingState::processing;
    // Idle leaves the switch for the return below, which also gives idle for a value that matches
    // none of the cases.
    case MeetingManager::State::idle: break;
    }
    return MeetingState::idle;
}

std::optional<QDateTime> ApplicationMeetingSuggestionPorts::recordingStartedAt() const
{
    const QDateTime at = m_manager.recordingStartedAt();
    // The controller marks "no start time" with an invalid QDateTime; callers here get an empty
    // optional instead.
    return at.isValid() ? std::optional(at) : std::nullopt;
}

void ApplicationMeetingSuggestionPorts::setDetectedCallTitle(const QString& title)
{
    m_manager.setDetectedCallTitle(title);
}

bool ApplicationMeetingSuggestionPorts::capturesSystemAudio() const
{
    return m_manager.capturesSystemAudio();
}

void ApplicationMeetingSuggestionPorts::setSystemAudioCapture(bool on)
{
    m_manager.setSystemAudioCapture(on);
}

std::optional<QString> ApplicationMeetingSuggestionPorts::statusMessage() const
{
    return m_manager.statusMessageValue();
}

QCoro::Task<bool> ApplicationMeetingSuggestionPorts::startMeeting(std::optional<QString> title, QStringList attendees,
                                                                  std::optional<QString> calendarEventID,
                                                                  std::optional<QString> eventTitle)
{
    // No mode: the controller prepares its meeting mode as for the tray's start.
    QCoro::Task<bool> starting = m_manager.startMeeting(std::nullopt, std::move(title), std::move(attendees),
                                                        std::move(calendarEventID), std::move(eventTitle));
    // Nothing of this object is used after the wait, only the local result.
    const bool started = co_await std::move(starting);
    co_return started;
}

std::optional<CalendarEvent> ApplicationMeetingSuggestionPorts::currentEvent()
{
    // The calendar appears once its backend answered after the launch, and
    // is read only while the user has its signal on: its store answers
    // synchronously, and a calendar server that hangs would hold the main
    // thread (and the suggestion) for as long.
    if (!m_calendar || !m_calendar->isPolling())
        return std::nullopt;
    // The lookup is for the moment of the call, given in UTC.
    return m_calendar->meetingEvent(QDateTime::currentDateTimeUtc());
}

bool ApplicationMeetingSuggestionPorts::isToastOnScreen() const
{
    return m_toasts.prompt().isPresenting();
}

void ApplicationMeetingSuggestionPorts::showStartedToast(const QString& source, double seconds)
{
    m_toasts.prompt().showStarted(source, seconds, {});
}

void ApplicationMeetingSuggestionPorts::showStartFailedToast(const QString& message, double seconds)
{
    // "Open" shows the live window with the reason.
    m_toasts.prompt().showStartFailed(message, seconds, [this, message] { showMeetingWindow(message); });
}

void ApplicationMeetingSuggestionPorts::showMeetingWindow(const std::optional<QString>& startError)
{
    // With a window, the reason is handed over even when it is empty, after the window was asked
    // to show. Without one, an empty reason leads to nothing at all.
    if (m_windows) {
        m_windows->showMeetingWindow(false);
        m_windows->setStartError(startError);
        return;
    }
    // The reason a start failed must reach the user; without a meeting window
    // a desktop notice carries it.
    if (startError)
        m_notices.show({QCoreApplication::translate("MeetingDetection", "The meeting did not start"), *startError, {}});
}

MeetingSuggestion DetectionMeetingSuggestionSource::remember(const MeetingDetectionSuggestion& suggestion)
{
    // One suggestion is kept at a time: the next one shown replaces it, and a dismissal does not
    // clear it.
    m_shown = suggestion;
    return detectionToastForm(suggestion);
}

// Starts the remembered suggestion when its toast form equals the one handed in, and otherwise one
// rebuilt from the toast's fields. Example: A is shown, then B is remembered; a start that still
// carries A no longer matches, so A starts with its title, application, event title, link and
// times but without its attendees.
void DetectionMeetingSuggestionSource::startSuggestedMeeting(const MeetingSuggestion& suggestion, bool automatic,
                                                             bool announce)
{
    MeetingDetectionSuggestion full;
    if (m_shown && sameDetectionToastForm(detectionToastForm(*m_shown), suggestion)) {
        full = *m_shown;
    } else {
        // What the toast form lacks keeps the defaults of a new MeetingDetectionSuggestion.
        full.suggestedTitle = suggestion.suggestedTitle;
        full.appName = suggestion.appName;
        full.eventTitle = suggestion.eventTitle;
        full.meetingLink = suggestion.meetingLink;
        full.startingSoon = suggestion.startingSoon;
        full.startsAt = suggestion.startsAt;
    }
    // The start is not waited for: this returns to the toast while it may still be running, and
    // its result is not looked at here.
    auto starting = m_detection.startMeetingFromSuggestion(std::move(full), automatic, announce);
    Q_UNUSED(starting);
}

void DetectionMeetingSuggestionSource::dismissSuggestion()
{
    m_detection.dismissPrompt();
}

bool DetectionMeetingSuggestionSource::isDetectionOff() const
{
    return m_detection.detectionMode() == MeetingDetectionMode::off;
}

DetectionConfirmedCalls::DetectionConfirmedCalls(MeetingDetectionService& detection, QObject* parent)
    : ConfirmedCallSource(parent), m_detection(detection)
{
    // Signal to signal: the toasts hear of a change and then ask confirmedCall() for the current
    // value, as the signal is passed on without keeping a copy here.
    connect(&detection, &MeetingDetectionService::confirmedCallChanged, this,
            &ConfirmedCallSource::confirmedCallChanged);
}

std::optional<ConfirmedCallSignal> DetectionConfirmedCalls::confirmedCall() const
{
    const std::optional<MeetingConfirmedCallSignal>& call = m_detection.confirmedCall();
    if (!call)
        return std::nullopt;
    // The toasts get just the host application and the meeting code of the service's richer
    // signal.
    return ConfirmedCallSignal{call->hostBundleID, call->meetingCode};
}

// The order of construction matters: each object takes pointers or references to those built
// before it, and the members are declared in the same order, so that they are destroyed in
// reverse.
MeetingDetectionWiring::MeetingDetectionWiring(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    const QString ownBundleIdentifier = QString::fromLatin1(TapMixerDetection::kOwnBundleIdentifier);
    m_audioClients = std::make_unique<PulseAudioClients>();
    m_attribution = std::make_unique<ProcessAttribution>();
    m_screenReaderFlag = std::make_unique<DbusScreenReaderFlag>();
    m_holds = std::make_unique<MeetingManualAccessibility>(*m_screenReaderFlag, m_deps.holdRecordPath);
    // A run that crashed while it held other applications' trees open left
    // the desktop-wide flag on: every application would keep exporting them.
    m_holds->recoverLeftover();
    // Other applications' trees are read on detection's presence thread, over
    // a bus connection of that thread's own.
    m_elements = std::make_unique<AtspiApplicationElements>();
    m_presence = std::make_unique<AccessibilityCallPresenceReader>(*m_elements, *m_attribution, m_holds.get());
    m_ports = std::make_unique<ApplicationMeetingSuggestionPorts>(
        m_deps.defaults, m_deps.manager, m_deps.cloud.calendar, m_deps.toasts, m_deps.notices, m_deps.windows);

    MeetingDetectionService::Dependencies service;
    service.defaults = &m_deps.defaults;
    service.audioClients = m_audioClients.get();
    service.attribution = m_attribution.get();
    service.ownProcessID = QCoreApplication::applicationPid();
    service.ownBundleIdentifier = ownBundleIdentifier;
    // Captures the identifier by value, so the copies given to the service and to the roster
    // depend on nothing here. The desktop entries are looked up anew at each call, and this
    // application's own identifier is passed along for the filtering.
    const auto installedBrowsers = [ownBundleIdentifier] {
        const DesktopFileApplications applications;
        return browserBundleIdentifiers(applications.applicationsHandling(QStringLiteral("x-scheme-handler/https")),
                                        ownBundleIdentifier);
    };
    service.installedBrowsers = installedBrowsers;
    // With the limit of 10 seconds, a browser launched 3 seconds after the list was read may stay
    // unlisted for 7 more.
    service.runningBundleIDs = throttledRunningBundleIdentifiers(*m_attribution, kRunningApplicationsSeconds);
    service.presence = m_presence.get();
    service.holds = m_holds.get();
    service.ports = m_ports.get();
    m_service = std::make_unique<MeetingDetectionService>(std::move(service));
    m_source = std::make_unique<DetectionMeetingSuggestionSource>(*m_service);

    m_confirmedCalls = std::make_unique<DetectionConfirmedCalls>(*m_service);
    m_deps.toasts.followConfirmedCalls(*m_confirmedCalls);

    // The callbacks below capture the objects they need, not this. Whether models need setup is
    // worked out when asked, after making sure that the meeting mode exists.
    MeetingModes& modes = m_deps.modes;
    MeetingPromptToasts& prompts = m_deps.toasts.connectMeetingPrompts(
        *m_source, m_deps.recording, [&modes] { return modes.meetingModelsNeedSetup(modes.ensureMeetingMode()); },
        [] { return false; });
    DetectionMeetingSuggestionSource* source = m_source.get();
    MeetingToastSlots* toasts = &m_deps.toasts;
    m_service->onSuggest = [source, &prompts](const MeetingDetectionSuggestion& suggestion) {
        // remember() runs before the toast is shown, as its result is the argument; a start from
        // the toast therefore finds the full suggestion in place.
        prompts.showMeetingSuggestion(source->remember(suggestion));
    };
    m_service->onMeetingSeemsOver = [&prompts] { prompts.remindMeetingSeemsOver(); };
    m_service->onWithdrawEndReminder = [&prompts] { prompts.withdrawEndReminder(); };
    m_service->onWithdraw = [toasts] { toasts->suggestionWithdrawn(); };

    // The call roster: read on a poll thread of its own, with its own bus
    // connection, under the same holds.
    AccessibilityMeetingSpeakerPlatform::Dependencies speakers;
    // Each capture starts with the application's window list.
    speakers.elements =
        std::make_unique<AtspiApplicationElements>(nullptr, AtspiApplicationElements::TextMemory::betweenLooks);
    speakers.attribution = m_attribution.get();
    // The same holds object as the service's, so the one releaseAll() in the destructor covers the
    // roster's holds as well.
    speakers.holds = m_holds.get();
    speakers.isTrusted = m_deps.isAccessibilityTrusted;
    speakers.installedBrowsers = installedBrowsers;
    speakers.ownBundleIdentifier = ownBundleIdentifier;
    m_speakerPlatform = std::make_unique<AccessibilityMeetingSpeakerPlatform>(std::move(speakers));
    m_speakerMonitor = std::make_unique<MeetingSpeakerMonitor>(*m_speakerPlatform);
    m_speakerMonitor->start();
    // The controller gets a plain pointer; the destructor sets it back to null before the monitor
    // goes.
    m_deps.manager.attachSpeakerMonitor(m_speakerMonitor.get());
    if (m_deps.meetingNames) {
        MeetingSpeakerMonitor* monitor = m_speakerMonitor.get();
        // Names are read from the monitor at each request, so the list follows the participants as
        // they come and go.
        m_deps.meetingNames->setRosterNames([monitor] {
            QStringList names;
            for (const MeetingParticipant& participant : monitor->participants())
                names << participant.name;
            return names;
        });
    }

    followController();
    MeetingDetectionService* detection = m_service.get();
    // Holds a plain pointer to the service, which is why the destructor empties this callback
    // first.
    m_deps.cloud.calendarNudges = [detection](const CalendarEvent& event) { return detection->calendarNudge(event); };
    // Comes last: the callbacks, the toasts and the controller's state are in place before the
    // service can report anything.
    m_service->start();
}

MeetingDetectionWiring::~MeetingDetectionWiring()
{
    // The nudges, the roster names and the controller's monitor pointer all lead to objects freed
    // below, so they are cut off before the first reset.
    m_deps.cloud.calendarNudges = {};
    if (m_deps.meetingNames)
        m_deps.meetingNames->setRosterNames({});
    m_deps.manager.attachSpeakerMonitor(nullptr);
    // The service's and the roster's threads end first, so no read takes a
    // hold afterwards.
    m_speakerMonitor.reset();
    // After the monitor, which works on a reference to the platform.
    m_speakerPlatform.reset();
    m_service.reset();
    // Explicit and last, while the screen-reader flag the holds refer to still exists.
    m_holds->releaseAll();
}

void MeetingDetectionWiring::followController()
{
    MeetingManager& manager = m_deps.manager;
    // Starts from the controller's present state: a recording already running is noted here and
    // not reported as a new start.
    m_controllerRecording = manager.state() == MeetingManager::State::recording;
    connect(&manager, &MeetingManager::stateChanged, this, [this, &manager](MeetingManager::State state) {
        const bool recording = state == MeetingManager::State::recording;
        // Only a change into or out of recording counts. For idle, recording, processing, idle the
        // service hears a start at the second state and an end at the third; the last step
        // compares false with false and is dropped.
        if (recording == m_controllerRecording)
            return;
        // Set before the service is told, so a state change caused by that call is compared with
        // the new value.
        m_controllerRecording = recording;
        if (recording)
            m_service->meetingRecordingDidStart(manager.recordingStartedAt());
        else
            m_service->meetingRecordingDidEnd();
    });
}

} // namespace velm
