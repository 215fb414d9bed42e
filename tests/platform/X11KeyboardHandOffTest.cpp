// Under the Xvfb of the _x11 run: two plain X windows of the test's own
// stand for the panel and the terminal; keys pressed with XTest right after
// an answering key go where the hand-off decided, in the order typed.
#include "platform/linux/X11KeyboardHandOff.h"
#include "platform/linux/X11Display.h"
#include "support/EventLoop.h"

#include <QGuiApplication>
#include <QString>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace velm {
namespace {

class X11KeyboardHandOffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X11 display";
        ASSERT_TRUE(client.isOpen());
        panel = makeWindow();
        terminal = makeWindow();
        ASSERT_TRUE(test::waitUntil([&] { return read(), mapped >= 2; }, 10000)) << "the windows never showed";
        // The panel holds the keyboard, as after the user's Tab into it.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                XSetInputFocus(client.get(), panel, RevertToPointerRoot, CurrentTime);
                XSync(client.get(), False);
                Window focus = None;
                int revert = 0;
                XGetInputFocus(client.get(), &focus, &revert);
                return focus == panel;
            },
            10000));
    }
    void TearDown() override
    {
        handOff.disarm();
        if (panel != None)
            XDestroyWindow(client.get(), panel);
        if (terminal != None)
            XDestroyWindow(client.get(), terminal);
        if (client.isOpen())
            XSync(client.get(), False);
    }

    /// Left alone by the window manager (override-redirect): what is
    /// looked at is the server's order of keys, not how a manager places.
    Window makeWindow()
    {
        Display* display = client.get();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = KeyPressMask | StructureNotifyMask;
        const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, CopyFromParent,
                                            InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapWindow(display, window);
        XSync(display, False);
        return window;
    }
    /// Takes the events the windows got: maps counted, key presses written
    /// down as "p:" or "t:" (panel or terminal) with the character.
    void read()
    {
        Display* display = client.get();
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify)
                ++mapped;
            if (event.type != KeyPress)
                continue;
            char text[8] = {};
            KeySym symbol = NoSymbol;
            XLookupString(&event.xkey, text, sizeof text - 1, &symbol, nullptr);
            got += (event.xkey.window == panel ? QStringLiteral("p:") : QStringLiteral("t:")) +
                   QString::fromLatin1(text) + QLatin1Char(' ');
        }
    }
    void type(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(presser.get(), symbol);
        XTestFakeKeyEvent(presser.get(), code, True, CurrentTime);
        XTestFakeKeyEvent(presser.get(), code, False, CurrentTime);
    }
    /// Space or Return (none: pressed already), then "ab" at once, as a user who answers and types on.
    bool answerAndTypeOn(KeySym answer, const QString& wanted)
    {
        if (answer != NoSymbol)
            type(answer);
        type(XK_a);
        type(XK_b);
        XSync(presser.get(), False);
        return test::waitUntil([&] { return read(), got == wanted; }, 10000);
    }

    X11Display client;
    X11Display presser;
    X11KeyboardHandOff handOff;
    Window panel = None;
    Window terminal = None;
    int mapped = 0;
    QString got;
};

TEST_F(X11KeyboardHandOffTest, TheKeysAfterTheAnswerGoWhereTheHandOffSaid)
{
    enum class Decision { handTo, take, letThrough, none, disarmed, heldAtDisarm };
    struct Case {
        const char* name;
        KeySym answer;
        Decision decision;
        const char* wanted;
        int calls;
    };
    const Case cases[] = {
        {"handed to the terminal at Space", XK_space, Decision::handTo, "t:a t:b ", 1},
        {"handed to the terminal at Return", XK_Return, Decision::handTo, "t:a t:b ", 1},
        {"taken: the panel keeps the keys after it", XK_space, Decision::take, "p:a p:b ", 1},
        {"let through: the panel gets the press too", XK_space, Decision::letThrough, "p:  p:a p:b ", 1},
        {"held when disarmed: decided first", XK_space, Decision::heldAtDisarm, "t:a t:b ", 1},
        {"undecided: let through, never frozen", XK_Return, Decision::none, "p:\r p:a p:b ", 1},
        {"disarmed: nothing held", XK_space, Decision::disarmed, "p:  p:a p:b ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        got.clear();
        XSetInputFocus(client.get(), panel, RevertToPointerRoot, CurrentTime);
        XSync(client.get(), False);
        int calls = 0;
        ASSERT_TRUE(handOff.arm({quint64(panel)}, [&](quint64 time) {
            ++calls;
            EXPECT_NE(time, 0u);
            if (c.decision == Decision::handTo || c.decision == Decision::heldAtDisarm)
                handOff.handTo(quint64(terminal), time);
            else if (c.decision == Decision::take)
                handOff.take(time);
            else if (c.decision == Decision::letThrough)
                handOff.letThrough(time);
        }));
        if (c.decision == Decision::disarmed)
            handOff.disarm();
        if (c.decision == Decision::heldAtDisarm) {
            // Disarmed before the event loop saw the press, as when the
            // hold's own focus change deactivates the window first.
            type(c.answer);
            XSync(presser.get(), False);
            handOff.disarm();
            EXPECT_EQ(calls, 1);
        }
        EXPECT_TRUE(
            answerAndTypeOn(c.decision == Decision::heldAtDisarm ? NoSymbol : c.answer, QString::fromLatin1(c.wanted)))
            << "got " << got.toStdString();
        EXPECT_EQ(calls, c.calls);
        handOff.disarm();
    }

    SCOPED_TRACE("a window that is gone cannot be armed");
    got.clear();
    XSetInputFocus(client.get(), panel, RevertToPointerRoot, CurrentTime);
    const Window gone = terminal;
    XDestroyWindow(client.get(), terminal);
    XSync(client.get(), False);
    terminal = None;
    EXPECT_FALSE(handOff.arm({quint64(gone)}, [](quint64) {}));
    EXPECT_FALSE(handOff.arm({}, [](quint64) {}));
    // And the keys go their usual way.
    EXPECT_TRUE(answerAndTypeOn(XK_space, QStringLiteral("p:  p:a p:b "))) << "got " << got.toStdString();
}

} // namespace
} // namespace velm
