/*
 * Polls the microphone's holders once a second on a detection thread and, when they change or the
 * last answer grows old, has their accessibility trees read on a presence thread. The answers come
 * back as queued jobs and feed the decisions object, whose outcomes are queued to the main thread
 * for the reminder, the suggestions and the ports. Detection state is touched without a lock
 * because its jobs share one thread; the two values that other threads need are copied into
 * mirrors under a mutex. A sequence number ties each answer to its request, so that stopping can
 * disown a read still under way.
 */
#include "meeting/detection/MeetingDetectionService.h"

#include "meeting/detection/MeetingCallPresenceReader.h"
#include "meeting/detection/MeetingManualAccessibility.h"
#include "meeting/detection/MicrophoneUse.h"
#include "platform/AudioClients.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"
#include "util/UserDefaults.h"

#include <QTimer>

#include <algorithm>

namespace velm {
namespace {

/// Qt timers on the thread that asks for them.
class ThreadTimers final : public MeetingDetectionTimers {
public:
    explicit ThreadTimers(QObject* context) : m_context(context) {}
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    std::unique_ptr<MeetingDetectionJob> after(double seconds, std::function<void()> job) override
    {
        auto* timer = new QTimer(m_context);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, m_context, std::move(job));
        // The interval is cut to whole milliseconds, so 0.5 s becomes 500.
        timer->start(int(seconds * 1000));
        return std::make_unique<Job>(timer);
    }

private:
    // Owns the delay: destroying it stops the timer, which Qt allows only on the thread the timer
    // lives in.
    struct Job final : MeetingDetectionJob {
        explicit Job(QTimer* timer) : timer(timer) {}
        ~Job() override
        {
            timer->stop();
            // Deletion is deferred because poll() replaces its handle from inside the timeout of
            // the very timer that the old handle owns.
            timer->deleteLater();
        }
        QTimer* timer;
    };
    QObject* m_context;
};

QString joinedSorted(const QSet<QString>& values)
{
    QStringList list(values.begin(), values.end());
    list.sort();
    return list.join(QStringLiteral(", "));
}

} // namespace

MeetingDetectionService::MeetingDetectionService(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_presenceThread(std::make_unique<SerialExecutor>("meetingPresence"))
{
    registerModeDefault(*m_deps.defaults);
    m_thread.setObjectName(QStringLiteral("meetingDetection"));
    // Made without a parent, since Qt refuses to move an object that has one to another thread.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    if (!m_deps.timers) {
        m_ownTimers = std::make_unique<ThreadTimers>(m_context);
        m_deps.timers = m_ownTimers.get();
    }
    m_reader = std::make_unique<MicrophoneUseReader>(*m_deps.audioClients, *m_deps.attribution, m_deps.ownProcessID,
                                                     m_deps.ownBundleIdentifier);

    MeetingEndReminder::Dependencies reminder;
    reminder.mode = [this] { return detectionMode(); };
    reminder.meetingState = [this] { return m_deps.ports->meetingState(); };
    reminder.recordingStartedAt = [this] { return m_deps.ports->recordingStartedAt(); };
    reminder.onWithdraw = [this] {
        if (onWithdraw)
            onWithdraw();
    };
    reminder.onMeetingSeemsOver = [this] {
        if (onMeetingSeemsOver)
            onMeetingSeemsOver();
    };
    reminder.onWithdrawEndReminder = [this] {
        if (onWithdrawEndReminder)
            onWithdrawEndReminder();
    };
    // The evidence belongs to the detection thread, so the reminder's request to clear it is
    // queued there.
    reminder.clearEvidenceReleases = [this] { post([this] { m_decisions->evidence().clearReleases(); }); };
    m_reminder = std::make_unique<MeetingEndReminder>(std::move(reminder));

    MeetingSuggestions::Dependencies suggestions;
    suggestions.ports = m_deps.ports;
    // Reads the mirrored copy under the mutex, because the original identity is changed on the
    // detection thread.
    suggestions.dismissedCandidateIdentity = [this] {
        const std::lock_guard lock(m_mirrorMutex);
        return m_dismissedMirror;
    };
    suggestions.recordDismissal = [this] { post([this] { recordDismissal(); }); };
    suggestions.onSuggest = [this](const MeetingDetectionSuggestion& suggestion) {
        if (onSuggest)
            onSuggest(suggestion);
    };
    suggestions.onWithdraw = [this] {
        if (onWithdraw)
            onWithdraw();
    };
    m_suggestions = std::make_unique<MeetingSuggestions>(std::move(suggestions));
    connect(m_suggestions.get(), &MeetingSuggestions::activeSuggestionChanged, this,
            &MeetingDetectionService::activeSuggestionChanged);

    MeetingCallDecisions::Dependencies decisions;
    decisions.timers = m_deps.timers;
    decisions.mode = [this] { return detectionMode(); };
    decisions.isRunning = [this] { return m_running; };
    decisions.presenceReadInFlight = [this] { return m_readInFlight; };
    // Empty until a read has been requested, and again after a scan that finds no hosts.
    decisions.lastReadMicHosts = [this]() -> std::optional<QSet<QString>> {
        return m_lastRead ? std::optional(m_lastRead->micHosts) : std::nullopt;
    };
    decisions.publishConfirmedCall = [this] { publishConfirmedCall(); };
    // The candidate is captured by value, since the queued call runs after this callback has
    // returned.
    decisions.suggestForConfirmedCall = [this](const MeetingCallCandidate& candidate) {
        postToMain([this, candidate] { m_suggestions->suggestForConfirmedCall(candidate); });
    };
    decisions.performEndAction = [this](const MeetingEndAction& action) {
        postToMain([this, action] { m_reminder->performEndAction(action); });
    };
    decisions.checkEndReminder = [this](const QSet<QString>& mic, const QSet<QString>& joined, const QDateTime& at) {
        postToMain([this, mic, joined, at] { m_reminder->checkEndReminder(mic, joined, at); });
    };
    decisions.reportSustainedRelease = [this](const QDateTime& at, const QString& host) {
        postToMain([this, at, host] { m_reminder->reportSustainedRelease(at, host); });
    };
    decisions.clearDismissalIfReleased = [this](const QSet<QString>& holders) { clearDismissalIfReleased(holders); };
    decisions.setDetectedCallTitle = [this](const QString& title) {
        postToMain([this, title] { m_deps.ports->setDetectedCallTitle(title); });
    };
    // Keeps the titles that the presence reader recognises as a call surface; with a service
    // given, the recognised one must also match it, and without one any recognised title counts.
    decisions.callSurfaceTitles = [this](const QSet<QString>& titles, std::optional<MeetingApp> service) {
        QSet<QString> surfaces;
        for (const QString& title : titles)
            if (const auto app = m_deps.presence->surface(QString(), title); app && (!service || *service == *app))
                surfaces.insert(title);
        return surfaces;
    };
    decisions.currentMicHosts = [this] { return currentMicHosts(); };
    m_decisions = std::make_unique<MeetingCallDecisions>(std::move(decisions));

    // The scan is queued to the detection thread whichever thread reports the change, and it
    // returns at once while the service is not listening.
    m_deps.audioClients->setChangeListener([this] { post([this] { scanMicrophoneUse(); }); });
}

MeetingDetectionService::~MeetingDetectionService()
{
    // The listener goes first, so that audio changes stop queueing jobs on a context about to be
    // deleted.
    m_deps.audioClients->setChangeListener({});
    runOnDetectionThread([this] {
        // Job handles must go before the context: the Qt timers are its children, and a handle
        // destroyed after them would stop a timer that no longer exists.
        m_pollJob.reset();
        m_decisions.reset();
        m_ownTimers.reset();
        delete m_context;
        m_context = nullptr;
    });
    // The loop may quit only after the blocking teardown above, which needs it to run.
    m_thread.quit();
    m_thread.wait();
    m_presenceThread.reset();
}

// Queued even when called from the detection thread itself, so the job starts after the current
// one has finished.
void MeetingDetectionService::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

// Uses the service as context, so calls still queued when it is destroyed are dropped with it.
void MeetingDetectionService::postToMain(std::function<void()> job)
{
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
}

void MeetingDetectionService::runOnDetectionThread(const std::function<void()>& job)
{
    // A blocking queued call to one's own thread would deadlock, so the job runs directly in that
    // case.
    if (QThread::currentThread() == &m_thread)
        return job();
    QMetaObject::invokeMethod(m_context, job, Qt::BlockingQueuedConnection);
}

// Reads the setting afresh on each call, so a changed mode counts from the next decision without
// any cache to update.
MeetingDetectionMode MeetingDetectionService::detectionMode() const
{
    return meetingDetectionModeFromString(m_deps.defaults->stringValue(QString::fromLatin1(kModeKey)));
}

bool MeetingDetectionService::hasStoredMode() const
{
    return hasStoredMode(*m_deps.defaults);
}

bool MeetingDetectionService::hasStoredMode(const UserDefaults& defaults)
{
    const QString key = QString::fromLatin1(kModeKey);
    // A key present with a null value counts as no choice.
    return defaults.contains(key) && !defaults.value(key).isNull();
}

void MeetingDetectionService::registerModeDefault(UserDefaults& defaults)
{
    defaults.registerDefaults({{QString::fromLatin1(kModeKey), QStringLiteral("off")}});
}

// May be called repeatedly. The observer calls it again on a change of mode, and m_observing keeps
// that from adding a second observer. It stays registered after stop(), so choosing a mode later
// resumes listening.
void MeetingDetectionService::start()
{
    if (!m_observing) {
        m_observing = true;
        m_deps.defaults->observe(QString::fromLatin1(kModeKey), this, [this](const QVariant&) {
            if (detectionMode() != MeetingDetectionMode::off)
                start();
            else
                stop();
        });
    }
    if (detectionMode() != MeetingDetectionMode::off)
        post([this] { beginListening(); });
    else
        stop();
}

// Listening ends in a queued job, whereas the end prompt is cleared before this returns.
void MeetingDetectionService::stop()
{
    post([this] { endListening(); });
    m_reminder->clearEndPrompt();
}

// Answers from the mirror, so it can still be false just after start(), until the queued
// beginListening() has run.
bool MeetingDetectionService::isListening() const
{
    const std::lock_guard lock(m_mirrorMutex);
    return m_runningMirror;
}

void MeetingDetectionService::meetingRecordingDidStart(const QDateTime& at)
{
    post([this, at] { m_decisions->recordingDidStart(at); });
}

void MeetingDetectionService::meetingRecordingDidEnd()
{
    m_reminder->clearEndPrompt();
    post([this] { m_decisions->recordingDidEnd(); });
}

void MeetingDetectionService::dismissPrompt()
{
    m_suggestions->dismissPrompt();
}

bool MeetingDetectionService::calendarNudge(const CalendarEvent& event)
{
    return m_suggestions->calendarNudge(event);
}

QCoro::Task<bool> MeetingDetectionService::startMeetingFromSuggestion(MeetingDetectionSuggestion suggestion,
                                                                      bool automatic, bool reveal)
{
    return m_suggestions->startMeetingFromSuggestion(std::move(suggestion), automatic, reveal);
}

const std::optional<MeetingDetectionSuggestion>& MeetingDetectionService::activeSuggestion() const
{
    return m_suggestions->activeSuggestion();
}

void MeetingDetectionService::beginListening()
{
    if (m_running)
        return;
    m_running = true;
    {
        const std::lock_guard lock(m_mirrorMutex);
        m_runningMirror = true;
    }
    // The browser set must be filled before the first scan, which uses it to recognise hosts.
    refreshBrowsers(true);
    scanMicrophoneUse();
    m_pollJob = m_deps.timers->after(kPollSeconds, [this] { poll(); });
}

// Each delay is single-shot and set up again after the scan, so a slow scan postpones the next one
// instead of overlapping it.
void MeetingDetectionService::poll()
{
    if (!m_running)
        return;
    scanMicrophoneUse();
    m_pollJob = m_deps.timers->after(kPollSeconds, [this] { poll(); });
}

void MeetingDetectionService::endListening()
{
    if (!m_running)
        return;
    m_running = false;
    // Disowns a read still under way: its answer will carry an older number and be ignored. That
    // answer will then not clear m_readInFlight either, so the flag is cleared here; left set, it
    // would block every scan after a restart.
    ++m_sequence;
    m_readInFlight = false;
    m_pollJob.reset();
    m_decisions->reset();
    mirrorDismissal();
    // Taken only after mirrorDismissal(), which locks the same non-recursive mutex; locking
    // earlier would deadlock.
    const std::lock_guard lock(m_mirrorMutex);
    m_runningMirror = false;
}

void MeetingDetectionService::refreshBrowsers(bool log)
{
    m_browsers = m_deps.installedBrowsers ? m_deps.installedBrowsers() : QSet<QString>();
    // Added on every refresh, so the set is not empty even when no installedBrowsers callback is
    // given.
    m_browsers.insert(QString::fromLatin1(kMeetBrowserApplication));
    m_browsersRefreshed = m_deps.timers->now();
    if (log)
        logMessage(QStringLiteral("[MeetingDetection] browsers: ") + joinedSorted(m_browsers));
}

std::vector<MicrophoneUser> MeetingDetectionService::readMicrophoneUsers()
{
    const QSet<QString> browsers = m_browsers;
    const auto users =
        m_reader->read([&browsers](const QString& id) { return isRecognisedMicrophoneHost(id, browsers); });
    // A read without an answer counts as nobody using the microphone.
    return users.value_or(std::vector<MicrophoneUser>{});
}

// Takes a fresh reading for the decisions object, leaving out running applications, the confirmed
// call and released hosts, as only the microphone hosts are wanted.
QSet<QString> MeetingDetectionService::currentMicHosts()
{
    return scanMicrophoneHosts(readMicrophoneUsers(), m_browsers, m_deps.ownBundleIdentifier, nullptr, std::nullopt, {})
        .microphoneHosts;
}

// Does nothing while a read is pending, so one read is awaited at a time; a change in the meantime
// is picked up by a later poll.
void MeetingDetectionService::scanMicrophoneUse()
{
    if (!m_running || m_readInFlight)
        return;
    const QDateTime now = m_deps.timers->now();
    if (m_browsersRefreshed.secsTo(now) >= kBrowserRefreshSeconds)
        refreshBrowsers(false);
    const std::vector<MicrophoneUser> users = readMicrophoneUsers();
    std::optional<MicrophoneScanCandidate> confirmed;
    if (const auto& candidate = m_decisions->confirmedCandidate())
        confirmed = MicrophoneScanCandidate{candidate->bundleID, candidate->isBrowser};
    const std::optional<QDateTime> recording = m_decisions->trackedRecording();
    // Taken before the evidence is updated below, so this scan is judged by releases that earlier
    // scans recorded. Without a tracked recording there is no start to measure from, and the set
    // stays empty.
    const QSet<QString> released = recording ? m_decisions->evidence().releasedHosts(*recording) : QSet<QString>();
    const MicrophoneHostScan scan = scanMicrophoneHosts(users, m_browsers, m_deps.ownBundleIdentifier,
                                                        m_deps.runningBundleIDs, confirmed, released);
    if (scan.confirmedCandidateHeldMic)
        m_decisions->noteConfirmedHeldMic();
    m_decisions->updateEvidence(scan.microphoneHosts);
    clearDismissalIfReleased(scan.microphoneHosts);
    // Logs on a change only, not every second. An emptied set is remembered silently, so the same
    // user is logged again if it returns.
    if (scan.unattributedUsers != m_lastLoggedUnattributed) {
        m_lastLoggedUnattributed = scan.unattributedUsers;
        if (!scan.unattributedUsers.isEmpty())
            logMessage(QStringLiteral("[MeetingDetection] unattributed mic users: ") +
                       joinedSorted(scan.unattributedUsers));
    }
    // With no host left there is nothing to read: the decisions are told that no candidate exists,
    // and forgetting the last read makes the next host be read at once, whatever its age.
    if (scan.hosts.isEmpty()) {
        MeetingManualAccessibility* holds = m_deps.holds;
        if (holds)
            m_presenceThread->post([holds] { holds->release(MeetingManualAccessibility::Owner::callPresence, {}); });
        m_lastRead.reset();
        m_decisions->observeCandidate(std::nullopt, false);
        mirrorDismissal();
        return;
    }
    // Sets how long an answer stands while both host sets are unchanged: 5 s during a recording,
    // even with a dismissal, 15 s after a dismissal and 3 s otherwise. A read requested at 0 s
    // with neither is thus skipped at 1 s and 2 s and repeated by the first scan from 3 s on. A
    // change in either set is read without waiting.
    const double freshness = recording ? 5.0 : (m_decisions->dismissedCandidateIdentity() ? 15.0 : 3.0);
    if (m_lastRead && m_lastRead->hosts == scan.hosts && m_lastRead->micHosts == scan.microphoneHosts &&
        m_lastRead->at.msecsTo(now) < qint64(freshness * 1000))
        return;
    requestPresenceRead(scan.hosts, scan.microphoneHosts);
}

void MeetingDetectionService::requestPresenceRead(const QMap<QString, bool>& hosts, const QSet<QString>& micHosts)
{
    // Age counts from the request, not from the arrival of the answer.
    m_lastRead = PresenceInputs{hosts, micHosts, m_deps.timers->now()};
    const uint64_t sequence = ++m_sequence;
    m_readInFlight = true;
    // Copied here because the job below runs on the presence thread, where m_decisions must not be
    // touched.
    const std::optional<MeetingCallCandidate> captured = m_decisions->confirmedCandidate();
    MeetingCallPresenceReader* presence = m_deps.presence;
    MeetingManualAccessibility* holds = m_deps.holds;
    m_presenceThread->post([this, presence, holds, hosts, micHosts, captured, sequence] {
        MeetingPresenceRead read;
        read.hosts = hosts;
        read.micHosts = micHosts;
        QSet<int64_t> processes;
        for (auto host = hosts.cbegin(); host != hosts.cend(); ++host) { // QMap: text order
            // The known title is passed as a hint only to the confirmed call's own host.
            const std::optional<QString> hint =
                captured && captured->bundleID == host.key() ? captured->meetingTitle : std::nullopt;
            read.results.append({host.key(), presence->read(host.key(), host.value(), hint)});
            processes |= presence->processIDs(host.key(), host.value());
        }
        // value() gives false for a missing key, so tab titles are read only if the confirmed host
        // is part of this read and is a browser.
        if (captured && hosts.value(captured->bundleID)) {
            if (const auto tabs = presence->browserTabTitles(captured->bundleID)) {
                read.microphoneTabTitles = tabs->first;
                read.otherTabTitles = tabs->second;
            }
        }
        if (holds)
            holds->release(MeetingManualAccessibility::Owner::callPresence, processes);
        post([this, sequence, read] { applyPresenceRead(sequence, read); });
    });
}

void MeetingDetectionService::applyPresenceRead(uint64_t sequence, const MeetingPresenceRead& read)
{
    // Must come before the flag is cleared, or an old answer would end the wait for a newer read.
    // If read 7 is pending when listening stops, the number becomes 8 and the next read gets 9;
    // answer 7 is dropped and 9 stays awaited.
    if (sequence != m_sequence)
        return;
    m_readInFlight = false;
    if (!m_running)
        return;
    m_decisions->applyPresenceResults(read);
    mirrorDismissal();
}

// Without a candidate whose surface is confirmed it publishes an empty signal, which takes back an
// earlier one. Only Google Meet calls get a meeting code.
void MeetingDetectionService::publishConfirmedCall()
{
    std::optional<MeetingConfirmedCallSignal> signal;
    if (const auto& candidate = m_decisions ? m_decisions->confirmedCandidate() : std::nullopt;
        candidate && candidate->surfaceConfirmed) {
        signal = MeetingConfirmedCallSignal{candidate->bundleID, std::nullopt};
        if (candidate->appName == QLatin1String("Google Meet"))
            signal->meetingCode = meetCode(candidate->meetingTitle.value_or(QString()));
    }
    // m_confirmedCall is written on the main thread only, which lets confirmedCall() return a
    // reference without locking.
    postToMain([this, signal] {
        m_confirmedCall = signal;
        emit confirmedCallChanged();
    });
}

void MeetingDetectionService::clearDismissalIfReleased(const QSet<QString>& holders)
{
    std::optional<QString>& dismissed = m_decisions->dismissedCandidateIdentity();
    if (!dismissed)
        return;
    // An identity is host, "|" and title, so "app.one|Standup" gives "app.one". The dismissal
    // therefore lasts as long as the host holds the microphone, even if the title changes.
    const QString host = dismissed->section(QLatin1Char('|'), 0, 0);
    if (holders.contains(host))
        return;
    dismissed.reset();
    logMessage(QStringLiteral("[MeetingDetection] %1 released the mic -- dismissal cleared").arg(host));
    mirrorDismissal();
}

// Uses the candidate in place when this queued job runs: the confirmed one, or else the one
// waiting to start. With neither, nothing is recorded.
void MeetingDetectionService::recordDismissal()
{
    std::optional<MeetingCallCandidate> candidate = m_decisions->confirmedCandidate();
    if (!candidate)
        candidate = m_decisions->pendingStartCandidate();
    if (!candidate)
        return;
    m_decisions->dismissedCandidateIdentity() = candidate->identity();
    logMessage(QStringLiteral("[MeetingDetection] prompt dismissed for %1 -- suppressed until it drops the mic")
                   .arg(candidate->identity()));
    mirrorDismissal();
}

// Has to follow every change to the dismissed identity, or the suggestions would go on seeing the
// old one.
void MeetingDetectionService::mirrorDismissal()
{
    const std::lock_guard lock(m_mirrorMutex);
    m_dismissedMirror = m_decisions->dismissedCandidateIdentity();
}

} // namespace velm
