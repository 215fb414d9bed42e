// The pill on a real X server: an XTest drag and hover, and the window cut
// to its body where no compositor draws translucent windows.
#include "PillFakes.h"
#include "support/EventLoop.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/pill/DynamicRecorder.h"
#include "ui/pill/DynamicRecorderPanel.h"
#include "ui/pill/PillButton.h"
#include "ui/pill/PillView.h"
#include "ui/pill/RecorderPillState.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::FakeMeeting;

namespace {

// Drives the pill through the X server: input is sent on a connection of its own and reaches the
// widgets through Qt's event loop, as a real mouse's would.
struct X11PillFixture : ::testing::Test {
    Display* display = nullptr;
    RecorderPillState state;
    FakeMeeting meeting;
    NotificationCenter bus;
    // Each snap point id the state reports as chosen, oldest first.
    std::vector<qint64> stored;
    // Declared last so that it is destroyed first, while the state, meeting and bus it was built
    // on still exist.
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
        // TearDown also runs after SetUp has skipped or failed, when no connection was opened.
        if (display)
            XCloseDisplay(display);
    }
    void pointer(QPoint global)
    {
        // Screen -1 means the screen the pointer is already on.
        XTestFakeMotionEvent(display, -1, global.x(), global.y(), 0);
        // Xlib buffers requests, so without the flush the server might not see the event before
        // the wait, in which Qt handles it.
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
    // Drops anything reported while the pill was set up, so that only the drag can fill the list.
    stored.clear();
    // The rectangle is in the view's coordinates but is mapped through the panel, which is right
    // only while the view sits at the panel's origin.
    const QPoint grip = panel.mapToGlobal(recorder->view()->targetCapsuleRect().center().toPoint());
    pointer(grip);
    button(true);
    // A drag begins only after the button has been held for kHoldMs; the extra 150 ms leaves room
    // for a late timer.
    QTest::qWait(DynamicRecorderPanel::kHoldMs + 150);
    ASSERT_TRUE(panel.isDraggingPanel());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Moves in ten steps, as a hand would. Multiplying before dividing keeps the rounding error of
    // each step below a pixel and makes step 10 land exactly on the target, 100 points from the
    // right edge and 20 from the bottom.
    for (int step = 1; step <= 10; ++step)
        pointer(grip + (QPoint(screen.right() - 100, screen.bottom() - 20) - grip) * step / 10);
    button(false);
    ASSERT_TRUE(test::waitUntil([&] { return !stored.empty(); }, 3000));
    EXPECT_EQ(stored.back(), 70);
    const SnapPoint expected = *SnapPoints::withId(SnapPoints::forScreen(QRectF(screen)), 70);
    // The id may be stored before the panel has come to rest, so its position is polled, with two
    // pixels allowed for rounding.
    EXPECT_TRUE(test::waitUntil(
        [&] { return (panel.pos() - QPointF(expected.x, expected.y).toPoint()).manhattanLength() <= 2; }));
}

TEST_F(X11PillFixture, WithoutACompositorTheWindowIsCutToItsBody)
{
    recorder->show();
    DynamicRecorderPanel& panel = *recorder->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QRegion mask = panel.mask();
    // Qt gives an empty region for a widget without a mask, so an empty one here would mean that
    // the window is not cut at all.
    ASSERT_FALSE(mask.isEmpty());
    const QRectF body = recorder->view()->capsuleRect();
    EXPECT_TRUE(mask.contains(body.center().toPoint()));
    // A point in the bottom left corner of the window, outside the body, must be cut away.
    EXPECT_FALSE(mask.contains(QPoint(2, int(panel.height()) - 2)));
    EXPECT_LT(mask.boundingRect().height(), panel.height());
}

TEST_F(X11PillFixture, HoverGrowsTheBarIntoItsThreeButtonsAndLeavingShrinksIt)
{
    // Both passes expect the same sizes and buttons, since growing must not depend on how the
    // window is made see-through.
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        CompositorStatus compositor(std::make_unique<SettableCompositorWatch>(composited));
        recorder = std::make_unique<DynamicRecorder>(
            DynamicRecorder::Dependencies{state, meeting, bus, DelayScheduler::qtTimers(), {}, &compositor, nullptr});
        recorder->show();
        DynamicRecorderPanel& panel = *recorder->panel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        PillView& view = *recorder->view();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        pointer(screen.center());
        // The exact resting size shows that the pill has finished shrinking, so the bar's position
        // read next is final.
        ASSERT_TRUE(test::waitUntil([&] { return view.capsuleRect().size() == QSizeF(45, 8); }));

        // The pointer comes onto the thin bar the way a user's does.
        const QPoint bar = panel.mapToGlobal(view.capsuleRect().center().toPoint());
        // The bar is 45 wide and reaches 22.5 to each side of its centre, so 30 to the left is
        // still outside and the next move crosses its edge.
        pointer(bar + QPoint(-30, 0));
        pointer(bar);
        ASSERT_TRUE(test::waitUntil([&] { return view.capsuleRect().size() == QSizeF(144, 40); }))
            << "the bar did not grow under the pointer";
        PillButton* const buttons[] = {&view.modeButton(), &view.recordButton(), &view.expandButton()};
        for (PillButton* button : buttons) {
            EXPECT_TRUE(test::waitUntil([&] { return button->isVisible() && button->isRevealed(); }))
                << button->accessibleName().toStdString();
            EXPECT_TRUE(view.capsuleRect().contains(QRectF(button->geometry())));
            // An empty mask means an uncut window; otherwise the mask must have grown with the
            // capsule, or the button would be cut off.
            EXPECT_TRUE(panel.mask().isEmpty() || panel.mask().contains(button->geometry().center()));
        }
        EXPECT_LT(view.modeButton().x(), view.recordButton().x());
        EXPECT_LT(view.recordButton().x(), view.expandButton().x());
        // On screen, each button's white glyph on the dark capsule.
        for (PillButton* button : buttons) {
            const QRect area(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(test::waitUntil([&] {
                // Window 0 is the whole screen, so this reads what the server really shows, after
                // any cut, and not what the widget would paint. One pixel with a grey value above
                // 200 is enough, and polling gives the glyph time to appear.
                const QImage shot = QGuiApplication::primaryScreen()
                                        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                        .toImage();
                for (int y = 0; y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x)
                        if (qGray(shot.pixel(x, y)) > 200)
                            return true;
                return false;
            })) << button->accessibleName().toStdString()
                << " is not drawn";
        }

        // A pointer resting on a button is still over the pill.
        pointer(view.expandButton().mapToGlobal(view.expandButton().rect().center()));
        EXPECT_TRUE(test::waitUntil([&] { return view.expandButton().isHovered(); }));
        // The target size is where the animation is heading, so a shrink that had only just begun
        // would show here at once.
        EXPECT_EQ(view.targetCapsuleRect().size(), QSizeF(144, 40));

        pointer(screen.center());
        ASSERT_TRUE(test::waitUntil([&] { return view.capsuleRect().size() == QSizeF(45, 8); }));
        // A button counts as gone when it is either hidden or no longer revealed.
        for (PillButton* button : buttons)
            EXPECT_TRUE(test::waitUntil([&] { return !button->isVisible() || !button->isRevealed(); }));
        // The recorder was given the address of this pass's compositor, so it has to go before the
        // compositor does at the end of the pass.
        recorder.reset();
    }
}
