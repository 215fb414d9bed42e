#pragma once

#include "meeting/speakers/MeetingSpeakerPlatform.h"

#include <QSet>

#include <memory>
#include <mutex>
#include <optional>

class QElapsedTimer;

namespace velm {

class ApplicationElementProvider;
class MeetingManualAccessibility;
class ProcessAttribution;
class SerialExecutor;

/// The speaker monitor's machine in the running application: captures
/// through the accessibility elements on a poll thread of their own, the
/// running applications from the /proc scan (read again at most once a
/// second), the browsers that handle https links, and the holds of the
/// accessibility registry under the speaker capture's name.
class AccessibilityMeetingSpeakerPlatform final : public MeetingSpeakerPlatform {
public:
    struct Dependencies {
        /// Used on the poll thread alone.
        std::unique_ptr<ApplicationElementProvider> elements;
        const ProcessAttribution* attribution = nullptr;
        MeetingManualAccessibility* holds = nullptr;
        std::function<bool()> isTrusted;
        std::function<QSet<QString>()> installedBrowsers;
        QString ownBundleIdentifier;
    };

    explicit AccessibilityMeetingSpeakerPlatform(Dependencies dependencies);
    ~AccessibilityMeetingSpeakerPlatform() override;

    bool isAccessibilityTrusted() override;
    QList<MeetingSpeakerApplication> runningApplications() override;
    QStringList webClientBundleIdentifiers() override;
    MeetingAXCapture capture(MeetingApp app, const MeetingSpeakerApplication& application) override;
    void releaseCaptureHolds() override;
    void runOnPollQueue(std::function<void()> job) override;
    QDateTime now() override;
    std::unique_ptr<MeetingSpeakerTimer> repeat(double seconds, std::function<void()> tick) override;

private:
    /// Poll thread: reads /proc again when the list is older than a second.
    void refreshRunningApplications(bool queued);

    Dependencies m_deps;
    std::mutex m_mutex;
    QList<MeetingSpeakerApplication> m_running;
    std::unique_ptr<QElapsedTimer> m_runningAge;
    bool m_refreshQueued = false;
    std::optional<QStringList> m_webClients;
    /// Last: its thread ends, after the jobs already queued, before the rest goes.
    std::unique_ptr<SerialExecutor> m_pollQueue;
};

} // namespace velm
