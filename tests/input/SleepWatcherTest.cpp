/*
 * Tests that logind's PrepareForSleep signal becomes aboutToSleep and resumed, with the test
 * itself playing logind on a mock bus. One connection listens, a second owns logind's service name
 * and sends, and a third sends the same signal without owning the name and has to be ignored.
 */
#include "platform/linux/LogindSleepWatcher.h"
#include "support/DBusMockBus.h"
#include "support/EventLoop.h"

#include <QDBusMessage>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velm;

TEST(DBusSleepWatcher, PrepareForSleepFromLogindBecomesSleepAndWake)
{
    test::DBusMockBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection listener = bus.connect(QStringLiteral("velm-listener"));
    QDBusConnection logind = bus.connect(QStringLiteral("velm-logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    LogindSleepWatcher watcher(listener);
    ASSERT_TRUE(watcher.isListening());
    QSignalSpy slept(&watcher, &SleepWatcher::aboutToSleep);
    QSignalSpy woke(&watcher, &SleepWatcher::resumed);
    auto send = [&](bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << start;
        logind.send(signal);
    };
    send(true);
    send(false);
    // Waiting for the wake alone is enough: messages from one sender arrive in order, so the sleep
    // signal has been handled by then.
    EXPECT_TRUE(test::waitUntil([&] { return woke.size() == 1; }));
    EXPECT_EQ(slept.size(), 1);

    // The same signal from anyone else is not logind's.
    QDBusConnection other = bus.connect(QStringLiteral("velm-other"));
    QDBusMessage forged =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    forged << false;
    other.send(forged);
    // Nothing can be waited for when no signal is expected, so the event loop runs for a while; an
    // accepted message would make the count 2.
    test::spinFor(200);
    EXPECT_EQ(woke.size(), 1);
    // Qt keeps a named connection open until it is disconnected by name, even after the
    // QDBusConnection objects are gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("velm-listener"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velm-logind"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velm-other"));
}
