/*
 * Maps the four meeting services to their raw values, display names and bundle identifiers, and
 * recognises them from window titles, addresses and process identifiers. The reverse lookups run
 * the forward functions over each service, so a name or identifier is kept in one place. Process
 * identifiers are matched by whole dotted parts, with the longest entry winning. The web hosts are
 * the only state that changes after start, and they are read and replaced as a whole under one
 * mutex.
 */
#include "meeting/detection/MeetingApp.h"

#include <QMutex>
#include <QRegularExpression>
#include <QUrl>

namespace velm {
namespace {

// A local static is built on first use, so it is ready even if another static initialiser asks for
// it.
QMutex& hostsMutex()
{
    static QMutex mutex;
    return mutex;
}

// Callers must hold hostsMutex while they use the returned reference.
MeetingWebHosts& hostsTable()
{
    static MeetingWebHosts hosts;
    return hosts;
}

} // namespace

MeetingWebHosts MeetingWebHosts::current()
{
    // The copy is made before the lock is released, so a caller never sees a half-replaced table
    // and keeps its own version if setCurrent runs later.
    const QMutexLocker lock(&hostsMutex());
    return hostsTable();
}

void MeetingWebHosts::setCurrent(const MeetingWebHosts& hosts)
{
    const QMutexLocker lock(&hostsMutex());
    hostsTable() = hosts;
}

QString meetingAppRawValue(MeetingApp app)
{
    switch (app) {
    case MeetingApp::zoom: return QStringLiteral("zoom");
    case MeetingApp::meet: return QStringLiteral("meet");
    case MeetingApp::slack: return QStringLiteral("slack");
    case MeetingApp::teams: return QStringLiteral("teams");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

std::optional<MeetingApp> meetingAppFromRawValue(const QString& raw)
{
    // The comparison is case-sensitive, so "Zoom" is not a raw value while "zoom" is. A new
    // service has to be added to this list and to the two like it below.
    for (MeetingApp app : {MeetingApp::zoom, MeetingApp::meet, MeetingApp::slack, MeetingApp::teams})
        if (meetingAppRawValue(app) == raw)
            return app;
    return std::nullopt;
}

QString meetingAppDisplayName(MeetingApp app)
{
    switch (app) {
    case MeetingApp::zoom: return QStringLiteral("Zoom");
    case MeetingApp::meet: return QStringLiteral("Google Meet");
    case MeetingApp::slack: return QStringLiteral("Slack");
    case MeetingApp::teams: return QStringLiteral("Microsoft Teams");
    }
    return {};
}

QStringList meetingAppBundleIdentifiers(MeetingApp app)
{
    switch (app) {
    case MeetingApp::zoom: return {QStringLiteral("us.zoom.xos")};
    case MeetingApp::meet: return {QString::fromLatin1(kMeetBrowserApplication)};
    case MeetingApp::slack: return {QStringLiteral("com.tinyspeck.slackmacgap")};
    case MeetingApp::teams: return {QStringLiteral("com.microsoft.teams2"), QStringLiteral("com.microsoft.teams")};
    }
    return {};
}

std::optional<MeetingApp> meetingAppForBundleID(const QString& bundleID)
{
    for (MeetingApp app : {MeetingApp::zoom, MeetingApp::meet, MeetingApp::slack, MeetingApp::teams})
        if (meetingAppBundleIdentifiers(app).contains(bundleID))
            return app;
    return std::nullopt;
}

std::optional<MeetingApp> meetingAppForDisplayName(const QString& name)
{
    for (MeetingApp app : {MeetingApp::zoom, MeetingApp::meet, MeetingApp::slack, MeetingApp::teams})
        if (meetingAppDisplayName(app) == name)
            return app;
    return std::nullopt;
}

bool meetingAppMatchesWindow(MeetingApp app, const QString& title, const QString& urlString, const QString& bundleID,
                             const MeetingWebHosts& hosts)
{
    const QString t = title.toLower();
    QString h;
    QString path;
    if (!urlString.isEmpty()) {
        // An address that strict parsing rejects leaves the host empty, so only the title and the
        // bundle identifier can still match.
        const QUrl url(urlString, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty()) {
            h = url.host().toLower();
            path = url.path();
        }
    }
    const bool ownApplication = meetingAppBundleIdentifiers(app).contains(bundleID);
    switch (app) {
    case MeetingApp::zoom: {
        // The added dot limits the match to subdomains: for a domain "example.com",
        // "us.example.com" matches but "myexample.com" does not. The bare domain matches only if
        // it is also the web client host.
        const bool zoomHost = !h.isEmpty() && (h == hosts.zoomWebClient.toLower() ||
                                               h.endsWith(QLatin1Char('.') + hosts.zoomDomain.toLower()));
        // The host alone is not enough for Zoom; the path must also begin with "/wc/".
        if (ownApplication || (zoomHost && path.startsWith(QStringLiteral("/wc/"))))
            return true;
        return t.contains(QStringLiteral("zoom meeting"));
    }
    case MeetingApp::meet:
        return ownApplication || (!h.isEmpty() && h == hosts.meet.toLower()) ||
               t.startsWith(QStringLiteral("meet - ")) || t.startsWith(QStringLiteral("google meet")) ||
               t.endsWith(QStringLiteral(" - google meet"));
    // Neither the application nor the address counts for Slack, only a title that mentions a
    // huddle.
    case MeetingApp::slack: return t.contains(QStringLiteral("huddle"));
    case MeetingApp::teams: {
        bool teamsHost = false;
        // The empty-host test keeps a blank table entry from matching a window without an address.
        for (const QString& host : hosts.teams)
            teamsHost = teamsHost || (!h.isEmpty() && h == host.toLower());
        return ownApplication || teamsHost || t.contains(QStringLiteral("microsoft teams"));
    }
    }
    return false;
}

const QList<CallAppName>& callAppNames()
{
    // Built once and never changed, so references into the list stay valid; matchingCallApp
    // depends on that. Meet is left out of the services added here.
    static const QList<CallAppName> names = [] {
        QList<CallAppName> list{{QStringLiteral("us.zoom.caphost"), QStringLiteral("Zoom")},
                                {QStringLiteral("com.apple.FaceTime"), QStringLiteral("FaceTime")},
                                {QStringLiteral("com.apple.avconferenced"), QStringLiteral("FaceTime")}};
        for (MeetingApp app : {MeetingApp::zoom, MeetingApp::teams, MeetingApp::slack})
            for (const QString& identifier : meetingAppBundleIdentifiers(app))
                list.append({identifier, meetingAppDisplayName(app)});
        return list;
    }();
    return names;
}

std::optional<QString> callAppDisplayName(const QString& bundleID)
{
    // Exact match only: "us.zoom.xos.helper" has no name here, though matchingCallApp resolves it
    // to "us.zoom.xos".
    for (const CallAppName& name : callAppNames())
        if (name.bundleIdentifier == bundleID)
            return name.displayName;
    return std::nullopt;
}

namespace {

/// Whether `identifier` is `entry` or lies below it ("entry.more").
bool isDottedMatch(const QString& identifier, const QString& entry)
{
    // The next character must be a dot, so "com.microsoft.teams2" does not lie below
    // "com.microsoft.teams": position 19 holds "2". The size test comes first and keeps at()
    // within range.
    return identifier == entry || (identifier.size() > entry.size() && identifier.startsWith(entry) &&
                                   identifier.at(entry.size()) == QLatin1Char('.'));
}

/// The longest entry of `entries` (read through `key`) that `identifier` matches.
template <typename Entries, typename Key>
std::optional<QString> longestDottedMatchOf(const QString& identifier, const Entries& entries, Key key)
{
    // Points into the caller's entries, so `key` must return a reference to the stored string. The
    // lambdas below spell out their return type for this reason; returning by value would leave
    // the pointer dangling.
    const QString* best = nullptr;
    for (const auto& item : entries) {
        const QString& entry = key(item);
        if (isDottedMatch(identifier, entry) && (!best || entry.size() > best->size()))
            best = &entry;
    }
    return best ? std::optional<QString>(*best) : std::nullopt;
}

} // namespace

std::optional<QString> longestDottedMatch(const QString& identifier, const QStringList& entries)
{
    return longestDottedMatchOf(identifier, entries, [](const QString& entry) -> const QString& { return entry; });
}

// Both run for every process of an attribution scan: no copies of the tables.
std::optional<QString> matchingCallApp(const QString& identifier)
{
    return longestDottedMatchOf(identifier, callAppNames(),
                                [](const CallAppName& name) -> const QString& { return name.bundleIdentifier; });
}

std::optional<QString> matchingBrowser(const QString& identifier, const QSet<QString>& browsers)
{
    // The set has no fixed order, but the longest match wins, so the result does not depend on it.
    return longestDottedMatchOf(identifier, browsers, [](const QString& entry) -> const QString& { return entry; });
}

// Folds two helper identifiers into the application they work for; everything else, including
// identifiers below those two, comes back unchanged.
QString canonicalHostBundleID(const QString& identifier)
{
    if (identifier == QLatin1String("us.zoom.caphost"))
        return QStringLiteral("us.zoom.xos");
    if (identifier == QLatin1String("com.apple.avconferenced"))
        return QStringLiteral("com.apple.FaceTime");
    return identifier;
}

std::optional<QString> meetCode(const QString& title)
{
    static const QRegularExpression code(QStringLiteral("[a-z]{3}-[a-z]{4}-[a-z]{3}"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Takes the first code anywhere in the title, in either case: "Meet - ABC-defg-hij" gives
    // "abc-defg-hij". Lower-casing makes codes from different titles comparable.
    const QRegularExpressionMatch match = code.match(title);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured().toLower();
}

} // namespace velm
