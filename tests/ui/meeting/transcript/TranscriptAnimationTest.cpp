/*
 * Checks the transcript's animations: what a row looks like at a given moment, when an animation
 * ends, and which part of the viewport its frames repaint. Most tests set an input twice, so that
 * the view animates the difference, then move the fixture's clock by hand and read the look back.
 * Moving the clock alone does not run the view's timer: waitUntil turns the event loop until the
 * view has taken the step. The repaint tests add a PaintRegions filter and clear it once the first
 * whole repaint is through, so that only the animation's own frames are counted. Several tests run
 * again with reduced motion, where the final look must be there at once.
 */
#include "TranscriptViewFixture.h"

#include "platform/fake/ScriptedMotionPreference.h"
#include "support/EventLoop.h"
#include "ui/meeting/transcript/TranscriptLineModel.h"
#include "ui/meeting/transcript/TranscriptRowPainter.h"
#include "ui/motion/ReducedMotion.h"

#include <QPaintEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::block;
using velm::testing::TranscriptViewFixture;

namespace {

/// The regions of a widget's paints, in order.
struct PaintRegions : QObject {
    // Grows until a test clears it; the tests clear it to drop the paints that came before the
    // frames they judge.
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        // Returning false lets the paint go on to the viewport, so watching does not change what
        // is drawn.
        return false;
    }
};

} // namespace

// Both runs add a third block to a list already shown; only the added one may animate.
TEST(TranscriptAnimation, NewBlocksRiseIntoPlaceOnTheClock)
{
    for (const bool reduceMotion : {false, true}) {
        TranscriptViewFixture f;
        f.view->setReduceMotion(reduceMotion);
        std::vector<MeetingTranscriptSegment> segments{block(1, 0, "one two"), block(2, 4, "three")};
        f.view->setInput(TranscriptViewFixture::live(segments));
        // Time passes between the two inputs, so that the entrance is measured from the third
        // block's arrival and not from the first input.
        f.clock += 1;
        segments.push_back(block(3, 8, "four five six"));
        f.view->setInput(TranscriptViewFixture::live(segments));
        if (reduceMotion) {
            // With reduced motion the end state holds without moving the clock: progress 1, no
            // fading part (-1) and nothing left to animate.
            EXPECT_EQ(f.view->lookOf(3).entranceProgress, 1);
            EXPECT_EQ(f.view->lookOf(3).chunkStart, -1);
            EXPECT_FALSE(f.view->isAnimating());
            continue;
        }
        EXPECT_EQ(f.view->lookOf(3).entranceProgress, 0);
        EXPECT_EQ(f.view->lookOf(2).entranceProgress, 1);
        EXPECT_EQ(f.view->lookOf(3).chunkStart, 0); // the new last block fades in whole
        f.clock += 0.2;
        // The look is worked out from the clock when asked, so no event loop is needed for the
        // value in between.
        const double midway = f.view->lookOf(3).entranceProgress;
        EXPECT_GT(midway, 0.5);
        EXPECT_LT(midway, 1);
        // Half a second after the arrival the entrance is over, but isAnimating only turns false
        // once the view's timer has run.
        f.clock += 0.3;
        EXPECT_TRUE(velm::test::waitUntil([&] { return !f.view->isAnimating(); }));
        EXPECT_EQ(f.view->lookOf(3).entranceProgress, 1);
        EXPECT_EQ(f.view->lookOf(3).chunkStart, -1);
    }
}

TEST(TranscriptAnimation, RealtimeDraftTypesItsNewWordsIn)
{
    for (const bool reduceMotion : {false, true}) {
        TranscriptViewFixture f;
        f.view->setReduceMotion(reduceMotion);
        auto input = TranscriptViewFixture::live({block(1, 0, "Hello")});
        // Without this the row would not take the growing text as a draft to type in.
        input.usesRealtimeTranscription = true;
        f.view->setInput(input);
        EXPECT_EQ(f.view->lookOf(1).revealStart, -1); // the first text shows at once

        input.segments[0].text = QStringLiteral("Hello brown fox");
        f.view->setInput(input);
        const TranscriptRowLook fresh = f.view->lookOf(1);
        if (reduceMotion) {
            EXPECT_EQ(fresh.revealStart, -1);
            continue;
        }
        // The reveal starts at character 5, right after "Hello", which stays as it was. The rest
        // makes two tokens, one for each new word.
        EXPECT_EQ(fresh.revealStart, 5);
        // Only the token starting at once shows, at its arrival opacity.
        EXPECT_EQ(fresh.tokenOpacities, (QList<double>{0.6, 0}));
        // At 0.416 seconds the first token is fully shown and the second stands at 0.6, the
        // opacity the first one had on arrival.
        f.clock += 0.016 + 0.4;
        const TranscriptRowLook midway = f.view->lookOf(1);
        EXPECT_NEAR(midway.tokenOpacities.value(0), 1, 1e-9);
        EXPECT_NEAR(midway.tokenOpacities.value(1), 0.6, 1e-6);
        f.clock += 0.4;
        EXPECT_TRUE(velm::test::waitUntil([&] { return !f.view->isAnimating(); }));
        EXPECT_EQ(f.view->lookOf(1).revealStart, -1);
    }
}

// Changing a word already shown is a rewrite, not an append as in the typing test, and while it
// runs other rows keep their old text.
TEST(TranscriptAnimation, LiveRewriteCatchesUpWhenItsAnimationEnds)
{
    TranscriptViewFixture f;
    auto input = TranscriptViewFixture::live({block(1, 0, "one two"), block(2, 4, "three")});
    input.usesRealtimeTranscription = true;
    f.view->setInput(input);
    input.segments[0].text = QStringLiteral("one too");
    f.view->setInput(input);
    input.segments[1].text = QStringLiteral("three four");
    f.view->setInput(input);
    EXPECT_EQ(f.view->rowText(2), "three"); // frozen while the rewrite animates
    // Past the rewrite's end the held text must come in by itself, as no further input is set.
    f.clock += 0.7;
    EXPECT_TRUE(velm::test::waitUntil([&] { return f.view->rowText(2) == "three four"; }));
}

TEST(TranscriptAnimation, ClearedSearchFadesTheListBackIn)
{
    for (const bool reduceMotion : {false, true}) {
        TranscriptViewFixture f;
        f.view->setReduceMotion(reduceMotion);
        auto input = TranscriptViewFixture::review(TranscriptViewFixture::blocks(10));
        input.searchOpen = true;
        input.searchText = QStringLiteral("block 3");
        f.view->setInput(input);
        // Opening a search does not fade: only clearing its text does.
        EXPECT_EQ(f.view->listOpacity(), 1);
        input.searchText.clear();
        f.view->setInput(input);
        if (reduceMotion) {
            EXPECT_EQ(f.view->listOpacity(), 1);
            continue;
        }
        EXPECT_EQ(f.view->listOpacity(), 0);
        // The fade is exactly half way 0.38 seconds after the clearing and over by 0.78.
        f.clock += 0.08 + 0.3;
        EXPECT_NEAR(f.view->listOpacity(), 0.5, 1e-9);
        f.clock += 0.4;
        EXPECT_TRUE(velm::test::waitUntil([&] { return !f.view->isAnimating(); }));
        EXPECT_EQ(f.view->listOpacity(), 1);
    }
}

TEST(TranscriptAnimation, PlayingTintShowsAtOnceAndFadesOut)
{
    // Moves the playhead from the first block to the second; the new block has its full tint at
    // once in both runs.
    for (const bool reduceMotion : {false, true}) {
        TranscriptViewFixture f;
        f.view->setReduceMotion(reduceMotion);
        auto input = TranscriptViewFixture::review(TranscriptViewFixture::blocks(4));
        input.playhead = 1;
        f.view->setInput(input);
        EXPECT_TRUE(f.view->lookOf(1).playing);
        EXPECT_EQ(f.view->lookOf(1).tint, 1);
        input.playhead = 6;
        f.view->setInput(input);
        EXPECT_TRUE(f.view->lookOf(2).playing);
        EXPECT_EQ(f.view->lookOf(2).tint, 1);
        if (reduceMotion) {
            EXPECT_FALSE(f.view->lookOf(1).playing);
            continue;
        }
        // While the tint fades the old row still counts as playing, so for a moment two rows do.
        // Code that looks for the one played block cannot go by this flag alone.
        EXPECT_TRUE(f.view->lookOf(1).playing);
        EXPECT_EQ(f.view->lookOf(1).tint, 1);
        // The tint is below half after 0.15 seconds, and by 0.35 the row has let go of the flag.
        f.clock += 0.15;
        EXPECT_GT(f.view->lookOf(1).tint, 0);
        EXPECT_LT(f.view->lookOf(1).tint, 0.5);
        f.clock += 0.2;
        EXPECT_TRUE(velm::test::waitUntil([&] { return !f.view->isAnimating(); }));
        EXPECT_FALSE(f.view->lookOf(1).playing);
    }
}

TEST(TranscriptAnimation, UpcomingBlocksDimOverAQuarterSecond)
{
    TranscriptViewFixture f;
    auto input = TranscriptViewFixture::review(TranscriptViewFixture::blocks(3));
    // The playhead lies in the first block, so the third is still to come. It is dimmed only while
    // playing, so its text starts out opaque.
    input.playhead = 1;
    f.view->setInput(input);
    EXPECT_EQ(f.view->lookOf(3).textColor.alphaF(), 1);
    input.isPlaying = true;
    f.view->setInput(input);
    EXPECT_NEAR(f.view->lookOf(3).textColor.alphaF(), 1, 0.01); // the dimming starts
    // Just past the quarter second, so the dimming must have reached its final value.
    f.clock += 0.3;
    EXPECT_TRUE(velm::test::waitUntil([&] { return !f.view->isAnimating(); }));
    // QColor stores its channels as integers, so alpha comes back rounded and is compared with a
    // tolerance.
    EXPECT_NEAR(f.view->lookOf(3).textColor.alphaF(), 0.5, 0.01);
    EXPECT_NEAR(f.view->lookOf(1).textColor.alphaF(), 1, 0.01); // the played block itself
}

TEST(TranscriptAnimation, FollowsTheDesktopsMotionPreference)
{
    ScriptedMotionPreference preference{false}; // the desktop asks for no animations
    // The source is shared by the whole process, so it has to be taken back at the end: it points
    // to a local that dies with this test.
    ReducedMotion::shared().setSource(&preference);
    {
        double clock = 50;
        // The view is built without the fixture here, so the test installs the clock itself. The
        // lambda refers to the local variable and must be cleared before that goes out of scope.
        setMotionClockForTesting([&clock] { return clock; });
        TranscriptView view;
        view.resize(400, 300);
        std::vector<MeetingTranscriptSegment> segments{block(1, 0, "one"), block(2, 4, "two")};
        view.setInput(TranscriptViewFixture::live(segments));
        segments.push_back(block(3, 8, "three"));
        view.setInput(TranscriptViewFixture::live(segments));
        // setReduceMotion is never called, so the finished entrance can only come from the shared
        // preference.
        EXPECT_EQ(view.lookOf(3).entranceProgress, 1);
        EXPECT_FALSE(view.isAnimating());
        setMotionClockForTesting({});
    }
    ReducedMotion::shared().setSource(nullptr);
}

TEST(TranscriptAnimation, OnlyTheIdentifyingBarsRepaintWhileNothingElseMoves)
{
    PaintRegions paints;
    TranscriptViewFixture f;
    std::vector<MeetingTranscriptSegment> segments{block(1, 0, "named speaker"), block(2, 4, "still identified"),
                                                   block(3, 8, "named again", 1)};
    // This name marks a block whose speaker is still being worked out; the row then shows a
    // pulsing bar, an animation without an end.
    segments[1].speaker.name = TranscriptLineModel::identifyingSpeakers();
    f.view->setInput(TranscriptViewFixture::live(segments));
    f.clock += 1;
    segments.push_back(block(4, 12, "a new block rises", 1));
    f.view->setInput(TranscriptViewFixture::live(segments));
    ASSERT_TRUE(f.view->lookOf(2).identifying);
    // The list draws on its viewport, so the filter must sit there and not on the view.
    f.view->viewport()->installEventFilter(&paints);
    // The new block's entrance repaints the whole list, its last step too.
    ASSERT_TRUE(velm::test::waitUntil([&] { return !paints.regions.empty(); }));
    EXPECT_TRUE(paints.regions.back().contains(f.view->rowRect(4).center()));
    f.clock += 2;
    ASSERT_TRUE(velm::test::waitUntil([&] { return f.view->lookOf(4).entranceProgress == 1; }));
    // The entrance's last step still repaints the whole list. Only a paint that leaves out row 4
    // shows that this is over and the regions can be cleared.
    ASSERT_TRUE(velm::test::waitUntil([&] {
        return !paints.regions.empty() && !paints.regions.back().contains(f.view->rowRect(4).center());
    })) << "the entrance ended";
    ASSERT_TRUE(f.view->isAnimating()) << "the bar still pulses";
    paints.regions.clear();
    ASSERT_TRUE(velm::test::waitUntil([&] { return paints.regions.size() >= 3; }));
    const QRect identifying = f.view->rowRect(2);
    // Three frames of the pulse, each of which must hold the bar's middle and touch neither the
    // words beside it nor another row.
    for (const QRegion& region : paints.regions) {
        EXPECT_TRUE(region.contains(TranscriptRowPainter::identifyingBarRect(identifying).center().toPoint()));
        EXPECT_FALSE(region.contains(TranscriptRowPainter::textOrigin(identifying) + QPoint(4, 4)))
            << "the identifying row's words stay";
        for (const qint64 other : {1, 3, 4})
            EXPECT_FALSE(region.intersects(f.view->rowRect(other))) << other;
    }
}

TEST(TranscriptAnimation, ADraftTypingInRepaintsOnlyItsRow)
{
    PaintRegions paints;
    TranscriptViewFixture f;
    auto input = TranscriptViewFixture::live({block(1, 0, "an earlier block"), block(2, 4, "Hello")});
    input.usesRealtimeTranscription = true;
    f.view->setInput(input);
    input.segments[1].text = QStringLiteral("Hello brown fox jumps over");
    f.view->setInput(input);
    // The four added words start the reveal; the first block is unchanged and must not be drawn
    // for it.
    ASSERT_TRUE(f.view->isAnimating());
    // The list first steps once its window is exposed, and coming into sight
    // repaints it whole: the frames are counted from then on.
    ASSERT_TRUE(velm::test::waitUntil(
        [&] { return f.view->animationStepMilliseconds() == TranscriptView::kFrameMilliseconds; }));
    // The update (or the list coming into sight) repaints the list; the
    // reveal's frames after it do not.
    f.view->viewport()->installEventFilter(&paints);
    ASSERT_TRUE(velm::test::waitUntil([&] { return !paints.regions.empty(); }));
    paints.regions.clear();
    for (int frame = 0; frame < 4; ++frame) {
        f.clock += 0.1;
        // Waiting for a paint newer than this count ties every step of the clock to at least one
        // frame.
        const size_t before = paints.regions.size();
        ASSERT_TRUE(velm::test::waitUntil([&] { return paints.regions.size() > before; })) << frame;
    }
    const QRect draft = f.view->rowRect(2);
    const QRect earlier = f.view->rowRect(1);
    // The speaker's chip and the time above the words stay as drawn.
    const QRect header(draft.topLeft(), QPoint(draft.right(), TranscriptRowPainter::textArea(draft).top() - 1));
    // The middle of the draft row must be in every frame, while the row above and the draft's own
    // header must be in none.
    for (const QRegion& region : paints.regions) {
        EXPECT_TRUE(region.contains(draft.center()));
        EXPECT_FALSE(region.intersects(earlier)) << "the earlier block was drawn again";
        EXPECT_FALSE(region.intersects(header)) << "the draft's header was drawn again";
    }
    // Once the words are in, the row is drawn in its final look.
    f.clock += 2;
    ASSERT_TRUE(velm::test::waitUntil([&] { return !f.view->isAnimating(); }));
    EXPECT_EQ(f.view->lookOf(2).revealStart, -1);
}

// Unseen (hidden, or its window wholly covered) the list keeps no timer and
// paints nothing, as the other endless animations; seen again it goes on.
TEST(TranscriptAnimation, ThePulseAndTheFadesStopWhileTheListIsUnseen)
{
    TranscriptViewFixture f;
    std::vector<MeetingTranscriptSegment> segments{block(1, 0, "named speaker"), block(2, 4, "still identified")};
    segments[1].speaker.name = TranscriptLineModel::identifyingSpeakers();
    f.view->setInput(TranscriptViewFixture::live(segments));
    // No clock is moved for this: the pulse keeps the view animating by itself for as long as the
    // speaker is being identified.
    ASSERT_TRUE(f.view->isAnimating()) << "the bar pulses";
    ASSERT_TRUE(velm::test::waitUntil(
        [&] { return f.view->animationStepMilliseconds() == TranscriptView::kFrameMilliseconds; }));

    PaintRegions paints;
    f.view->viewport()->installEventFilter(&paints);
    f.view->hide();
    // A step of 0 means that no timer runs.
    ASSERT_TRUE(velm::test::waitUntil([&] { return f.view->animationStepMilliseconds() == 0; }))
        << "still ticking every " << f.view->animationStepMilliseconds() << " ms, unseen";
    // isAnimating tells that there is something to animate, the step whether a timer drives it;
    // hidden, the first stays true while the second is 0.
    EXPECT_TRUE(f.view->isAnimating()) << "it pulses again once seen";
    // A new block comes in while unseen: its fade starts no timer either.
    segments.push_back(block(3, 8, "a new block while covered"));
    f.view->setInput(TranscriptViewFixture::live(segments));
    f.clock += 0.1;
    // Gives a timer started late, from a queued event, the chance to show before the step is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view->animationStepMilliseconds(), 0);

    // What was recorded up to now is dropped, so the count below starts with the list being shown
    // again.
    paints.regions.clear();
    f.view->show();
    ASSERT_TRUE(velm::test::waitUntil(
        [&] { return f.view->animationStepMilliseconds() == TranscriptView::kFrameMilliseconds; }));
    // A single paint could come from showing the window alone; three show that the timer draws
    // again.
    ASSERT_TRUE(velm::test::waitUntil([&] { return paints.regions.size() >= 3; })) << "the pulse is drawn again";
}

// A block entering at the live end moves only itself and what lies below
// it: its frames draw neither the blocks above it nor the tools over the top.
TEST(TranscriptAnimation, ABlockEnteringAtTheEndRepaintsFromItsRowDown)
{
    PaintRegions paints;
    TranscriptViewFixture f;
    std::vector<MeetingTranscriptSegment> segments{block(1, 0, "an earlier block"), block(2, 4, "and another one")};
    f.view->setInput(TranscriptViewFixture::live(segments));
    f.clock += 1;
    // The first blocks must be at rest, or their own repaints would be taken for the entering
    // block's.
    ASSERT_TRUE(velm::test::waitUntil([&] { return !f.view->isAnimating(); }));
    segments.push_back(block(3, 8, "four five six"));
    f.view->setInput(TranscriptViewFixture::live(segments));
    ASSERT_TRUE(f.view->isAnimating());
    ASSERT_TRUE(velm::test::waitUntil(
        [&] { return f.view->animationStepMilliseconds() == TranscriptView::kFrameMilliseconds; }));
    f.view->viewport()->installEventFilter(&paints);
    ASSERT_TRUE(velm::test::waitUntil([&] { return !paints.regions.empty(); }));
    paints.regions.clear();
    // The three steps make 0.15 seconds, well inside the entrance, which is still under way after
    // 0.2 in the first test.
    for (int frame = 0; frame < 3; ++frame) {
        f.clock += 0.05;
        const size_t before = paints.regions.size();
        ASSERT_TRUE(velm::test::waitUntil([&] { return paints.regions.size() > before; })) << frame;
    }
    const QRect entering = f.view->rowRect(3);
    const QRect earlier = f.view->rowRect(1);
    // An empty rectangle would make the checks on its middle meaningless, so the row must have
    // been laid out.
    ASSERT_FALSE(entering.isEmpty());
    for (const QRegion& region : paints.regions) {
        EXPECT_TRUE(region.contains(entering.center()));
        EXPECT_FALSE(region.intersects(earlier)) << "a block above was drawn again";
    }
    // Far past the entrance; the row must settle in its final place and leave nothing running, as
    // no bar pulses here.
    f.clock += 2;
    ASSERT_TRUE(velm::test::waitUntil([&] { return !f.view->isAnimating(); }));
    EXPECT_EQ(f.view->lookOf(3).entranceProgress, 1);
}
