/*
 * Checks how WindowListEntry builds its entries, once from a live X server and once from a plain
 * property map. The first test starts an Xvfb server, and FakeDesktop creates windows there over
 * its own xcb connection, then writes the root property that lists them from bottom to top;
 * onScreenWindows is given the same display name and reads the result. The list has to be
 * published last, because that call also waits until the server has handled everything queued
 * before it. The second test needs no display and hands maps straight to fromInfo.
 */
#include "XvfbServer.h"
#include "app/WindowList.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace velm;

namespace {

/// Plays the window manager's part: windows and the root's stacking list.
struct FakeDesktop {
    explicit FakeDesktop(const QString& display)
    {
        connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    }
    ~FakeDesktop() { xcb_disconnect(connection); }

    // The 0 is only_if_exists: the server creates a name it has not seen yet, as may happen on a
    // fresh Xvfb with no window manager.
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    }
    // A null name or a false withPid leaves that property unset, so a test can present an
    // incomplete window.
    xcb_window_t window(QRect frame, const char* name, bool withPid, bool mapped = true)
    {
        const xcb_window_t id = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, screen->root, frame.x(), frame.y(), frame.width(),
                          frame.height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        if (name)
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                                strlen(name), name);
        if (withPid) {
            const uint32_t pid = uint32_t(getpid());
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                                &pid);
        }
        if (mapped)
            xcb_map_window(connection, id);
        return id;
    }
    void publishStacking(const std::vector<xcb_window_t>& bottomToTop)
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, atom("_NET_CLIENT_LIST_STACKING"),
                            XCB_ATOM_WINDOW, 32, uint32_t(bottomToTop.size()), bottomToTop.data());
        xcb_aux_sync();
    }
    // Requests of one connection are handled in order, so once this reply arrives the earlier ones
    // have taken effect and another connection can see them.
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    xcb_connection_t* connection;
    xcb_screen_t* screen;
};

} // namespace

TEST(X11WindowList, ReadsTheStackingListFrontToBack)
{
    test::XvfbServer server;
    ASSERT_TRUE(server.isRunning());
    FakeDesktop desktop(server.display());
    const xcb_window_t back = desktop.window({10, 20, 300, 200}, "Back window", true);
    const xcb_window_t front = desktop.window({50, 60, 400, 100}, nullptr, true);
    const xcb_window_t noPid = desktop.window({0, 0, 50, 50}, "No owner", false);
    const xcb_window_t unmapped = desktop.window({0, 0, 50, 50}, "Hidden", true, false);
    // Four windows go in and two come out: the unmapped one and the one without a pid are dropped,
    // and the order is reversed, so front becomes entry 0.
    desktop.publishStacking({back, unmapped, noPid, front});

    const QList<WindowListEntry> windows = WindowListEntry::onScreenWindows(server.display());
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0].frame, QRect(50, 60, 400, 100));
    EXPECT_EQ(windows[0].windowName, std::nullopt);
    EXPECT_EQ(windows[1].windowName, QStringLiteral("Back window"));
    EXPECT_EQ(windows[1].frame, QRect(10, 20, 300, 200));
    EXPECT_EQ(windows[1].pid, getpid());
    EXPECT_EQ(windows[1].ownerName, QStringLiteral("velm_app_tests"));
}

TEST(WindowListEntry, RequiredKeys)
{
    const QVariantMap bounds{{"X", 1}, {"Y", 2}, {"Width", 3}, {"Height", 4}};
    QVariantMap info{{"bounds", bounds}, {"layer", 0}, {"pid", 42}, {"ownerName", "editor"}};
    auto entry = WindowListEntry::fromInfo(info);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->frame, QRect(1, 2, 3, 4));
    EXPECT_FALSE(entry->windowName);
    info.remove("pid");
    EXPECT_FALSE(WindowListEntry::fromInfo(info));
    // A string is refused even though QVariant could convert "42" to a number.
    info.insert("pid", "42");
    EXPECT_FALSE(WindowListEntry::fromInfo(info));
}
