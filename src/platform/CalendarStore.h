#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <stop_token>
#include <vector>

namespace velm {

/// One attendee of a stored event.
struct CalendarStoreAttendee {
    QString name; ///< Display name; empty when the store has none.
    bool isCurrentUser = false;
    bool declined = false;
};

/// One occurrence of an event as the calendar store keeps it. A repeating
/// event gives one occurrence per start, all with the same identifier.
struct CalendarStoreEvent {
    QString identifier; ///< Empty when the store has none.
    std::optional<QString> title;
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    bool cancelled = false;
    std::optional<QUrl> url;
    std::optional<QString> location;
    std::optional<QString> notes;
    QList<CalendarStoreAttendee> attendees;
};

/// The user's calendars. Main thread for access and the change signal;
/// `events` any thread.
class CalendarStore : public QObject {
    Q_OBJECT
public:
    enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, fullAccess = 3, writeOnly = 4 };

    using QObject::QObject;

    virtual AuthorizationStatus authorizationStatus() const = 0;
    /// Asks for full access to events; true when granted. Throws when the
    /// request itself fails.
    virtual QCoro::Task<bool> requestFullAccess() = 0;
    /// Forgets an earlier refusal so that the next request asks again.
    virtual void resetAuthorization() {}
    /// Every occurrence overlapping [from, to), in the store's order. May
    /// block (a calendar server): callers on the main thread read through a
    /// worker. A requested `stop` ends the read early with what it has.
    virtual std::vector<CalendarStoreEvent> events(const QDateTime& from, const QDateTime& to,
                                                   std::stop_token stop = {}) const = 0;

signals:
    /// The stored events changed.
    void changed();
};

} // namespace velm
