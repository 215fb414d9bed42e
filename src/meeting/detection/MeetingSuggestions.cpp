#include "meeting/detection/MeetingSuggestions.h"

#include "util/Logger.h"

namespace velm {
namespace {

QString sourceDescription(const MeetingDetectionSuggestion& suggestion)
{
    switch (suggestion.source) {
    case MeetingDetectionSuggestion::Source::browser: return QStringLiteral("browser ") + suggestion.sourceID;
    case MeetingDetectionSuggestion::Source::calendar: return QStringLiteral("calendar ") + suggestion.sourceID;
    case MeetingDetectionSuggestion::Source::appAudio: break;
    }
    return QStringLiteral("appAudio ") + suggestion.sourceID;
}

} // namespace

MeetingSuggestions::MeetingSuggestions(Dependencies deps, QObject* parent) : QObject(parent), m_deps(std::move(deps)) {}

void MeetingSuggestions::setActive(std::optional<MeetingDetectionSuggestion> suggestion)
{
    m_active = std::move(suggestion);
    emit activeSuggestionChanged();
}

void MeetingSuggestions::suggestForConfirmedCall(const MeetingCallCandidate& candidate)
{
    MeetingSuggestionPorts& ports = *m_deps.ports;
    const MeetingDetectionMode mode = ports.mode();
    const auto state = ports.meetingState();
    const QString identity = candidate.identity();
    // The identity may carry a call's title: only the application goes to
    // the log outside debug level.
    const QString& application = candidate.bundleID;
    logDebug(QStringLiteral("[MeetingDetection] confirmed call '%1'").arg(identity));
    if (mode != MeetingDetectionMode::off && state == MeetingSuggestionPorts::MeetingState::recording &&
        !ports.capturesSystemAudio()) {
        logMessage(
            QStringLiteral("[MeetingDetection] %1 took the mic mid-session -- turning system audio on").arg(application));
        ports.setSystemAudioCapture(true);
        return;
    }
    if (m_deps.dismissedCandidateIdentity() == identity) {
        logMessage(QStringLiteral("[MeetingDetection] suppressed suggestion for %1 -- prompt already dismissed")
                       .arg(application));
        return;
    }
    if (mode == MeetingDetectionMode::off || state != MeetingSuggestionPorts::MeetingState::idle) {
        logMessage(QStringLiteral("[MeetingDetection] suppressed suggestion for %1 -- mode=%2 meetingState=%3")
                       .arg(application, meetingDetectionModeName(mode), meetingSessionStateName(state)));
        return;
    }
    MeetingDetectionSuggestion suggestion;
    suggestion.source = candidate.isBrowser ? MeetingDetectionSuggestion::Source::browser
                                            : MeetingDetectionSuggestion::Source::appAudio;
    suggestion.sourceID = candidate.bundleID;
    suggestion.appName = candidate.appName;
    suggestion.suggestedTitle = candidate.displayTitle.value_or(candidate.appName + QStringLiteral(" meeting"));
    if (const std::optional<CalendarEvent> event = ports.currentEvent()) {
        suggestion.suggestedTitle = event->title;
        suggestion.attendees = event->attendees;
        suggestion.eventTitle = event->title;
        suggestion.calendarEventID = event->id;
        suggestion.meetingLink = event->meetingLink;
    }
    if (mode == MeetingDetectionMode::prompt || (candidate.isBrowser && !candidate.surfaceConfirmed)) {
        logMessage(QStringLiteral("[MeetingDetection] prompting for ") + application);
        logDebug(QStringLiteral("[MeetingDetection] prompt title '%1'").arg(suggestion.suggestedTitle));
        setActive(suggestion);
        if (m_deps.onSuggest)
            m_deps.onSuggest(suggestion);
        return;
    }
    logMessage(QStringLiteral("[MeetingDetection] auto-starting ") + application);
    auto starting = startMeetingFromSuggestion(std::move(suggestion), true, true);
    Q_UNUSED(starting);
}

QCoro::Task<bool> MeetingSuggestions::startMeetingFromSuggestion(MeetingDetectionSuggestion suggestion, bool automatic,
                                                                 bool reveal)
{
    MeetingSuggestionPorts& ports = *m_deps.ports;
    const std::optional<QString> title =
        suggestion.hasSpecificTitle() ? std::optional(suggestion.suggestedTitle) : std::nullopt;
    QCoro::Task<bool> start =
        ports.startMeeting(title, suggestion.attendees, suggestion.calendarEventID, suggestion.eventTitle);
    const bool started = co_await std::move(start);
    withdrawSuggestion();
    if (started) {
        if (automatic && reveal)
            ports.showStartedToast(suggestion.appName.value_or(suggestion.suggestedTitle), kStartedToastSeconds);
        else if (reveal)
            ports.showMeetingWindow(std::nullopt);
        co_return true;
    }
    const std::optional<QString> message = ports.statusMessage();
    logMessage(QStringLiteral("[MeetingDetection] start failed (%1): %2")
                   .arg(automatic ? QStringLiteral("auto") : QStringLiteral("pressed"),
                        message.value_or(QStringLiteral("no message"))));
    if (message) {
        if (automatic && reveal)
            ports.showStartFailedToast(*message, kStartFailedToastSeconds);
        else
            ports.showMeetingWindow(message);
    }
    co_return false;
}

void MeetingSuggestions::dismissPrompt()
{
    if (m_deps.recordDismissal)
        m_deps.recordDismissal();
    withdrawSuggestion();
}

void MeetingSuggestions::withdrawSuggestion()
{
    if (m_deps.onWithdraw)
        m_deps.onWithdraw();
    setActive(std::nullopt);
}

bool MeetingSuggestions::calendarNudge(const CalendarEvent& event)
{
    MeetingSuggestionPorts& ports = *m_deps.ports;
    QString dropped;
    const auto state = ports.meetingState();
    if (ports.mode() == MeetingDetectionMode::off)
        dropped = QStringLiteral("detection mode is off");
    else if (m_active && ports.isToastOnScreen())
        dropped = QStringLiteral("suggestion already active (%1)").arg(sourceDescription(*m_active));
    else if (state != MeetingSuggestionPorts::MeetingState::idle)
        dropped = QStringLiteral("meeting manager is ") + meetingSessionStateName(state);
    if (!dropped.isEmpty()) {
        logMessage(QStringLiteral("[Calendar] nudge dropped — ") + dropped);
        return false;
    }
    MeetingDetectionSuggestion suggestion;
    suggestion.source = MeetingDetectionSuggestion::Source::calendar;
    suggestion.sourceID = event.id;
    suggestion.suggestedTitle = event.title;
    suggestion.attendees = event.attendees;
    suggestion.eventTitle = event.title;
    suggestion.calendarEventID = event.id;
    suggestion.meetingLink = event.meetingLink;
    suggestion.startingSoon = true;
    suggestion.startsAt = event.start;
    setActive(suggestion);
    if (m_deps.onSuggest)
        m_deps.onSuggest(suggestion);
    logMessage(QStringLiteral("[Calendar] nudge shown"));
    return true;
}

} // namespace velm
