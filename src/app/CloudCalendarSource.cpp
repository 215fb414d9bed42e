/*
 * Gives views the calendar service, opening its store on demand and suspending the caller until
 * the cloud services report the outcome through serviceSettled. A null result means that the
 * calendar was stopped or this source went away during the wait.
 */
#include "app/CloudCalendarSource.h"

#include "app/CloudServices.h"
#include "app/CoreServices.h"

#include <QCoroSignal>
#include <QPointer>

namespace velm {

CloudCalendarSource::CloudCalendarSource(CloudServices& cloud, CoreServices& core) : m_cloud(cloud), m_core(core) {}

CalendarService* CloudCalendarSource::calendarService() const
{
    return m_cloud.calendar.get();
}

QCoro::Task<CalendarService*> CloudCalendarSource::openCalendarService()
{
    if (m_cloud.calendar || m_cloud.isCalendarStopped())
        co_return m_cloud.calendar.get();
    QPointer<CloudCalendarSource> self(this);
    // The store is chosen off the main thread; the service follows it.
    m_cloud.openCalendarStore(m_core, this);
    // Checked again because the outcome may already be settled: waiting for a signal that has
    // fired would never end. If another caller asked for the store first, the call above does
    // nothing and this one waits for the same signal.
    if (!m_cloud.calendar && !m_cloud.isCalendarStopped())
        co_await qCoro(this, &CloudCalendarSource::settled);
    // Members must not be touched if this object was destroyed during the wait.
    if (!self)
        co_return nullptr;
    co_return m_cloud.calendar.get();
}

QString CloudCalendarSource::calendarFolder() const
{
    return icsCalendarFolder(m_core.folders.userDataFolder());
}

void CloudCalendarSource::serviceSettled()
{
    emit settled();
}

} // namespace velm
