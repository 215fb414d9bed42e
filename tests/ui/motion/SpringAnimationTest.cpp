/*
 * Sets the time of spring animations by hand, so most values are checked without an event loop,
 * and then checks how reduced motion cuts springs short. ReducedMotion is a single shared object,
 * so the test that gives it a source also takes it away again.
 */
#include "ui/motion/SpringAnimation.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/motion/ReducedMotion.h"

#include <QColor>
#include <QPointF>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velm;

TEST(SpringAnimation, RunsForTheSettlingTimeAndEndsOnTheValue)
{
    SpringAnimation animation(0.3, 0.82);
    animation.setStartValue(0.0);
    animation.setEndValue(100.0);
    // Rounded up to whole milliseconds, so the run never ends before the curve has settled: 0.5004
    // s becomes 501 ms.
    EXPECT_EQ(animation.duration(), int(std::ceil(animation.curve().settlingDuration() * 1000)));
    animation.setCurrentTime(animation.duration() / 4);
    const double early = animation.currentValue().toDouble();
    // The curve takes seconds and gives the share of the way covered, here scaled by the distance
    // of 100.
    EXPECT_NEAR(early, 100 * animation.curve().value(animation.duration() / 4 / 1000.0), 1e-9);
    animation.setCurrentTime(animation.duration());
    EXPECT_EQ(animation.currentValue().toDouble(), 100.0);
}

TEST(SpringAnimation, UnderDampedValuesOvershoot)
{
    SpringAnimation animation(0.4, 0.4);
    animation.setStartValue(QPointF(0, 0));
    animation.setEndValue(QPointF(100, 50));
    double highest = 0;
    for (int t = 0; t <= animation.duration(); t += 5) {
        animation.setCurrentTime(t);
        highest = std::max(highest, animation.currentValue().toPointF().x());
    }
    // More than a tenth beyond the target of 100.
    EXPECT_GT(highest, 110);
}

TEST(SpringAnimation, ColoursStayInRange)
{
    // This spring swings past white, where unclamped colour channels would leave their range and
    // make the colour invalid.
    SpringAnimation animation(0.4, 0.3);
    animation.setStartValue(QColor(Qt::black));
    animation.setEndValue(QColor(Qt::white));
    for (int t = 0; t <= animation.duration(); t += 10) {
        animation.setCurrentTime(t);
        EXPECT_TRUE(animation.currentValue().value<QColor>().isValid());
    }
}

TEST(ReducedMotion, FollowsTheDesktopAndSkipsSpringsThatHonourIt)
{
    ScriptedMotionPreference preference(true);
    ReducedMotion& reduced = ReducedMotion::shared();
    // Watches from before the source is set, so the count of 1 also shows that a source with
    // animations enabled reports no change.
    QSignalSpy changes(&reduced, &ReducedMotion::changed);
    reduced.setSource(&preference);
    EXPECT_FALSE(reduced.isOn());
    preference.setAnimationsEnabled(false);
    EXPECT_TRUE(reduced.isOn());
    EXPECT_EQ(changes.count(), 1);

    SpringAnimation honouring(0.3, 0.82), ignoring(0.3, 0.82);
    honouring.setHonoursReducedMotion(true);
    for (auto* a : {&honouring, &ignoring}) {
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        // The honouring spring jumps to its end value within this call; the other starts to run.
        a->startSpring();
    }
    EXPECT_EQ(honouring.state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(honouring.currentValue().toDouble(), 1.0);
    EXPECT_EQ(ignoring.state(), QAbstractAnimation::Running);

    preference.setAnimationsEnabled(true);
    EXPECT_FALSE(reduced.isOn());
    // The preference is a local object, so the shared one must let go of it before the test
    // returns.
    reduced.setSource(nullptr);
    EXPECT_FALSE(reduced.isOn());
}
