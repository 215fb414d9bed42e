/*
 * Works out the text at the toolbar's centre from a snapshot of the meeting and the current time.
 * forState tries the running timer first, then the review title, then a duration, and holds no
 * state between calls.
 */
#include "ui/meeting/toolbar/MeetingToolbarStatus.h"

#include "util/Formatting.h"

#include <cmath>

namespace velm {

MeetingToolbarStatus MeetingToolbarStatus::forState(const Inputs& inputs, const QDateTime& now)
{
    MeetingToolbarStatus status;
    if (inputs.isLive && inputs.phase == MeetingPhase::recording && inputs.recordingStartedAt) {
        status.text = formatMeetingDuration(double(inputs.recordingStartedAt->msecsTo(now)) / 1000.0);
        status.ticks = !inputs.windowTransitioning;
        return status;
    }
    if (inputs.phase == MeetingPhase::review) {
        // Set before the title is checked, so a review with a blank name shows a duration but
        // keeps the title style.
        status.style = Style::reviewTitle;
        const QString title = inputs.sessionName.trimmed();
        if (!title.isEmpty()) {
            status.text = oneLine(title);
            return status;
        }
    }
    // A live meeting marked as recording but without a start time also lands here and shows its
    // session duration.
    status.text = inputs.isLive ? formatMeetingDuration(inputs.sessionDuration) : revealLabel(inputs.revealedTime);
    return status;
}

QString MeetingToolbarStatus::revealLabel(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return QStringLiteral("0:00");
    // Rounding before splitting lets the carry reach every field: 59.6 becomes 60 and shows 1:00,
    // and 3599.5 becomes 3600 and shows 1:00:00.
    const auto total = static_cast<long long>(std::round(seconds));
    const long long hours = total / 3600;
    const long long minutes = (total % 3600) / 60;
    const long long secs = total % 60;
    if (total < 3600)
        return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

QString MeetingToolbarStatus::oneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    // Collapses the runs of spaces that the replacement leaves: a carriage return and line feed
    // pair ends up as a single space.
    return line.simplified();
}

} // namespace velm
