/*
 * Finds the meeting link among an event's URL, location and notes, and decides whether a detected
 * call belongs to it. Text is first cut into candidate links; each candidate is then tested, and
 * if need be the links inside its query are tested too. Naming the platform is a separate step
 * with its own rules: it also knows Slack huddles, and it wants a proper meeting code for Google
 * Meet. The resulting platform is what a call signal is compared with.
 */
#include "cloud/MeetingLinks.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <array>

namespace velm {
namespace {

const QString kZoomHost = QStringLiteral("zoom.us");
const QString kGoogleMeetHost = QStringLiteral("meet.google.com");
const QString kSlackHost = QStringLiteral("slack.com");
const std::array<QString, 3> kTeamsHosts{QStringLiteral("teams.microsoft.com"), QStringLiteral("teams.live.com"),
                                         QStringLiteral("teams.cloud.microsoft")};

// The added dot keeps look-alikes out: us02web.zoom.us belongs to zoom.us, but notzoom.us does
// not. Both arguments must already be in lower case.
bool isHostOrSubdomain(const QString& host, const QString& entry)
{
    return host == entry || host.endsWith(QLatin1Char('.') + entry);
}

} // namespace

namespace MeetingLinks {

// The order of the candidates is the order of preference: the event's own URL, then the location,
// then the notes. The first one that leads to a meeting link wins.
std::optional<QUrl> meetingLink(const std::optional<QUrl>& url, const std::optional<QString>& location,
                                const std::optional<QString>& notes)
{
    QList<QUrl> candidates;
    if (url)
        candidates.append(*url);
    if (location && !location->isEmpty())
        candidates.append(linkCandidates(*location));
    if (notes && !notes->isEmpty())
        candidates.append(linkCandidates(*notes));
    for (const QUrl& candidate : candidates)
        if (auto link = unwrapMeetingLink(candidate, kLinkDepthLimit))
            return link;
    return std::nullopt;
}

QList<QUrl> linkCandidates(const QString& text)
{
    // Links written with a scheme; closing punctuation of the sentence around is not part of them.
    static const QRegularExpression link(QStringLiteral("\\b[A-Za-z][A-Za-z0-9+.-]*:(?://)?[^\\s<>\"'`]+"));
    static const QRegularExpression trailing(QStringLiteral("[.,;:!?)\\]}]+$"));
    QList<QUrl> links;
    auto it = link.globalMatch(text);
    while (it.hasNext()) {
        QString candidate = it.next().captured(0);
        // Removes a whole run of closing characters, so a link written in brackets at the end of a
        // sentence loses both the bracket and the full stop.
        candidate.remove(trailing);
        const QUrl url(candidate, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || scheme == QLatin1String("mailto") || scheme == QLatin1String("tel"))
            continue;
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.host().isEmpty())
            continue;
        if (!candidate.contains(QLatin1String("://")) && scheme != QLatin1String("msteams") &&
            scheme != QLatin1String("zoommtg"))
            continue; // "Note:" and the like are words, not links
        links.append(url);
    }
    return links;
}

// The depth is the number of wrappers that may still be opened. With 1, a redirect page whose
// query holds a Zoom link yields that inner link; with 0, only the URL itself is tested. The limit
// also bounds the recursion.
std::optional<QUrl> unwrapMeetingLink(const QUrl& url, int depth)
{
    if (isMeetingLink(url))
        return url;
    if (depth < 1 || !url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty())
        return std::nullopt;
    const QUrlQuery query(url);
    // Decoding the values removes one layer of percent encoding per level, which matches links
    // wrapped more than once. Parameter names are ignored, so a link is found under whatever name
    // a wrapper gives it.
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        Q_UNUSED(name);
        if (value.isEmpty())
            continue;
        const QUrl inner(value, QUrl::StrictMode);
        // A plain value such as "1" parses as a valid relative URL, so the missing scheme is what
        // rules it out.
        if (!inner.isValid() || inner.scheme().isEmpty())
            continue;
        if (auto link = unwrapMeetingLink(inner, depth - 1))
            return link;
    }
    return std::nullopt;
}

bool isMeetingLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("zoommtg") && scheme != QLatin1String("msteams"))
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    if (isHostOrSubdomain(host, kGoogleMeetHost))
        return true;
    // The Zoom host also serves ordinary pages, so the path has to start like a meeting path.
    // "/j/123" and "/join" both pass by the first prefix, while "/pricing" fails.
    if (isHostOrSubdomain(host, kZoomHost)) {
        const QString path = url.path().toLower();
        return path.startsWith(QLatin1String("/j")) || path.startsWith(QLatin1String("/s")) ||
               path.startsWith(QLatin1String("/my"));
    }
    for (const QString& teams : kTeamsHosts)
        if (isHostOrSubdomain(host, teams))
            return true;
    return false;
}

} // namespace MeetingLinks

std::optional<MeetingLinkPlatform> meetingLinkPlatform(const QUrl& url)
{
    using Kind = MeetingLinkPlatform::Kind;
    // This scheme alone settles the platform, so it is tested before the host, which may be empty.
    if (url.scheme().toLower() == QLatin1String("zoommtg"))
        return MeetingLinkPlatform{Kind::zoom, {}};
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    if (isHostOrSubdomain(host, kZoomHost))
        return MeetingLinkPlatform{Kind::zoom, {}};
    for (const QString& teams : kTeamsHosts)
        if (host == teams)
            return MeetingLinkPlatform{Kind::teams, {}};
    if (host == kGoogleMeetHost) {
        // Only a code of three, four and three letters counts. "/ABC-defg-hij/" loses its slashes,
        // is lowered to "abc-defg-hij" and matches; "/landing" gives no platform.
        static const QRegularExpression code(QStringLiteral("^[a-z]{3}-[a-z]{4}-[a-z]{3}$"));
        QString path = url.path();
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        path = path.toLower();
        if (code.match(path).hasMatch())
            return MeetingLinkPlatform{Kind::googleMeet, path};
        return std::nullopt;
    }
    if (isHostOrSubdomain(host, kSlackHost)) {
        if (url.path().toLower().contains(QLatin1String("huddle")))
            return MeetingLinkPlatform{Kind::slackHuddle, {}};
        return std::nullopt;
    }
    return std::nullopt;
}

// A signal without a host application never matches, not even for Google Meet, where the
// application's identity is not compared.
bool callSignalMatchesPlatform(const MeetingLinkPlatform& platform, const ConfirmedCallSignal& signal)
{
    if (!signal.hostBundleIdentifier)
        return false;
    const QString& host = *signal.hostBundleIdentifier;
    switch (platform.kind) {
    case MeetingLinkPlatform::Kind::zoom: return host == QLatin1String("us.zoom.xos");
    case MeetingLinkPlatform::Kind::teams:
        return host == QLatin1String("com.microsoft.teams2") || host == QLatin1String("com.microsoft.teams");
    case MeetingLinkPlatform::Kind::slackHuddle: return host == QLatin1String("com.tinyspeck.slackmacgap");
    // Google Meet runs in a browser, so the application does not identify the call; the meeting
    // code does. The comparison is exact, and meetingLinkPlatform supplies the code in lower case.
    case MeetingLinkPlatform::Kind::googleMeet:
        return signal.meetingCode && *signal.meetingCode == platform.meetingCode;
    }
    return false;
}

} // namespace velm
