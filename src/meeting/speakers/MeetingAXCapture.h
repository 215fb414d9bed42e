#pragma once

#include "meeting/detection/MeetingApp.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// One element of a meeting application's accessibility tree with the
/// texts and class names the participant readers look at. Plain value.
struct MeetingAXNode {
    QString role;
    QString roleDescription;
    QString title;
    QString value;
    QString description;
    QStringList classes;
    QList<MeetingAXNode> children;
    std::optional<bool> readFailed;              ///< Only ever true; absent when every read worked.
    std::optional<QStringList> failedAttributes; ///< "AXTitle: AXError(-25204)", ...

    bool operator==(const MeetingAXNode& other) const;

    /// Whether this node or a descendant is a web page ("AXWebArea").
    bool containsWebArea() const;
    bool hasClass(const QString& name) const { return classes.contains(name); }

    QJsonObject toJson() const;
    /// The first seven keys are required.
    static std::optional<MeetingAXNode> fromJson(const QJsonObject& object);
};

/// What the huddle search saw in one window.
struct MeetingAXWindowDiscovery {
    QString title;
    QString role;
    int visited = 0;
    int peerTiles = 0;
    int readErrors = 0;
    int classAttributeUnavailable = 0;
    bool limited = false;
    QStringList webHosts;
    QStringList huddleClasses;
    QStringList huddleControls;

    bool operator==(const MeetingAXWindowDiscovery&) const = default;
    QJsonObject toJson() const;
    static std::optional<MeetingAXWindowDiscovery> fromJson(const QJsonObject& object);
};

/// One bounded snapshot of one meeting application process, with its own
/// gaps: how many reads failed and whether a budget cut it short, once for
/// the whole capture and once for the parts speaker attribution rests on.
struct MeetingAXCapture {
    MeetingApp app = MeetingApp::zoom;
    QString bundleID;
    qint32 processID = 0;
    QDateTime startedAt;
    QDateTime finishedAt;
    QList<MeetingAXNode> roots;
    int nodesRead = 0;
    int readErrors = 0;
    bool truncated = false;
    std::optional<int> speakerReadErrors;
    std::optional<bool> speakerTruncated;
    std::optional<QList<MeetingAXWindowDiscovery>> windowDiscovery;

    bool operator==(const MeetingAXCapture& other) const;

    /// The speaker figures, falling back to the whole-capture ones for
    /// captures stored without them.
    int speakerErrors() const { return speakerReadErrors.value_or(readErrors); }
    bool speakerWasTruncated() const { return speakerTruncated.value_or(truncated); }
    /// The middle of the capture: when its roster was seen.
    QDateTime midpoint() const;

    QJsonObject toJson() const;
    /// The nine non-optional keys are required; dates are ISO 8601 with milliseconds.
    static std::optional<MeetingAXCapture> fromJson(const QJsonObject& object);
};

} // namespace velm
