/*
 * Decides the texts, symbols and enabled states of the share sheet from a snapshot passed in by
 * the caller. The functions keep no state, so a changed snapshot must be asked again. Those that
 * look at several conditions test them in order of precedence, with a required sign-in ahead of
 * the link's own state.
 */
#include "ui/meeting/share/ShareSheetRules.h"

#include "history/RecordingMetadata.h"
#include "meeting/share/ShareLinkController.h"

#include <QCoreApplication>
#include <QUrl>

namespace velm::ShareSheetRules {

namespace {

QString tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("MeetingShareSheet", text, comment);
}

// A snapshot without a policy does not count as disabled.
bool policyDisabled(const ShareSheetSnapshot& state)
{
    return state.policy && state.policy->policy == MeetingSharePolicy::Policy::disabled;
}

} // namespace

bool showsAccessPill(const ShareSheetSnapshot& state)
{
    return !state.signInRequired && state.policy && state.policy->organization &&
           state.policy->policy != MeetingSharePolicy::Policy::disabled;
}

QList<MeetingShareAccess> accessOptions(const MeetingSharePolicy& policy)
{
    // Under this policy the public choice is left out, so the list has a single entry; otherwise
    // public access comes first.
    if (policy.policy == MeetingSharePolicy::Policy::authenticated)
        return {MeetingShareAccess::authenticated};
    return {MeetingShareAccess::publicAccess, MeetingShareAccess::authenticated};
}

QString accessLabel(MeetingShareAccess access, const QString& organizationName)
{
    if (access == MeetingShareAccess::publicAccess)
        return tr("Anyone with the link");
    return tr("Everyone at %1").arg(organizationName);
}

QString accessSymbol(MeetingShareAccess access)
{
    return access == MeetingShareAccess::publicAccess ? QStringLiteral("globe") : QStringLiteral("building.2");
}

QString linkDisplayText(const QString& url)
{
    const QUrl parsed(url);
    // Text that does not parse, or has no host, is shown exactly as given instead of as an empty
    // label.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return url;
    // Decoded for reading: a path stored as /s/a%20b shows as "/s/a b". Scheme, port, query and
    // fragment are dropped, so the result is a label and not an address to copy.
    const QString path = parsed.path(QUrl::FullyDecoded);
    return parsed.host() + (path == QStringLiteral("/") ? QString() : path);
}

QString linkLabel(const ShareSheetSnapshot& state)
{
    // The order is the precedence: a required sign-in or a disabled policy hides even a live
    // link's address, and a live link wins over a copy in progress.
    if (state.signInRequired)
        return ShareLinkController::signInMessage();
    if (policyDisabled(state))
        return tr("Sharing is turned off for your organization");
    if (state.liveLink)
        return linkDisplayText(state.linkAddress);
    if (state.isCopying)
        return tr("Creating link…");
    return tr("Click to create link");
}

bool linkEnabled(const ShareSheetSnapshot& state)
{
    if (state.signInRequired || state.isCopying || policyDisabled(state))
        return false;
    // Either one is enough: a policy lets a link be created, and a live link stays usable while no
    // policy is present.
    return state.policy || state.liveLink;
}

bool accessEnabled(const ShareSheetSnapshot& state)
{
    return !state.isCopying && !state.pendingLink;
}

QString linkSymbol(const ShareSheetSnapshot& state)
{
    // The copied flag counts only together with a live link, so a leftover flag cannot show a
    // checkmark on the resting label.
    if (!state.liveLink || state.signInRequired)
        return QStringLiteral("link");
    return state.copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

QString linkToolTip(const ShareSheetSnapshot& state)
{
    return state.liveLink ? tr("Copy share link") : tr("Click to create link");
}

QString linkAccessibleName(const ShareSheetSnapshot& state)
{
    if (state.signInRequired)
        return ShareLinkController::signInMessage();
    if (!state.liveLink)
        return tr("Click to create link");
    return state.copied ? tr("Link copied") : tr("Copy share link");
}

bool showsAddressStyle(const ShareSheetSnapshot& state)
{
    return state.liveLink && !state.signInRequired;
}

QString cardTitle(const MeetingShareContent& content)
{
    const QString title = content.meetingTitle.trimmed();
    if (!title.isEmpty())
        return title;
    return tr("Meeting", "Context: meetings.share.dialog; Title on the note card when the meeting has no title.");
}

std::optional<QString> cardSubtitle(const Recording& recording)
{
    QStringList parts;
    if (!recording.dateString.isEmpty())
        parts << recording.dateString;
    const RecordingMetadata* metadata = recording.metadata.get();
    // A duration of 59999 is left out and 60000 is shown, provided its text is not empty.
    if (metadata && metadata->duration >= 60000 && !recording.durationString.isEmpty())
        parts << recording.durationString;
    // Missing metadata and a missing attendee list both count as zero people, and a single
    // attendee adds no part either.
    const qsizetype attendees = metadata && metadata->attendees ? metadata->attendees->size() : 0;
    if (attendees > 1)
        parts << tr("%1 people", "Context: meetings.share.dialog; Number of attendees in the small line under the "
                                 "note card.")
                     .arg(attendees);
    // Nothing to show is reported as no value, so the caller can tell it from a line of text.
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace velm::ShareSheetRules
