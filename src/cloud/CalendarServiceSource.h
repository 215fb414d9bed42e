#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace velm {

class CalendarService;

/// Where the views that switch the calendar find the calendar service. The
/// application makes the service only when the calendar is first wanted
/// (asking the desktop's calendar server starts its services), so a view
/// asks for it when the user turns the calendar on. Main thread only.
class CalendarServiceSource {
public:
    virtual ~CalendarServiceSource() = default;
    /// The service once it has been made; null before.
    virtual CalendarService* calendarService() const = 0;
    /// The service, made first when there is none; null when it cannot be
    /// made any more (the application is quitting).
    virtual QCoro::Task<CalendarService*> openCalendarService() = 0;
    /// The folder of .ics files read when no calendar server answers.
    virtual QString calendarFolder() const = 0;
};

/// A source that holds a service made beforehand.
class ExistingCalendarServiceSource final : public CalendarServiceSource {
public:
    ExistingCalendarServiceSource(CalendarService& service, QString folder)
        : m_service(service), m_folder(std::move(folder))
    {
    }
    CalendarService* calendarService() const override { return &m_service; }
    QCoro::Task<CalendarService*> openCalendarService() override { co_return &m_service; }
    QString calendarFolder() const override { return m_folder; }

private:
    CalendarService& m_service;
    QString m_folder;
};

} // namespace velm
