#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velm {

/// The platform of a meeting link; Google Meet carries its meeting code.
struct MeetingLinkPlatform {
    enum class Kind { zoom, teams, slackHuddle, googleMeet };
    Kind kind = Kind::zoom;
    QString meetingCode; ///< googleMeet only

    friend bool operator==(const MeetingLinkPlatform&, const MeetingLinkPlatform&) = default;
};

/// A call that meeting detection confirmed: the hosting application's bundle
/// identifier and the call's meeting code, when known.
struct ConfirmedCallSignal {
    std::optional<QString> hostBundleIdentifier;
    std::optional<QString> meetingCode;
};

/// Finding and naming meeting links. Pure functions; any thread.
namespace MeetingLinks {

inline constexpr int kLinkDepthLimit = 4;

/// The first meeting link of the event's URL, then its location, then its notes.
std::optional<QUrl> meetingLink(const std::optional<QUrl>& url, const std::optional<QString>& location,
                                const std::optional<QString>& notes);
/// The links in a text, in order.
QList<QUrl> linkCandidates(const QString& text);
/// The meeting link itself, or one found in the query of wrapper links,
/// looking at most `depth` wrappers deep.
std::optional<QUrl> unwrapMeetingLink(const QUrl& url, int depth);
bool isMeetingLink(const QUrl& url);

} // namespace MeetingLinks

std::optional<MeetingLinkPlatform> meetingLinkPlatform(const QUrl& url);
bool callSignalMatchesPlatform(const MeetingLinkPlatform& platform, const ConfirmedCallSignal& signal);

} // namespace velm
