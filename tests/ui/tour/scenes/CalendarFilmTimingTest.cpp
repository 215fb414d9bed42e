/*
 * Checks the numbers behind the calendar film without any widget: where things lie for a given
 * width, and which phase and progress belong to a given time. The layout tests compare worked
 * figures and then the rules that hold at several widths. The motion tests ask for the state at an
 * elapsed time, or set phase and start times by hand to follow the curves. Times are in seconds
 * and are passed in, so nothing here waits.
 */
#include "ui/tour/scenes/CalendarFilmLayout.h"
#include "ui/tour/scenes/CalendarFilmMotion.h"
#include "ui/tour/scenes/MockCalendarWindow.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// The tolerance of 0.01 suits expected values written with two decimals.
void expectRect(const QRectF& rect, qreal x, qreal y, qreal w, qreal h)
{
    EXPECT_NEAR(rect.x(), x, 0.01);
    EXPECT_NEAR(rect.y(), y, 0.01);
    EXPECT_NEAR(rect.width(), w, 0.01);
    EXPECT_NEAR(rect.height(), h, 0.01);
}

TEST(CalendarFilmLayout, TheWorkedExampleAt640Points)
{
    const CalendarFilmLayout layout = CalendarFilmLayout::forWidth(640);
    expectRect(layout.calendarFrame, 16, 36, 608, 397.74);
    EXPECT_NEAR(layout.zoomAnchor.x(), -0.03, 1e-9);
    EXPECT_NEAR(layout.zoomAnchor.y(), 0.61861, 1e-4);
    // This frame and the panel below share their right and bottom edges: 0 + 618 = 318 + 300 and
    // 32 + 234 = 58 + 208 = 266.
    expectRect(layout.spaceFrame, 0, 32, 618, 234);
    expectRect(layout.panelFrame, 318, 58, 300, 208);
    EXPECT_NEAR(layout.popoverFrame.x(), 147.66, 0.01);
    EXPECT_NEAR(layout.popoverFrame.y(), 141.77, 0.01);
    EXPECT_EQ(layout.popoverFrame.size(), QSizeF(236, 116));
    // The anchor lies at 16 - 0.03 × 608 = -2.24 and the calendar's right edge at 624. Zoomed 2.6
    // times, the edge lands at -2.24 + 2.6 × 626.24 = 1625.98.
    EXPECT_NEAR(layout.zoomedCalendarMaxX, 1625.98, 0.01);
    EXPECT_NEAR(layout.windowOverhang, 247, 1e-9);
    // The distance is the zoomed right edge plus the overhang plus 28: 1625.98 + 247 + 28. At 720
    // it is 1837.82 + 185 + 28.
    EXPECT_NEAR(layout.switchDistance(), 1900.98, 0.01);

    const CalendarFilmLayout wide = CalendarFilmLayout::forWidth(720);
    EXPECT_NEAR(wide.windowOverhang, 185, 1e-9);
    EXPECT_NEAR(wide.switchDistance(), 2050.82, 0.01);
    // The overhang shrinks by one point for each point of width, as 887 - width, until it stays at
    // 185. It gets there at 702, so 701 is still just above.
    EXPECT_GT(CalendarFilmLayout::forWidth(701).windowOverhang, 185);
    EXPECT_NEAR(CalendarFilmLayout::forWidth(702).windowOverhang, 185, 1e-9);
}

TEST(CalendarFilmLayout, TheZoomedEventIsCentredAt112ForAnyWidth)
{
    for (const qreal width : {320.0, 480.0, 640.0, 702.0, 900.0, 1280.0}) {
        SCOPED_TRACE(width);
        const CalendarFilmLayout layout = CalendarFilmLayout::forWidth(width);
        const qreal k = layout.calendarScale();
        // eventRect is in the mock window's own coordinates; k scales it and the frame's corner
        // moves it into the film's.
        const QPointF event = layout.calendarFrame.topLeft() + MockCalendarWindow::eventRect().center() * k;
        EXPECT_NEAR(layout.zoomed(event, 1).y(), 112, 1e-9);
        // Progress 0 must leave a point where it is, or the calendar would jump as the zoom
        // starts.
        EXPECT_NEAR(layout.zoomed(event, 0).y(), event.y(), 1e-9);
        // The popover hangs 12 below the zoomed event and 6 right of its edge.
        const QPointF eventBottomLeft =
            layout.calendarFrame.topLeft() + MockCalendarWindow::eventRect().bottomLeft() * k;
        const QPointF zoomedCorner = layout.zoomed(eventBottomLeft, 1);
        // At 640 points the zoomed corner is at about (141.66, 129.77), which gives the popover's
        // (147.66, 141.77).
        EXPECT_NEAR(layout.popoverFrame.x(), zoomedCorner.x() + 6, 1e-9);
        EXPECT_NEAR(layout.popoverFrame.y(), zoomedCorner.y() + 12, 1e-9);
    }
}

TEST(CalendarFilmMotion, PhaseTimesFollowTheDurationScale)
{
    // The unscaled times are 0.9, 1.65, 2.65 and 3.25, each multiplied by 0.25.
    const auto times = CalendarFilmMotion::stepTimes(0.25);
    EXPECT_NEAR(times[0], 0.225, 1e-12);
    EXPECT_NEAR(times[1], 0.4125, 1e-12);
    EXPECT_NEAR(times[2], 0.6625, 1e-12);
    EXPECT_NEAR(times[3], 0.8125, 1e-12);
    EXPECT_NEAR(CalendarFilmMotion::filmDuration(1), 3.25, 1e-12);

    struct Case {
        double elapsed;
        CalendarFilmPhase phase;
        bool clock;
    };
    // The clock runs only while something moves: at 0.3 the zoom lasts until 0.3375, and at 0.7
    // the switch lasts until 0.8125. The other three times fall in phases that need no frames from
    // it.
    for (const Case c : {Case{0.2, CalendarFilmPhase::calendar, false}, Case{0.3, CalendarFilmPhase::zoomed, true},
                         Case{0.5, CalendarFilmPhase::opened, false}, Case{0.7, CalendarFilmPhase::handedOff, true},
                         Case{0.9, CalendarFilmPhase::filled, false}}) {
        SCOPED_TRACE(c.elapsed);
        const CalendarFilmMotion motion = CalendarFilmMotion::at(c.elapsed, 0.25, false);
        EXPECT_EQ(motion.phase, c.phase);
        EXPECT_EQ(motion.clockRunning, c.clock);
    }
    // The zoom and the switch last 0.1125 s and 0.15 s at this scale.
    const CalendarFilmMotion zooming = CalendarFilmMotion::at(0.3, 0.25, false);
    // Progress takes the film's time, not the time since the zoom began, so the start of 0.225 is
    // added.
    EXPECT_LT(zooming.zoomProgress(0.225 + 0.1124), 1);
    EXPECT_DOUBLE_EQ(zooming.zoomProgress(0.225 + 0.1125), 1);
    const CalendarFilmMotion switching = CalendarFilmMotion::at(0.7, 0.25, false);
    EXPECT_LT(switching.switchProgress(0.6625 + 0.1499), 1);
    EXPECT_DOUBLE_EQ(switching.switchProgress(0.6625 + 0.15), 1);
}

TEST(CalendarFilmMotion, ProgressAndBlurCurves)
{
    CalendarFilmMotion motion;
    motion.phase = CalendarFilmPhase::handedOff;
    // Both movements start at 0, so t is also the time since each start.
    motion.zoomedAt = 0;
    motion.switchedAt = 0;
    struct Case {
        double t;
        double zoom;
        double progress;
        double blur;
    };
    // u = t / 0.45 for the zoom and t / 0.6 for the switch.
    const Case cases[] = {
        {-0.1, 0, 0, 0},
        {0, 0, 0, 0},
        {0.15, 1 - std::pow(1 - 0.15 / 0.45, 3), 4 * 0.25 * 0.25 * 0.25, 14.0 * 12 * 0.0625 / 3},
        {0.3, 1 - std::pow(1 - 0.3 / 0.45, 3), 0.5, 14},
        {0.45, 1, 1 - std::pow(2 - 1.5, 3) / 2, 14.0 * 3 * 0.25 / 3},
        {0.6, 1, 1, 0},
        {5, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(motion.zoomProgress(c.t), c.zoom, 1e-12);
        EXPECT_NEAR(motion.switchProgress(c.t), c.progress, 1e-12);
        EXPECT_NEAR(motion.switchBlur(c.t), c.blur, 1e-12);
    }
    // Pinned in the distant past: at the end, without blur.
    motion.enterStep(3, 1);
    EXPECT_EQ(motion.phase, CalendarFilmPhase::filled);
    EXPECT_DOUBLE_EQ(motion.switchProgress(2), 1);
    EXPECT_DOUBLE_EQ(motion.switchBlur(2), 0);
    // No start: 0 before the hand-off, 1 from it on.
    CalendarFilmMotion unstarted;
    EXPECT_DOUBLE_EQ(unstarted.switchProgress(1), 0);
    unstarted.phase = CalendarFilmPhase::filled;
    // Without a start time the phase alone decides, so a film that cuts to its end still counts as
    // switched.
    EXPECT_DOUBLE_EQ(unstarted.switchProgress(1), 1);
    EXPECT_DOUBLE_EQ(unstarted.switchBlur(1), 0);
}

TEST(CalendarFilmMotion, ReducedMotionHoldsTheCalendarThenCutsToTheEnd)
{
    for (const double elapsed : {0.0, 0.5, 1.19}) {
        const CalendarFilmMotion motion = CalendarFilmMotion::at(elapsed, 1, true);
        EXPECT_EQ(motion.phase, CalendarFilmPhase::calendar);
    }
    const CalendarFilmMotion end = CalendarFilmMotion::at(1.2, 1, true);
    EXPECT_EQ(end.phase, CalendarFilmPhase::filled);
    EXPECT_FALSE(end.switchedAt.has_value());
    EXPECT_DOUBLE_EQ(end.switchProgress(1.3), 1);
    // The zoom, unlike the switch, stays at 0 without a start time, even in the last phase.
    EXPECT_DOUBLE_EQ(end.zoomProgress(1.3), 0);
    EXPECT_DOUBLE_EQ(end.switchBlur(1.3), 0);

    EXPECT_EQ(calendarFilmPhase(3), CalendarFilmPhase::handedOff);
    // The five phases are numbered 0 to 4; a number outside that range gives no phase instead of
    // the nearest one.
    EXPECT_FALSE(calendarFilmPhase(5).has_value());
    EXPECT_FALSE(calendarFilmPhase(-1).has_value());
}

} // namespace
} // namespace velm
