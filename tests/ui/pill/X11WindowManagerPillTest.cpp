// The pill under a window manager with several desktops (Xvfb with openbox,
// started beside the test by CTest): it stays in sight whichever desktop the
// user goes to, each time it is shown again.
#include "PillFakes.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/pill/DynamicRecorder.h"
#include "ui/pill/DynamicRecorderPanel.h"
#include "ui/pill/RecorderPillState.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::FakeMeeting;

namespace {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char* name)
{
    auto* reply = xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

QList<quint32> property(xcb_window_t window, const char* name, xcb_atom_t type)
{
    QList<quint32> values;
    auto* reply = xcb_get_property_reply(connection(),
                                         xcb_get_property(connection(), 0, window, atom(name), type, 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            values << data[i];
    }
    std::free(reply);
    return values;
}

/// The server's word, not Qt's: the window is mapped and all its ancestors too.
bool viewable(xcb_window_t window)
{
    auto* reply =
        xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), window), nullptr);
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
}

/// Shows `window` until the manager has taken it on: it announces itself a
/// little before it takes windows on, and a window mapped in between stays
/// unmanaged.
template <typename Show, typename Hide> bool showManaged(Show show, Hide hide)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const xcb_window_t id = show();
        if (test::waitUntil([&] { return property(root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW).contains(id); }, 1000))
            return true;
        hide();
    }
    return false;
}

/// Goes to `desktop` as a pager would, and waits until the manager is there.
bool goToDesktop(quint32 desktop)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = root();
    message.type = atom("_NET_CURRENT_DESKTOP");
    message.data.data32[0] = desktop;
    xcb_send_event(connection(), 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection());
    return test::waitUntil(
        [&] { return property(root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL) == QList<quint32>{desktop}; });
}

} // namespace

TEST(X11WindowManagerPill, ThePillStaysInSightOnEveryDesktopEachTimeItIsShown)
{
    if (!connection())
        GTEST_SKIP() << "needs an X server";
    if (!test::waitUntil([] { return !property(root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty(); }))
        SKIP_OR_FAIL_UNDER_CI("no window manager runs on this X server (openbox, scripts/install-deps)");
    ASSERT_GE(property(root(), "_NET_NUMBER_OF_DESKTOPS", XCB_ATOM_CARDINAL).value(0), 2u);
    ASSERT_TRUE(goToDesktop(0));
    // An ordinary window on the first desktop only: once the manager has
    // unmapped it, it has done with the pill too.
    QWidget bystander;
    bystander.setWindowTitle(QStringLiteral("Bystander"));
    bystander.resize(200, 100);
    const auto bystanderId = xcb_window_t(bystander.winId());
    ASSERT_TRUE(showManaged(
        [&] {
            bystander.show();
            return bystanderId;
        },
        [&] { bystander.hide(); }));

    RecorderPillState state;
    FakeMeeting meeting;
    NotificationCenter bus;
    // No compositor runs: the window is cut to the pill and mapped only while it draws.
    DynamicRecorder recorder(
        DynamicRecorder::Dependencies{state, meeting, bus, DelayScheduler::qtTimers(), {}, nullptr, nullptr});

    // Shown, hidden (the Classic style) and shown again: the manager forgets
    // a window's desktop when it is hidden.
    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE(shown == 1 ? "shown first" : "shown again");
        xcb_window_t id = XCB_WINDOW_NONE;
        ASSERT_TRUE(showManaged(
            [&] {
                recorder.show();
                id = recorder.panel() ? xcb_window_t(recorder.panel()->winId()) : xcb_window_t(XCB_WINDOW_NONE);
                return id;
            },
            [&] { recorder.hide(); }));
        EXPECT_TRUE(test::waitUntil([&] {
            return property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL) == QList<quint32>{0xFFFFFFFF};
        })) << "on desktop "
            << property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL).value(0, 0xFFFF);
        ASSERT_TRUE(test::waitUntil([&] { return viewable(id); }));

        for (const quint32 desktop : {1u, 0u}) {
            SCOPED_TRACE(desktop == 1 ? "on another desktop" : "back on the first desktop");
            ASSERT_TRUE(goToDesktop(desktop));
            ASSERT_TRUE(test::waitUntil([&] { return viewable(bystanderId) == (desktop == 0); }));
            EXPECT_TRUE(viewable(id)) << "the pill's window is not mapped";
            EXPECT_TRUE(recorder.panel()->isVisible());
        }
        recorder.hide();
        ASSERT_TRUE(test::waitUntil([&] { return !viewable(id); }));
    }
}
