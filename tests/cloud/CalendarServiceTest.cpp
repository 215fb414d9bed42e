/*
 * Drives CalendarService against a scripted calendar store and a clock that stands still, and
 * checks when it nudges, polls, caches and asks for access. The fixture hands the service lambdas
 * that read fixture fields, so a test can change the organization's answer between calls without
 * building a new service. Nudges come back through onNudge into a list of ids and start times,
 * which the tests compare. Reads run off the main thread, so tests wait by running the event loop,
 * and the flags a read hook shares with the test are atomic.
 */
#include "cloud/CalendarService.h"

#include "UtilTestHelpers.h"
#include "platform/fake/ScriptedCalendarStore.h"
#include "platform/linux/UnavailableCalendarStore.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "util/UserDefaults.h"

#include <QCoroTask>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velm;
using namespace std::chrono_literals;
using Status = CalendarStore::AuthorizationStatus;

namespace {

class CalendarServiceTest : public ::testing::Test {
protected:
    // The defaults describe a user for whom everything is allowed: full access, switch on,
    // organization willing. Each test then takes away the one condition it is about.
    CalendarServiceTest()
    {
        store.status = Status::fullAccess;
        defaults.setValue(QString::fromLatin1(CalendarService::kEnabledKey), true);
        service.onNudge = [this](const CalendarEvent& event) {
            // The start time is part of the entry because two occurrences of a repeating event
            // share an id. An event "soon" that starts 45 s after the clock is recorded as
            // soon@2026-03-02T09:00:45Z.
            nudged.append(event.id + QLatin1Char('@') + event.start.toUTC().toString(Qt::ISODate));
            // The answer tells the service whether the nudge was taken. After false, the same
            // occurrence is offered again at the next check.
            return nudgeTaken;
        };
    }

    // Builds an event relative to the clock, so a negative offset means it has already started.
    // Without a link it gets two attendees instead, which makes it a meeting that cannot be joined
    // by URL.
    CalendarStoreEvent meeting(const QString& id, qint64 startOffsetSeconds, qint64 lengthSeconds = 1800,
                               bool link = true)
    {
        CalendarStoreEvent event;
        event.identifier = id;
        event.title = id;
        event.start = now.addSecs(startOffsetSeconds);
        event.end = event.start.addSecs(lengthSeconds);
        if (link)
            event.url = QUrl(QStringLiteral("https://zoom.us/j/1"));
        else
            event.attendees = {{QStringLiteral("A"), false, false}, {QStringLiteral("B"), false, false}};
        return event;
    }

    // Real time spent waiting in a test does not move this clock, so an event 20 s ahead stays 20
    // s ahead and the expected strings are exact.
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    ScriptedCalendarStore store;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    bool organizationAllows = true;
    int settingsOpened = 0;
    // Declared after the store, defaults, clock and flags it is built from, so those exist before
    // it and outlive it.
    CalendarService service{
        {store, defaults, [this] { return organizationAllows; }, [this] { ++settingsOpened; }, [this] { return now; }}};
    QStringList nudged;
    bool nudgeTaken = true;

    /// One nudge check to its end.
    void check() { QCoro::waitFor(service.checkForNudge()); }
};

} // namespace

TEST_F(CalendarServiceTest, SwitchedOffAtLaunchLogsWhyAndDoesNotPoll)
{
    defaults.setValue(QString::fromLatin1(CalendarService::kEnabledKey), false);
    store.status = Status::notDetermined;
    test::LogCapture log;
    service.start();
    EXPECT_FALSE(service.isPolling());
    EXPECT_EQ(
        log.linesContaining(QStringLiteral("[Calendar] not polling — canView=true enabled=false auth=notDetermined"))
            .size(),
        1);

    // A further start() weighs the conditions afresh: it begins polling once they hold, and ends a
    // running poll when the organization no longer allows the calendar.
    defaults.setValue(QString::fromLatin1(CalendarService::kEnabledKey), true);
    store.status = Status::fullAccess;
    service.start();
    EXPECT_TRUE(service.isPolling());
    organizationAllows = false;
    service.start();
    EXPECT_FALSE(service.isPolling());
}

TEST_F(CalendarServiceTest, NudgeWindowAndOncePerOccurrence)
{
    // One event for each side of the window. 45 s ahead is near enough and 90 s is not; 100 s
    // after the start still counts and 130 s does not. "nolink" is inside the window at 10 s, yet
    // gets no nudge because it has nothing to join.
    store.stored = {meeting(QStringLiteral("soon"), 45), meeting(QStringLiteral("later"), 90),
                    meeting(QStringLiteral("running"), -100), meeting(QStringLiteral("old"), -130),
                    meeting(QStringLiteral("nolink"), 10, 1800, false)};
    test::LogCapture log;
    check();
    EXPECT_EQ(nudged, (QStringList{QStringLiteral("soon@2026-03-02T09:00:45Z"),
                                   QStringLiteral("running@2026-03-02T08:58:20Z")}));
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Calendar] nudging 'soon' — starts in 45s")).size(), 1);
    EXPECT_EQ(log->levelOf(QStringLiteral("[Calendar] nudging 'soon'")), LogLevel::debug);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Calendar] skip 'old' — starts in -130s (outside window)")).size(),
              1);

    check(); // taken nudges are not offered again
    EXPECT_EQ(nudged.size(), 2);

    // Two occurrences of a repeating event are separate.
    CalendarStoreEvent next = meeting(QStringLiteral("soon"), 50);
    store.stored.push_back(next);
    check();
    EXPECT_EQ(nudged.last(), QStringLiteral("soon@2026-03-02T09:00:50Z"));
}

TEST_F(CalendarServiceTest, RefusedNudgesComeBackAndBadLeadsMeanSixtySeconds)
{
    // 55 s tells the two readings of a bad lead apart: it lies inside a sixty-second lead, but
    // outside a lead of 0 or -5 taken literally. As each nudge is refused, both rounds of the loop
    // add an entry.
    store.stored = {meeting(QStringLiteral("a"), 55)};
    nudgeTaken = false;
    for (const double lead : {0.0, -5.0}) {
        defaults.setValue(QString::fromLatin1(CalendarService::kLeadSecondsKey), lead);
        check();
    }
    EXPECT_EQ(nudged.size(), 2);
    // Far beyond the range of any integer type, so the lead cannot simply be converted to whole
    // seconds or milliseconds.
    defaults.setValue(QString::fromLatin1(CalendarService::kLeadSecondsKey), 1e300);
    check(); // a huge lead reaches far ahead but still works
    EXPECT_EQ(nudged.size(), 3);
    // The refused nudge is still due here, so the unchanged count shows that the organization's
    // answer is asked at each check and not just at start().
    organizationAllows = false;
    check();
    EXPECT_EQ(nudged.size(), 3);
}

TEST_F(CalendarServiceTest, PollingChecksAtOnceAndOnCalendarChanges)
{
    service.start();
    // The first check has to end on an empty calendar before the event is added. Otherwise that
    // check might find the event itself, and the nudge would say nothing about calendar changes.
    ASSERT_TRUE(test::waitUntil([&] { return store.finishedReads > 0; }));
    EXPECT_TRUE(nudged.isEmpty());
    store.setEvents({meeting(QStringLiteral("fresh"), 20)});
    ASSERT_TRUE(test::waitUntil([&] { return !nudged.isEmpty(); }));
    EXPECT_EQ(nudged, QStringList{QStringLiteral("fresh@2026-03-02T09:00:20Z")});
    service.stop();
    store.setEvents({meeting(QStringLiteral("unseen"), 20)});
    // Nothing is expected to happen, so there is no condition to wait for; the loop runs for a
    // while to let an unwanted nudge show itself.
    test::spinFor(100);
    EXPECT_EQ(nudged.size(), 1);
}

TEST_F(CalendarServiceTest, ASlowCalendarNeverHoldsTheMainThread)
{
    // The read waits for the main thread's event loop: read on the main
    // thread, it would wait in vain until its own give-up.
    std::atomic<bool> released = false;
    std::atomic<bool> releasedInTime = false;
    store.stored = {meeting(QStringLiteral("soon"), 30)};
    // Gives up after 500 rounds of 10 ms, about 5 s. The wait below allows 10 s, so a read that
    // blocks the main thread fails on releasedInTime and does not hang the test.
    store.duringRead = [&](std::stop_token) {
        for (int i = 0; i < 500 && !released; ++i)
            std::this_thread::sleep_for(10ms);
        releasedInTime = released.load();
    };
    bool checked = false;
    // The service and the flag are parameters, not captures: the lambda object is gone at the end
    // of this statement while the coroutine is still suspended, and captures would go with it.
    [](CalendarService& service, bool& done) -> QCoro::Task<void> {
        auto check = service.checkForNudge();
        co_await check;
        done = true;
    }(service, checked);
    // Fires when the main thread returns to its event loop, which it can do only if
    // checkForNudge() has given control back while the read is still going on.
    QTimer::singleShot(0, [&] { released = true; });
    ASSERT_TRUE(test::waitUntil([&] { return checked; }, 10000));
    EXPECT_TRUE(releasedInTime);
    EXPECT_EQ(nudged, QStringList{QStringLiteral("soon@2026-03-02T09:00:30Z")});
}

TEST_F(CalendarServiceTest, AReadPastTheLimitIsCancelledAndNotStackedUp)
{
    // A second service over the same store and clock, with a read limit of 0.2 s so that the
    // timeout comes quickly.
    CalendarService limited{{store, defaults, [] { return true; }, [] {}, [this] { return now; }, 0.2}};
    limited.onNudge = service.onNudge;
    std::atomic<bool> cancelled = false;
    std::atomic<bool> hang = true;
    store.stored = {meeting(QStringLiteral("soon"), 30)};
    // The first loop ends when the read is cancelled, the second holds the worker until the test
    // clears hang. On later reads hang is already false and both loops are passed at once.
    store.duringRead = [&](std::stop_token stop) {
        while (hang && !stop.stop_requested())
            std::this_thread::sleep_for(5ms);
        cancelled = stop.stop_requested();
        // A store that ignores the cancel a while longer.
        while (hang)
            std::this_thread::sleep_for(5ms);
    };
    test::LogCapture log;
    QCoro::waitFor(limited.checkForNudge());
    // checkForNudge() returns at the limit, while the hook looks at its token every 5 ms, so the
    // flag may be set a moment later.
    EXPECT_TRUE(test::waitUntil([&] { return cancelled.load(); }));
    EXPECT_TRUE(nudged.isEmpty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Calendar] the calendar did not answer within 0.2 s")).size(), 1);

    // The stuck read is still on the worker: further checks do not queue
    // reads behind it; one check follows once it ends.
    QCoro::waitFor(limited.checkForNudge());
    QCoro::waitFor(limited.checkForNudge());
    EXPECT_EQ(store.fetches.load(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("previous calendar read is still running")).size(), 2);

    hang = false;
    // No check is called here: the nudge comes from the follow-up the service runs by itself. The
    // two skipped checks become one read, so the store counts 2 and not 3.
    ASSERT_TRUE(test::waitUntil([&] { return !nudged.isEmpty(); }));
    EXPECT_EQ(nudged, QStringList{QStringLiteral("soon@2026-03-02T09:00:30Z")});
    EXPECT_EQ(store.fetches.load(), 2);
}

TEST_F(CalendarServiceTest, MeetingEventIsTheNearestAndIsCachedForThirtySeconds)
{
    // "ended" finished 100 s ago. Of the others, "close" wins because its start is 120 s away,
    // against 600 s for "earlier", even though "earlier" is already running.
    store.stored = {meeting(QStringLiteral("ended"), -1800, 1700), meeting(QStringLiteral("earlier"), -600),
                    meeting(QStringLiteral("close"), 120)};
    EXPECT_EQ(service.meetingEvent(now)->id, QStringLiteral("close"));
    store.stored = {};
    EXPECT_EQ(service.meetingEvent(now.addSecs(29))->id, QStringLiteral("close")); // cached
    EXPECT_FALSE(service.meetingEvent(now.addSecs(31)));
    store.stored = {meeting(QStringLiteral("upcoming"), 240)};
    // The empty answer was stored at 31 s, so at 40 s it is 9 s old and still hides the new event.
    EXPECT_FALSE(service.meetingEvent(now.addSecs(40))); // a none answer is cached too
    service.start();
    store.setEvents(store.stored); // a calendar change clears the cache
    EXPECT_EQ(service.meetingEvent(now.addSecs(40))->id, QStringLiteral("upcoming"));
    // The cache holds "upcoming" for this very moment, so the empty answer shows that access is
    // checked before the cache is used.
    store.status = Status::denied;
    EXPECT_FALSE(service.meetingEvent(now.addSecs(40)));
}

TEST_F(CalendarServiceTest, EnableAsksAndWritesTheSwitch)
{
    defaults.setValue(QString::fromLatin1(CalendarService::kEnabledKey), false);
    organizationAllows = false;
    store.status = Status::notDetermined;
    // The organization's refusal comes first: the user is not asked, and the switch stays as it
    // was.
    EXPECT_FALSE(test::waitForValue(service.enable()));
    EXPECT_EQ(store.accessRequests, 0);
    EXPECT_FALSE(defaults.boolValue(QString::fromLatin1(CalendarService::kEnabledKey)));

    organizationAllows = true;
    // A denied status is reset before the request is made. When the answer is still no, the
    // settings are opened so the user can grant access there.
    store.status = Status::denied;
    store.grantOnRequest = false;
    EXPECT_FALSE(test::waitForValue(service.enable()));
    EXPECT_EQ(store.resets, 1);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_FALSE(defaults.boolValue(QString::fromLatin1(CalendarService::kEnabledKey)));

    // A request that fails with an error ends like a refusal, with the settings opened again, but
    // also leaves a log line.
    store.requestFails = true;
    test::LogCapture log;
    EXPECT_FALSE(test::waitForValue(service.enable()));
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Calendar] access request failed")).size(), 1);
    EXPECT_EQ(settingsOpened, 2);

    store.requestFails = false;
    store.grantOnRequest = true;
    // Success both stores the switch and begins polling, without a separate start().
    EXPECT_TRUE(test::waitForValue(service.enable()));
    EXPECT_TRUE(defaults.boolValue(QString::fromLatin1(CalendarService::kEnabledKey)));
    EXPECT_TRUE(service.isPolling());
}

TEST(CalendarServiceWithoutStore, AnswersAsForARefusal)
{
    UnavailableCalendarStore store;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    int settingsOpened = 0;
    // With a store that has no calendar behind it, enable() must still finish with an answer and
    // open the settings, not wait or throw.
    CalendarService service{{store, defaults, [] { return true; }, [&] { ++settingsOpened; }}};
    EXPECT_FALSE(test::waitForValue(service.enable()));
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_FALSE(defaults.boolValue(QString::fromLatin1(CalendarService::kEnabledKey)));
    service.start();
    EXPECT_FALSE(service.isPolling());
    EXPECT_FALSE(service.meetingEvent(QDateTime::currentDateTimeUtc()));
}
