// Desktop notices against python3-dbusmock's notification daemon on a private bus.
#include "support/DBusMockBus.h"

#include "platform/linux/DBusDesktopNotifications.h"
#include "support/EventLoop.h"

#include <QDBusArgument>
#include <QDBusMessage>

#include <gtest/gtest.h>

using namespace velm;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

/// The arguments of every Notify call the daemon received.
QList<QVariantList> notifyCalls(test::DBusMockBus& bus)
{
    QList<QVariantList> calls;
    const QVariantList reply =
        bus.callMock(kService, kPath, QStringLiteral("GetMethodCalls"), {QStringLiteral("Notify")});
    // A failed call looks like an empty log here, so callers wait for a size of 1 before they take
    // the first entry.
    if (reply.isEmpty())
        return calls;
    // The reply is an array of structures, each a time and the call's arguments. Reading has to
    // follow that nesting exactly; the time is read only to get past it.
    const QDBusArgument argument = reply[0].value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        argument.beginStructure();
        qulonglong time = 0;
        QVariantList arguments;
        argument >> time >> arguments;
        argument.endStructure();
        calls << arguments;
    }
    argument.endArray();
    return calls;
}

// The mock sends the signal itself, so it bears the daemon's own sender name, unlike the signal
// the stranger sends below.
void emitFromDaemon(test::DBusMockBus& bus, uint id, const QString& key)
{
    bus.callMock(kService, kPath, QStringLiteral("EmitSignal"),
                 {kService, QStringLiteral("ActionInvoked"), QStringLiteral("us"), QVariantList{id, key}});
}

class DBusDesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // daemon.
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(bus.startMock(QStringLiteral("notification_daemon")));
    }
    // Each test has its own bus and daemon, so the log starts empty and the numbering starts over.
    // As a member of the fixture it also outlives the objects a test connects to it.
    test::DBusMockBus bus;
};

TEST_F(DBusDesktopNotificationsTest, ANoticeCarriesItsReasonAndItsActionRunsOnce)
{
    DBusDesktopNotifications notifications(bus.connect(QStringLiteral("velm-notify")));
    int opened = 0;
    notifications.show({QStringLiteral("Dictation failed"), QStringLiteral("No speech engine chosen"),
                        QStringLiteral("Open Settings")},
                       [&] { ++opened; });
    ASSERT_TRUE(test::waitUntil([&] { return notifyCalls(bus).size() == 1; }));
    const QVariantList call = notifyCalls(bus)[0];
    // Positions are those of Notify's arguments: 0 the application's name, 3 the summary, 4 the
    // body, 5 the actions. Actions are a flat list of key and label in turn, so one action makes
    // two strings.
    EXPECT_EQ(call.value(0).toString(), QStringLiteral("Velmorandine"));
    EXPECT_EQ(call.value(3).toString(), QStringLiteral("Dictation failed"));
    EXPECT_EQ(call.value(4).toString(), QStringLiteral("No speech engine chosen"));
    EXPECT_EQ(call.value(5).toStringList(), (QStringList{QStringLiteral("open"), QStringLiteral("Open Settings")}));

    // The daemon numbers its first notice 1.
    test::spinFor(50);
    emitFromDaemon(bus, 2, QStringLiteral("open"));
    emitFromDaemon(bus, 1, QStringLiteral("other"));
    test::spinFor(100);
    EXPECT_EQ(opened, 0) << "another notice's action or another key ran it";
    emitFromDaemon(bus, 1, QStringLiteral("open"));
    ASSERT_TRUE(test::waitUntil([&] { return opened == 1; }));
    emitFromDaemon(bus, 1, QStringLiteral("open"));
    // Time for the repeated signal to arrive, so that a count of 1 means it was ignored and not
    // merely still on its way.
    test::spinFor(100);
    EXPECT_EQ(opened, 1);
}

TEST_F(DBusDesktopNotificationsTest, OnlyTheDaemonCanPickAnAction)
{
    DBusDesktopNotifications notifications(bus.connect(QStringLiteral("velm-notify")));
    int opened = 0;
    notifications.show({QStringLiteral("Dictation failed"), QStringLiteral("Could not reach the speech engine"),
                        QStringLiteral("Open Settings")},
                       [&] { ++opened; });
    ASSERT_TRUE(test::waitUntil([&] { return notifyCalls(bus).size() == 1; }));
    test::spinFor(50);

    // Any other client of the bus can send a signal with the same path and name.
    QDBusConnection stranger = bus.connect(QStringLiteral("velm-stranger"));
    // Path, interface, name and arguments equal the daemon's. The bus stamps the message with the
    // stranger's own unique name, and only that sender tells the two apart.
    QDBusMessage forged = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
    forged << uint(1) << QStringLiteral("open");
    ASSERT_TRUE(stranger.send(forged));
    test::spinFor(200);
    EXPECT_EQ(opened, 0) << "a signal from another client ran the action";

    // Ignoring the stranger must not use up the action: the daemon's signal still runs it.
    emitFromDaemon(bus, 1, QStringLiteral("open"));
    EXPECT_TRUE(test::waitUntil([&] { return opened == 1; }));
}

TEST_F(DBusDesktopNotificationsTest, ReasonsAreShownAsTextNotMarkup)
{
    DBusDesktopNotifications notifications(bus.connect(QStringLiteral("velm-notify")));
    test::spinFor(100); // the daemon names its capabilities, body markup among them
    notifications.show({QStringLiteral("Dictation failed"), QStringLiteral("Server said <b>502</b> & left"), {}});
    ASSERT_TRUE(test::waitUntil([&] { return notifyCalls(bus).size() == 1; }));
    const QVariantList call = notifyCalls(bus)[0];
    // The daemon reads the body as markup, so the server's text is escaped; otherwise 502 would
    // turn bold and its tags would vanish from the reason.
    EXPECT_EQ(call.value(4).toString(), QStringLiteral("Server said &lt;b&gt;502&lt;/b&gt; &amp; left"));
    EXPECT_TRUE(call.value(5).toStringList().isEmpty()) << "a notice without an action offers none";
}

} // namespace
