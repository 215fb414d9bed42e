/*
 * Runs the ghost's motion against a hand-driven clock and a scripted mouse button, without a
 * window. The fixture advances the time, optionally moves the hand, and ticks the ghost; the
 * checks then read window origin, look, sheet and callback counts. A ghost ends by being stranded,
 * flying back or vanishing, and its end must be reported exactly once whatever is called
 * afterwards.
 */
#include "platform/fake/ScriptedPointerQuery.h"
#include "ui/meeting/paper/PaperGhostMotion.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

struct GhostFixture {
    double now = 50;
    ScriptedPointerQuery pointer;
    // The clock lambda captures this and the ghost gets the address of pointer, so a fixture must
    // stay where it was built. The grab in the card's middle puts the hand at (500, 360).
    PaperGhostMotion ghost{QRectF(400, 300, 200, 120), {0.5, 0.5}, [this] { return now; }, &pointer, 1};
    int completions = 0;
    int strandings = 0;
    GhostFixture()
    {
        pointer.state.primaryDown = true;
        ghost.onStranded = [this] { ++strandings; };
    }
    // 60 refreshes a second; with `velocity` the hand moves each refresh.
    int run(double seconds, QPointF velocity = {})
    {
        int draws = 0;
        // Rounding gives whole refreshes: 0.98 s becomes 59 ticks, or 0.983 s.
        for (int i = 0; i < int(std::lround(seconds * 60)); ++i) {
            now += 1.0 / 60;
            if (!velocity.isNull())
                ghost.move(QRectF(QPointF(400, 300) + velocity * (now - 50), QSizeF(200, 120)));
            if (ghost.tick() == PaperGhostMotion::Tick::Draw)
                ++draws;
        }
        return draws;
    }
};

} // namespace

TEST(PaperGhostMotion, WindowIsASquareAroundTheHandThatMovesOnlyNearItsEdge)
{
    GhostFixture f;
    EXPECT_EQ(f.ghost.margin(), 278);
    EXPECT_EQ(f.ghost.side(), 1036);
    EXPECT_EQ(f.ghost.windowOrigin(), QPointF(500 - 518, 360 - 518));
    EXPECT_EQ(f.ghost.handInWindow(), QPointF(518, 518));
    const QPointF origin = f.ghost.windowOrigin();
    f.run(0.25, {400, 0}); // 100 points: inside the band
    EXPECT_EQ(f.ghost.windowOrigin(), origin);
    // The hand starts in the middle of a free range of 480 points, so it may go 240 either way:
    // 100 points leave the window alone, 300 in total do not.
    f.run(0.5, {400, 0}); // 300 points: past it
    EXPECT_NE(f.ghost.windowOrigin(), origin);
    EXPECT_EQ(f.ghost.windowOrigin().x(), std::round(f.ghost.windowOrigin().x()));
}

TEST(PaperGhostMotion, LiftTurnsTheCardIntoASheet)
{
    GhostFixture f;
    EXPECT_EQ(f.ghost.look().cornerRadius, 9);
    EXPECT_EQ(f.ghost.look().shadowOpacity, 0.14);
    f.run(0.2);
    // 0.2 s is inside the 0.35 s lift and 0.4 s is past it, so the radius is first in between and
    // then exactly 0.
    EXPECT_GT(f.ghost.look().cornerRadius, 0);
    EXPECT_LT(f.ghost.look().cornerRadius, 9);
    f.run(0.2);
    EXPECT_EQ(f.ghost.look().cornerRadius, 0);
    EXPECT_EQ(f.ghost.look().shadowOpacity, 0);
}

TEST(PaperGhostMotion, StrandedOnlyWithTheButtonUpAndASecondWithoutMoves)
{
    GhostFixture f;
    f.run(2);
    EXPECT_EQ(f.strandings, 0);
    // The move restarts the silence at 52 s. Without it the two quiet seconds above would already
    // strand the ghost at the first tick with the button up.
    f.ghost.move(QRectF(410, 300, 200, 120));
    f.pointer.state.primaryDown = false;
    f.run(0.98);
    EXPECT_EQ(f.strandings, 0);
    // Three more ticks bring the silence from 59 to 62 refreshes, about 1.03 s, just over the
    // limit.
    f.run(0.05);
    EXPECT_EQ(f.strandings, 1);
    EXPECT_TRUE(f.ghost.isGone());
    EXPECT_EQ(f.run(1), 0);
    EXPECT_EQ(f.strandings, 1);
}

TEST(PaperGhostMotion, FlyBackLandsOnceOrFinishesAfterTwoSeconds)
{
    {
        SCOPED_TRACE("lands");
        GhostFixture f;
        f.run(0.3, {900, 200});
        f.ghost.flyBack(QRectF(100, 100, 100, 60), [&] { ++f.completions; });
        f.ghost.move(QRectF(900, 900, 200, 120)); // ignored while flying
        f.ghost.vanish([&] { f.completions += 100; }); // ignored, never runs
        // Ends short of the two-second fallback, so the completion comes from a real landing.
        f.run(1.9);
        EXPECT_EQ(f.completions, 1);
        EXPECT_TRUE(f.ghost.isGone());
        // The hand lands at the same grab point of the target, its middle (150, 130), and the
        // scale is the width ratio 100 / 200.
        EXPECT_EQ(f.ghost.sheet().hand, QVector2D(150, 130));
        EXPECT_EQ(f.ghost.sheet().scale, 0.5f);
        EXPECT_EQ(f.ghost.look().cornerRadius, 9);
        f.run(3);
        EXPECT_EQ(f.completions, 1);
    }
    {
        SCOPED_TRACE("fallback");
        GhostFixture f;
        f.ghost.flyBack(QRectF(100, 100, 200, 120), [&] { ++f.completions; });
        // No refresh at all (the window is hidden, say): the fallback still ends it.
        f.now += 1.99;
        f.ghost.checkFlightFallback();
        EXPECT_EQ(f.completions, 0);
        f.now += 0.02;
        f.ghost.checkFlightFallback();
        EXPECT_EQ(f.completions, 1);
        f.ghost.checkFlightFallback();
        f.run(1);
        EXPECT_EQ(f.completions, 1);
    }
    {
        SCOPED_TRACE("closed before it landed");
        GhostFixture f;
        f.ghost.flyBack(QRectF(100, 100, 200, 120), [&] { ++f.completions; });
        f.ghost.close();
        f.now += 2.1;
        f.ghost.checkFlightFallback();
        EXPECT_EQ(f.completions, 1); // a pending fallback still reports the end
    }
}

TEST(PaperGhostMotion, VanishEndsAfterAFifthOfASecond)
{
    GhostFixture f;
    f.ghost.vanish([&] { ++f.completions; });
    f.ghost.vanish([&] { f.completions += 100; }); // ignored
    f.now += 0.1;
    EXPECT_NEAR(f.ghost.vanishProgress(), 0.25, 1e-9);
    // The clock goes back to the start so that the runs below measure the whole vanish: 11 ticks
    // are 0.183 s, 14 are 0.233 s, on either side of 0.2 s.
    f.now -= 0.1;
    f.run(0.18);
    EXPECT_EQ(f.completions, 0);
    f.run(0.05);
    EXPECT_EQ(f.completions, 1);
    f.run(1);
    EXPECT_EQ(f.completions, 1);
}
