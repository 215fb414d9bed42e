/*
 * Exercises a stepped slider on four levels: its static geometry functions, synthesized mouse
 * events, drag calls that carry their own timestamps, and the accessibility interface. The
 * expected positions fit a track 100 points long, so five stops lie at 0, 25, 50, 75 and 100. A
 * pointer position becomes a fraction of the track, and the nearest stop to that fraction becomes
 * the selected index; what lies past the ends becomes overshoot, which narrows the knob. The
 * stretch test replaces the process-wide motion source and has to put it back before it returns.
 */
#include "ui/content/ToneSlider.h"

#include "../kit/ManualScheduler.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/motion/ReducedMotion.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// The slider's hit area starts 24 points before the track.
QPoint onTrack(qreal x)
{
    // QPoint holds whole pixels, so x loses its fraction here. Negative x is allowed: onTrack(-30)
    // gives -6, left of the widget itself, a place a drag can still reach.
    return QPoint(int(ToneSlider::kHitSlop + x), 12);
}

} // namespace

TEST(ToneSlider, StopsPullAndKnobGeometry)
{
    // The fraction is scaled by stops - 1 and rounded: 0.375 * 4 = 1.5 goes up to 2, while 0.36 *
    // 4 = 1.44 goes down to 1.
    EXPECT_EQ(ToneSlider::stopIndex(0.375, 5), 2); // halfway between stops 1 and 2
    EXPECT_EQ(ToneSlider::stopIndex(0.36, 5), 1);
    // Fractions outside 0..1 end at the first or last stop, so the result is a valid index even
    // for a pointer far off the track.
    EXPECT_EQ(ToneSlider::stopIndex(-3, 5), 0);
    EXPECT_EQ(ToneSlider::stopIndex(7, 5), 4);

    // The first 8 points past either end give no overshoot. Beyond them the values fit 6 * d / (d
    // + 30), with d counted from the end of that dead zone: 138 gives d = 30 and 3, 228 gives d =
    // 120 and 4.8. The sign tells which end is pulled.
    const struct {
        qreal x, fraction, overshoot;
    } pulls[] = {
        {50, 0.5, 0}, {108, 1, 0}, {138, 1, 3}, {-38, 0, -3}, {-8, 0, 0}, {228, 1, 4.8},
    };
    for (const auto& c : pulls) {
        const auto pull = ToneSlider::fractionAndOvershoot(c.x, 100);
        EXPECT_DOUBLE_EQ(pull.fraction, c.fraction) << c.x;
        EXPECT_NEAR(pull.overshoot, c.overshoot, 1e-9) << c.x;
        // The pull approaches 6 without reaching it, however far the pointer goes.
        EXPECT_LT(std::abs(pull.overshoot), 6);
    }
    // The knob loses 5/6 of a point per point of overshoot: 20 - 2.5 = 17.5 at 3, and 20 - 4 = 16
    // at 4.8.
    EXPECT_DOUBLE_EQ(ToneSlider::knobWidth(3), 17.5);
    EXPECT_DOUBLE_EQ(ToneSlider::knobWidth(ToneSlider::fractionAndOvershoot(228, 100).overshoot), 16);
    EXPECT_DOUBLE_EQ(ToneSlider::knobWidth(0), 20);

    EXPECT_EQ(ToneSlider::tickCentres(5, 100), QList<qreal>({25, 50, 75}));
    // The pair is start and length. The fill runs between the middle of the track and the knob, so
    // it is empty at 0.5 and 50 long at both ends, starting at 0 on the left and at 50 on the
    // right.
    EXPECT_EQ(ToneSlider::fillSpan(0.5, 100), std::make_pair(qreal(50), qreal(0)));
    EXPECT_EQ(ToneSlider::fillSpan(0, 100), std::make_pair(qreal(0), qreal(50)));
    EXPECT_EQ(ToneSlider::fillSpan(1, 100), std::make_pair(qreal(50), qreal(50)));
}

TEST(ToneSlider, TicksAreDrawnAtInteriorStops)
{
    ToneSlider slider(5);
    slider.resize(slider.sizeHint());
    slider.setSelectedIndex(2); // empty fill: only ticks on the track
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    slider.setPalette(light);
    QImage image(slider.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    slider.render(&image);
    // Dark ink on white lowers the red channel, so 255 minus red measures how much ink a pixel
    // got. The background has to be white for this, hence the palette and the filled image.
    auto alpha = [&](int x) { return 255 - image.pixelColor(int(ToneSlider::kHitSlop) + x, 12).red(); };
    // Tick at 25 is darker than the bare track at 15; none at the ends.
    EXPECT_GT(alpha(25), alpha(15) + 40);
    // The mirrored pair on the right: a tick at 75 against bare track at 85.
    EXPECT_GT(alpha(75), alpha(85) + 40);
    EXPECT_LT(alpha(2), alpha(25) - 40);
}

TEST(ToneSlider, PressWithLittleTravelIsAClick)
{
    ToneSlider slider(5);
    slider.resize(slider.sizeHint());
    QSignalSpy chosen(&slider, &ToneSlider::selectedIndexChanged);
    // 2 points sideways and far down: a click, selecting the stop nearest
    // the release.
    QTest::mousePress(&slider, Qt::LeftButton, {}, onTrack(73));
    // The press alone already counts as dragging, before the pointer has moved at all.
    EXPECT_TRUE(slider.isDragging());
    // The 9 points downwards do not add to the travel that turns a click into a drag; only the
    // sideways distance matters here.
    QTest::mouseMove(&slider, onTrack(75) + QPoint(0, 9), 10);
    EXPECT_EQ(slider.selectedIndex(), 0); // nothing follows yet
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, onTrack(75) + QPoint(0, 9));
    EXPECT_EQ(slider.selectedIndex(), 3);
    // One click reports one change, not one for the press and another for the release.
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_FALSE(slider.isDragging());

    // A click in the extra width beyond the end selects the end stop.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, onTrack(118));
    EXPECT_EQ(slider.selectedIndex(), 4);

    // A drag follows the nearest stop live and reports the pull.
    QSignalSpy pulls(&slider, &ToneSlider::overshootChanged);
    QTest::mousePress(&slider, Qt::LeftButton, {}, onTrack(90));
    // 40 of 100 points is 0.4 * 4 = 1.6, nearest to stop 2.
    QTest::mouseMove(&slider, onTrack(40), 10);
    EXPECT_EQ(slider.selectedIndex(), 2);
    QTest::mouseMove(&slider, onTrack(-30), 10);
    EXPECT_EQ(slider.selectedIndex(), 0);
    // At -30 the pointer is 22 points past the 8 point dead zone, so the pull is negative while
    // the index stays at 0.
    EXPECT_LT(slider.overshoot(), 0);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, onTrack(-30));
    EXPECT_EQ(slider.overshoot(), 0);
    // At least one report for the pull and one for its return to zero on release.
    EXPECT_GE(pulls.count(), 2);
    EXPECT_EQ(slider.selectedIndex(), 0);
}

TEST(ToneSlider, StretchFollowsSpeedAndRelaxesUnlessMotionIsReduced)
{
    test::ManualScheduler scheduler;
    ScriptedMotionPreference motion(true);
    // The shared object holds a pointer to a local variable, so the source must be taken out again
    // before this test returns.
    ReducedMotion::shared().setSource(&motion);
    {
        ToneSlider slider(5);
        slider.setScheduler(scheduler);
        slider.dragChanged(QPointF(ToneSlider::kHitSlop, 12), {}, 1.0);
        slider.dragChanged(QPointF(ToneSlider::kHitSlop + 10, 12), {10, 0}, 1.01);
        slider.dragChanged(QPointF(ToneSlider::kHitSlop + 20, 12), {20, 0}, 1.02); // 1000 pt/s
        EXPECT_DOUBLE_EQ(slider.stretch(), ToneSlider::kMaxStretch);
        // A sample under a millisecond later only replaces the stored one.
        slider.dragChanged(QPointF(ToneSlider::kHitSlop + 21, 12), {21, 0}, 1.0205);
        EXPECT_DOUBLE_EQ(slider.stretch(), ToneSlider::kMaxStretch);
        // No pointer event arrives from here on: advancing the scheduler is enough to let the
        // stretch fall, partly after 50 ms and fully after 100 ms.
        scheduler.advance(0.05);
        EXPECT_GT(slider.stretch(), 0);
        scheduler.advance(0.05); // 90 ms after the last speed sample
        EXPECT_DOUBLE_EQ(slider.stretch(), 0);
        slider.dragEnded(QPointF(ToneSlider::kHitSlop + 21, 12));
    }
    motion.setAnimationsEnabled(false);
    {
        ToneSlider slider(5);
        slider.setScheduler(scheduler);
        // 20 points every 10 ms is 2000 pt/s, twice the speed that gave the full stretch above.
        // The last sample is at 80, and 0.8 * 4 = 3.2 selects stop 3.
        for (int i = 0; i < 5; ++i)
            slider.dragChanged(QPointF(ToneSlider::kHitSlop + i * 20, 12), {i * 20.0, 0}, 1 + i * 0.01);
        EXPECT_EQ(slider.stretch(), 0);
        EXPECT_EQ(slider.selectedIndex(), 3); // it still follows and selects
        // The scheduler has not been advanced in this block, so the press scale reaches its final
        // value without an animation.
        EXPECT_DOUBLE_EQ(slider.pressScale(), 1.2);
    }
    ReducedMotion::shared().setSource(nullptr);
}

TEST(ToneSlider, AccessibilityStepsAndClamps)
{
    ToneSlider slider(5);
    slider.setAccessibilityValueText(QStringLiteral("Formal"));
    slider.setSelectedIndex(4);
    // Qt caches this interface and owns it, so the test must not delete it.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&slider);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Tone"));
    // The text set by the caller is read out in place of the index 4.
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("Formal"));
    EXPECT_EQ(element->childCount(), 0);
    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    // Already at the last stop: a further step leaves the index alone and does not wrap to 0.
    EXPECT_EQ(slider.selectedIndex(), 4);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(slider.selectedIndex(), 3);
    slider.setSelectedIndex(0);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(slider.selectedIndex(), 0);
    ASSERT_NE(element->valueInterface(), nullptr);
    // The numeric value counts indices from 0, so five stops give a maximum of 4.
    EXPECT_EQ(element->valueInterface()->maximumValue().toInt(), 4);
}

TEST(ToneSlider, TooFewStopsOrNoTrackIgnoresInput)
{
    // One stop or none leaves no interval between stops, since stops - 1 is then not positive; a
    // width of 0 or less leaves no track to take a fraction of.
    for (auto [stops, width] : {std::pair{1, 100.0}, std::pair{0, 100.0}, std::pair{5, 0.0}, std::pair{5, -10.0}}) {
        ToneSlider slider(stops, nullptr, width);
        slider.resize(200, 24);
        QSignalSpy chosen(&slider, &ToneSlider::selectedIndexChanged);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(60, 12));
        QTest::mouseMove(&slider, QPoint(120, 12), 10);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(120, 12));
        // A step made in code must be ignored as well, not just the pointer.
        slider.increment();
        EXPECT_EQ(chosen.count(), 0);
        EXPECT_FALSE(slider.isDragging());
        QImage image(slider.size(), QImage::Format_ARGB32_Premultiplied);
        slider.render(&image); // draws the track alone, no crash
    }
}
