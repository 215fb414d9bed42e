#pragma once

#include "cloud/CalendarEvent.h"
#include "platform/CalendarStore.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace velm {

class SerialExecutor;
class UserDefaults;

/// The meeting features' calendar: asks for access when the user turns the
/// calendar signal on, polls every 30 seconds and on every calendar change,
/// nudges meeting detection once per upcoming occurrence that has a meeting
/// link, and tells which event surrounds a moment. The poll reads the store
/// on the service's own worker, one read at a time and within a time limit,
/// so a slow calendar server never holds the main thread. Main thread only,
/// but for `events` and `meetingEvent` (any thread; they block on the store).
class CalendarService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kEnabledKey = "calendarSignalEnabled";
    static constexpr auto kLeadSecondsKey = "calendarNudgeLeadSeconds";
    static constexpr int kPollIntervalMs = 30'000;
    static constexpr qint64 kStartGraceSeconds = 120;

    struct Dependencies {
        CalendarStore& store;
        UserDefaults& defaults;
        /// The organisation gate: no policy, or one that allows system-audio recording.
        std::function<bool()> organizationAllows = [] { return true; };
        /// Shows the user where calendar access is granted.
        std::function<void()> openCalendarSettings = [] {};
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        /// How long a poll waits for the store before it gives up.
        double readLimitSeconds = 10;
    };

    explicit CalendarService(Dependencies dependencies, QObject* parent = nullptr);
    ~CalendarService() override;

    /// Called with each nudged event; answers whether the nudge was taken.
    std::function<bool(const CalendarEvent&)> onNudge;

    /// Starts or stops polling by the gate, the switch and the access.
    /// The composition root calls it at launch and on every account change.
    void start();
    void stop();
    /// Asks for access; writes the switch; true when full access is granted.
    QCoro::Task<bool> enable();

    std::optional<CalendarEvent> meetingEvent(const QDateTime& moment);
    std::vector<CalendarEvent> events(const QDateTime& from, const QDateTime& to) const;

    bool isPolling() const { return m_pollTimer.isActive(); }
    /// Whether the store grants full access to events now.
    bool hasFullAccess() const;
    /// The calendar signal's switch as stored ("calendarSignalEnabled").
    bool isSwitchedOn() const;
    /// Where the switch is stored.
    UserDefaults& defaults() const { return m_c.defaults; }
    static QString authorizationStatusName(CalendarStore::AuthorizationStatus status);

    /// One nudge check; the poll timer and calendar changes run it. The
    /// store is read on the worker; a check that finds the previous read
    /// still running is made once more after it.
    QCoro::Task<void> checkForNudge();

private:
    /// The events of [from, to) read on the worker; none when the read ran
    /// past the limit or an earlier read still runs.
    QCoro::Task<std::optional<std::vector<CalendarEvent>>> readEvents(QDateTime from, QDateTime to);
    void startPolling();
    QCoro::Task<bool> requestAccess();

    Dependencies m_c;
    QTimer m_pollTimer;
    QMetaObject::Connection m_storeChangeObserver;
    QHash<QString, QDateTime> m_nudgedOccurrences;
    std::optional<std::pair<QDateTime, std::optional<CalendarEvent>>> m_cachedMeetingEvent;
    /// Cancels the read on the worker (at its limit, or when the service goes).
    std::shared_ptr<std::stop_source> m_readStop;
    bool m_reading = false;
    bool m_checkAgain = false; ///< A check came while the read ran.
    /// Declared last: destroyed first, it waits for the (cancelled) read.
    std::unique_ptr<SerialExecutor> m_reader;
};

} // namespace velm
