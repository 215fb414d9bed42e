// The pill on a real X server: an XTest drag, and the window cut to its
// body where no compositor draws translucent windows.
#include "PillFakes.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/pill/DynamicRecorder.h"
#include "ui/pill/DynamicRecorderPanel.h"
#include "ui/pill/PillView.h"
#include "ui/pill/RecorderPillState.h"

#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::FakeMeeting;

namespace {

struct X11PillFixture : ::testing::Test {
    Display* display = nullptr;
    RecorderPillState state;
    FakeMeeting meeting;
    NotificationCenter bus;
    std::vector<qint64> stored;
    std::unique_ptr<DynamicRecorder> recorder;

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        QObject::connect(&state, &RecorderPillState::snapPointChosen, [this](qint64 id) { stored.push_back(id); });
        // No compositor runs under Xvfb.
        recorder = std::make_unique<DynamicRecorder>(
            DynamicRecorder::Dependencies{state, meeting, bus, DelayScheduler::qtTimers(), {}, nullptr, nullptr});
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }
    void pointer(QPoint global)
    {
        XTestFakeMotionEvent(display, -1, global.x(), global.y(), 0);
        XFlush(display);
        QTest::qWait(30);
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down ? True : False, 0);
        XFlush(display);
        QTest::qWait(30);
    }
};

} // namespace

TEST_F(X11PillFixture, DragEndsAtTheNearestPointAndStoresIt)
{
    state.setSnapPointID(10);
    recorder->show();
    DynamicRecorderPanel& panel = *recorder->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    stored.clear();
    const QPoint grip = panel.mapToGlobal(recorder->view()->targetCapsuleRect().center().toPoint());
    pointer(grip);
    button(true);
    QTest::qWait(DynamicRecorderPanel::kHoldMs + 150);
    ASSERT_TRUE(panel.isDraggingPanel());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (int step = 1; step <= 10; ++step)
        pointer(grip + (QPoint(screen.right() - 100, screen.bottom() - 20) - grip) * step / 10);
    button(false);
    QTRY_VERIFY_WITH_TIMEOUT(!stored.empty(), 3000);
    EXPECT_EQ(stored.back(), 70);
    const SnapPoint expected = *SnapPoints::withId(SnapPoints::forScreen(QRectF(screen)), 70);
    QTRY_VERIFY_WITH_TIMEOUT((panel.pos() - QPointF(expected.x, expected.y).toPoint()).manhattanLength() <= 2, 5000);
}

TEST_F(X11PillFixture, WithoutACompositorTheWindowIsCutToItsBody)
{
    recorder->show();
    DynamicRecorderPanel& panel = *recorder->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QRegion mask = panel.mask();
    ASSERT_FALSE(mask.isEmpty());
    const QRectF body = recorder->view()->capsuleRect();
    EXPECT_TRUE(mask.contains(body.center().toPoint()));
    EXPECT_FALSE(mask.contains(QPoint(2, int(panel.height()) - 2)));
    EXPECT_LT(mask.boundingRect().height(), panel.height());
}
