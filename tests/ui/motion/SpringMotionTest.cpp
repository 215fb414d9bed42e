/*
 * Steps spring-driven panels and views by hand and compares them with states computed straight
 * from the physics library. A mover keeps a destination and, while moving, a position with its
 * velocity; moveCenter() and follow() set the destination, and stepMotion() advances the state by
 * one time step. SpringMotionLayer works differently: animateTo() computes the whole trajectory
 * ahead and plays it as an animation, and the motion clock tells how far a run has come when a new
 * target arrives.
 */
#include "ui/motion/MotionClock.h"
#include "ui/motion/SpringMotionLayer.h"
#include "ui/motion/SpringMotionPanel.h"

#include <springs/SpringMotionPhysics.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QRectF>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Goes through QRectF because QRect::center() rounds to whole pixels: for x = 100 and a width of
// 200 it gives 199, not 200.
QPointF centreOf(const QWidget& w)
{
    return QRectF(w.geometry()).center();
}

/// Steps by hand until the mover rests; returns the number of steps.
int settle(SpringMotionMover& mover, int limit = 5000)
{
    // The limit keeps a spring that never rests from hanging the test. The loop then ends with the
    // mover still moving, so callers that care check isMoving() themselves.
    int steps = 0;
    while (mover.isMoving() && steps < limit) {
        mover.stepMotion();
        ++steps;
    }
    return steps;
}

struct SpringClock {
    double now = 100;
    SpringClock()
    {
        setMotionClockForTesting([this] { return now; });
    }
    ~SpringClock() { setMotionClockForTesting({}); }
};

} // namespace

TEST(SpringMotionPanel, GlidesToTheDestinationOnTheSpring)
{
    SpringMotionPanel panel;
    panel.setGeometry(100, 100, 200, 100); // centre (200, 150)
    panel.setConfiguration(springs::kPanelSpring);
    panel.moveCenter({600, 450});
    ASSERT_TRUE(panel.mover().isMoving());

    // Each step is the spring's own, rounded to whole pixels on screen.
    const springs::SpringMotionPhysics physics(springs::kPanelSpring, springs::kWindowTimeStep);
    // Starts at the panel's centre with no speed, as the panel does.
    springs::SpringMotionState expected{{200, 150}, {0, 0}};
    for (int i = 0; i < 10; ++i) {
        panel.mover().stepMotion();
        expected = physics.nextState(expected, {600, 450});
        // The reference is never rounded. Staying within half a pixel at each step therefore shows
        // that the mover keeps its own exact state and does not start again from the rounded
        // window position.
        EXPECT_NEAR(centreOf(panel).x(), expected.position.x, 0.5);
        EXPECT_NEAR(centreOf(panel).y(), expected.position.y, 0.5);
    }
    settle(panel.mover());
    EXPECT_FALSE(panel.mover().isMoving());
    EXPECT_NEAR(centreOf(panel).x(), 600, 1);
    EXPECT_NEAR(centreOf(panel).y(), 450, 1);
    EXPECT_EQ(panel.mover().destinationPoint(), QPointF(600, 450));
    // There is no state once the panel rests, so it may be dereferenced only while moving.
    EXPECT_FALSE(panel.mover().currentMotionState());
}

TEST(SpringMotionPanel, MoveToTheCurrentCentreStopsAtOnce)
{
    SpringMotionPanel panel;
    panel.setGeometry(100, 100, 200, 100);
    panel.moveCenter({200, 150});
    // The destination equals the centre, so a single step is enough to find that there is nothing
    // to do.
    panel.mover().stepMotion();
    EXPECT_FALSE(panel.mover().isMoving());
    EXPECT_EQ(panel.geometry(), QRect(100, 100, 200, 100));
}

TEST(SpringMotionPanel, NewDestinationKeepsTheVelocity)
{
    SpringMotionPanel panel;
    panel.setGeometry(0, 0, 100, 100);
    panel.moveCenter({1000, 50});
    for (int i = 0; i < 20; ++i)
        panel.mover().stepMotion();
    // A copy, since the steps below change the mover's state.
    const auto before = *panel.mover().currentMotionState();
    ASSERT_GT(before.velocity.horizontal, 100);
    panel.moveCenter({50, 50}); // back where it came from
    panel.mover().stepMotion();
    const auto after = *panel.mover().currentMotionState();
    // Still heading right for a moment: the speed carried over.
    EXPECT_GT(after.position.x, before.position.x);
    // The pull back to the left already slows the panel, while its position still grows.
    EXPECT_LT(after.velocity.horizontal, before.velocity.horizontal);
}

TEST(SpringMotionPanel, ConfigurationChangeMidMotionHasNoJump)
{
    SpringMotionPanel a, b;
    // Both panels take the same five steps, so any later difference comes from the new
    // configuration of b alone.
    for (auto* p : {&a, &b}) {
        p->setGeometry(0, 0, 100, 100);
        p->moveCenter({800, 50});
        for (int i = 0; i < 5; ++i)
            p->mover().stepMotion();
    }
    b.setConfiguration(springs::kPanelSpring);
    const auto stateA = *a.mover().currentMotionState();
    const auto stateB = *b.mover().currentMotionState();
    EXPECT_EQ(stateA.position, stateB.position);
    a.mover().stepMotion();
    b.mover().stepMotion();
    // The new spring takes over from the same state: one step of it, no reset.
    const auto expected =
        springs::SpringMotionPhysics(springs::kPanelSpring, springs::kWindowTimeStep).nextState(stateB, {800, 50});
    EXPECT_EQ(b.mover().currentMotionState()->position, expected.position);
    // From the same state, one step of the new spring carries b further than the default one
    // carries a.
    EXPECT_GT(centreOf(b).x(), centreOf(a).x());
}

TEST(SpringMotionPanel, FollowsTheLastAnchorWindow)
{
    QWidget first, second;
    first.setGeometry(0, 0, 300, 200);
    second.setGeometry(1000, 500, 300, 200);
    first.show(); // moves of hidden windows are only reported once they show
    second.show();
    SpringMotionPanel panel;
    panel.setGeometry(0, 0, 100, 40);
    const QPointF offset(0, -150);
    // Reads the anchor's geometry at the time of the call. For a centre of (150, 100) the
    // destination is (150, -50).
    auto heading = [&](const QWidget& anchor) { return QRectF(anchor.geometry()).center() + offset; };
    panel.follow(&first, offset);
    EXPECT_EQ(panel.mover().destinationPoint(), heading(first));
    panel.follow(&second, offset);
    EXPECT_EQ(panel.mover().destinationPoint(), heading(second));

    first.move(10, 10); // no longer observed
    EXPECT_EQ(panel.mover().destinationPoint(), heading(second));
    second.move(900, 500);
    // Kept as a value because the anchor moves once more after stopFollowing(), and the
    // destination must then stay here.
    const QPointF moved = heading(second);
    EXPECT_EQ(panel.mover().destinationPoint(), moved);
    EXPECT_TRUE(panel.mover().isMoving());

    panel.stopFollowing();
    second.move(0, 0);
    EXPECT_EQ(panel.mover().destinationPoint(), moved);
}

TEST(SpringMotionPanel, DraggingAnAnchoredPanelPausesTheSpring)
{
    QWidget anchor;
    anchor.setGeometry(0, 0, 300, 200);
    SpringMotionPanel panel;
    panel.setGeometry(500, 500, 100, 40);
    panel.mover().setMovableByWindowBackground(true);
    // The panel's centre is far from the anchor's, so following sets it moving at once.
    panel.follow(&anchor, {0, 0});
    ASSERT_TRUE(panel.mover().isMoving());

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(505, 505), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent() delivers directly, so the effect can be checked on the next line and the panel
    // need not be shown.
    QCoreApplication::sendEvent(&panel, &press);
    EXPECT_FALSE(panel.mover().isMoving());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(505, 505), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &release);
    EXPECT_TRUE(panel.mover().isMoving());

    // A panel that follows nothing ignores the mouse.
    SpringMotionPanel loose;
    loose.mover().setMovableByWindowBackground(true);
    loose.moveCenter({900, 900});
    // The same press that stopped the anchored panel leaves this one moving.
    QCoreApplication::sendEvent(&loose, &press);
    EXPECT_TRUE(loose.mover().isMoving());
}

TEST(SpringMotionView, ReportsPositionsWithoutMoving)
{
    QWidget parent;
    parent.resize(800, 600);
    SpringMotionView view(&parent);
    view.setGeometry(10, 10, 20, 20);
    std::vector<QPointF> reported;
    // The view hands its positions to this callback and leaves its own geometry alone, as the last
    // check shows.
    view.setOnPositionUpdate([&](QPointF p) { reported.push_back(p); });
    view.moveCenter({400, 20});
    settle(view.mover());
    ASSERT_GT(reported.size(), 10u);
    EXPECT_NEAR(reported.back().x(), 400, 1);
    EXPECT_EQ(view.geometry(), QRect(10, 10, 20, 20));
}

TEST(SpringMotionLayer, KeyFramesFollowTheTrajectory)
{
    SpringClock clock;
    QWidget parent;
    parent.resize(800, 600);
    QWidget child(&parent);
    child.setGeometry(0, 0, 20, 20); // centre (10, 10)
    SpringMotionLayer layer(&child);

    // The child's centre is already there, so the trajectory is empty and the animation has no
    // length.
    layer.animateTo({10, 10});
    EXPECT_TRUE(layer.motionStates().empty());
    EXPECT_EQ(layer.animation()->duration(), 0);
    EXPECT_EQ(child.pos(), QPoint(0, 0));

    layer.animateTo({310, 10});
    const auto& states = layer.motionStates();
    ASSERT_GT(states.size(), 100u);
    // One state per millisecond, so the number of states is also the duration.
    EXPECT_EQ(layer.animation()->duration(), int(states.size()));
    layer.animation()->setCurrentTime(layer.animation()->duration());
    // The child is 20 wide, so its centre lies 10 to the right of its position.
    EXPECT_NEAR(child.pos().x() + 10, states.back().position.x, 1);

    // A new destination mid-way continues from the state reached then, with its speed.
    child.move(0, 0);
    layer.animateTo({310, 10});
    // A copy, because the next animateTo() replaces the layer's states.
    const auto first = layer.motionStates();
    // Half a step past state 50, so a rounding error in the clock cannot make it state 49 or 51.
    clock.now += 0.0505; // 50.5 states in
    layer.animateTo({310, 300});
    const auto& second = layer.motionStates();
    // A trajectory begins one step after the state it continues from, so its front is compared
    // with the successor of state 50 and not with state 50 itself.
    const auto next =
        springs::SpringMotionPhysics(layer.configuration(), springs::kLayerTimeStep).nextState(first[50], {310, 300});
    EXPECT_NEAR(second.front().position.x, next.position.x, 1e-9);
    EXPECT_NEAR(second.front().velocity.horizontal, next.velocity.horizontal, 1e-9);
}
