#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// The meeting services whose calls are recognised, in their fixed order.
enum class MeetingApp { zoom, meet, slack, teams };

/// The web hosts the address tests compare with. Tests replace them so that
/// loopback fixture pages count as the services' pages.
struct MeetingWebHosts {
    QString zoomWebClient = QStringLiteral("app.zoom.us");
    QString zoomDomain = QStringLiteral("zoom.us");
    QString meet = QStringLiteral("meet.google.com");
    QString slack = QStringLiteral("app.slack.com");
    QStringList teams{QStringLiteral("teams.microsoft.com"), QStringLiteral("teams.live.com"),
                      QStringLiteral("teams.cloud.microsoft")};

    /// The table in use; `setCurrent` swaps it (tests only). Any thread reads a copy.
    static MeetingWebHosts current();
    static void setCurrent(const MeetingWebHosts& hosts);
};

/// The identifier of the Google Meet application installed from a browser.
inline constexpr auto kMeetBrowserApplication = "com.google.Chrome.app.kjgfgldnnfoeklkmfkjfagphfepbbdan";

QString meetingAppRawValue(MeetingApp app);
std::optional<MeetingApp> meetingAppFromRawValue(const QString& raw);
QString meetingAppDisplayName(MeetingApp app);
QStringList meetingAppBundleIdentifiers(MeetingApp app);
/// The first service whose identifiers contain `bundleID` exactly.
std::optional<MeetingApp> meetingAppForBundleID(const QString& bundleID);
/// The service with that display name.
std::optional<MeetingApp> meetingAppForDisplayName(const QString& name);

/// Whether a window (title, empty address) or a web area (empty title,
/// address) of the application `bundleID` belongs to a call of `app`.
bool meetingAppMatchesWindow(MeetingApp app, const QString& title, const QString& urlString, const QString& bundleID,
                             const MeetingWebHosts& hosts = MeetingWebHosts::current());

/// The native call applications that capture the microphone, by identifier.
struct CallAppName {
    QString bundleIdentifier;
    QString displayName;
};
const QList<CallAppName>& callAppNames();
std::optional<QString> callAppDisplayName(const QString& bundleID);

/// `identifier` equals an entry or begins with it and a dot: the longest such
/// entry.
std::optional<QString> longestDottedMatch(const QString& identifier, const QStringList& entries);
std::optional<QString> matchingCallApp(const QString& identifier);
std::optional<QString> matchingBrowser(const QString& identifier, const QSet<QString>& browsers);
/// The application a call helper stands for ("us.zoom.caphost" → "us.zoom.xos").
QString canonicalHostBundleID(const QString& identifier);

/// The Google Meet code ("abc-defg-hij", lower case) in a meeting title.
std::optional<QString> meetCode(const QString& title);

} // namespace velm
