#pragma once

#include "meeting/detection/MeetingApp.h"
#include "meeting/speakers/MeetingAXCapture.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace velm {

/// A running application process that may host a call.
struct MeetingSpeakerApplication {
    qint32 processID = 0;
    QString bundleID;
    bool operator==(const MeetingSpeakerApplication&) const = default;
};

/// Stops its timer when destroyed.
class MeetingSpeakerTimer {
public:
    virtual ~MeetingSpeakerTimer() = default;
};

/// What the speaker monitor asks of the machine: accessibility, the running
/// applications, captures on its poll queue, a wall clock and timers. The
/// application's backend reads AT-SPI and /proc; tests script it.
class MeetingSpeakerPlatform {
public:
    virtual ~MeetingSpeakerPlatform() = default;
    /// Whether other applications' trees can be read. Main thread only.
    virtual bool isAccessibilityTrusted() = 0;
    /// The running application processes; on the main thread the last list
    /// known, which may be a moment old. Any thread; non-blocking off the
    /// poll queue.
    virtual QList<MeetingSpeakerApplication> runningApplications() = 0;
    /// The bundle identifiers of the web browsers that may show a call. Any thread.
    virtual QStringList webClientBundleIdentifiers() = 0;
    /// One capture of `application` for `app`. Poll queue only.
    virtual MeetingAXCapture capture(MeetingApp app, const MeetingSpeakerApplication& application) = 0;
    /// Lets go of every tree the captures switched on. Poll queue only.
    virtual void releaseCaptureHolds() = 0;
    /// Runs `job` on the one serial poll queue. Any thread.
    virtual void runOnPollQueue(std::function<void()> job) = 0;
    virtual QDateTime now() = 0;
    /// Calls `tick` on the main thread every `seconds`, the first time one
    /// interval from now, until the handle goes. Main thread only.
    virtual std::unique_ptr<MeetingSpeakerTimer> repeat(double seconds, std::function<void()> tick) = 0;
};

/// The services' own application identifiers, in search order, followed
/// by the web clients (every browser may show any service).
QStringList meetingSpeakerSourceBundleIdentifiers(MeetingApp app, const QStringList& webClients);
/// The web clients: the known browsers, the installed ones after them
/// (sorted, without native meeting applications and our own), then the
/// Google Meet application.
QStringList meetingWebClientBundleIdentifiers(const QSet<QString>& installedBrowsers,
                                              const QString& ownBundleIdentifier);

} // namespace velm
