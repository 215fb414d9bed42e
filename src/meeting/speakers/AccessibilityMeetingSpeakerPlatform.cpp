/*
 * Answers the speaker monitor's questions about the machine, with slow work done on one serial
 * poll thread. The /proc scan and the browser lookup store their results in members guarded by
 * m_mutex, and both run with that lock released, so a caller on another thread waits only for a
 * copy. Captures build a fresh walk each time and carry nothing over here from one to the next.
 */
#include "meeting/speakers/AccessibilityMeetingSpeakerPlatform.h"

#include "meeting/detection/MeetingManualAccessibility.h"
#include "meeting/detection/ProcessAttribution.h"
#include "meeting/speakers/MeetingAXCaptureWalk.h"
#include "platform/ApplicationElementProvider.h"
#include "util/SerialExecutor.h"

#include <QElapsedTimer>
#include <QTimer>

namespace velm {
namespace {

constexpr qint64 kRunningApplicationsMs = 1000;

// Starts on construction and stops on destruction, since it owns the QTimer. The thread that makes
// it needs a Qt event loop for the ticks to arrive.
class QtSpeakerTimer final : public MeetingSpeakerTimer {
public:
    QtSpeakerTimer(double seconds, std::function<void()> tick)
    {
        // The cast drops fractions of a millisecond: 0.25 gives 250, while 0.0004 gives 0, which
        // Qt fires as often as the event loop is free.
        m_timer.setInterval(int(seconds * 1000.0));
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(tick));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

AccessibilityMeetingSpeakerPlatform::AccessibilityMeetingSpeakerPlatform(Dependencies dependencies)
    : m_deps(std::move(dependencies)), m_pollQueue(std::make_unique<SerialExecutor>(QStringLiteral("meetingSpeaker")))
{
    // Both lists are ready before a meeting first asks for them.
    m_pollQueue->post([this] {
        webClientBundleIdentifiers();
        refreshRunningApplications(false);
    });
}

AccessibilityMeetingSpeakerPlatform::~AccessibilityMeetingSpeakerPlatform()
{
    // Queued jobs hold a raw this, so they must end while the mutex and the dependencies still
    // exist.
    m_pollQueue.reset();
}

bool AccessibilityMeetingSpeakerPlatform::isAccessibilityTrusted()
{
    return m_deps.isTrusted && m_deps.isTrusted();
}

QList<MeetingSpeakerApplication> AccessibilityMeetingSpeakerPlatform::runningApplications()
{
    // The /proc scan takes tens of milliseconds on a busy machine: the poll
    // thread makes it, the main thread takes the last list it made.
    if (m_pollQueue->isCurrent()) {
        // Runs inline, because a posted job would wait behind the current one. It locks m_mutex
        // itself, so the lock must not be held here.
        refreshRunningApplications(false);
    } else {
        const std::lock_guard lock(m_mutex);
        // At most one refresh waits in the queue however often callers ask. A null age means no
        // scan has finished yet.
        if (!m_refreshQueued && (!m_runningAge || m_runningAge->elapsed() >= kRunningApplicationsMs)) {
            m_refreshQueued = true;
            m_pollQueue->post([this] { refreshRunningApplications(true); });
        }
    }
    // Off the poll thread this can be the previous list, or an empty one before the first scan
    // ends.
    const std::lock_guard lock(m_mutex);
    return m_running;
}

void AccessibilityMeetingSpeakerPlatform::refreshRunningApplications(bool queued)
{
    {
        const std::lock_guard lock(m_mutex);
        // Cleared before the early return below; otherwise a skipped scan would block later ones
        // from being queued.
        if (queued)
            m_refreshQueued = false;
        if (m_runningAge && m_runningAge->elapsed() < kRunningApplicationsMs)
            return;
    }
    QList<MeetingSpeakerApplication> running;
    if (m_deps.attribution)
        for (const auto& process : m_deps.attribution->runningApplicationProcesses())
            running.append({qint32(process.pid), process.bundleIdentifier});
    const std::lock_guard lock(m_mutex);
    m_running = std::move(running);
    if (!m_runningAge)
        m_runningAge = std::make_unique<QElapsedTimer>();
    // The age counts from the end of the scan, so a slow scan does not shorten the list's second.
    m_runningAge->start();
}

QStringList AccessibilityMeetingSpeakerPlatform::webClientBundleIdentifiers()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_webClients)
            return *m_webClients;
    }
    // Built once, outside the lock: reading the desktop entries takes a moment.
    const QStringList clients = meetingWebClientBundleIdentifiers(
        m_deps.installedBrowsers ? m_deps.installedBrowsers() : QSet<QString>(), m_deps.ownBundleIdentifier);
    const std::lock_guard lock(m_mutex);
    // Two threads can both build the list; the first one stored wins, and both callers return it.
    if (!m_webClients)
        m_webClients = clients;
    return *m_webClients;
}

MeetingAXCapture AccessibilityMeetingSpeakerPlatform::capture(MeetingApp app,
                                                              const MeetingSpeakerApplication& application)
{
    const QStringList clients = webClientBundleIdentifiers();
    // The test works on its own copy of the list and so takes no lock during the walk.
    MeetingAXCaptureWalk walk(*m_deps.elements, m_deps.holds, [clients](const QString& bundleID) {
        return bundleID != QLatin1String(kMeetBrowserApplication) && clients.contains(bundleID);
    });
    return walk.capture(app, application.bundleID, application.processID);
}

void AccessibilityMeetingSpeakerPlatform::releaseCaptureHolds()
{
    if (m_deps.holds)
        m_deps.holds->release(MeetingManualAccessibility::Owner::speakerCapture, {});
}

void AccessibilityMeetingSpeakerPlatform::runOnPollQueue(std::function<void()> job)
{
    m_pollQueue->post(std::move(job));
}

QDateTime AccessibilityMeetingSpeakerPlatform::now()
{
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<MeetingSpeakerTimer> AccessibilityMeetingSpeakerPlatform::repeat(double seconds,
                                                                                 std::function<void()> tick)
{
    return std::make_unique<QtSpeakerTimer>(seconds, std::move(tick));
}

} // namespace velm
