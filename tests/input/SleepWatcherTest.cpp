#include "platform/linux/LogindSleepWatcher.h"
#include "support/EventLoop.h"

#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// A private message bus for the life of the test.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return;
        QByteArray output;
        while (!output.contains('\n') && m_daemon.waitForReadyRead(5000))
            output += m_daemon.readAllStandardOutput();
        address = QString::fromUtf8(output.trimmed());
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    QString address;

private:
    QProcess m_daemon;
};

} // namespace

TEST(DBusSleepWatcher, PrepareForSleepFromLogindBecomesSleepAndWake)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    QDBusConnection listener = QDBusConnection::connectToBus(bus.address, QStringLiteral("velm-listener"));
    QDBusConnection logind = QDBusConnection::connectToBus(bus.address, QStringLiteral("velm-logind"));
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
    EXPECT_TRUE(test::waitUntil([&] { return woke.size() == 1; }));
    EXPECT_EQ(slept.size(), 1);

    // The same signal from anyone else is not logind's.
    QDBusConnection other = QDBusConnection::connectToBus(bus.address, QStringLiteral("velm-other"));
    QDBusMessage forged =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    forged << false;
    other.send(forged);
    test::spinFor(200);
    EXPECT_EQ(woke.size(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("velm-listener"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velm-logind"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velm-other"));
}
