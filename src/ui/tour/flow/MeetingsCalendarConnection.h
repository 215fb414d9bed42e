#pragma once

#include <QObject>

#include <memory>

namespace velm {

class CalendarServiceSource;
class DelayScheduler;

/// The calendar access of one open meetings tour: whether the calendar is
/// connected (the calendar service has full access and its switch is on),
/// whether a request ended without access, and whether one runs. Requests
/// go through the calendar service's `enable()`. After a request without
/// access, a watch that runs every half second while the calendar row is on
/// screen connects as soon as the service reports full access (a calendar
/// was set up meanwhile), without a second press. It stores nothing itself.
/// Main thread only.
class MeetingsCalendarConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ isConnected NOTIFY connectedChanged)
    Q_PROPERTY(bool requested READ isRequested NOTIFY requestedChanged)
public:
    static constexpr double kWatchIntervalSeconds = 0.5;

    /// `calendar` and `clock` outlive the connection.
    MeetingsCalendarConnection(CalendarServiceSource& calendar, DelayScheduler& clock, QObject* parent = nullptr);
    ~MeetingsCalendarConnection() override;

    bool isConnected() const { return m_connected; }
    /// A request has finished and access is still off.
    bool isRequested() const { return m_requested; }
    bool isRequesting() const { return m_requesting; }

    /// Asks for access; returns at once. Ignored while a request runs.
    void request();

    /// The watch while the row is on screen: a pass now, then one every
    /// half second until `stopWatching`.
    void startWatching();
    void stopWatching();
    bool isWatching() const { return m_watch != nullptr; }
    /// Passes made so far that found the service able to connect.
    int watchCalls() const { return m_watchCalls; }

signals:
    void connectedChanged(bool connected);
    void requestedChanged(bool requested);
    /// A request (or a watch pass's call) has answered.
    void answered();

private:
    struct Watch;
    void setConnected(bool connected);
    void setRequested(bool requested);
    void watchPass(std::shared_ptr<Watch> watch);
    void scheduleNextPass(const std::shared_ptr<Watch>& watch);

    CalendarServiceSource& m_calendar;
    DelayScheduler& m_clock;
    bool m_connected = false;
    bool m_requested = false;
    bool m_requesting = false;
    int m_watchCalls = 0;
    std::shared_ptr<Watch> m_watch;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm
