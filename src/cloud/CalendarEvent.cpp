/*
 * Turns raw calendar store entries into the meetings the rest of the program works with, dropping
 * those that do not look like meetings. The conversion tidies attendee names through
 * normalizedPersonName() and asks MeetingLinks for a join link, and either the link or the number
 * of names can qualify an event. Both functions depend on nothing but their arguments and keep no
 * changing state.
 */
#include "cloud/CalendarEvent.h"

#include "cloud/MeetingLinks.h"
#include "platform/CalendarStore.h"

#include <QCoreApplication>

#include <array>

namespace velm {

std::optional<CalendarEvent> CalendarEvent::makeEvent(const CalendarStoreEvent& event)
{
    if (event.cancelled || event.allDay)
        return std::nullopt;
    for (const CalendarStoreAttendee& attendee : event.attendees) {
        if (!attendee.isCurrentUser)
            continue;
        if (attendee.declined)
            return std::nullopt;
        break; // only the first attendee that is the user counts
    }
    QStringList names;
    // Attendees without a name are skipped, so they do not count towards the two names that an
    // event without a link needs.
    for (const CalendarStoreAttendee& attendee : event.attendees)
        if (!attendee.name.isEmpty())
            names.append(normalizedPersonName(attendee.name));
    std::optional<QUrl> link = MeetingLinks::meetingLink(event.url, event.location, event.notes);
    if (!link && names.size() < 2)
        return std::nullopt;

    CalendarEvent result;
    // Without a store identifier, the start in seconds and the title stand in: a start of
    // 1700000000.5 titled "Standup" gives "1700000000.5-Standup". Seventeen digits keep starts a
    // millisecond apart distinct, but moving or renaming such an event changes its id.
    result.id = event.identifier;
    if (result.id.isEmpty())
        result.id = QString::number(double(event.start.toMSecsSinceEpoch()) / 1000.0, 'g', 17) + QLatin1Char('-') +
                    event.title.value_or(QString());
    result.title = event.title && !event.title->isEmpty()
                       ? *event.title
                       //: Context: meetings.toast.prompt; Title of a calendar event that has none.
                       : QCoreApplication::translate("CalendarEvent", "Meeting");
    result.start = event.start;
    result.end = event.end;
    result.attendees = names;
    result.meetingLink = link;
    return result;
}

// Only a name with exactly one comma is turned round, so "Doe, Jane, PhD" stays as it is, as does
// any text containing an @ sign.
QString normalizedPersonName(const QString& name)
{
    static const std::array<QString, 15> suffixes{
        QStringLiteral("jr"),    QStringLiteral("jr."), QStringLiteral("sr"),   QStringLiteral("sr."),
        QStringLiteral("ii"),    QStringLiteral("iii"), QStringLiteral("iv"),   QStringLiteral("phd"),
        QStringLiteral("ph.d."), QStringLiteral("md"),  QStringLiteral("m.d."), QStringLiteral("esq"),
        QStringLiteral("esq."),  QStringLiteral("mba"), QStringLiteral("cpa")};
    const QStringList pieces = name.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (pieces.size() != 2 || name.contains(QLatin1Char('@')))
        return name;
    const QString last = pieces[0].trimmed();
    const QString rest = pieces[1].trimmed();
    if (last.isEmpty() || rest.isEmpty())
        return name;
    QString given = rest;
    QString suffix;
    const qsizetype open = rest.indexOf(QLatin1Char('('));
    // A closing bracketed part is set aside before the swap and put back at the end. "Doe, Jane
    // (Acme)" splits into "Jane" and " (Acme)".
    if (open >= 0 && rest.endsWith(QLatin1Char(')'))) {
        suffix = QLatin1Char(' ') + rest.mid(open);
        given = rest.left(open).trimmed();
    }
    // The comma in "Doe, Jr." precedes a suffix, not a given name, and swapping would yield "Jr.
    // Doe". "Doe, (Acme)" leaves no given name and is also returned unchanged.
    if (given.isEmpty() || std::find(suffixes.begin(), suffixes.end(), given.toLower()) != suffixes.end())
        return name;
    return given + QLatin1Char(' ') + last + suffix;
}

} // namespace velm
