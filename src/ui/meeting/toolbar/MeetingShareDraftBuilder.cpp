/*
 * Decides whether the notes on show can be shared and gathers them into a draft. canShare is the
 * cheap test, while build checks the same two conditions itself before it copies the texts, the
 * mention colours and a link that is still live. meetingDate supplies the calendar day for the
 * draft's content.
 */
#include "ui/meeting/toolbar/MeetingShareDraftBuilder.h"

#include "history/RecordingMetadata.h"

#include <QTimeZone>

#include <algorithm>

namespace velm {

bool MeetingShareDraftBuilder::canShare(SummaryStatus status, const MeetingSession& session)
{
    // Asked on every change of the notes or the name: the shared text is
    // not put together (a title of megabytes copied twice per key) to learn
    // that the notes hold something.
    const QString& body = session.summaryBody;
    return status == SummaryStatus::ready &&
           std::any_of(body.cbegin(), body.cend(), [](QChar c) { return !c.isSpace(); });
}

std::optional<QDate> MeetingShareDraftBuilder::meetingDate(const QString& datetime)
{
    // Tried before the ISO form, which would accept the same text but read it as local time.
    QDateTime at = QDateTime::fromString(datetime, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (at.isValid())
        at.setTimeZone(QTimeZone::utc());
    else
        at = QDateTime::fromString(datetime, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    // The day can differ from the stored one: 23:30 UTC falls on the next day in a zone two hours
    // ahead.
    return at.toLocalTime().date();
}

std::optional<MeetingShareDraft> MeetingShareDraftBuilder::build(const Inputs& in, const QDateTime& now)
{
    if (in.summaryStatus != SummaryStatus::ready)
        return std::nullopt;
    const MeetingSession& session = in.session;
    if (session.summaryBody.trimmed().isEmpty())
        return std::nullopt;
    const RecordingMetadata* metadata = in.recording.metadata.get();

    MeetingShareContent content;
    content.templateName = in.templateName;
    content.summary = session.summaryText();
    content.meetingTitle = session.name.trimmed();
    content.meetingDate = metadata ? meetingDate(metadata->datetime) : std::nullopt;
    content.mentionColors = mentionedSpeakerColors(session.summaryBody, in.speakerColors);

    std::optional<MeetingShareLink> link;
    if (metadata) {
        // An absent or empty key means the default summary, whose link lies on the metadata
        // itself. Another key looks in its own stored summary, and without one there is no link.
        const auto& key = in.displayedTemplateKey;
        if (key && !key->isEmpty()) {
            if (const auto stored = metadata->templateSummary(key))
                link = stored->share;
        } else {
            link = metadata->summaryShare;
        }
    }
    if (link && isShareExpired(*link, now))
        link.reset();

    MeetingShareDraft draft;
    draft.recording = in.recording;
    // The title keeps the name as it stands, while the content's meetingTitle is trimmed.
    draft.title = session.name;
    draft.templateIcon = in.templateIcon;
    draft.templateKey = in.displayedTemplateKey;
    draft.content = std::move(content);
    draft.existingLink = std::move(link);
    return draft;
}

} // namespace velm
