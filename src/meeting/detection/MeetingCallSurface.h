#pragma once

#include "meeting/detection/MeetingApp.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// One meeting surface: a window or web page that belongs to a service.
struct MeetingCallSurface {
    MeetingApp service = MeetingApp::zoom;
    /// Display name, "|", then what the surface was derived from (host and
    /// path of an address, or the normalised title).
    QString key;
    bool hasURL = false;
    QString title; ///< The title given, unchanged.
    bool operator==(const MeetingCallSurface&) const = default;
};

/// The classifiers of call presence: which service a window title or web
/// address belongs to, meeting titles from window titles, leave controls,
/// and browser tab titles. Text from other applications is hostile: every
/// text that leaves here is cleaned of control characters and capped. Any
/// thread; no state.
namespace MeetingCallSurfaces {

/// Titles and keys taken from other applications are cut to this length.
inline constexpr int kMaxTitleLength = 150;

/// Lower-cased, en and em dashes as "-", white space runs as one space, trimmed.
QString normalisedText(const QString& text);
/// Without control, format and separator characters (line breaks, bidi
/// overrides) and capped at `kMaxTitleLength` characters.
QString cleanedExternalText(const QString& text);

/// The surface an address (when not empty) or else a title shows.
std::optional<MeetingCallSurface> surface(const QString& urlString, const QString& title,
                                          const MeetingWebHosts& hosts = MeetingWebHosts::current());
/// The meeting title of a window or tab title; none when it is generic.
std::optional<QString> meetingTitle(const QString& windowTitle);
/// Whether an element with `role` and `texts` ends the call in `service`.
bool isLeaveControl(const QString& role, const QStringList& texts, MeetingApp service);
/// Whether a button text asks to join ("join now", "ask to join", "join meeting").
bool isJoinText(const QString& text);
/// Whether a button text belongs to the page after leaving ("rejoin", "return to home screen").
bool isLeftPageText(const QString& text);

struct TabTitle {
    QString title;
    bool recordingIndicator = false;
    bool operator==(const TabTitle&) const = default;
};
/// A tab title without the browser's decorations, and whether it showed
/// that the tab records.
TabTitle cleanTabTitle(const QString& title);

} // namespace MeetingCallSurfaces

} // namespace velm
