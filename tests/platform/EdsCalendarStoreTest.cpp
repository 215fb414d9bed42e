// GLib's headers before Qt's keyword macros.
#include <libecal/libecal.h>

#include "platform/linux/CalendarStoreChoice.h"
#include "platform/linux/EdsCalendarStore.h"
#include "platform/linux/IcsCalendarStore.h"
#include "platform/linux/UnavailableCalendarStore.h"

#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "support/TestSessionBusConfig.h"
#include "util/SerialExecutor.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTimeZone>
#include <QTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>

namespace velm {
namespace {

// The daily rule starts on 4 January and counts five days, 4 to 8; the exception removes the 6th,
// leaving four stand-ups. With the all-day offsite on the 5th, the range from the 4th to the 9th
// holds five events. The offsite's end date is exclusive, so it covers one day. The tests'
// expected numbers depend on these dates.
constexpr char kCalendar[] = "BEGIN:VCALENDAR\r\n"
                             "VERSION:2.0\r\n"
                             "PRODID:-//velm test//EN\r\n"
                             "BEGIN:VEVENT\r\n"
                             "UID:standup\r\n"
                             "DTSTART:20270104T090000Z\r\n"
                             "DTEND:20270104T091500Z\r\n"
                             "RRULE:FREQ=DAILY;COUNT=5\r\n"
                             "EXDATE:20270106T090000Z\r\n"
                             "SUMMARY:Stand-up\r\n"
                             "URL:https://meet.example.com/abc-defg-hij\r\n"
                             "ATTENDEE;CN=Ada Lovelace;PARTSTAT=ACCEPTED:mailto:ada@example.com\r\n"
                             "ATTENDEE;CN=Me;PARTSTAT=DECLINED:mailto:Me@Example.com\r\n"
                             "END:VEVENT\r\n"
                             "BEGIN:VEVENT\r\n"
                             "UID:offsite\r\n"
                             "DTSTART;VALUE=DATE:20270105\r\n"
                             "DTEND;VALUE=DATE:20270106\r\n"
                             "SUMMARY:Offsite\r\n"
                             "STATUS:CANCELLED\r\n"
                             "LOCATION:Room 4\r\n"
                             "DESCRIPTION:Bring laptops\r\n"
                             "END:VEVENT\r\n"
                             "END:VCALENDAR\r\n";

// A day of January 2027, the month of the test calendar, at a full hour.
QDateTime utc(int day, int hour = 0)
{
    return QDateTime(QDate(2027, 1, day), QTime(hour, 0), QTimeZone::utc());
}

/// A private session bus whose activated calendar server keeps its data in a
/// temporary home, with the user's default calendar filled from `calendar`.
class CalendarServerSession {
public:
    // Starts the bus and points this process at it. A failed start returns early, so each test
    // must check started() before it opens a store.
    explicit CalendarServerSession(const QByteArray& calendar)
    {
        // Written before the bus starts, so the server finds the calendar whenever it is first
        // activated. The path has to match XDG_DATA_HOME below, which is the "data" folder of the
        // same home.
        m_home.write(QStringLiteral("data/evolution/calendar/system/calendar.ics"), calendar);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        // Programs that the bus activates inherit the environment of the bus, which is how the
        // server gets the temporary folders. Setting them on the daemon alone leaves this
        // process's own home untouched.
        m_daemon.setProcessEnvironment(environment);
        // With --nofork the daemon stays the child that QProcess started, so state() and
        // terminate() act on the bus itself. It prints its address on standard output, where the
        // loop below reads it.
        m_daemon.start(QStringLiteral("dbus-daemon"), {test::testSessionBusConfigArgument(), QStringLiteral("--nofork"),
                                                       QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return;
        QByteArray output;
        // The address can arrive in pieces, so reading goes on until the line is complete. The
        // loop also ends when nothing more comes in time.
        while (!output.contains('\n') && m_daemon.waitForReadyRead(5000))
            output += m_daemon.readAllStandardOutput();
        // GLib reads the address on its first use of the session bus, which is later.
        qputenv("DBUS_SESSION_BUS_ADDRESS", output.trimmed());
        // The tests' process must agree with the server on the zone. With UTC in both, midnight on
        // 5 January is the same instant in local time and in UTC, so the all-day event can be
        // compared with utc(5).
        qputenv("TZ", "UTC");
    }
    ~CalendarServerSession()
    {
        // GLib ends a process whose session bus goes away; this one outlives its bus.
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            // Has to come before the daemon is terminated, because the closing of the connection
            // is what would end the process.
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            // Gives back only the reference that g_bus_get_sync returned; the connection is
            // shared, and other holders keep theirs.
            g_object_unref(bus);
        }
        // The server's processes leave when the bus goes.
        m_daemon.terminate();
        // Waits so that the bus is normally gone before the members are destroyed.
        m_daemon.waitForFinished(3000);
    }
    bool started() const { return m_daemon.state() == QProcess::Running; }

private:
    // Declared before the daemon and so destroyed after it: the folder is removed only once the
    // process object is gone.
    test::TempDir m_home;
    QProcess m_daemon;
};

TEST(EdsCalendarStore, ReadsOccurrencesOfTheServersCalendars)
{
    CalendarServerSession session(kCalendar);
    ASSERT_TRUE(session.started());
    auto store = EdsCalendarStore::open({QStringLiteral("mailto:me@example.com")});
    ASSERT_TRUE(store);
    EXPECT_EQ(store->authorizationStatus(), CalendarStore::AuthorizationStatus::fullAccess);

    const std::vector<CalendarStoreEvent> events = store->events(utc(4), utc(9));
    // Fatal, since the checks below index into the events and the list of starts.
    ASSERT_EQ(events.size(), 5u);
    // Sorted by start; the excluded 6 January is missing, the all-day day begins at midnight.
    const QList<QDateTime> starts{utc(4, 9), utc(5), utc(5, 9), utc(7, 9), utc(8, 9)};
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].start.toUTC(), starts[qsizetype(i)]) << i;

    // Relies on the order checked above: the earliest event is the stand-up of the 4th, and the
    // second is the offsite at midnight on the 5th.
    const CalendarStoreEvent& standup = events[0];
    EXPECT_EQ(standup.identifier, QStringLiteral("standup"));
    EXPECT_EQ(standup.title, QStringLiteral("Stand-up"));
    EXPECT_EQ(standup.end.toUTC(), QDateTime(QDate(2027, 1, 4), QTime(9, 15), QTimeZone::utc()));
    EXPECT_FALSE(standup.allDay);
    EXPECT_FALSE(standup.cancelled);
    EXPECT_EQ(standup.url, QUrl(QStringLiteral("https://meet.example.com/abc-defg-hij")));
    ASSERT_EQ(standup.attendees.size(), 2);
    EXPECT_EQ(standup.attendees[0].name, QStringLiteral("Ada Lovelace"));
    EXPECT_FALSE(standup.attendees[0].isCurrentUser);
    EXPECT_FALSE(standup.attendees[0].declined);
    EXPECT_TRUE(standup.attendees[1].isCurrentUser) << "addresses compare without case";
    EXPECT_TRUE(standup.attendees[1].declined);

    // A cancelled event is still returned and marked as such, so leaving it out is up to the
    // caller.
    const CalendarStoreEvent& offsite = events[1];
    EXPECT_TRUE(offsite.allDay);
    EXPECT_TRUE(offsite.cancelled);
    EXPECT_EQ(offsite.location, QStringLiteral("Room 4"));
    EXPECT_EQ(offsite.notes, QStringLiteral("Bring laptops"));
    EXPECT_FALSE(offsite.url.has_value());

    EXPECT_TRUE(store->events(utc(9), utc(4)).empty()) << "an empty range has no events";
    auto chosen = makeCalendarStore(QString(), {});
    EXPECT_TRUE(dynamic_cast<EdsCalendarStore*>(chosen.get())) << "the server is preferred when it answers";
}

/// Another program (a calendar application) adds an event through the server.
void addReviewElsewhere()
{
    // GLib requires an error pointer to be null before a call may fill it. A failed ASSERT here
    // leaves only this helper, not the test that called it.
    GError* error = nullptr;
    // Uses a registry and a client of its own, so the store under test can learn of the new event
    // only through the server.
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry);
    ESource* source = e_source_registry_ref_builtin_calendar(registry);
    EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), nullptr, &error);
    ASSERT_TRUE(client) << (error ? error->message : "");
    ICalComponent* event = i_cal_component_new_from_string("BEGIN:VEVENT\r\nUID:review\r\n"
                                                           "DTSTART:20270110T140000Z\r\nDTEND:20270110T150000Z\r\n"
                                                           "SUMMARY:Review\r\nEND:VEVENT\r\n");
    // The call waits for the server's answer, so once it succeeds, a test has only the change
    // notification left to wait for.
    ASSERT_TRUE(e_cal_client_create_object_sync(E_CAL_CLIENT(client), event, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                                nullptr, &error))
        << (error ? error->message : "");
    // The caller owns a reference to each of these objects, and each is given back once.
    g_object_unref(event);
    g_object_unref(client);
    g_object_unref(source);
    g_object_unref(registry);
}

TEST(EdsCalendarStore, AnEventAddedElsewhereSignalsAChange)
{
    CalendarServerSession session(kCalendar);
    ASSERT_TRUE(session.started());
    auto store = EdsCalendarStore::open({});
    ASSERT_TRUE(store);
    // More than a check that the days are empty: the first read opens the calendars and their
    // change watch. Without it nothing would be watching when the event is added.
    ASSERT_EQ(store->events(utc(10), utc(11)).size(), 0u);
    // Connected before the event is added, so that the signal cannot be missed.
    QSignalSpy changed(store.get(), &CalendarStore::changed);

    addReviewElsewhere();

    EXPECT_TRUE(test::waitUntil([&] { return changed.count() > 0; }, 10000));
    const std::vector<CalendarStoreEvent> events = store->events(utc(10), utc(11));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, QStringLiteral("Review"));
}

TEST(EdsCalendarStore, OpensWithoutBlockingTheEventLoop)
{
    CalendarServerSession session(kCalendar);
    ASSERT_TRUE(session.started());
    std::unique_ptr<CalendarStore> store;
    bool answered = false;
    // The lambda captures nothing and takes references instead: captures would be gone with the
    // temporary lambda while the coroutine is still suspended. The variables referred to live in
    // the test, which waits for them. A QCoro task starts at once, so the request is already under
    // way when this statement ends.
    [](std::unique_ptr<CalendarStore>& into, bool& done) -> QCoro::Task<void> {
        auto choosing = makeCalendarStoreAsync(QString(), {});
        into = co_await std::move(choosing);
        // Set after the store has been assigned, so whoever sees the flag also sees the store.
        done = true;
    }(store, answered);
    EXPECT_FALSE(answered) << "the server's answer comes through the event loop, not during the call";

    ASSERT_TRUE(test::waitUntil([&] { return answered; }, 30000));
    ASSERT_TRUE(dynamic_cast<EdsCalendarStore*>(store.get())) << "the server is preferred when it answers";
    EXPECT_EQ(store->events(utc(4), utc(9)).size(), 5u);
    QSignalSpy changed(store.get(), &CalendarStore::changed);
    addReviewElsewhere();
    EXPECT_TRUE(test::waitUntil([&] { return changed.count() > 0; }, 10000))
        << "the calendar list opened asynchronously still watches the main thread's loop";
}

/// Runs `work` on a worker while the main thread keeps its event loop going.
template <typename Work> auto onWorker(SerialExecutor& worker, Work work)
{
    using Result = decltype(work());
    // Stays empty until the job is done, which tells "not finished" apart from a result that is
    // itself empty, such as no events.
    std::optional<Result> result;
    // The job is a parameter, so it is moved into the coroutine's frame and outlives this
    // statement.
    [](SerialExecutor& executor, Work job, std::optional<Result>& into) -> QCoro::Task<void> {
        auto running = executor.run(std::move(job));
        into.emplace(co_await running);
    }(worker, std::move(work), result);
    EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, 30000));
    // After a timeout the failure is already recorded and an empty result is returned, so Result
    // needs a default constructor. A fatal ASSERT is not possible in a function that returns a
    // value.
    return result.value_or(Result{});
}

TEST(EdsCalendarStore, ReadsOnAWorkerAndStillSignalsChanges)
{
    CalendarServerSession session(kCalendar);
    ASSERT_TRUE(session.started());
    auto store = EdsCalendarStore::open({});
    ASSERT_TRUE(store);
    // Declared after the store, so the worker is destroyed first, while the store its jobs point
    // to still exists.
    SerialExecutor worker(QStringLiteral("calendar-test"));
    CalendarStore* shared = store.get();
    // The first read opens the calendars, and their change watch, on the worker.
    EXPECT_EQ(onWorker(worker, [shared] { return shared->events(utc(4), utc(9)); }).size(), 5u);
    QSignalSpy changed(store.get(), &CalendarStore::changed);

    addReviewElsewhere();

    EXPECT_TRUE(test::waitUntil([&] { return changed.count() > 0; }, 10000));
    const auto events = onWorker(worker, [shared] { return shared->events(utc(10), utc(11)); });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, QStringLiteral("Review"));

    // A cancelled read asks the server nothing more and gives nothing.
    std::stop_source stop;
    // Stopped before the read begins. The same range gave five events above, so an empty answer
    // can only come from the token.
    stop.request_stop();
    EXPECT_TRUE(
        onWorker(worker, [shared, token = stop.get_token()] { return shared->events(utc(4), utc(9), token); }).empty());
}

TEST(EdsCalendarStore, GoesWithoutRunningTheEventLoop)
{
    CalendarServerSession session(kCalendar);
    ASSERT_TRUE(session.started());
    // The calendars are opened on the main thread in the first pass and on the worker in the
    // second, as destroying the store has to work for both.
    for (const bool readOnAWorker : {false, true}) {
        auto store = EdsCalendarStore::open({});
        ASSERT_TRUE(store);
        SerialExecutor worker(QStringLiteral("calendar-test"));
        CalendarStore* shared = store.get();
        // Opened calendars and their change watch go with the store too.
        if (readOnAWorker)
            EXPECT_EQ(onWorker(worker, [shared] { return shared->events(utc(4), utc(9)); }).size(), 5u);
        else
            EXPECT_EQ(store->events(utc(4), utc(9)).size(), 5u);
        // Whatever waits in the event loop (a socket's disconnect, a timer,
        // a posted event) must not run inside the store's destruction: its
        // owners are being destroyed around it.
        bool posted = false;
        // Both flags are set only by the event loop. If one is true straight after reset(), the
        // destructor ran the loop.
        bool timer = false;
        QMetaObject::invokeMethod(
            qApp, [&posted] { posted = true; }, Qt::QueuedConnection);
        QTimer::singleShot(0, qApp, [&timer] { timer = true; });
        store.reset();
        EXPECT_FALSE(posted) << readOnAWorker;
        EXPECT_FALSE(timer) << readOnAWorker;
        // Shows that the callbacks were merely waiting, not lost. It also lets them run while the
        // flags they refer to still exist.
        EXPECT_TRUE(test::waitUntil([&] { return posted && timer; })) << "they run at the loop's next turn";
    }
}

TEST(CalendarStoreChoice, FallsBackToTheIcsFolderThenToARefusingStore)
{
    // A bus without the calendar server: no server store.
    test::TempDir folder;
    QProcess daemon;
    // This configuration names no service folders, so the bus has nothing it could start when the
    // calendar server is asked for.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--config-file=") +
                      folder.write(QStringLiteral("bus.conf"),
                                   "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                                   "<auth>EXTERNAL</auth><policy context=\"default\">"
                                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                   "<allow own=\"*\"/></policy></busconfig>")});
    ASSERT_TRUE(daemon.waitForStarted(5000));
    QByteArray address;
    while (!address.contains('\n') && daemon.waitForReadyRead(5000))
        address += daemon.readAllStandardOutput();
    ASSERT_FALSE(address.trimmed().isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());

    EXPECT_FALSE(EdsCalendarStore::open({}));
    std::unique_ptr<CalendarStore> fallback;
    // The folder is passed by value and so belongs to the coroutine. No separate flag is needed,
    // because the store pointer starts null and is set only when the choice has been made.
    [](std::unique_ptr<CalendarStore>& into, QString folder) -> QCoro::Task<void> {
        auto choosing = makeCalendarStoreAsync(std::move(folder), {});
        into = co_await std::move(choosing);
    }(fallback, folder.path());
    ASSERT_TRUE(test::waitUntil([&] { return fallback != nullptr; }));
    EXPECT_TRUE(dynamic_cast<IcsCalendarStore*>(fallback.get()))
        << "without the server, also when asked asynchronously";
    // The folder holds nothing but bus.conf: it is enough that the folder exists, and no calendar
    // file is needed for the ICS store to be chosen.
    auto ics = makeCalendarStore(folder.path(), {});
    EXPECT_TRUE(dynamic_cast<IcsCalendarStore*>(ics.get()));
    // With neither server nor folder the caller still gets a store, one that reports denied,
    // rather than a null pointer.
    auto none = makeCalendarStore(folder.filePath(QStringLiteral("missing")), {});
    EXPECT_TRUE(dynamic_cast<UnavailableCalendarStore*>(none.get()));
    EXPECT_EQ(none->authorizationStatus(), CalendarStore::AuthorizationStatus::denied);
    daemon.terminate();
    daemon.waitForFinished(3000);
}

} // namespace
} // namespace velm
