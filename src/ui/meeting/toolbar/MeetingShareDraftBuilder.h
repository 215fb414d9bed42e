#pragma once

#include "meeting/session/MeetingSession.h"
#include "meeting/share/MeetingNoteExport.h"
#include "meeting/share/MeetingShareRecords.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace velm {

/// The share draft the toolbar's Share button hands to the share sheet.
struct MeetingShareDraftBuilder {
    struct Inputs {
        SummaryStatus summaryStatus = SummaryStatus::processing;
        MeetingSession session;
        Recording recording;
        /// The displayed template's icon and name.
        QString templateIcon;
        QString templateName;
        std::optional<QString> displayedTemplateKey;
        /// Speaker name to colours, for the mentions the summary carries.
        QMap<QString, SpeakerColorPair> speakerColors;
    };

    /// Share is offered while the summary is ready and not empty.
    static bool canShare(SummaryStatus status, const MeetingSession& session);

    /// None while the summary is not ready or its body is blank. The link
    /// already published for the displayed notes comes along only while it
    /// is live: an expiry at or before `now`, or one that does not parse,
    /// drops it.
    static std::optional<MeetingShareDraft> build(const Inputs& inputs, const QDateTime& now);

    /// The meeting's day from the stored "yyyy-MM-ddTHH:mm:ss" (UTC), else
    /// an ISO 8601 date and time with its zone, in the local time zone.
    static std::optional<QDate> meetingDate(const QString& datetime);
};

} // namespace velm
