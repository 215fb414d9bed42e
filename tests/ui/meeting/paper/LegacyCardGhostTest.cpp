/*
 * Drives a LegacyCardGhost widget with a scripted clock and pointer, so that springs and timeouts
 * play out without real waiting. Time moves only when run() steps the clock, and each step ends in
 * a tick() on the ghost. The timed tests run to just short of a deadline, then just past it, and
 * compare the counters the callbacks raise.
 */
#include "platform/fake/ScriptedPointerQuery.h"
#include "ui/meeting/paper/LegacyCardGhost.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace velm;

namespace {

struct Fixture {
    double now = 100;
    ScriptedPointerQuery pointer;
    QImage snapshot{200, 120, QImage::Format_ARGB32_Premultiplied};
    LegacyCardGhost ghost;
    int completions = 0;
    int strandings = 0;

    // Members are built in declaration order, so the clock, pointer and picture exist before the
    // ghost that uses them. The comma expression paints the snapshot white before handing it over.
    explicit Fixture(QPointF grab = {0.5, 0.5})
        : ghost((snapshot.fill(Qt::white), snapshot), QRectF(300, 200, 200, 120), grab, [this] { return now; },
                &pointer)
    {
        pointer.state.primaryDown = true;
        ghost.onStranded = [this] { ++strandings; };
    }
    // Runs the ghost's clock forward in 120 Hz steps.
    void run(double seconds, QPointF velocity = {})
    {
        // Rounds to whole steps, so the time run can differ from the request by up to 1/240 s:
        // 0.99 s becomes 119 steps, or 0.992 s.
        const int steps = int(std::lround(seconds * 120));
        for (int i = 0; i < steps; ++i) {
            now += 1.0 / 120;
            // The position follows from the time since the clock's start at 100. Without a
            // velocity no move is sent, which lets tests count time without moves.
            if (!velocity.isNull() && !ghost.isFlying())
                ghost.move(QRectF(QPointF(300, 200) + velocity * (now - 100), QSizeF(200, 120)));
            ghost.tick();
        }
    }
};

} // namespace

TEST(LegacyCardGhost, WindowGrowsAroundTheCard)
{
    Fixture f;
    // The card's diagonal, sqrt(200² + 120²) = 233.24, plus 24.
    EXPECT_NEAR(f.ghost.grow(), 257.24, 0.005);
    EXPECT_NEAR(f.ghost.windowRect().left(), 300 - 257.24, 0.005);
    EXPECT_NEAR(f.ghost.windowRect().width(), 200 + 2 * 257.24, 0.01);
    EXPECT_TRUE(f.ghost.isVisible());
    EXPECT_TRUE(f.ghost.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(f.ghost.windowFlags() & Qt::WindowTransparentForInput);
}

TEST(LegacyCardGhost, LeansAgainstTheMotion)
{
    // Grabbed at the top and pulled right: the card leans clockwise (negative).
    Fixture top({0.5, 1});
    // The grab's y counts from the bottom up, so 1 is the top edge.
    top.run(0.5, {1000, 0});
    EXPECT_NEAR(top.ghost.tilt() * 180 / M_PI, -5, 0.3);
    Fixture bottom({0.5, 0});
    bottom.run(0.5, {1000, 0});
    EXPECT_NEAR(bottom.ghost.tilt() * 180 / M_PI, 5, 0.3);
}

TEST(LegacyCardGhost, StrandedOnlyWithTheButtonUpAndASecondWithoutMoves)
{
    Fixture f;
    f.run(2); // the button held: never stranded
    EXPECT_EQ(f.strandings, 0);
    f.ghost.move(QRectF(310, 200, 200, 120));
    f.pointer.state.primaryDown = false;
    f.run(0.99);
    EXPECT_EQ(f.strandings, 0);
    EXPECT_TRUE(f.ghost.isVisible());
    // Six more steps bring the idle time to 125/120 = 1.042 s.
    f.run(0.05);
    EXPECT_EQ(f.strandings, 1);
    EXPECT_FALSE(f.ghost.isVisible());
    f.run(2);
    EXPECT_EQ(f.strandings, 1);
}

TEST(LegacyCardGhost, FlyBackCompletesOnceWhenTheSpringsSettle)
{
    Fixture f;
    f.run(0.2, {800, 300});
    f.ghost.flyBack(QRectF(40, 50, 100, 60), [&] { ++f.completions; });
    const double settle = f.ghost.flightDuration();
    EXPECT_GT(settle, 0.3);
    f.ghost.move(QRectF(900, 900, 200, 120)); // ignored while flying
    // Adding 100 makes a wrongly run callback stand out from the expected count of 1.
    f.ghost.vanish([&] { f.completions += 100; }); // ignored too
    f.run(settle - 0.02);
    EXPECT_EQ(f.completions, 0);
    f.run(0.05);
    EXPECT_EQ(f.completions, 1);
    f.pointer.state.primaryDown = false;
    // Three seconds with the button up would strand a resting ghost, but not one whose flight has
    // ended.
    f.run(3);
    EXPECT_EQ(f.completions, 1);
    EXPECT_EQ(f.strandings, 0);
}

TEST(LegacyCardGhost, VanishCompletesOnceAfterAFifthOfASecond)
{
    Fixture f;
    f.ghost.vanish([&] { ++f.completions; });
    // 23 steps make 0.192 s; the two steps that follow reach 0.208 s.
    f.run(0.19);
    EXPECT_EQ(f.completions, 0);
    f.run(0.02);
    EXPECT_EQ(f.completions, 1);
    f.run(1);
    EXPECT_EQ(f.completions, 1);
}

TEST(LegacyCardGhost, CloseRunsNoCallback)
{
    Fixture f;
    f.ghost.flyBack(QRectF(40, 50, 200, 120), [&] { ++f.completions; });
    f.ghost.close();
    EXPECT_FALSE(f.ghost.isVisible());
    f.run(2);
    EXPECT_EQ(f.completions, 0);
}

TEST(LegacyCardGhost, PaintsTheSnapshotOverItsShadowOnAClearWindow)
{
    Fixture f;
    f.snapshot.fill(QColor(20, 120, 220));
    LegacyCardGhost ghost(f.snapshot, QRectF(300, 200, 200, 120), {0.5, 0.5}, [&] { return f.now; }, &f.pointer);
    ghost.tick();
    const QImage picture = ghost.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const double g = ghost.grow();
    // The card starts grow() inside the window on both axes, so its centre lies at g + 100, g +
    // 60.
    const QColor centre = picture.pixelColor(int(g + 100), int(g + 60));
    EXPECT_EQ(centre, QColor(20, 120, 220));
    EXPECT_EQ(picture.pixelColor(2, 2).alpha(), 0);
    // The shadow shows just below the card, faint.
    const int below = picture.pixelColor(int(g + 100), int(g + 120 + 8)).alpha();
    EXPECT_GT(below, 0);
    EXPECT_LT(below, 80);
}
