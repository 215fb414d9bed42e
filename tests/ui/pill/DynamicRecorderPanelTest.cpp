/*
 * Presses, holds and drags the recorder pill with synthesised mouse events and checks which
 * notifications come out, in what order, and which snap point is recorded. A press starts a hold
 * timer; passing the hold time turns it into a drag, and letting go snaps the pill to a place
 * whose id reaches the state. These delays run on real time, so the tests wait with qWait. A last
 * test looks at the colour the bare panel paints when nothing composes the desktop.
 */
#include "ui/pill/DynamicRecorderPanel.h"
#include "PillFakes.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/pill/DynamicRecorder.h"
#include "ui/pill/PillView.h"
#include "ui/pill/RecorderPillState.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::FakeMeeting;
using velm::test::ManualScheduler;
using velm::test::PostedNotifications;

namespace {

// The order matters, as the tests refer to these by index: 0 press began, 1 press ended, 2 drag
// started, 3 drag ended.
const QStringList kPanelNotifications{QString::fromLatin1(DynamicRecorderPanel::kPressBegan),
                                      QString::fromLatin1(DynamicRecorderPanel::kPressEnded),
                                      QString::fromLatin1(DynamicRecorderPanel::kDidStartDragging),
                                      QString::fromLatin1(DynamicRecorderPanel::kDidEndDragging)};

struct PanelFixture : ::testing::Test {
    RecorderPillState state;
    FakeMeeting meeting;
    NotificationCenter bus;
    ManualScheduler time;
    QList<QRectF> screens{QRectF(0, 0, 1440, 875)};
    std::vector<qint64> stored;
    std::unique_ptr<DynamicRecorder> recorder;
    // Plays the physical button. Synthesised events do not move a real one, so the panel asks this
    // through the button probe.
    bool buttonDown = true;

    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so the bodies can rely on the recorder
        // having been built.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            GTEST_SKIP() << "pointer events are synthesised off screen";
        QObject::connect(&state, &RecorderPillState::snapPointChosen, [this](qint64 id) { stored.push_back(id); });
        recorder = std::make_unique<DynamicRecorder>(
            DynamicRecorder::Dependencies{state, meeting, bus, time, [this] { return screens; }, nullptr, nullptr});
        // The stored id must be set before show(), which places the pill. Showing may report a
        // point as chosen, so the list is cleared at the end and holds just what the test causes.
        state.setSnapPointID(20);
        recorder->show();
        recorder->panel()->setButtonProbe([this] { return buttonDown; });
        stored.clear();
    }
    DynamicRecorderPanel& panel() { return *recorder->panel(); }
    QWidget& view() { return *recorder->view(); }
    QPoint body() { return recorder->view()->targetCapsuleRect().center().toPoint(); }
};

} // namespace

TEST_F(PanelFixture, QuickClickIsAClickAndRecordsNothing)
{
    PostedNotifications posted(bus, kPanelNotifications);
    QTest::mousePress(&view(), Qt::LeftButton, {}, body());
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, body(), 50);
    // Waits on after the release, so that a hold timer left running would have time to start a
    // drag.
    QTest::qWait(350);
    EXPECT_EQ(posted.names(), (QStringList{kPanelNotifications.at(0), kPanelNotifications.at(1)}));
    EXPECT_FALSE(panel().isDraggingPanel());
    EXPECT_FALSE(panel().isUserInteracting());
    EXPECT_TRUE(stored.empty());
}

TEST_F(PanelFixture, HoldStartsADragThatSnapsWhereItIsReleased)
{
    PostedNotifications posted(bus, kPanelNotifications);
    const QPoint start = body();
    QTest::mousePress(&view(), Qt::LeftButton, {}, start);
    QTest::qWait(DynamicRecorderPanel::kHoldMs + 100);
    ASSERT_TRUE(panel().isDraggingPanel());
    // Toward the bottom-right corner of the screen.
    const SnapPoint target = *SnapPoints::withId(SnapPoints::forScreen(screens.first()), 70);
    // The pill is brought 30 to the left of the target and 20 below it. Ending on point 70
    // therefore takes a snap, not an exact drop.
    const QPoint travel = QPoint(int(target.x), int(target.y)) - panel().pos() + QPoint(-30, 20);
    // Built by hand so that the global position moves by the travel while the local one stays at
    // the grab point.
    QMouseEvent move(QEvent::MouseMove, QPointF(start), QPointF(panel().mapToGlobal(start) + travel), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view(), &move);
    EXPECT_NE(panel().pos(), QPoint(0, 0));
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, start);
    QTest::qWait(50);
    const QStringList names = posted.names();
    ASSERT_GE(names.size(), 4);
    // The press ends before the drag does: listeners hear drag started, press ended, drag ended.
    // The names are counted from the end, with press began somewhere before them.
    EXPECT_EQ(names.mid(names.size() - 3),
              (QStringList{kPanelNotifications.at(2), kPanelNotifications.at(1), kPanelNotifications.at(3)}));
    EXPECT_EQ(stored, std::vector<qint64>{70});
    EXPECT_EQ(state.activeSnapPoint()->id, 70);
}

TEST_F(PanelFixture, ReleaseLostOutsideIsCaughtAndTheLateReleaseSwallowed)
{
    PostedNotifications posted(bus, kPanelNotifications);
    QTest::mousePress(&view(), Qt::LeftButton, {}, body());
    QTest::qWait(DynamicRecorderPanel::kHoldMs + 100);
    ASSERT_TRUE(panel().isDraggingPanel());
    buttonDown = false;
    // The panel looks at the button every kReleaseWatchMs, so three periods leave room for a late
    // timer.
    QTest::qWait(DynamicRecorderPanel::kReleaseWatchMs * 3);
    EXPECT_FALSE(panel().isDraggingPanel());
    const int endsBefore = int(posted.names().count(kPanelNotifications.at(1)));
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, body());
    // The drag was already finished by the watch. The late release must add no second press-ended,
    // and the single stored point below shows it did not snap again.
    EXPECT_EQ(int(posted.names().count(kPanelNotifications.at(1))), endsBefore);
    EXPECT_EQ(stored.size(), 1u);
}

// Where nothing composes, the window under the pill is the pill's own dark:
// the part of the cut the body has not grown into yet is no light stadium.
TEST(DynamicRecorderPanelLooks, WithoutACompositorTheCutShowsThePillsDarkNotTheWindowColour)
{
    NotificationCenter bus;
    auto* watch = new SettableCompositorWatch(false);
    CompositorStatus compositor{std::unique_ptr<CompositorWatch>(watch)};
    QPalette light(QColor(0xF6, 0xF6, 0xF6), QColor(0xEC, 0xEC, 0xEC));
    DynamicRecorderPanel panel(bus, [] { return QList<QRectF>{QRectF(0, 0, 1280, 800)}; });
    panel.setPalette(light);
    panel.resize(240, 160);
    // The panel follows the compositor before it is given a region to show, so the region is
    // applied as a cut.
    panel.followCompositor(compositor);
    panel.setVisibleRegion(QRegion(60, 40, 120, 40, QRegion::Ellipse));
    ASSERT_TRUE(panel.drawsOpaque());
    const QImage picture = panel.grab().toImage();
    // The ellipse spans 60 to 180 across and 40 to 80 down, so (120, 60) is its centre. The light
    // palette would give a lightness above 0.9 there.
    const QColor inside = picture.pixelColor(120, 60);
    EXPECT_LT(inside.lightnessF(), 0.2) << "the cut shows " << inside.name().toStdString();
}
