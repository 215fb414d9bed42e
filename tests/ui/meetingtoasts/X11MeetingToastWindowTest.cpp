#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/X11WindowProperties.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/meetingtoasts/MeetingToastSplitButton.h"
#include "ui/meetingtoasts/MeetingToastView.h"
#include "ui/meetingtoasts/MeetingToastWindow.h"
#include "ui/meetingtoasts/MeetingToastWindowController.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

using namespace velm;

namespace {

using namespace velm::test::x11;

void click(const QPoint& at)
{
    xcb_test_fake_input(connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), int16_t(at.x()), int16_t(at.y()),
                        0);
    xcb_test_fake_input(connection(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection());
}

} // namespace

TEST(X11MeetingToastWindow, AboveEverywhereOutOfTheTaskBarAndNeverActive)
{
    if (!connection())
        GTEST_SKIP() << "needs an X server";
    // CTest starts openbox beside the test (see CMakeLists.txt).
    if (!test::waitUntil([] { return !property(root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty(); }))
        SKIP_OR_FAIL_UNDER_CI("no window manager runs on this X server (openbox, scripts/install-deps)");
    test::spinFor(500); // the manager announces itself a little before it takes windows on

    QWidget other;
    other.setWindowTitle(QStringLiteral("Other application"));
    other.resize(400, 300);
    other.show();
    ASSERT_TRUE(test::waitUntil(
        [&] { return property(root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW).contains(quint32(other.winId())); }));

    MeetingToastWindowController controller(MeetingToastEnvironment{});
    int primaries = 0;
    MeetingToastState state;
    state.source = QStringLiteral("Zoom");
    controller.showToast(state, std::nullopt, {}, [&] { ++primaries; });
    MeetingToastWindow* window = controller.window();
    ASSERT_TRUE(window);
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
    const xcb_atom_t skipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
    ASSERT_TRUE(test::waitUntil([&] {
        const auto states = property(id, "_NET_WM_STATE", XCB_ATOM_ATOM);
        return states.contains(above) && states.contains(skipTaskbar) &&
               property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL) == QList<quint32>{0xFFFFFFFF};
    })) << "states "
        << property(id, "_NET_WM_STATE", XCB_ATOM_ATOM).size() << " above " << above << " skip " << skipTaskbar
        << " first " << property(id, "_NET_WM_STATE", XCB_ATOM_ATOM).value(0) << " desktop "
        << property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL).value(0);

    // Another window raised over it stays below: the toast keeps above.
    other.raise();
    test::spinFor(300);
    const auto stacking = property(root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    ASSERT_TRUE(stacking.contains(id));
    EXPECT_GT(stacking.indexOf(id), stacking.indexOf(quint32(other.winId())));

    // A click on its button reaches the toast, and the toast never becomes active.
    ASSERT_TRUE(test::waitUntil([&] { return controller.model() && controller.model()->isVisible(); }));
    test::spinFor(400); // the entrance has played
    const MeetingToastSplitButton& button = window->presenter().card().actionButton();
    click(button.mapToGlobal(button.mainSegmentRect().center()));
    ASSERT_TRUE(test::waitUntil([&] { return primaries == 1; }));
    test::spinFor(200);
    EXPECT_NE(property(root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW).value(0), quint32(id));
    EXPECT_FALSE(window->isActiveWindow());
}
