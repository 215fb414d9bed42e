#pragma once

#include "platform/CalendarStore.h"

#include <QStringList>

#include <memory>

namespace velm {

/// The desktop's calendar server (Evolution Data Server, behind GNOME Calendar
/// and Evolution): every enabled calendar, online accounts' calendars
/// included, as one store. The server owns access, so access is granted once
/// it answers. The attendee whose address is one of `ownAddresses` is the
/// user. Calendars are opened on first use; changes to their events or to
/// the list of calendars emit `changed` on the main thread.
/// Create on the main thread; `events` any thread (it blocks on the server).
class EdsCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    /// Connects to the server's calendar list; none when the server cannot be
    /// reached (not installed, or no session bus).
    static std::unique_ptr<EdsCalendarStore> open(QStringList ownAddresses, QObject* parent = nullptr);
    /// As open(), but the calendar list is asked for without blocking: the
    /// server may first have to be started, which takes some 300 ms. The
    /// store arrives on the main thread's event loop.
    static QCoro::Task<std::unique_ptr<EdsCalendarStore>> openAsync(QStringList ownAddresses,
                                                                    QObject* parent = nullptr);
    ~EdsCalendarStore() override;

    AuthorizationStatus authorizationStatus() const override { return AuthorizationStatus::fullAccess; }
    QCoro::Task<bool> requestFullAccess() override;
    /// Occurrences of every enabled calendar, sorted by start; empty once
    /// `stop` was requested (the server calls are cancelled).
    std::vector<CalendarStoreEvent> events(const QDateTime& from, const QDateTime& to,
                                           std::stop_token stop = {}) const override;

    struct Private;

private:
    EdsCalendarStore(std::shared_ptr<Private> d, QObject* parent);
    std::shared_ptr<Private> d;
};

} // namespace velm
