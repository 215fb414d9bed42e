#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/X11WindowProperties.h"
#include "ui/meeting/share/FloatingNotePanel.h"
#include "ui/meeting/share/FloatingNotePanelController.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace velm {
namespace {

using namespace velm::test::x11;

TEST(X11FloatingNotePanel, FloatsAboveOnEveryWorkspaceWithoutTakingTheFocus)
{
    if (!connection())
        GTEST_SKIP() << "needs an X server";
    // CTest starts openbox beside the test (see CMakeLists.txt).
    if (!test::waitUntil([] { return !property(root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty(); }))
        SKIP_OR_FAIL_UNDER_CI("no window manager runs on this X server (openbox, scripts/install-deps)");

    // This application's window is in front, as when the user opens a destination.
    QWidget sheet;
    sheet.setWindowTitle(QStringLiteral("Meeting"));
    sheet.resize(400, 300);
    const auto sheetId = quint32(sheet.winId());
    // The manager announces itself a little before it takes windows on: a
    // window mapped in between stays unmanaged, so map it again until taken.
    bool managed = false;
    for (int attempt = 0; attempt < 10 && !managed; ++attempt) {
        sheet.show();
        managed = test::waitUntil(
            [&] { return property(root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW).contains(sheetId); }, 1000);
        if (!managed)
            sheet.hide();
    }
    ASSERT_TRUE(managed);
    sheet.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] {
        return property(root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW).value(0) == sheetId &&
               QGuiApplication::applicationState() == Qt::ApplicationActive;
    }));

    FloatingNotePanelController controller({});
    controller.show({QStringLiteral("Weekly sync"), QStringLiteral("- a"), std::nullopt}, QStringLiteral("Slack"),
                    QRectF(200, 300, 131, 177), {}, false, MeetingNoteTransferStyle::file);
    FloatingNotePanel* panel = controller.panel();
    ASSERT_TRUE(panel);
    const auto id = xcb_window_t(panel->winId());
    const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
    const xcb_atom_t skipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
    ASSERT_TRUE(test::waitUntil([&] {
        const auto states = property(id, "_NET_WM_STATE", XCB_ATOM_ATOM);
        return states.contains(above) && states.contains(skipTaskbar) &&
               property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL) == QList<quint32>{0xFFFFFFFF};
    }));

    // It asks for no input focus, and the window manager gave it none: the
    // sheet stays active, so this application did not "come back" and the
    // panel is still there.
    const QList<quint32> hints = property(id, "WM_HINTS", atom("WM_HINTS"));
    ASSERT_GE(hints.size(), 2);
    EXPECT_TRUE(hints[0] & 1u); // InputHint
    EXPECT_EQ(hints[1], 0u);
    EXPECT_EQ(property(root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW).value(0), sheetId);
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_EQ(controller.panel(), panel);
    EXPECT_FALSE(panel->isActiveWindow());
    EXPECT_EQ(panel->geometry().size(), QSize(224, 240));

    // Dragging the caption moves the window through the window manager.
    const QPoint start = panel->mapToGlobal(panel->captionFrame().center());
    const QPoint before = panel->frameGeometry().topLeft();
    auto fake = [&](uint8_t type, uint8_t detail, QPoint at) {
        xcb_test_fake_input(connection(), type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root() : XCB_NONE,
                            int16_t(at.x()), int16_t(at.y()), 0);
        xcb_flush(connection());
    };
    fake(XCB_MOTION_NOTIFY, 0, start);
    ASSERT_TRUE(test::waitUntil([&] { return panel->underMouse(); }));
    fake(XCB_BUTTON_PRESS, 1, start);
    // Step the pointer until the manager has taken the move and follows it
    // (read from the server: Qt hears of the new place only afterwards).
    int step = 0;
    const bool moved = test::waitUntil([&] {
        step = std::min(step + 4, 80);
        fake(XCB_MOTION_NOTIFY, 0, start + QPoint(step, step / 2));
        auto* reply = xcb_translate_coordinates_reply(
            connection(), xcb_translate_coordinates(connection(), id, root(), 0, 0), nullptr);
        const int x = reply ? reply->dst_x : -1;
        std::free(reply);
        return x >= before.x() + 40;
    });
    fake(XCB_BUTTON_RELEASE, 1, start + QPoint(step, step / 2));
    EXPECT_TRUE(moved) << "from " << before.x();
    EXPECT_EQ(controller.panel(), panel);
}

} // namespace
} // namespace velm
