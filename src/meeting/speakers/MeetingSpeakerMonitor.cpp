/*
 * Keeps a live roster of a call and a timeline of who was speaking while a meeting is being
 * recorded. A repeating timer calls pollNow, capturePoll reads the meeting applications on the
 * platform's poll queue, and applyPoll takes the result back on the main thread, where the members
 * are changed and the signals sent. m_generation ties a result to the state it was requested in,
 * so a late one is dropped. m_activeHost remembers the process that showed a roster, so that later
 * polls read it alone. When permission or a suitable application is missing, a slower watch
 * replaces the poll timer.
 */
#include "meeting/speakers/MeetingSpeakerMonitor.h"

#include "meeting/speakers/MeetingCaptureReading.h"
#include "meeting/speakers/MeetingParticipantReaders.h"
#include "util/Logger.h"
#include "util/MainThread.h"

#include <QPointer>

namespace velm {
namespace {

// Sets the order of captures and of the lines in the joined diagnostic. It gives no service
// priority, because capturePoll accepts a roster only when a single capture has one.
constexpr std::array<MeetingApp, 4> kSourceOrder{MeetingApp::zoom, MeetingApp::meet, MeetingApp::slack,
                                                 MeetingApp::teams};

/// The running applications of a service, in the order of its identifiers.
QList<MeetingSpeakerApplication> runningApplicationsOf(MeetingApp app, const QList<MeetingSpeakerApplication>& running,
                                                       const QStringList& webClients)
{
    QList<MeetingSpeakerApplication> found;
    // Several processes with the same bundle identifier are all kept.
    for (const QString& bundleID : meetingSpeakerSourceBundleIdentifiers(app, webClients))
        for (const MeetingSpeakerApplication& application : running)
            if (application.bundleID == bundleID)
                found.append(application);
    return found;
}

} // namespace

QStringList meetingSpeakerSourceBundleIdentifiers(MeetingApp app, const QStringList& webClients)
{
    QStringList identifiers = meetingAppBundleIdentifiers(app);
    for (const QString& client : webClients)
        if (!identifiers.contains(client))
            identifiers << client;
    return identifiers;
}

QStringList meetingWebClientBundleIdentifiers(const QSet<QString>& installedBrowsers,
                                              const QString& ownBundleIdentifier)
{
    QStringList clients{QStringLiteral("com.google.Chrome"),          QStringLiteral("com.google.Chrome.beta"),
                        QStringLiteral("com.google.Chrome.canary"),   QStringLiteral("com.apple.Safari"),
                        QStringLiteral("com.microsoft.edgemac"),      QStringLiteral("com.brave.Browser"),
                        QStringLiteral("company.thebrowser.Browser"), QStringLiteral("org.mozilla.firefox")};
    QStringList others;
    // QSet has no stable order, so the extra browsers are sorted before they are added.
    // Applications already known as call or meeting apps are left out, as is this application
    // itself.
    for (const QString& browser : installedBrowsers)
        if (!browser.isEmpty() && browser != ownBundleIdentifier && !clients.contains(browser) &&
            !matchingCallApp(browser) && !meetingAppForBundleID(browser))
            others << browser;
    others.sort();
    clients += others;
    if (!clients.contains(QLatin1String(kMeetBrowserApplication)))
        clients << QString::fromLatin1(kMeetBrowserApplication);
    return clients;
}

MeetingSpeakerMonitor::MeetingSpeakerMonitor(MeetingSpeakerPlatform& platform, QObject* parent)
    : QObject(parent), m_platform(platform)
{
}

MeetingSpeakerMonitor::~MeetingSpeakerMonitor()
{
    *m_alive = false;
}

void MeetingSpeakerMonitor::start()
{
    if (m_started)
        return;
    m_started = true;
    refreshPolling();
}

// Web clients count for each service, so a running browser from that list is enough for true,
// whether or not it shows a call.
bool MeetingSpeakerMonitor::hasRunningMeetingApp()
{
    const auto running = m_platform.runningApplications();
    const QStringList webClients = m_platform.webClientBundleIdentifiers();
    for (const MeetingApp app : kSourceOrder)
        if (!runningApplicationsOf(app, running, webClients).isEmpty())
            return true;
    return false;
}

double MeetingSpeakerMonitor::secondsSinceAudio()
{
    // Infinity before the first audio makes every "quiet for less than" test false, so polling
    // starts at the slow rate.
    if (!m_lastAudioActivityAt)
        return std::numeric_limits<double>::infinity();
    return double(m_lastAudioActivityAt->msecsTo(m_platform.now())) / 1000.0;
}

// Brings the timers in line with the current state: everything stopped without a meeting, polling
// when permission and an application are there, otherwise waiting on the workspace watch. It can
// be called again at any time on the main thread.
void MeetingSpeakerMonitor::refreshPolling()
{
    if (!m_isMeetingActive) {
        // A poll still under way carries the old number, so applyPoll will ignore its roster. The
        // participants and spans stay readable after the meeting ends.
        ++m_generation;
        setPollInterval(0);
        m_workspaceWatch.reset();
        m_activeHost.reset();
        m_loggedPollingState.reset();
        setCaptureStatus(QStringLiteral("No meeting recording"));
        return;
    }
    const bool trusted = m_platform.isAccessibilityTrusted();
    if (trusted && hasRunningMeetingApp()) {
        m_workspaceWatch.reset();
        logPollingState(QStringLiteral("on"), m_appName.value_or(QStringLiteral("meeting app detected")));
        // The fast rate needs both a known roster and recent audio. Looking for a roster is done
        // at the slow rate.
        if (m_participants.isEmpty())
            setPollInterval(kSlowInterval);
        else
            setPollInterval(secondsSinceAudio() < kAudioQuietSeconds ? kFastInterval : kSlowInterval);
        return;
    }
    ++m_generation;
    logPollingState(QStringLiteral("off"), trusted ? QStringLiteral("no supported meeting app running")
                                                   : QStringLiteral("accessibility permission not granted"));
    setPollInterval(0);
    if (!m_participants.isEmpty())
        setParticipants({});
    // An empty roster is recorded at the present time, so the timeline learns that the call can no
    // longer be observed.
    m_timeline.record({}, m_platform.now(), true);
    publishSpans();
    m_activeHost.reset();
    setAppName(std::nullopt);
    setCaptureStatus(trusted ? QStringLiteral("No supported meeting app running")
                             : QStringLiteral("Accessibility permission not granted"));
    // The watch calls this method again until both conditions hold, and the branch above then
    // removes it. The check keeps repeated calls from replacing a running watch.
    if (!m_workspaceWatch)
        m_workspaceWatch = m_platform.repeat(kSlowInterval, [this] { refreshPolling(); });
}

void MeetingSpeakerMonitor::logPollingState(const QString& state, const QString& reason)
{
    // The workspace watch asks again every few seconds; the log tells only of
    // changes. Polling on stays one state whatever the application is called.
    const QString key = state == QStringLiteral("on") ? state : state + QLatin1Char(' ') + reason;
    if (m_loggedPollingState == key)
        return;
    m_loggedPollingState = key;
    logDebug("[MeetingSpeaker] polling " + state + " --", reason);
}

// An unchanged interval leaves the running timer alone. applyPoll calls this after each accepted
// poll, and without the early return it would replace the timer every time. Zero stops polling.
void MeetingSpeakerMonitor::setPollInterval(double seconds)
{
    if (seconds == m_currentInterval)
        return;
    m_timer.reset();
    m_currentInterval = seconds;
    if (seconds > 0)
        m_timer = m_platform.repeat(seconds, [this] { pollNow(); });
}

void MeetingSpeakerMonitor::pollNow()
{
    // Permission can be withdrawn or the application closed between two ticks, so both are checked
    // again, and refreshPolling then switches to waiting.
    if (!m_isMeetingActive || !m_platform.isAccessibilityTrusted() || !hasRunningMeetingApp()) {
        refreshPolling();
        return;
    }
    // Ticks that arrive during a slow capture are dropped, not queued up behind it.
    if (m_isPolling)
        return;
    m_isPolling = true;
    // The worker gets copies because the members belong to the main thread. The platform is passed
    // as a plain pointer and must outlive the queued work, while the posted result checks that the
    // monitor still exists.
    const std::optional<Host> host = m_activeHost;
    const int generation = m_generation;
    QPointer<MeetingSpeakerMonitor> self(this);
    std::weak_ptr<bool> alive = m_alive;
    MeetingSpeakerPlatform* platform = &m_platform;
    m_platform.runOnPollQueue([platform, self, alive, host, generation] {
        PollResult result = capturePoll(*platform, host);
        postToMain([self, alive, result = std::move(result), generation] {
            if (!alive.expired() && self)
                self->applyPoll(result, generation);
        });
    });
}

// Runs on the poll queue and works from its arguments alone, without touching the monitor's
// members.
MeetingSpeakerMonitor::PollResult MeetingSpeakerMonitor::capturePoll(MeetingSpeakerPlatform& platform,
                                                                     std::optional<Host> host)
{
    const QList<MeetingSpeakerApplication> running = platform.runningApplications();
    const QStringList webClients = platform.webClientBundleIdentifiers();
    PollResult result;
    const auto finish = [&result](const MeetingAXCapture& capture) {
        const auto reading = MeetingCaptureReading::speakerReading(capture);
        result.capture = capture;
        result.diagnostic = MeetingCaptureReading::summary(capture);
        result.participants = reading.participants;
        result.isReliable = reading.isReliable;
        return result;
    };
    // A known host is matched by process and its capture is returned even when it shows nobody, so
    // applyRoster can count empty polls. If the process is gone, the full search below runs.
    if (host) {
        for (const MeetingSpeakerApplication& application : running)
            if (application.processID == host->processID)
                return finish(platform.capture(host->app, application));
    }
    QList<MeetingAXCapture> captures;
    // A web client belongs to each service, so one such browser process is captured four times,
    // once with each service's markers.
    for (const MeetingApp app : kSourceOrder)
        for (const MeetingSpeakerApplication& application : runningApplicationsOf(app, running, webClients))
            captures.append(platform.capture(app, application));
    int candidates = 0;
    for (const MeetingAXCapture& capture : captures)
        if (!MeetingCaptureReading::speakerReading(capture).participants.isEmpty())
            ++candidates;
    // With rosters in two captures, say a Zoom call and a Slack huddle, nothing tells which one is
    // being recorded, so neither is used and the result carries no capture.
    if (candidates == 1)
        return finish(*MeetingCaptureReading::soleCaptureWithParticipants(captures));
    if (candidates == 0) {
        QStringList summaries;
        for (const MeetingAXCapture& capture : captures)
            summaries << MeetingCaptureReading::summary(capture);
        result.diagnostic = summaries.join(QLatin1Char('\n'));
    } else {
        result.diagnostic = QStringLiteral("Multiple meeting hosts detected; speaker attribution withheld");
    }
    return result;
}

void MeetingSpeakerMonitor::applyPoll(const PollResult& result, int generation)
{
    // Cleared before the generation check, since a stale result that returned early would
    // otherwise block all later polls.
    m_isPolling = false;
    if (generation != m_generation)
        return;
    if (result.diagnostic != m_captureStatus) {
        setCaptureStatus(result.diagnostic);
        logDebug("[MeetingSpeaker][capture]", result.diagnostic);
    }
    if (result.capture && !result.participants.isEmpty()) {
        const MeetingAXCapture& capture = *result.capture;
        // From now on polls read this process alone, until the roster is cleared or polling is
        // switched off.
        m_activeHost = Host{capture.app, capture.processID};
        setAppName(meetingAppRawValue(capture.app));
        applyRoster(result.participants, capture.midpoint(), result.isReliable);
        // A local name is set only when this poll found one, and a poll without it leaves the
        // earlier name. For Zoom it must also equal a name in the roster.
        if (capture.app == MeetingApp::teams) {
            const auto roster = MeetingParticipantReaders::readParticipants(capture.roots, MeetingApp::teams);
            if (roster.localUserName)
                setSelfName(roster.localUserName);
        } else if (capture.app == MeetingApp::zoom) {
            if (const auto own = MeetingParticipantReaders::zoomLocalUserName(capture.roots))
                for (const MeetingParticipant& participant : result.participants)
                    if (participant.name == *own) {
                        setSelfName(own);
                        break;
                    }
        }
    } else if (result.capture) {
        // The capture's midpoint stands for the moment the roster was seen, as reading the tree
        // takes time. Without a capture the present time is used.
        applyRoster({}, result.capture->midpoint(), result.isReliable);
    } else {
        applyRoster({}, m_platform.now(), true);
    }
    // Chosen again because the roster may have changed. Names kept through a few empty polls still
    // allow the fast rate.
    setPollInterval(!m_participants.isEmpty() && secondsSinceAudio() < kAudioQuietSeconds ? kFastInterval
                                                                                          : kSlowInterval);
}

// Records the roster in the timeline, then updates the published list. An empty reading reaches
// the timeline at once, but the names stay listed until several empty polls have followed each
// other.
void MeetingSpeakerMonitor::applyRoster(const QList<MeetingParticipant>& roster, const QDateTime& at, bool reliable)
{
    m_timeline.record(roster, at, reliable);
    publishSpans();
    if (!roster.isEmpty()) {
        m_consecutiveEmptyPolls = 0;
        if (roster == m_participants)
            return;
        setParticipants(roster);
        logDebug("[MeetingSpeaker] roster:", rosterLogLine(roster));
        return;
    }
    ++m_consecutiveEmptyPolls;
    // One empty reading may be a passing gap, so the participants are kept and merely shown as not
    // speaking.
    QList<MeetingParticipant> quiet = m_participants;
    for (MeetingParticipant& participant : quiet)
        participant.isActiveSpeaker = false;
    setParticipants(quiet);
    if (m_consecutiveEmptyPolls >= kEmptyPollsBeforeClearing) {
        if (!m_participants.isEmpty()) {
            logDebug("[MeetingSpeaker] roster cleared (" + QString::number(m_consecutiveEmptyPolls) + " empty polls)");
            setParticipants({});
        }
        // Without a host the next poll searches all applications again, which lets the monitor
        // follow the user to another call.
        m_activeHost.reset();
        setAppName(std::nullopt);
        setSelfName(std::nullopt);
    }
}

void MeetingSpeakerMonitor::setMeetingActive(bool active)
{
    if (active == m_isMeetingActive)
        return;
    m_isMeetingActive = active;
    if (!active) {
        MeetingSpeakerPlatform* platform = &m_platform;
        // Queued to where the captures run, so the holds are not released from the main thread.
        m_platform.runOnPollQueue([platform] { platform->releaseCaptureHolds(); });
        refreshPolling();
        return;
    }
    // The previous meeting's roster was left in place when it stopped, so it is cleared here.
    setParticipants({});
    setAppName(std::nullopt);
    m_consecutiveEmptyPolls = 0;
    refreshPolling();
    // Polls at once instead of waiting for the first timer tick.
    pollNow();
}

void MeetingSpeakerMonitor::resetForNewMeeting()
{
    // Keeps a poll begun for the previous meeting from writing into the new timeline.
    ++m_generation;
    m_timeline = MeetingSpeakerTimeline();
    publishSpans();
    m_activeHost.reset();
    setSelfName(std::nullopt);
    m_consecutiveEmptyPolls = 0;
    refreshPolling();
}

void MeetingSpeakerMonitor::noteAudioActivity()
{
    // Must be measured before the time is overwritten, or the silence would always come out as
    // about zero. The first sound gives infinity and so counts as the end of a silence.
    const double quiet = secondsSinceAudio();
    m_lastAudioActivityAt = m_platform.now();
    if (quiet >= kAudioQuietSeconds && !m_participants.isEmpty() && m_currentInterval == kSlowInterval) {
        setPollInterval(kFastInterval);
        pollNow();
    }
}

// The two lists are compared separately, so a change in the open span alone sends just the second
// signal.
void MeetingSpeakerMonitor::publishSpans()
{
    const QList<MeetingSpeakerSpan>& spans = m_timeline.spans();
    if (spans != m_spans) {
        m_spans = spans;
        emit spansChanged();
    }
    QList<MeetingSpeakerSpan> withOpen = m_timeline.spansIncludingOpen();
    if (withOpen != m_spansIncludingOpen) {
        m_spansIncludingOpen = std::move(withOpen);
        emit spansIncludingOpenChanged();
    }
}

// Like the setters below, it does nothing for an equal value and stores a new one before the
// signal, so that a slot reading it back sees the new state.
void MeetingSpeakerMonitor::setParticipants(const QList<MeetingParticipant>& participants)
{
    if (participants == m_participants)
        return;
    m_participants = participants;
    emit participantsChanged();
}

void MeetingSpeakerMonitor::setAppName(const std::optional<QString>& name)
{
    if (name == m_appName)
        return;
    m_appName = name;
    emit appNameChanged();
}

void MeetingSpeakerMonitor::setSelfName(const std::optional<QString>& name)
{
    if (name == m_selfName)
        return;
    m_selfName = name;
    emit selfNameChanged();
}

void MeetingSpeakerMonitor::setCaptureStatus(const QString& status)
{
    if (status == m_captureStatus)
        return;
    m_captureStatus = status;
    emit captureStatusChanged();
}

} // namespace velm
