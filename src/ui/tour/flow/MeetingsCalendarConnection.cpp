/*
 * Turns the calendar service's asynchronous answers into the connected and requested flags. A
 * press runs one coroutine that opens the service, enables it and sets both flags; a refusal is
 * what lets later watch passes act. Passes form a chain, each scheduling the next after it has
 * finished, so they don't overlap within one watch. Work that can outlive this object or the watch
 * checks a guarded pointer, an alive flag or a stopped flag before it goes on.
 */
#include "ui/tour/flow/MeetingsCalendarConnection.h"

#include "cloud/CalendarService.h"
#include "cloud/CalendarServiceSource.h"
#include "ui/kit/DelayScheduler.h"

#include <QCoroTask>
#include <QPointer>

namespace velm {

// One run of the watch, shared by the member and by a pass still waiting for its answer. Such a
// pass sees its own run as stopped even if a new one has begun since.
struct MeetingsCalendarConnection::Watch {
    bool stopped = false;
    std::shared_ptr<DelayScheduler::Handle> sleep;
};

MeetingsCalendarConnection::MeetingsCalendarConnection(CalendarServiceSource& calendar, DelayScheduler& clock,
                                                       QObject* parent)
    : QObject(parent), m_calendar(calendar), m_clock(clock)
{
    // The access is asked only when the switch is on.
    if (const CalendarService* service = m_calendar.calendarService())
        m_connected = service->isSwitchedOn() && service->hasFullAccess();
}

MeetingsCalendarConnection::~MeetingsCalendarConnection()
{
    *m_alive = false;
    stopWatching();
}

void MeetingsCalendarConnection::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit connectedChanged(connected);
}

void MeetingsCalendarConnection::setRequested(bool requested)
{
    if (m_requested == requested)
        return;
    m_requested = requested;
    emit requestedChanged(requested);
}

void MeetingsCalendarConnection::request()
{
    if (m_requesting)
        return;
    m_requesting = true;
    // The lambda takes parameters instead of captures, because parameters live in the coroutine's
    // frame, while the lambda object itself is gone once the call returns at the first suspension.
    [](QPointer<MeetingsCalendarConnection> self, CalendarServiceSource& source) -> QCoro::Task<void> {
        auto opening = source.openCalendarService();
        CalendarService* service = co_await opening;
        bool granted = false;
        if (service && self) {
            auto enabling = service->enable();
            granted = co_await enabling;
        }
        if (!self)
            co_return;
        // Connected first, then requested: observers see two changes.
        self->setConnected(granted);
        self->setRequested(!self->m_connected);
        // Cleared after both flags, so a slot of their signals that calls request() is ignored,
        // while one connected to answered() may ask again.
        self->m_requesting = false;
        emit self->answered();
    }(QPointer<MeetingsCalendarConnection>(this), m_calendar);
}

void MeetingsCalendarConnection::startWatching()
{
    if (m_watch)
        return;
    m_watch = std::make_shared<Watch>();
    watchPass(m_watch);
}

void MeetingsCalendarConnection::stopWatching()
{
    if (!m_watch)
        return;
    m_watch->stopped = true;
    if (m_watch->sleep)
        m_watch->sleep->cancel();
    m_watch.reset();
}

void MeetingsCalendarConnection::watchPass(std::shared_ptr<Watch> watch)
{
    if (watch->stopped)
        return;
    CalendarService* service = m_calendar.calendarService();
    // Only after a refusal, and only once the service already has access,
    // so a pass never asks anything of the user.
    if (!m_requested || m_connected || !service || !service->hasFullAccess()) {
        scheduleNextPass(watch);
        return;
    }
    ++m_watchCalls;
    [](QPointer<MeetingsCalendarConnection> self, CalendarService* service,
       std::shared_ptr<Watch> watch) -> QCoro::Task<void> {
        auto enabling = service->enable();
        const bool granted = co_await enabling;
        if (!self)
            co_return;
        // An answer that comes after the watch stopped still counts; the
        // watch itself ends.
        self->setConnected(granted);
        emit self->answered();
        self->scheduleNextPass(watch);
    }(QPointer<MeetingsCalendarConnection>(this), service, watch);
}

void MeetingsCalendarConnection::scheduleNextPass(const std::shared_ptr<Watch>& watch)
{
    if (watch->stopped)
        return;
    std::weak_ptr<Watch> weak = watch;
    // The callback holds the watch weakly, so a pending sleep does not keep a stopped watch alive,
    // and it tests the alive flag before it touches this object.
    watch->sleep = m_clock.schedule(kWatchIntervalSeconds, [this, weak, alive = std::weak_ptr<bool>(m_alive)] {
        const auto living = alive.lock();
        const auto next = weak.lock();
        if (living && *living && next)
            watchPass(next);
    });
}

} // namespace velm
