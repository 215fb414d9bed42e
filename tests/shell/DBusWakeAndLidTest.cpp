/*
 * Checks how the application deals with logind and the ScreenSaver service, using mocks on a
 * private bus that each test starts anew. The wake tests take and drop holds through
 * ScreenWakeManager and ask the services what they were told; the lid test changes a logind
 * property and announces waking; the shutdown tests follow a delay inhibitor as it is taken, let
 * go and taken again. The helpers act on the mocks' side while the objects under test answer in
 * the event loop, so results are awaited, and a fixed wait covers the moments when nothing should
 * happen.
 */
#include "support/DBusMockBus.h"

#include "platform/linux/DBusPowerInhibitor.h"
#include "platform/linux/LogindLidSwitch.h"
#include "platform/linux/LogindShutdownWatcher.h"
#include "platform/linux/LogindSleepWatcher.h"
#include "platform/linux/QtScreenDisplayList.h"
#include "shell/LidStateManager.h"
#include "shell/ScreenWakeManager.h"
#include "support/EventLoop.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QDBusArgument>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <memory>

using namespace velm;

namespace {
const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Besides counting, this expects every inhibitor to be an idle/block one, so it suits the wake
// tests only. The shutdown tests hold shutdown/delay and list theirs with inhibitors().
int inhibitorCount(test::DBusMockBus& bus)
{
    const QVariantList reply = bus.call(kLogind, kLogindPath, kManager, QStringLiteral("ListInhibitors"));
    // No answer gives -1 and not 0, or a wait for all inhibitors to be gone would succeed on a
    // failed call.
    if (reply.isEmpty())
        return -1;
    const QDBusArgument argument = reply[0].value<QDBusArgument>();
    int count = 0;
    argument.beginArray();
    while (!argument.atEnd()) {
        argument.beginStructure();
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        // Four strings and two unsigned numbers, in the order logind sends them; the types must
        // match or the values after them are misread.
        argument >> what >> who >> why >> mode >> uid >> pid;
        argument.endStructure();
        EXPECT_EQ(what, QStringLiteral("idle"));
        EXPECT_EQ(mode, QStringLiteral("block"));
        ++count;
    }
    argument.endArray();
    return count;
}

/// The calls the bare ScreenSaver mock received of `method`, as their arguments.
QList<QVariantList> screenSaverCalls(test::DBusMockBus& bus, const QString& method)
{
    QList<QVariantList> calls;
    const QVariantList reply = bus.callMock(kScreenSaver, kScreenSaverPath, QStringLiteral("GetMethodCalls"), {method});
    if (reply.isEmpty())
        return calls;
    const QDBusArgument argument = reply[0].value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        argument.beginStructure();
        // Comes before the arguments in each logged call and is read only to reach them.
        qulonglong time = 0;
        QVariantList arguments;
        argument >> time >> arguments;
        argument.endStructure();
        calls << arguments;
    }
    argument.endArray();
    return calls;
}

void setLidClosed(test::DBusMockBus& bus, bool closed)
{
    bus.callMock(kLogind, kLogindPath, QStringLiteral("UpdateProperties"),
                 {kManager, QVariantMap{{QStringLiteral("LidClosed"), closed}}});
}

// PrepareForSleep carries true before sleeping and false after waking; only the waking is sent
// here.
void announceWake(test::DBusMockBus& bus)
{
    bus.callMock(kLogind, kLogindPath, QStringLiteral("EmitSignal"),
                 {kManager, QStringLiteral("PrepareForSleep"), QStringLiteral("b"), QVariantList{false}});
}
} // namespace

TEST(DBusScreenWake, InhibitorsAreTakenAndReleasedWithTheRecording)
{
    test::DBusMockBus bus;
    ASSERT_TRUE(bus.isRunning());
    ASSERT_TRUE(bus.startMock(QStringLiteral("logind")));
    ASSERT_TRUE(bus.startMock({}, kScreenSaver, kScreenSaverPath, kScreenSaver));
    // Inhibit always answers with the cookie 4242, and the release at the end of the test must
    // hand the same number to UnInhibit.
    bus.callMock(kScreenSaver, kScreenSaverPath, QStringLiteral("AddMethod"),
                 {kScreenSaver, QStringLiteral("Inhibit"), QStringLiteral("ss"), QStringLiteral("u"),
                  QStringLiteral("ret = 4242")});
    bus.callMock(kScreenSaver, kScreenSaverPath, QStringLiteral("AddMethod"),
                 {kScreenSaver, QStringLiteral("UnInhibit"), QStringLiteral("u"), QString(), QString()});

    // Both connections lead to the one private bus, where the logind and the ScreenSaver mock
    // stand side by side.
    DBusPowerInhibitor inhibitor(bus.connect(QStringLiteral("velm-session")),
                                 bus.connect(QStringLiteral("velm-system")));
    ScreenWakeManager wake(inhibitor);

    // A meeting is held by an idle inhibitor at logind, a dictation further down by a call to the
    // ScreenSaver service, so each kind is looked for in its own place.
    wake.preventSleep(ScreenWakeManager::Kind::meeting);
    EXPECT_TRUE(test::waitUntil([&] { return inhibitorCount(bus) == 1; }));
    wake.allowSleep(ScreenWakeManager::Kind::meeting);
    EXPECT_TRUE(test::waitUntil([&] { return inhibitorCount(bus) == 0; }));

    wake.preventSleep(ScreenWakeManager::Kind::dictation);
    ASSERT_TRUE(test::waitUntil([&] { return screenSaverCalls(bus, QStringLiteral("Inhibit")).size() == 1; }));
    const QVariantList inhibit = screenSaverCalls(bus, QStringLiteral("Inhibit"))[0];
    EXPECT_EQ(inhibit.value(0).toString(), QStringLiteral("Velmorandine"));
    EXPECT_EQ(inhibit.value(1).toString(), QStringLiteral("Velmorandine recording"));
    // The mock logs Inhibit before its answer need have been read here. Turning the loop lets the
    // cookie arrive, so the release below takes the ordinary path; the next test covers the early
    // one.
    test::spinFor(100);
    wake.allowSleep(ScreenWakeManager::Kind::dictation);
    ASSERT_TRUE(test::waitUntil([&] { return screenSaverCalls(bus, QStringLiteral("UnInhibit")).size() == 1; }));
    EXPECT_EQ(screenSaverCalls(bus, QStringLiteral("UnInhibit"))[0].value(0).toUInt(), 4242u);
}

TEST(DBusScreenWake, AnAssertionDroppedBeforeTheAnswerIsStillLetGo)
{
    test::DBusMockBus bus;
    ASSERT_TRUE(bus.isRunning());
    ASSERT_TRUE(bus.startMock(QStringLiteral("logind")));
    DBusPowerInhibitor inhibitor(bus.connect(QStringLiteral("velm-session")),
                                 bus.connect(QStringLiteral("velm-system")));
    ScreenWakeManager wake(inhibitor);
    wake.preventSleep(ScreenWakeManager::Kind::meeting);
    wake.allowSleep(ScreenWakeManager::Kind::meeting); // before logind has answered
    // The count is also 0 before logind has granted anything, so waiting for 0 alone could pass
    // too soon. The pause lets the late grant come in, and only then must it be gone again.
    test::spinFor(300);
    EXPECT_TRUE(test::waitUntil([&] { return inhibitorCount(bus) == 0; }));
}

TEST(DBusScreenWake, WithoutAScreenSaverServiceTheDictationIsNotHeld)
{
    test::DBusMockBus bus;
    ASSERT_TRUE(bus.isRunning());
    DBusPowerInhibitor inhibitor(bus.connect(QStringLiteral("velm-session")),
                                 bus.connect(QStringLiteral("velm-system")));
    ScreenWakeManager wake(inhibitor);
    wake.preventSleep(ScreenWakeManager::Kind::dictation);
    // No service of that name is on the bus, so the request fails and the manager must not go on
    // reporting a hold that nobody keeps.
    EXPECT_TRUE(test::waitUntil([&] { return !wake.isHeld(ScreenWakeManager::Kind::dictation); }));
}

TEST(DBusLidState, LidClosedFromLogindAndReadAgainAfterWaking)
{
    test::DBusMockBus bus;
    ASSERT_TRUE(bus.isRunning());
    ASSERT_TRUE(bus.startMock(QStringLiteral("logind")));
    bus.callMock(kLogind, kLogindPath, QStringLiteral("AddProperty"), {kManager, QStringLiteral("LidClosed"), false});

    QDBusConnection system = bus.connect(QStringLiteral("velm-system"));
    LogindLidSwitch lidSwitch(system);
    // The reading is optional: comparing with a filled-in false waits for a real answer, where an
    // empty value means the lid's state is not known yet.
    ASSERT_TRUE(test::waitUntil([&] { return lidSwitch.isLidClosed() == std::optional<bool>(false); }));
    LogindSleepWatcher sleep(system);
    // The offscreen screen is an external display here: only the lid decides.
    QtScreenDisplayList displays(&lidSwitch);
    NotificationCenter notifications;
    QList<QVariant> posted;
    notifications.addObserver(QString(notifications::lidStateChanged), nullptr,
                              [&](const Notification& n) { posted << n.object; });
    // Locals are destroyed in reverse, so the manager goes before the displays, the notification
    // center and the sleep watcher it was given.
    LidStateManager lid(displays, notifications, &sleep);
    EXPECT_FALSE(lid.isLidClosed());

    // logind announces no change of LidClosed: the closed lid is noticed on waking.
    setLidClosed(bus, true);
    test::spinFor(200);
    EXPECT_TRUE(posted.isEmpty());
    announceWake(bus);
    ASSERT_TRUE(test::waitUntil([&] { return posted.size() == 1; }));
    EXPECT_EQ(posted[0], QVariant(true));
    EXPECT_TRUE(lid.isLidClosed());

    // The property changes before the wake signal goes out, since the signal is what makes the lid
    // be read again; the other way round the old value could be read.
    setLidClosed(bus, false);
    announceWake(bus);
    ASSERT_TRUE(test::waitUntil([&] { return posted.size() == 2; }));
    EXPECT_EQ(posted[1], QVariant(false));
}

namespace {

/// What each of logind's inhibitors holds back and how: "what/mode".
QStringList inhibitors(test::DBusMockBus& bus)
{
    const QVariantList reply = bus.call(kLogind, kLogindPath, kManager, QStringLiteral("ListInhibitors"));
    QStringList held;
    // An entry that matches no expected list, so that waiting for an empty one cannot succeed on a
    // failed call.
    if (reply.isEmpty())
        return {QStringLiteral("no answer")};
    const QDBusArgument argument = reply[0].value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        argument.beginStructure();
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        argument >> what >> who >> why >> mode >> uid >> pid;
        argument.endStructure();
        held << what + u'/' + mode;
    }
    argument.endArray();
    return held;
}

// With start true the shutdown is about to begin; with false it has been called off.
void announceShutdown(test::DBusMockBus& bus, bool start)
{
    bus.callMock(kLogind, kLogindPath, QStringLiteral("EmitSignal"),
                 {kManager, QStringLiteral("PrepareForShutdown"), QStringLiteral("b"), QVariantList{start}});
}

} // namespace

/// logind on a private bus, and the application's watcher of its shutdowns.
class DBusShutdownDelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(bus.startMock(QStringLiteral("logind")));
        // Made only once logind is running, so that its first request for a delay finds the
        // service.
        watcher = std::make_unique<LogindShutdownWatcher>(bus.connect(QStringLiteral("velm-system")));
        ASSERT_TRUE(watcher->isListening());
    }

    /// Whether logind's inhibitors come to be `held` ("what/mode" each).
    ::testing::AssertionResult inhibitorsBecome(const QStringList& held)
    {
        // The whole list has to match, so an additional inhibitor or one of another mode fails as
        // well. On a timeout logind is asked once more, to name what it holds.
        if (test::waitUntil([&] { return inhibitors(bus) == held; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "logind holds: " << inhibitors(bus).join(' ').toStdString();
    }

    const QStringList delay{QStringLiteral("shutdown/delay")};
    test::DBusMockBus bus;
    // Declared after the bus and so destroyed before it.
    std::unique_ptr<LogindShutdownWatcher> watcher;
};

// A shutdown waits for the application: it holds a delay inhibitor, is told
// when the shutdown begins, lets it go on once it has stored what it holds,
// and holds one again when the shutdown is called off.
TEST_F(DBusShutdownDelay, AShutdownWaitsUntilTheApplicationLetsItGo)
{
    EXPECT_TRUE(inhibitorsBecome(delay));
    int begun = 0;
    bool heldWhenTold = false;
    QObject::connect(watcher.get(), &LogindShutdownWatcher::shutdownBegins, [&] {
        ++begun;
        // Counted inside the handler and before the release: the delay must still be in force at
        // the moment the application is told, since that is when it stores its data.
        heldWhenTold = inhibitors(bus).size() == 1;
        watcher->releaseDelay();
    });
    announceShutdown(bus, true);
    ASSERT_TRUE(test::waitUntil([&] { return begun == 1; }));
    EXPECT_TRUE(heldWhenTold) << "the shutdown did not wait while the application stored";
    EXPECT_TRUE(inhibitorsBecome({}));
    // A delay once let go cannot be revived, so after a cancelled shutdown the watcher has to ask
    // logind for a new one.
    announceShutdown(bus, false);
    EXPECT_TRUE(inhibitorsBecome(delay));
}

// logind's signal may be handled before its answer to the delay: a delay that
// comes after the application let the shutdown go on is let go too, or the
// shutdown would wait for it in vain. Called off, the next one waits again.
TEST_F(DBusShutdownDelay, ADelayThatComesAfterTheReleaseIsLetGo)
{
    // The request went out in SetUp. This makes sure its answer is still open, since the release
    // below would otherwise test the ordinary order.
    ASSERT_TRUE(watcher->isAskingForDelay());
    watcher->releaseDelay(); // before logind's answer is read
    ASSERT_TRUE(test::waitUntil([&] { return !watcher->isAskingForDelay(); }));
    // The watcher's own account and logind's list are both checked; a lock left open by mistake
    // would show only in the list.
    EXPECT_FALSE(watcher->holdsDelay());
    EXPECT_TRUE(inhibitorsBecome({}));
    announceShutdown(bus, false);
    EXPECT_TRUE(test::waitUntil([&] { return watcher->holdsDelay(); }));
    EXPECT_TRUE(inhibitorsBecome(delay));
}
