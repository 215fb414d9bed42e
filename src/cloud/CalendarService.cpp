/*
 * Watches the user's calendar and offers upcoming meetings that have a join link through the
 * onNudge callback, once for each occurrence the callback accepts. A timer and the store's change
 * signal both lead to checkForNudge(), which reads the calendar through readEvents() on a serial
 * worker with a time limit. Only one such read runs at a time; a check that arrives meanwhile is
 * remembered and repeated afterwards. Separately, meetingEvent() finds the meeting that best fits
 * a given moment with a direct read and a short-lived cache. Reads need both the organisation's
 * permission and full calendar access.
 */
#include "cloud/CalendarService.h"

#include "util/Logger.h"
#include "util/SerialExecutor.h"
#include "util/Timeout.h"
#include "util/UserDefaults.h"

#include <QPointer>

#include <cmath>
#include <limits>
#include <utility>

namespace velm {

namespace {
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Drops the fraction for the log: 90.9 becomes "90".
QString secondsText(double seconds)
{
    return QString::number(double(qint64(seconds)), 'g', 17);
}

// readEvents() runs this on its worker, so it must not touch the service's members.
std::vector<CalendarEvent> convertedEvents(const std::vector<CalendarStoreEvent>& stored)
{
    std::vector<CalendarEvent> result;
    for (const CalendarStoreEvent& event : stored)
        if (auto converted = CalendarEvent::makeEvent(event))
            result.push_back(std::move(*converted));
    return result;
}
} // namespace

// The timer is only prepared here; nothing is polled until start() or a granted enable() calls
// startPolling().
CalendarService::CalendarService(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_c(std::move(dependencies)),
      m_reader(std::make_unique<SerialExecutor>(QStringLiteral("calendar-signal")))
{
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { checkForNudge(); });
}

CalendarService::~CalendarService()
{
    // A read still on the worker is cancelled; the worker's end waits for it.
    if (m_readStop)
        m_readStop->request_stop();
}

// The switch has no default, so a value outside the enumerators falls through to the numbered
// text.
QString CalendarService::authorizationStatusName(CalendarStore::AuthorizationStatus status)
{
    switch (status) {
    case CalendarStore::AuthorizationStatus::notDetermined: return QStringLiteral("notDetermined");
    case CalendarStore::AuthorizationStatus::restricted: return QStringLiteral("restricted");
    case CalendarStore::AuthorizationStatus::denied: return QStringLiteral("denied");
    case CalendarStore::AuthorizationStatus::fullAccess: return QStringLiteral("fullAccess");
    case CalendarStore::AuthorizationStatus::writeOnly: return QStringLiteral("writeOnly");
    }
    return QStringLiteral("unknown(%1)").arg(int(status));
}

bool CalendarService::hasFullAccess() const
{
    return m_c.store.authorizationStatus() == CalendarStore::AuthorizationStatus::fullAccess;
}

bool CalendarService::isSwitchedOn() const
{
    return m_c.defaults.boolValue(QString::fromLatin1(kEnabledKey));
}

// Can be called again whenever a setting or permission changes: if any of the three conditions no
// longer holds, it also ends polling that is already running.
void CalendarService::start()
{
    const bool canView = m_c.organizationAllows();
    const bool enabled = m_c.defaults.boolValue(QString::fromLatin1(kEnabledKey));
    if (canView && enabled && hasFullAccess()) {
        startPolling();
        return;
    }
    logPublicMessage(QStringLiteral("[Calendar] not polling — canView=") + boolText(canView) +
                     QStringLiteral(" enabled=") + boolText(enabled) + QStringLiteral(" auth=") +
                     authorizationStatusName(m_c.store.authorizationStatus()));
    stop();
}

// Repeated calls are harmless, since the timer and the observer are each set up only if absent.
void CalendarService::startPolling()
{
    if (!m_pollTimer.isActive()) {
        m_pollTimer.start();
        QTimer::singleShot(0, this, [this] { checkForNudge(); }); // the first check runs at once
    }
    if (!m_storeChangeObserver)
        m_storeChangeObserver = connect(&m_c.store, &CalendarStore::changed, this, [this] {
            // The cached answer may describe a meeting that has just been moved or deleted, so it
            // is dropped before the new check.
            m_cachedMeetingEvent.reset();
            checkForNudge();
        });
}

// Accepted occurrences are kept, so switching off and on again does not offer the same meeting
// twice. Clearing the connection handle is what lets startPolling() connect again.
void CalendarService::stop()
{
    m_pollTimer.stop();
    if (m_storeChangeObserver) {
        disconnect(m_storeChangeObserver);
        m_storeChangeObserver = {};
    }
}

QCoro::Task<bool> CalendarService::enable()
{
    if (!m_c.organizationAllows())
        co_return false;
    // The service may be destroyed while the permission request is pending, so members are used
    // after the wait only if this pointer is still set.
    QPointer<CalendarService> self(this);
    logMessage(QStringLiteral("[Calendar] enable() requested — current auth status ") +
               authorizationStatusName(m_c.store.authorizationStatus()));
    const bool granted = co_await requestAccess();
    if (!self)
        co_return granted;
    logMessage(QStringLiteral("[Calendar] access ") + (granted ? QStringLiteral("granted") : QStringLiteral("denied")) +
               QStringLiteral(" — auth status now ") + authorizationStatusName(m_c.store.authorizationStatus()));
    // The outcome is stored, not the wish: a refusal also switches the setting off, and start()
    // will then not poll.
    m_c.defaults.setValue(QString::fromLatin1(kEnabledKey), granted);
    if (granted)
        startPolling();
    co_return granted;
}

QCoro::Task<bool> CalendarService::requestAccess()
{
    using Status = CalendarStore::AuthorizationStatus;
    const Status status = m_c.store.authorizationStatus();
    if (status == Status::fullAccess)
        co_return true;
    if (status == Status::denied || status == Status::restricted) {
        logMessage(QStringLiteral("[Calendar] access ") + authorizationStatusName(status) +
                   QStringLiteral(" — asking again"));
        // An earlier refusal is cleared first so that the request below can be put to the user
        // again.
        m_c.store.resetAuthorization();
    }
    try {
        const bool granted = co_await m_c.store.requestFullAccess();
        if (!granted)
            m_c.openCalendarSettings();
        co_return granted;
    } catch (const std::exception& error) {
        logError(QStringLiteral("[Calendar] access request failed"), error);
    }
    // A request that throws ends like a refusal: the settings are opened and false is returned.
    m_c.openCalendarSettings();
    co_return false;
}

// An empty list means that nothing was found or reading is not permitted. None means there is no
// answer: another read is running, the time limit passed, the read failed or the service is gone.
QCoro::Task<std::optional<std::vector<CalendarEvent>>> CalendarService::readEvents(QDateTime from, QDateTime to)
{
    if (!m_c.organizationAllows() || !hasFullAccess())
        co_return std::vector<CalendarEvent>{};
    if (m_reading) {
        // One more check follows the running read, so a calendar change is not lost.
        m_checkAgain = true;
        logMessage(QStringLiteral("[Calendar] the previous calendar read is still running; this check waits for it"));
        co_return std::nullopt;
    }
    m_reading = true;
    QPointer<CalendarService> self(this);
    // One stop source serves both ways of cancelling, the destructor through m_readStop and the
    // time limit through the callback below. It is shared because the read can outlast this call.
    auto stop = std::make_shared<std::stop_source>();
    m_readStop = stop;
    const double limit = m_c.readLimitSeconds;
    auto read = [self, store = &m_c.store, reader = m_reader.get(), stop, from,
                 to](std::stop_token limitReached) -> QCoro::Task<std::vector<CalendarEvent>> {
        std::stop_callback cancelAtLimit(limitReached, [stop] { stop->request_stop(); });
        auto job = reader->run(
            [store, token = stop->get_token(), from, to] { return convertedEvents(store->events(from, to, token)); });
        std::vector<CalendarEvent> events;
        // The exception is held back so that m_reading is cleared first; otherwise one failed read
        // would block all later ones.
        std::exception_ptr failure;
        try {
            events = co_await job;
        } catch (...) {
            failure = std::current_exception();
        }
        // Only the read's end, not its time limit, lets the next one start.
        if (CalendarService* service = self.data()) {
            service->m_reading = false;
            // Several checks refused during one read set the same flag and so lead to a single
            // repeat. Queuing it with the service as context means it is not run if the service is
            // destroyed first.
            if (std::exchange(service->m_checkAgain, false))
                QTimer::singleShot(0, service, [service] { service->checkForNudge(); });
        }
        if (failure)
            std::rethrow_exception(failure);
        co_return events;
    };
    std::optional<std::vector<CalendarEvent>> events;
    try {
        auto limited = runWithTimeout(limit, std::move(read));
        events = co_await limited;
    } catch (const TimeoutError&) {
        logErrorMessage(
            QStringLiteral("[Calendar] the calendar did not answer within %1 s; the read is cancelled").arg(limit));
    } catch (const std::exception& error) {
        logError(QStringLiteral("[Calendar] reading the calendar failed"), error);
    } catch (...) {
        logErrorMessage(QStringLiteral("[Calendar] reading the calendar failed"));
    }
    // This call can resume at the time limit while the worker is still busy. m_reading then stays
    // set, and the next check is deferred until the store really returns.
    if (!self)
        co_return std::nullopt;
    co_return events;
}

QCoro::Task<void> CalendarService::checkForNudge()
{
    if (!m_c.organizationAllows())
        co_return;
    QPointer<CalendarService> self(this);
    const QDateTime now = m_c.now();
    double lead = m_c.defaults.doubleValue(QString::fromLatin1(kLeadSecondsKey));
    // A lead too large for the window's arithmetic is as good as "everything ahead": cap it at a year.
    if (!(lead > 0))
        lead = 60;
    lead = std::min(lead, 365.0 * 86400);
    const QDateTime windowEnd = now.addMSecs(qint64(lead * 1000));
    const QDateTime windowStart = now.addSecs(-kStartGraceSeconds);

    // An occurrence is forgotten once it has ended, which keeps the map small. It cannot be
    // offered again, because an event must end after `now` to qualify.
    for (auto it = m_nudgedOccurrences.begin(); it != m_nudgedOccurrences.end();)
        it = it.value() <= now ? m_nudgedOccurrences.erase(it) : std::next(it);

    auto reading = readEvents(windowStart, windowEnd);
    std::optional<std::vector<CalendarEvent>> read = co_await reading;
    if (!self || !read)
        co_return;
    std::vector<CalendarEvent> candidates;
    for (CalendarEvent& event : *read)
        if (event.meetingLink)
            candidates.push_back(std::move(event));
    logDebug(QStringLiteral("[Calendar] checkForNudge — lead ") + secondsText(lead) + QStringLiteral("s, ") +
             QString::number(candidates.size()) + QStringLiteral(" candidate event(s)"));

    for (const CalendarEvent& event : candidates) {
        const qint64 startsIn = qint64(std::trunc(double(now.msecsTo(event.start)) / 1000.0));
        // The window reaches from the grace period before now to the lead time after it. With a
        // lead of 60, a meeting starting in 45 seconds qualifies and one starting in 90 has to
        // wait for a later check.
        if (event.start >= windowStart && event.start <= windowEnd && event.end > now) {
            // The start is part of the key, so occurrences of a repeating event that share an id
            // are offered separately, and a meeting moved to another time is offered again.
            const QString key = event.id + QLatin1Char('|') +
                                QString::number(double(event.start.toMSecsSinceEpoch()) / 1000.0, 'g', 17);
            if (m_nudgedOccurrences.contains(key))
                continue;
            // Event titles are the user's own data: only the debug log names them.
            logDebug(QStringLiteral("[Calendar] nudging '") + event.title + QStringLiteral("' — starts in ") +
                     QString::number(startsIn) + QStringLiteral("s"));
            // Only an accepted nudge is recorded. If the callback is unset or returns false, the
            // occurrence comes up again at the next check while it is still in the window.
            if (onNudge && onNudge(event))
                m_nudgedOccurrences.insert(key, event.end);
        } else {
            logDebug(QStringLiteral("[Calendar] skip '") + event.title + QStringLiteral("' — starts in ") +
                     QString::number(startsIn) + QStringLiteral("s (outside window)"));
        }
    }
}

// Reads on the calling thread without a time limit, unlike readEvents(), so the caller waits as
// long as the store takes.
std::vector<CalendarEvent> CalendarService::events(const QDateTime& from, const QDateTime& to) const
{
    if (!m_c.organizationAllows() || !hasFullAccess())
        return {};
    return convertedEvents(m_c.store.events(from, to));
}

// Picks the meeting whose start is closest to `moment`. At 10:00, one that began at 9:50 is
// 600,000 ms away and one starting at 10:02 is 120,000 ms away, so the latter wins.
std::optional<CalendarEvent> CalendarService::meetingEvent(const QDateTime& moment)
{
    if (!hasFullAccess())
        return std::nullopt;
    // An answer is reused for moments less than 30 seconds before or after the one it was computed
    // for. Finding no meeting is cached too, which spares repeated store reads.
    if (m_cachedMeetingEvent && std::abs(m_cachedMeetingEvent->first.msecsTo(moment)) < 30'000)
        return m_cachedMeetingEvent->second;
    std::optional<CalendarEvent> best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    const QDateTime latestStart = moment.addSecs(300);
    for (CalendarEvent& event : events(moment.addSecs(-900), latestStart)) {
        // Meetings that have already ended are passed over, including one that ends exactly at
        // `moment`.
        if (event.start > latestStart || event.end <= moment)
            continue;
        const qint64 distance = std::abs(event.start.msecsTo(moment));
        // The strict comparison keeps the first of two equally distant meetings, in the order the
        // store returned them.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::move(event);
        }
    }
    m_cachedMeetingEvent.emplace(moment, best);
    return best;
}

} // namespace velm
