#pragma once

#include "meeting/detection/MeetingCallPresenceReader.h"
#include "meeting/detection/MeetingCallSurface.h"
#include "meeting/detection/ProcessAttribution.h"
#include "platform/AccessibleElement.h"

#include <QElapsedTimer>

#include <functional>
#include <mutex>

namespace velm {

class ApplicationElementProvider;
class MeetingManualAccessibility;

/// Call presence read from other applications' accessibility trees: the
/// windows of a meeting application or browser are walked for meeting
/// surfaces (windows and web pages of the four services) and inside them for
/// the controls only a joined call shows (an enabled leave button), a
/// pre-join screen (join buttons) or the page after leaving (rejoin). Each
/// element costs one pipelined read of its attributes, bounded by a short
/// message time-out; the whole read by an element budget, a depth limit and
/// a deadline, and a visited set cuts cycles. Hung, cyclic, huge or deep
/// trees answer "unknown". Blocks: detection's presence thread only; the
/// element provider is used on that thread alone.
class AccessibilityCallPresenceReader final : public MeetingCallPresenceReader {
public:
    struct Limits {
        double messageSeconds = 0.15;
        double presenceSeconds = 1.5;
        int presenceElements = 1800;
        int presenceMaxDepth = 49;
        double tabSeconds = 0.5;
        int tabElements = 800;
        int tabMaxDepth = 15;
    };
    using ProcessList = std::function<QList<ProcessAttribution::ApplicationProcess>()>;

    /// `holds` may be null (no tree needs switching on); both must outlive
    /// the reader.
    AccessibilityCallPresenceReader(ApplicationElementProvider& elements, const ProcessAttribution& attribution,
                                    MeetingManualAccessibility* holds);
    /// The same with the running applications from `processes` (tests).
    AccessibilityCallPresenceReader(ApplicationElementProvider& elements, ProcessList processes,
                                    MeetingManualAccessibility* holds, Limits limits);

    MeetingPresenceResult read(const QString& bundleID, bool isBrowser,
                               const std::optional<QString>& expectedKey) override;
    std::optional<std::pair<QSet<QString>, QSet<QString>>> browserTabTitles(const QString& bundleID) override;
    std::optional<MeetingApp> surface(const QString& urlString, const QString& title) override;
    QSet<int64_t> processIDs(const QString& bundleID, bool includingWebApps) override;

    /// The running processes of a bundle identifier; with `includingWebApps`
    /// also its web applications ("<id>.app.<app id>").
    QList<int64_t> runningProcesses(const QString& bundleID, bool includingWebApps);

private:
    struct Walk;
    void walkProcess(Walk& walk, int64_t pid);

    ApplicationElementProvider& m_elements;
    ProcessList m_processes;
    MeetingManualAccessibility* m_holds;
    Limits m_limits;

    std::mutex m_processMutex;
    QList<ProcessAttribution::ApplicationProcess> m_processSnapshot;
    QElapsedTimer m_processSnapshotAge;
};

} // namespace velm
