#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace velm {

struct CalendarStoreEvent;

/// A calendar event as the meeting features see it.
struct CalendarEvent {
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
    QStringList attendees;
    std::optional<QUrl> meetingLink;

    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;

    /// The event as a meeting; none for a cancelled, all-day or declined event,
    /// and for one with neither a meeting link nor two named attendees.
    static std::optional<CalendarEvent> makeEvent(const CalendarStoreEvent& event);
};

/// "Doe, Jane (Acme)" gives "Jane Doe (Acme)"; names of other shapes stay as they are.
QString normalizedPersonName(const QString& name);

} // namespace velm
