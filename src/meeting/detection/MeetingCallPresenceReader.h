#pragma once

#include "meeting/detection/MeetingApp.h"
#include "meeting/detection/MeetingDetectionTypes.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace velm {

/// Other applications' accessibility trees as call detection reads them.
/// Calls block (bounded by per-element time-outs): detection's presence
/// thread only.
class MeetingCallPresenceReader {
public:
    virtual ~MeetingCallPresenceReader() = default;
    /// Whether the host's windows (a browser's tabs too) show a joined call;
    /// `titleHint` is the meeting title of the host's confirmed call.
    virtual MeetingPresenceResult read(const QString& bundleID, bool isBrowser,
                                       const std::optional<QString>& titleHint) = 0;
    /// The browser's tab titles: those marked as using the microphone (mark
    /// removed) and the others; none when they cannot be read.
    virtual std::optional<std::pair<QSet<QString>, QSet<QString>>> browserTabTitles(const QString& bundleID) = 0;
    /// The service whose call surface a window or tab title shows.
    virtual std::optional<MeetingApp> surface(const QString& urlString, const QString& title) = 0;
    /// Process ids of the host's running applications (a browser's web
    /// applications too).
    virtual QSet<int64_t> processIDs(const QString& bundleID, bool includingWebApps) = 0;
};

/// For a session without the accessibility layer: every read is
/// inconclusive, which the decisions treat like a host without call controls.
class InconclusiveCallPresenceReader final : public MeetingCallPresenceReader {
public:
    MeetingPresenceResult read(const QString&, bool, const std::optional<QString>&) override { return {}; }
    std::optional<std::pair<QSet<QString>, QSet<QString>>> browserTabTitles(const QString&) override
    {
        return std::nullopt;
    }
    std::optional<MeetingApp> surface(const QString&, const QString&) override { return std::nullopt; }
    QSet<int64_t> processIDs(const QString&, bool) override { return {}; }
};

} // namespace velm
