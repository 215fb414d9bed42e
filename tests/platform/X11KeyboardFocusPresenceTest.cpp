/*
 * Writes _NET_ACTIVE_WINDOW on the root window itself and checks what the presence class makes of
 * each value. The windows are created but not mapped, so the answers rest on properties, not on
 * anything being visible or holding real input focus. The property belongs to the whole display,
 * so a running window manager or a parallel test writing it would disturb the cases.
 */
#include "platform/linux/X11KeyboardFocusPresence.h"
#include "platform/linux/X11Display.h"

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>

#include <gtest/gtest.h>

namespace velm {
namespace {

// A null type leaves the type property unset, which is how the untyped case is made.
Window makeWindow(Display* display, const char* type)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 40, 40, 0, 0, 0);
    if (type) {
        const Atom typeAtom = XInternAtom(display, type, False);
        // Xlib takes format 32 data as an array of longs, even where a long has 64 bits, so an
        // Atom can be passed by address. The 1 counts items, not bytes.
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&typeAtom), 1);
    }
    return window;
}

// What the window manager says has the focus, written as it writes it: a
// bare desktop (nothing, the root, the desktop window of a file manager)
// takes no paste; a client window does.
TEST(X11KeyboardFocusPresence, OnlyAClientWindowCountsAsFocused)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X11 display";
    X11Display driver;
    ASSERT_TRUE(driver.isOpen());
    Display* display = driver.get();
    const Window root = DefaultRootWindow(display);
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    const Window client = makeWindow(display, "_NET_WM_WINDOW_TYPE_NORMAL");
    const Window untyped = makeWindow(display, nullptr);
    const Window desktop = makeWindow(display, "_NET_WM_WINDOW_TYPE_DESKTOP");
    const auto announce = [&](Window window) {
        const unsigned long value = window;
        XChangeProperty(display, root, active, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        // Returns once the server has handled the change, so the query that follows does not see
        // the previous case's window.
        XSync(display, False);
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<bool> focused;
    };
    // None is written as a property holding 0; the property is not deleted.
    const Case cases[] = {
        {"no active window", [&] { announce(None); }, false},      {"the root window", [&] { announce(root); }, false},
        {"the desktop window", [&] { announce(desktop); }, false}, {"a normal window", [&] { announce(client); }, true},
        {"a window of no type", [&] { announce(untyped); }, true},
    };
    // One object serves all the cases, so its answer has to follow the property: false for the
    // desktop window, then true for the normal one.
    X11KeyboardFocusPresence presence;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(presence.anyWindowFocused(), c.focused);
    }
    XDestroyWindow(display, client);
    XDestroyWindow(display, untyped);
    XDestroyWindow(display, desktop);
    XSync(display, False);
}

TEST(X11KeyboardFocusPresence, WithoutADisplayItTellsNothing)
{
    X11KeyboardFocusPresence presence(QStringLiteral(":999"));
    // An empty optional means unknown, which callers can tell from false, the answer for a bare
    // desktop.
    EXPECT_EQ(presence.anyWindowFocused(), std::nullopt);
}

} // namespace
} // namespace velm
