// The meetings tour's calendar connection and its row, on the real calendar
// service over a scripted store, a temporary .ics folder and a store that
// finds no calendar, with the watch on a manual clock.
#include "ui/tour/flow/MeetingsCalendarConnection.h"
#include "cloud/CalendarService.h"
#include "cloud/CalendarServiceSource.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "platform/fake/ScriptedCalendarStore.h"
#include "platform/linux/IcsCalendarStore.h"
#include "platform/linux/UnavailableCalendarStore.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/tour/flow/MeetingsCalendarPrompt.h"
#include "util/UserDefaults.h"

#include <QCoroSignal>

#include <gtest/gtest.h>

#include <memory>

namespace velm {
namespace {

using Status = CalendarStore::AuthorizationStatus;
// The key comes from the service's own constant, so what a test stores under it is the entry the
// service reads.
const QString kSwitchKey = QString::fromLatin1(CalendarService::kEnabledKey);
const QString kModeKey = QString::fromLatin1(MeetingDetectionService::kModeKey);

/// A store whose access request waits for the test's answer.
class AnsweringCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    // The status stays notDetermined even after a granted answer. A connection made over this
    // store can therefore come only from the value that requestFullAccess returns.
    AuthorizationStatus authorizationStatus() const override { return Status::notDetermined; }
    // Counts the call, then suspends until answered is emitted and returns the signal's argument.
    // The count rises before the wait, so a test can see that a request has arrived before it
    // answers. An emission made while no request is waiting is lost.
    QCoro::Task<bool> requestFullAccess() override
    {
        ++requests;
        auto answer = qCoro(this, &AnsweringCalendarStore::answered);
        co_return co_await answer;
    }
    std::vector<CalendarStoreEvent> events(const QDateTime&, const QDateTime&, std::stop_token = {}) const override
    {
        return {};
    }
    int requests = 0;

signals:
    // Emitted by the test itself. It resumes the waiting request with granted as its result.
    void answered(bool granted);
};

/// The real calendar service over the given store, and one connection.
struct ConnectionRig {
    // Builds the parts from the bottom up: store, service, source, connection. The switch is
    // written before the service and the connection exist, because the connection's starting state
    // is part of what is tested. The store must not be null, since it is dereferenced here.
    explicit ConnectionRig(std::unique_ptr<CalendarStore> calendarStore, bool switchOn = false)
        : store(std::move(calendarStore))
    {
        MeetingDetectionService::registerModeDefault(defaults);
        if (switchOn)
            defaults.setValue(kSwitchKey, true);
        // The store is an abstract type, so the service gets a reference to it. The rig keeps
        // ownership and has to outlive every use of the service.
        service = std::make_unique<CalendarService>(CalendarService::Dependencies{*store, defaults});
        source = std::make_unique<ExistingCalendarServiceSource>(*service, QStringLiteral("/tmp/calendars"));
        connection = std::make_unique<MeetingsCalendarConnection>(*source, clock);
    }
    // Valid only for a rig built with scriptedStore(). The cast is unchecked, so calling this on a
    // rig over another kind of store is undefined behaviour.
    ScriptedCalendarStore& scripted() const { return static_cast<ScriptedCalendarStore&>(*store); }
    // Waits for the end of a request and not for a particular outcome: a refusal ends the wait
    // just as a grant does. Callers assert the result first and then check which of the two it
    // was.
    bool waitForAnswer()
    {
        return test::waitUntil([&] { return !connection->isRequesting(); });
    }

    // The order of the members matters. They are destroyed from the bottom up, so the connection
    // goes before the clock and the source it was given, the source before the service, and the
    // service before the store and the defaults.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    std::unique_ptr<CalendarStore> store;
    std::unique_ptr<CalendarService> service;
    std::unique_ptr<ExistingCalendarServiceSource> source;
    test::ManualScheduler clock;
    std::unique_ptr<MeetingsCalendarConnection> connection;
};

// Status is the access the store reports, and grants is its answer when it is asked. They are set
// apart so that a test can tell a connection made from access already held from one made by
// asking.
std::unique_ptr<ScriptedCalendarStore> scriptedStore(Status status, bool grants)
{
    auto store = std::make_unique<ScriptedCalendarStore>();
    store->status = status;
    store->grantOnRequest = grants;
    return store;
}

// Runs each access status with the switch on, and full access with the switch off as well. The
// store would grant any request, so a connection that wrongly asked for access would show up in
// the request count.
TEST(MeetingsCalendarConnection, StartsConnectedOnlyWithTheSwitchOnAndFullAccess)
{
    struct Case {
        const char* name;
        Status status;
        bool switchOn;
        bool connected;
    };
    // The first two rows differ in the switch alone, and the first and the rest of the switch-on
    // rows in the status alone. For example, switch on with denied access gives connected = false,
    // so a stored switch is not enough by itself.
    const Case cases[] = {
        {"switch on, full access", Status::fullAccess, true, true},
        {"full access, switch off", Status::fullAccess, false, false},
        {"switch on, access withdrawn", Status::denied, true, false},
        {"switch on, write-only access", Status::writeOnly, true, false},
        {"switch on, restricted", Status::restricted, true, false},
        {"switch on, not asked", Status::notDetermined, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRig rig(scriptedStore(c.status, true), c.switchOn);
        // Read straight after construction, with no event loop run in between: the starting state
        // must be there at once.
        EXPECT_EQ(rig.connection->isConnected(), c.connected);
        EXPECT_FALSE(rig.connection->isRequested());
        EXPECT_FALSE(rig.connection->isRequesting());
        // Nothing is asked while not refused.
        rig.connection->startWatching();
        // Three seconds is well beyond the 0.6 s within which the watch connects in the test after
        // a refusal, so a watch that wrongly ran here would have had time to call the service.
        rig.clock.advance(3.0);
        EXPECT_EQ(rig.connection->watchCalls(), 0);
        EXPECT_EQ(rig.scripted().accessRequests, 0);
    }
}

// Follows a press from the connection through the service to the store and back. Each row checks
// the end state, the number of system requests, the stored switch and the signals that were sent.
TEST(MeetingsCalendarConnection, RequestsGoThroughTheCalendarService)
{
    struct Case {
        const char* name;
        Status status;
        bool grants;
        bool connected;
        int systemRequests;
    };
    // A request with full access already held connects with 0 system requests, while an earlier
    // refusal does not stop a new one: denied still gives 1.
    const Case cases[] = {
        {"full access already: no prompt", Status::fullAccess, true, true, 0},
        {"asked and granted", Status::notDetermined, true, true, 1},
        {"asked and refused", Status::notDetermined, false, false, 1},
        {"refused before, asked again", Status::denied, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRig rig(scriptedStore(c.status, c.grants));
        // Both signals write into one list, so the comparison below also catches an extra signal
        // or one with the wrong value. The slots are connected before request() so that an early
        // change is not missed.
        QList<QString> changes;
        QObject::connect(rig.connection.get(), &MeetingsCalendarConnection::connectedChanged,
                         [&](bool on) { changes << QStringLiteral("connected=%1").arg(on); });
        QObject::connect(rig.connection.get(), &MeetingsCalendarConnection::requestedChanged,
                         [&](bool on) { changes << QStringLiteral("requested=%1").arg(on); });
        rig.connection->request();
        ASSERT_TRUE(rig.waitForAnswer());
        EXPECT_EQ(rig.connection->isConnected(), c.connected);
        // Requested is the mark of an unsuccessful press: a granted request leaves it false, a
        // refused one sets it.
        EXPECT_EQ(rig.connection->isRequested(), !c.connected);
        EXPECT_EQ(rig.scripted().accessRequests, c.systemRequests);
        EXPECT_EQ(rig.defaults.boolValue(kSwitchKey), c.connected) << "the service records the answer";
        // Exactly one entry is expected. A refusal must not report connected=0, because the
        // connection was not connected before and nothing changed there.
        EXPECT_EQ(changes, c.connected ? QList<QString>{QStringLiteral("connected=1")}
                                       : QList<QString>{QStringLiteral("requested=1")});
    }
}

// Holds the first request open by hand, which a store that answers by itself could not do, and
// presses again during the wait.
TEST(MeetingsCalendarConnection, ASecondPressWhileAskingStartsNothing)
{
    auto owned = std::make_unique<AnsweringCalendarStore>();
    // Taken before the ownership moves into the rig. The pointer stays valid for as long as the
    // rig lives.
    AnsweringCalendarStore* store = owned.get();
    ConnectionRig rig(std::move(owned));
    rig.connection->request();
    // The answer may be sent only once the store has been asked, since an earlier emission would
    // reach no waiting request.
    ASSERT_TRUE(test::waitUntil([&] { return store->requests == 1; }));
    EXPECT_TRUE(rig.connection->isRequesting());
    rig.connection->request();
    rig.connection->request();
    // Gives a wrongly started second request the chance to reach the store. Without this the count
    // could still read 1 merely because the call was queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(store->requests, 1);
    emit store->answered(false);
    ASSERT_TRUE(rig.waitForAnswer());
    EXPECT_TRUE(rig.connection->isRequested());
    // A press after the answer asks again.
    rig.connection->request();
    ASSERT_TRUE(test::waitUntil([&] { return store->requests == 2; }));
    emit store->answered(true);
    ASSERT_TRUE(rig.waitForAnswer());
    // The grant also clears the requested mark that the first refusal had set. The watch behaves
    // differently and leaves that mark alone.
    EXPECT_TRUE(rig.connection->isConnected());
    EXPECT_FALSE(rig.connection->isRequested());
}

TEST(MeetingsCalendarConnection, AfterARefusalTheWatchConnectsOnceACalendarAppears)
{
    // The refused request comes first because the watch stays idle until there has been one.
    ConnectionRig rig(scriptedStore(Status::notDetermined, false));
    rig.connection->request();
    ASSERT_TRUE(rig.waitForAnswer());
    ASSERT_TRUE(rig.connection->isRequested());

    rig.connection->startWatching();
    rig.clock.advance(2.0);
    // The count covers calls to the service, not looks at the access status, so it stays 0 for as
    // long as the store reports no full access.
    EXPECT_EQ(rig.connection->watchCalls(), 0) << "no access yet: the service is not asked";

    // Write-only access does not count.
    rig.scripted().status = Status::writeOnly;
    rig.clock.advance(1.0);
    EXPECT_EQ(rig.connection->watchCalls(), 0);

    rig.scripted().status = Status::fullAccess;
    // The watch has run for 3.0 s when access appears. At 3.4 s nothing has happened yet, and at
    // 3.6 s the next pass has come, which fits passes half a second apart.
    rig.clock.advance(0.4);
    EXPECT_FALSE(rig.connection->isConnected());
    rig.clock.advance(0.2);
    // Moving the clock only starts the pass. The service's answer comes back through the event
    // loop, so the connection has to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return rig.connection->isConnected(); }));
    EXPECT_EQ(rig.connection->watchCalls(), 1);
    EXPECT_TRUE(rig.connection->isRequested()) << "the watch leaves requested as it was";
    EXPECT_TRUE(rig.defaults.boolValue(kSwitchKey));
    rig.clock.advance(5.0);
    EXPECT_EQ(rig.connection->watchCalls(), 1) << "connected: nothing more to ask";
}

TEST(MeetingsCalendarConnection, NothingIsWatchedWhileStoppedAndTheFirstPassConnectsAtOnce)
{
    ConnectionRig rig(scriptedStore(Status::notDetermined, false));
    rig.connection->request();
    ASSERT_TRUE(rig.waitForAnswer());
    rig.connection->startWatching();
    // Stops between two passes, at 1.2 s, so that a pass is still due when the watch is stopped.
    // Access is granted only afterwards, and a pass that survived the stop would connect.
    rig.clock.advance(1.2);
    rig.connection->stopWatching();
    EXPECT_FALSE(rig.connection->isWatching());
    rig.scripted().status = Status::fullAccess;
    rig.clock.advance(5.0);
    EXPECT_EQ(rig.connection->watchCalls(), 0);
    EXPECT_FALSE(rig.connection->isConnected());

    // The clock is not moved after this call, so the connection can come only from a pass made at
    // the start and not from one an interval later.
    rig.connection->startWatching();
    ASSERT_TRUE(test::waitUntil([&] { return rig.connection->isConnected(); }));
    EXPECT_EQ(rig.connection->watchCalls(), 1);
}

TEST(MeetingsCalendarConnection, OnTheRealStoresOfThisDesktop)
{
    test::TempDir folder;
    {
        // The test puts no calendar file into the folder, so the connection below does not depend
        // on finding an event.
        ConnectionRig rig(std::make_unique<IcsCalendarStore>(folder.path(), QStringList()));
        EXPECT_FALSE(rig.connection->isConnected());
        rig.connection->request();
        ASSERT_TRUE(rig.waitForAnswer());
        EXPECT_TRUE(rig.connection->isConnected());
        EXPECT_TRUE(rig.service->isPolling());
        // A new tour starts connected.
        MeetingsCalendarConnection next(*rig.source, rig.clock);
        EXPECT_TRUE(next.isConnected());
    }
    {
        ConnectionRig rig(std::make_unique<UnavailableCalendarStore>());
        rig.connection->request();
        ASSERT_TRUE(rig.waitForAnswer());
        EXPECT_FALSE(rig.connection->isConnected());
        EXPECT_TRUE(rig.connection->isRequested());
        // A refusal has been recorded here, so the watch may run, but this store does not come to
        // full access and the service is not called.
        rig.connection->startWatching();
        rig.clock.advance(3.0);
        EXPECT_EQ(rig.connection->watchCalls(), 0);
    }
}

// Checks the row against the connection and the stored mode while both change underneath it. The
// prompt is not rebuilt between the steps, so each new text must come from an update.
TEST(MeetingsCalendarPrompt, ShowsTheConnectionAndTheDetectionModeLive)
{
    ConnectionRig rig(scriptedStore(Status::notDetermined, false));
    OnboardingKnobs knobs;
    MeetingsCalendarPrompt prompt(*rig.connection, rig.defaults, knobs);
    EXPECT_LE(prompt.maximumWidth(), MeetingsCalendarPrompt::kMaximumWidth);
    const OnboardingPermissionRow& row = prompt.card()->row();
    EXPECT_EQ(row.title, QStringLiteral("Calendar access"));
    EXPECT_EQ(row.icon, QStringLiteral("calendar"));
    EXPECT_FALSE(row.showsButton);
    EXPECT_EQ(row.trailing(), OnboardingPermissionRow::Trailing::status);
    EXPECT_EQ(row.status, QStringLiteral("Not allowed yet"));

    struct Mode {
        // Empty means that the key is removed, so the row shows what the registered default gives.
        std::optional<QString> stored;
        const char* detail;
    };
    // Only prompt and autoStart promise a nudge. An unknown text such as "everything" reads like
    // off, and so does a missing one.
    for (const Mode& mode : {Mode{std::nullopt, "Names spelled right in transcripts"},
                             Mode{QStringLiteral("prompt"), "Plus a nudge before meetings start"},
                             Mode{QStringLiteral("autoStart"), "Plus a nudge before meetings start"},
                             Mode{QStringLiteral("off"), "Names spelled right in transcripts"},
                             Mode{QStringLiteral("everything"), "Names spelled right in transcripts"}}) {
        SCOPED_TRACE(mode.detail);
        if (mode.stored)
            rig.defaults.setValue(kModeKey, *mode.stored);
        else
            rig.defaults.remove(kModeKey);
        EXPECT_EQ(prompt.card()->row().detail, QLatin1String(mode.detail));
    }

    // The watch runs exactly while the row is on screen.
    EXPECT_FALSE(rig.connection->isWatching());
    prompt.show();
    EXPECT_TRUE(rig.connection->isWatching());
    rig.connection->request();
    ASSERT_TRUE(rig.waitForAnswer());
    EXPECT_EQ(prompt.card()->row().status, QStringLiteral("Connect a calendar in your calendar application"));
    rig.scripted().status = Status::fullAccess;
    // The watch started with show() and the clock has not moved since, so half a second brings the
    // next pass, which finds the access just given.
    rig.clock.advance(0.5);
    ASSERT_TRUE(test::waitUntil([&] { return prompt.card()->row().granted; }));
    EXPECT_EQ(prompt.card()->row().trailing(), OnboardingPermissionRow::Trailing::seal);
    prompt.hide();
    EXPECT_FALSE(rig.connection->isWatching());
}

} // namespace
} // namespace velm

#include "MeetingsCalendarConnectionTest.moc"
