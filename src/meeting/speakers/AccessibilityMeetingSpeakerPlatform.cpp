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

class QtSpeakerTimer final : public MeetingSpeakerTimer {
public:
    QtSpeakerTimer(double seconds, std::function<void()> tick)
    {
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
}

AccessibilityMeetingSpeakerPlatform::~AccessibilityMeetingSpeakerPlatform()
{
    m_pollQueue.reset();
}

bool AccessibilityMeetingSpeakerPlatform::isAccessibilityTrusted()
{
    return m_deps.isTrusted && m_deps.isTrusted();
}

QList<MeetingSpeakerApplication> AccessibilityMeetingSpeakerPlatform::runningApplications()
{
    const std::lock_guard lock(m_mutex);
    if (!m_runningAge || m_runningAge->elapsed() >= kRunningApplicationsMs) {
        m_running.clear();
        if (m_deps.attribution)
            for (const auto& process : m_deps.attribution->runningApplicationProcesses())
                m_running.append({qint32(process.pid), process.bundleIdentifier});
        if (!m_runningAge)
            m_runningAge = std::make_unique<QElapsedTimer>();
        m_runningAge->start();
    }
    return m_running;
}

QStringList AccessibilityMeetingSpeakerPlatform::webClientBundleIdentifiers()
{
    const std::lock_guard lock(m_mutex);
    if (!m_webClients)
        m_webClients = meetingWebClientBundleIdentifiers(
            m_deps.installedBrowsers ? m_deps.installedBrowsers() : QSet<QString>(), m_deps.ownBundleIdentifier);
    return *m_webClients;
}

MeetingAXCapture AccessibilityMeetingSpeakerPlatform::capture(MeetingApp app,
                                                              const MeetingSpeakerApplication& application)
{
    const QStringList clients = webClientBundleIdentifiers();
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
