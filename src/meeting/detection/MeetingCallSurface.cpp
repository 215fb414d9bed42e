/*
 * Classifies addresses, titles and control texts from other applications by comparing them with
 * service hosts and fixed phrases. An address, when present, decides the service alone; titles are
 * only the fallback. Comparisons mostly run on normalised text, while keys and meeting titles are
 * built through the cleaning step that replaces control characters and caps the length. The
 * functions share only constant tables, so they can be called in any order.
 */
#include "meeting/detection/MeetingCallSurface.h"

#include <QRegularExpression>
#include <QUrl>

#include <cstring>

namespace velm::MeetingCallSurfaces {
namespace surface_text {

// The host must already be lower case. The added dot keeps the match on a label boundary:
// "acme.zoom.us" belongs to "zoom.us", "notzoom.us" does not. An empty domain matches nothing.
bool isHostOrSubdomain(const QString& host, const QString& domain)
{
    const QString lower = domain.toLower();
    return !lower.isEmpty() && (host == lower || host.endsWith(QLatin1Char('.') + lower));
}

// Meet, Teams and Slack need the exact host; only Zoom accepts subdomains. The first match wins,
// which matters if a replaced host table gives several services the same host.
std::optional<MeetingApp> serviceOfHost(const QString& host, const MeetingWebHosts& hosts)
{
    if (host == hosts.meet.toLower())
        return MeetingApp::meet;
    for (const QString& teams : hosts.teams)
        if (host == teams.toLower())
            return MeetingApp::teams;
    if (host == hosts.slack.toLower())
        return MeetingApp::slack;
    // Zoom's web client runs on its own host and on company subdomains.
    if (host == hosts.zoomWebClient.toLower() || isHostOrSubdomain(host, hosts.zoomDomain))
        return MeetingApp::zoom;
    return std::nullopt;
}

QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    // Bounded by start, so a text of blanks only gives an empty string.
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace surface_text

QString normalisedText(const QString& text)
{
    QString lower = text.toLower();
    lower.replace(QChar(0x2013), QLatin1Char('-')).replace(QChar(0x2014), QLatin1Char('-'));
    // Together these steps turn "Meet – ABC", a line break and "Standup" into "meet - abc
    // standup", so phrases can be compared without regard to case, dash or spacing.
    return lower.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

QString cleanedExternalText(const QString& text)
{
    QString cleaned;
    cleaned.reserve(std::min<qsizetype>(text.size(), kMaxTitleLength + 1));
    // The cap counts UTF-16 units before white space is collapsed, so the result can be shorter
    // than the limit.
    for (qsizetype i = 0; i < text.size() && cleaned.size() < kMaxTitleLength; ++i) {
        const QChar c = text.at(i);
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        // A space takes the character's place so that words on two lines do not run together;
        // simplified() later merges the extra spaces.
        case QChar::Separator_Paragraph: cleaned += QLatin1Char(' '); continue;
        default: break;
        }
        // With 149 units collected, a pair would make 151 and is skipped whole, yet a following
        // single unit still fits. Half a pair on its own is dropped, which keeps the result valid
        // UTF-16.
        if (c.isHighSurrogate()) {
            // A pair stays whole; a cap in its middle drops it.
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate() && cleaned.size() + 2 <= kMaxTitleLength) {
                cleaned += c;
                cleaned += text.at(++i);
            } else if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                ++i;
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        cleaned += c;
    }
    return cleaned.simplified();
}

std::optional<MeetingCallSurface> surface(const QString& urlString, const QString& title, const MeetingWebHosts& hosts)
{
    // There is no way back to the title from here: a page on an unrelated host gives no surface
    // even if its title says "Zoom meeting".
    if (!urlString.isEmpty()) {
        const QUrl url(urlString, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
            return std::nullopt;
        const QString host = url.host().toLower();
        const std::optional<MeetingApp> service = surface_text::serviceOfHost(host, hosts);
        if (!service)
            return std::nullopt;
        QString derived = host + url.path();
        if (*service == MeetingApp::teams && url.hasFragment())
            derived += QLatin1Char('#') + url.fragment();
        return MeetingCallSurface{
            *service, meetingAppDisplayName(*service) + QLatin1Char('|') + cleanedExternalText(derived), true, title};
    }
    // The order decides between several matches. "meet -" counts only at the start, so "Let's meet
    // - Zoom meeting" is still Zoom.
    const QString t = normalisedText(title);
    std::optional<MeetingApp> service;
    if (t.startsWith(QLatin1String("meet -")) || t.contains(QLatin1String("google meet")))
        service = MeetingApp::meet;
    else if (t.contains(QLatin1String("zoom meeting")))
        service = MeetingApp::zoom;
    else if (t.contains(QLatin1String("microsoft teams")))
        service = MeetingApp::teams;
    else if (t.contains(QLatin1String("huddle")))
        service = MeetingApp::slack;
    if (!service)
        return std::nullopt;
    return MeetingCallSurface{*service, meetingAppDisplayName(*service) + QLatin1Char('|') + cleanedExternalText(t),
                              false, title};
}

// Strips in a fixed order, because a service suffix reaches the end only once the browser part is
// gone: "Standup - Google Meet - Google Chrome" becomes "Standup - Google Meet", then "Standup".
// Letter case is kept for display.
std::optional<QString> meetingTitle(const QString& windowTitle)
{
    QString title = windowTitle;
    title.replace(QChar(0x2013), QLatin1Char('-'));
    title = surface_text::trimmedSpacesAndTabs(title);
    for (const char* marker :
         {" - Google Chrome", " - Microsoft Edge", " - Brave", " - Mozilla Firefox", " - Arc", " - Chromium",
          " - Camera and microphone recording", " - Microphone recording", " - Camera recording"}) {
        // Cuts at the marker wherever it stands, so anything behind it goes too: "Standup - Google
        // Chrome - Work" leaves "Standup".
        const qsizetype at = title.indexOf(QLatin1String(marker));
        if (at >= 0)
            title.truncate(at);
    }
    for (const char* prefix : {"Meeting compact view | ", "Meet - ", "Huddle: ", "Huddle with "})
        if (title.startsWith(QLatin1String(prefix)))
            title.remove(0, qsizetype(strlen(prefix)));
    for (const char* suffix : {" | Microsoft Teams", " - Google Meet", " - Zoom", " | Slack"})
        if (title.endsWith(QLatin1String(suffix)))
            title.chop(qsizetype(strlen(suffix)));
    title = surface_text::trimmedSpacesAndTabs(title);
    static const QStringList generic{QStringLiteral("meet"),
                                     QStringLiteral("meeting"),
                                     QStringLiteral("google meet"),
                                     QStringLiteral("zoom"),
                                     QStringLiteral("zoom meeting"),
                                     QStringLiteral("zoom workplace"),
                                     QStringLiteral("microsoft teams"),
                                     QStringLiteral("microsoft teams meeting"),
                                     QStringLiteral("teams"),
                                     QStringLiteral("slack"),
                                     QStringLiteral("huddle"),
                                     QStringLiteral("join conversation")};
    // Only a whole title counts as generic; "Zoom planning" is kept.
    if (title.isEmpty() || generic.contains(title.toLower()))
        return std::nullopt;
    // A code alone names no meeting, but a title with further words around the code passes.
    static const QRegularExpression bareMeetCode(QStringLiteral("^[a-z]{3}-[a-z]{4}-[a-z]{3}$"));
    if (bareMeetCode.match(title).hasMatch())
        return std::nullopt;
    // Cleaning can empty a title made up of invisible characters, hence the second check.
    const QString cleaned = cleanedExternalText(title);
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

// The role is tested first so that plain text reading "Leave" does not count as a control.
bool isLeaveControl(const QString& role, const QStringList& texts, MeetingApp service)
{
    if (role != QLatin1String("AXButton") && role != QLatin1String("AXMenuButton") &&
        role != QLatin1String("AXPopUpButton"))
        return false;
    QStringList phrases{QStringLiteral("leave call"),  QStringLiteral("leave meeting"), QStringLiteral("end call"),
                        QStringLiteral("end meeting"), QStringLiteral("hang up"),       QStringLiteral("hangup")};
    // Short words are accepted only for services listed with them: a bare "Leave" ends a Zoom or
    // Teams call, not a Meet one.
    switch (service) {
    case MeetingApp::zoom: phrases << QStringLiteral("end") << QStringLiteral("leave"); break;
    case MeetingApp::slack: phrases << QStringLiteral("leave huddle"); break;
    case MeetingApp::teams: phrases << QStringLiteral("leave"); break;
    case MeetingApp::meet: break;
    }
    for (const QString& text : texts) {
        const QString t = normalisedText(text);
        // A phrase may be followed by a bracket or comma, as in "Leave (Ctrl+Shift+H)", but not by
        // other words, so "Leave feedback" does not match.
        for (const QString& phrase : phrases)
            if (t == phrase || t.startsWith(phrase + QLatin1String(" (")) || t.startsWith(phrase + QLatin1Char(',')))
                return true;
    }
    return false;
}

bool isJoinText(const QString& text)
{
    const QString t = normalisedText(text);
    return t == QLatin1String("join now") || t == QLatin1String("ask to join") || t == QLatin1String("join meeting");
}

bool isLeftPageText(const QString& text)
{
    const QString t = normalisedText(text);
    return t == QLatin1String("rejoin") || t == QLatin1String("return to home screen");
}

TabTitle cleanTabTitle(const QString& title)
{
    // The recording mark must end the title. It is removed and reported at once, without looking
    // for the decorations below.
    for (const char* suffix : {" - Camera and microphone recording", " - Microphone recording"})
        if (title.endsWith(QLatin1String(suffix)))
            return {cleanedExternalText(title.chopped(qsizetype(strlen(suffix)))), true};
    // Both groups are optional, so an undecorated title matches emptily at its end and loses
    // nothing, while "Standup - Pinned - High memory usage - 512 MB" is cut to "Standup".
    static const QRegularExpression decorations(
        QStringLiteral("( - Pinned)?( - (High )?[Mm]emory usage - [0-9.,]+ ?[KMG]B)?$"));
    QString rest = title;
    const QRegularExpressionMatch match = decorations.match(rest);
    if (match.hasMatch())
        rest.truncate(match.capturedStart());
    return {cleanedExternalText(rest), false};
}

} // namespace velm::MeetingCallSurfaces
