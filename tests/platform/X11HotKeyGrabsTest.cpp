// Under the Xvfb of the _x11 run: keys pressed with XTest on a connection of
// the test's own reach the hot keys whatever Xlib calls the class made while
// the events were on their way.
#include "platform/linux/X11Display.h"
#include "platform/linux/X11GlobalHotKeys.h"
#include "platform/linux/X11KeyTable.h"
#include "support/EventLoop.h"

#include <QGuiApplication>
#include <QSet>
#include <QSocketNotifier>
#include <QStringList>

#include <gtest/gtest.h>

#include <poll.h>

// Last: Xlib's macros clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace velm {
namespace {

constexpr quint16 f5 = 96;
constexpr quint16 f6 = 97;
constexpr quint16 f7 = 98;

class X11HotKeyGrabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X11 display";
        ASSERT_TRUE(hotKeys.isAvailable());
        ASSERT_TRUE(presser.isOpen());
        QObject::connect(&hotKeys, &GlobalHotKeys::hotKeyPressed,
                         [this](quint16 key, int) { calls.append(QStringLiteral("%1+down").arg(key)); });
        QObject::connect(&hotKeys, &GlobalHotKeys::hotKeyReleased,
                         [this](quint16 key, int) { calls.append(QStringLiteral("%1+up").arg(key)); });
        // A repeat of a held key is new traffic on the socket that would
        // announce whatever an earlier call left in Xlib's queue.
        XKeyboardControl control{};
        control.auto_repeat_mode = AutoRepeatModeOff;
        XChangeKeyboardControl(presser.get(), KBAutoRepeatMode, &control);
        XSync(presser.get(), False);
    }
    void TearDown() override
    {
        if (!presser.isOpen())
            return;
        // A failed case leaves no key down for the next one.
        for (quint16 key : std::as_const(down))
            XTestFakeKeyEvent(presser.get(), *xKeycodeForVirtualKey(key), False, CurrentTime);
        XKeyboardControl control{};
        control.auto_repeat_mode = AutoRepeatModeDefault;
        XChangeKeyboardControl(presser.get(), KBAutoRepeatMode, &control);
        XSync(presser.get(), False);
    }

    /// Sends the key and waits until the server has written what it caused to
    /// the hot keys' socket, without reading it: the next Xlib call of the
    /// class is the one that takes it off the socket.
    void sendAndWaitForSocket(quint16 virtualKey, bool pressed)
    {
        send(virtualKey, pressed);
        auto* notifier = hotKeys.findChild<QSocketNotifier*>();
        ASSERT_NE(notifier, nullptr);
        pollfd readable{int(notifier->socket()), POLLIN, 0};
        ASSERT_EQ(poll(&readable, 1, 5000), 1);
    }
    void send(quint16 virtualKey, bool pressed)
    {
        const auto keycode = xKeycodeForVirtualKey(virtualKey);
        ASSERT_TRUE(keycode);
        XTestFakeKeyEvent(presser.get(), *keycode, pressed ? True : False, CurrentTime);
        XSync(presser.get(), False);
        if (pressed)
            down.insert(virtualKey);
        else
            down.remove(virtualKey);
    }
    bool waitForCalls(qsizetype count)
    {
        return test::waitUntil([&] { return calls.size() >= count; }, 3000);
    }

    X11GlobalHotKeys hotKeys;
    X11Display presser;
    QStringList calls;
    QSet<quint16> down;
};

TEST_F(X11HotKeyGrabs, APressReadByAnUngrabIsStillDelivered)
{
    ASSERT_TRUE(hotKeys.grab(f5, 0));
    ASSERT_TRUE(hotKeys.grab(f6, 0));
    sendAndWaitForSocket(f5, true);
    hotKeys.ungrab(f6, 0); // its flush reads the press into Xlib's queue
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(calls, QStringList{"96+down"});
    send(f5, false);
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(calls, (QStringList{"96+down", "96+up"}));
    hotKeys.ungrab(f5, 0);
}

// What the hints may name: a key we hold, and only where the grab reaches
// every window (not on XWayland, where it fires only for X11 windows).
TEST_F(X11HotKeyGrabs, TriggerNamesOnlyHeldGrabsThatReachEveryWindow)
{
    X11Display other;
    const auto taken = xKeycodeForVirtualKey(f7);
    ASSERT_TRUE(taken);
    for (unsigned locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(other.get(), int(*taken), locks, DefaultRootWindow(other.get()), True, GrabModeAsync, GrabModeAsync);
    XSync(other.get(), False);

    EXPECT_FALSE(hotKeys.trigger(f5, 0).bound) << "not grabbed yet";
    ASSERT_TRUE(hotKeys.grab(f5, 0));
    EXPECT_TRUE(hotKeys.trigger(f5, 0).bound);
    EXPECT_TRUE(hotKeys.trigger(f5, 0).description.isEmpty()) << "the grabbed key itself";
    EXPECT_FALSE(hotKeys.grab(f7, 0));
    EXPECT_FALSE(hotKeys.trigger(f7, 0).bound) << "another program holds it";
    hotKeys.setReachesEveryWindow(false);
    EXPECT_FALSE(hotKeys.trigger(f5, 0).bound);
    hotKeys.setReachesEveryWindow(true);
    hotKeys.ungrab(f5, 0);
    EXPECT_FALSE(hotKeys.trigger(f5, 0).bound);
}

TEST_F(X11HotKeyGrabs, APressReadByAFailedGrabIsStillDelivered)
{
    // Another program holds F7 in every lock variant.
    X11Display other;
    const auto taken = xKeycodeForVirtualKey(f7);
    ASSERT_TRUE(taken);
    for (unsigned locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(other.get(), int(*taken), locks, DefaultRootWindow(other.get()), True, GrabModeAsync, GrabModeAsync);
    XSync(other.get(), False);

    ASSERT_TRUE(hotKeys.grab(f5, 0));
    sendAndWaitForSocket(f5, true);
    EXPECT_FALSE(hotKeys.grab(f7, 0)); // its round trips read the press
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(calls, QStringList{"96+down"});
    send(f5, false);
    ASSERT_TRUE(waitForCalls(2));
    hotKeys.ungrab(f5, 0);
}

TEST_F(X11HotKeyGrabs, APressAfterAGrabOfTheKeyWasMadeAgainWhileHeldIsDelivered)
{
    ASSERT_TRUE(hotKeys.grab(f5, 0));
    ASSERT_TRUE(hotKeys.grab(f5, 512)); // Shift+F5
    ASSERT_TRUE(hotKeys.grab(f6, 0));
    // F5 pressed while F6 holds the keyboard for us; F6's release ends that
    // grab, so F5's release goes to whichever window has the focus.
    send(f6, true);
    send(f5, true);
    ASSERT_TRUE(waitForCalls(2));
    send(f6, false);
    send(f5, false);
    // The other combination of F5 is dropped and made again.
    hotKeys.ungrab(f5, 512);
    ASSERT_TRUE(hotKeys.grab(f5, 512));

    send(f5, true);
    ASSERT_TRUE(waitForCalls(3)) << calls.join(' ').toStdString();
    EXPECT_EQ(calls, (QStringList{"97+down", "96+down", "96+down"}));
    send(f5, false);
    hotKeys.ungrab(f5, 0);
    hotKeys.ungrab(f5, 512);
    hotKeys.ungrab(f6, 0);
}

} // namespace
} // namespace velm
