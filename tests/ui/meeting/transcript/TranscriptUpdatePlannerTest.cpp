/*
 * Feeds sequences of transcripts to a planner and checks how it sorts an update: growth is shown
 * plainly, while a rewrite animates. The planner keeps state between calls. apply() compares the
 * new transcript with the one presented before, so the order of the steps matters, and endReflow()
 * closes a running rewrite. The context decides the rest: a realtime recording holds later updates
 * back during a rewrite, a chunked one goes on presenting them, and reduced motion turns the
 * animation off.
 */
#include "ui/meeting/transcript/TranscriptUpdatePlanner.h"

#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::block;

namespace {

using Segments = std::vector<MeetingTranscriptSegment>;

// The third flag is what separates this from realtimeLive(). With it false, a transcript that
// arrives during a rewrite is presented at once instead of being held until endReflow().
TranscriptUpdatePlanner::Context chunkedLive()
{
    return {MeetingPhase::recording, true, false, false};
}

TranscriptUpdatePlanner::Context realtimeLive()
{
    return {MeetingPhase::recording, true, true, false};
}

} // namespace

TEST(TranscriptUpdatePlanner, GrowthOrRewriteForLiveUpdates)
{
    const Segments first{block(1, 0, "hello"), block(2, 5, "there")};
    const Segments grown{block(1, 0, "hello"), block(2, 5, "there you"), block(3, 9, "new block")};
    // Block 4 starts at 3, between blocks 1 and 2, so a block already on show has to move down. A
    // new block after the last one counts as growth instead.
    const Segments insertedEarlier{block(1, 0, "hello"), block(4, 3, "inserted"), block(2, 5, "there you"),
                                   block(3, 9, "new block")};
    Segments renamed = grown;
    renamed[0].speaker.name = QStringLiteral("Ada");
    // One planner runs through the whole table, so a row is judged against the row above it.
    // Reordering the rows changes the expected results.
    const struct {
        const char* name;
        Segments update;
        bool animated;
        QSet<qint64> entering;
    } steps[] = {
        {"first transcript", first, false, {}},
        {"growth: the new last block enters", grown, false, {3}},
        {"the same transcript changes nothing", grown, false, {3}},
        {"a block inserted before the end is a rewrite", insertedEarlier, true, {}},
        {"a name appearing is a rewrite", renamed, true, {}},
    };
    TranscriptUpdatePlanner planner;
    for (const auto& s : steps) {
        const TranscriptUpdatePlanner::Step step = planner.apply(s.update, chunkedLive());
        EXPECT_EQ(step.animated, s.animated) << s.name;
        EXPECT_EQ(step.captureSeconds, s.animated ? 0.65 : 0) << s.name;
        EXPECT_EQ(planner.enteringRowIDs(), s.entering) << s.name;
        EXPECT_EQ(*planner.presented(), s.update) << s.name;
    }
    // The last two steps were rewrites and nothing has ended them yet; a further apply() does not
    // clear this state, endReflow() does.
    EXPECT_TRUE(planner.resolvingSpeakers());
    planner.endReflow(renamed, chunkedLive());
    EXPECT_FALSE(planner.resolvingSpeakers());
}

TEST(TranscriptUpdatePlanner, LiveRewriteFreezesTheCopyUntilItsAnimationEnds)
{
    const Segments first{block(1, 0, "one two"), block(2, 4, "three")};
    const Segments lastChanged{block(1, 0, "one two"), block(2, 4, "tree four")};
    // Compared with lastChanged this alters block 1, which is not the last block. That makes it a
    // rewrite, although the IDs and the number of blocks stay the same.
    const Segments rewritten{block(1, 0, "one too"), block(2, 4, "tree four")};
    const Segments later{block(1, 0, "one too"), block(2, 4, "tree four five")};
    TranscriptUpdatePlanner planner;
    planner.apply(first, realtimeLive());
    // The last block may change freely without counting as a rewrite.
    EXPECT_FALSE(planner.apply(lastChanged, realtimeLive()).animated);
    EXPECT_FALSE(planner.isReflowing());

    const TranscriptUpdatePlanner::Step rewrite = planner.apply(rewritten, realtimeLive());
    EXPECT_TRUE(rewrite.animated && rewrite.startsReflow);
    EXPECT_TRUE(planner.isReflowing());
    const int revision = planner.reflowRevision();
    EXPECT_FALSE(planner.apply(later, realtimeLive()).present);
    EXPECT_EQ(*planner.presented(), rewritten);

    // The newest transcript is handed over again because the step that brought it during the
    // rewrite was not presented. Catching up is unanimated and leaves the revision as it was, so
    // it does not start a second rewrite.
    const TranscriptUpdatePlanner::Step caughtUp = planner.endReflow(later, realtimeLive());
    EXPECT_TRUE(caughtUp.present);
    EXPECT_FALSE(caughtUp.animated);
    EXPECT_EQ(*planner.presented(), later);
    EXPECT_FALSE(planner.isReflowing());
    EXPECT_EQ(planner.reflowRevision(), revision);
}

TEST(TranscriptUpdatePlanner, ReduceMotionAndReviewChangesAreImmediate)
{
    const Segments first{block(1, 0, "one"), block(2, 4, "two")};
    // Changes block 1 and adds block 3 in one update. The rewrite takes precedence over the
    // growth, so block 3 is not reported as entering, with or without animation.
    const Segments rewritten{block(1, 0, "uno"), block(2, 4, "two"), block(3, 8, "three")};
    for (const TranscriptUpdatePlanner::Context context :
         {TranscriptUpdatePlanner::Context{MeetingPhase::recording, true, true, true},
          TranscriptUpdatePlanner::Context{MeetingPhase::recording, true, false, true}}) {
        TranscriptUpdatePlanner planner;
        planner.apply(first, context);
        const TranscriptUpdatePlanner::Step step = planner.apply(rewritten, context);
        EXPECT_TRUE(step.present);
        EXPECT_FALSE(step.animated);
        EXPECT_EQ(step.captureSeconds, 0);
        EXPECT_FALSE(planner.isReflowing());
        EXPECT_TRUE(planner.enteringRowIDs().isEmpty());
    }
    TranscriptUpdatePlanner review;
    const TranscriptUpdatePlanner::Context reviewing{MeetingPhase::review, false, false, false};
    EXPECT_FALSE(review.apply(first, reviewing).animated);    // nothing shown before: never a rewrite
    EXPECT_TRUE(review.apply(rewritten, reviewing).animated); // a reassignment rewrites
    EXPECT_TRUE(review.enteringRowIDs().isEmpty());
}

// The presented blocks are updated in place, row by row: whatever the
// change, they end up exactly the latest transcript.
TEST(TranscriptUpdatePlanner, ThePresentedBlocksAreTheLatestAfterEveryKindOfChange)
{
    const Segments three{block(1, 0, "one"), block(2, 4, "two"), block(3, 8, "three")};
    Segments words = three;
    words[1].timedWords = {{QStringLiteral("two"), 4, 5}};
    const struct {
        const char* name;
        Segments update;
    } steps[] = {
        {"first", three},
        {"the last row grows", {block(1, 0, "one"), block(2, 4, "two"), block(3, 8, "three and more")}},
        {"rows come after",
         {block(1, 0, "one"), block(2, 4, "two"), block(3, 8, "three"), block(4, 12, "four"), block(5, 16, "five")}},
        {"rows go from the end", {block(1, 0, "one"), block(2, 4, "two")}},
        {"a middle row is replaced", {block(1, 0, "one"), block(7, 4, "seven"), block(3, 8, "three")}},
        {"only the timed words differ", words},
        {"everything goes", {}},
        {"and comes back", three},
    };
    for (const TranscriptUpdatePlanner::Context context :
         {realtimeLive(), chunkedLive(), TranscriptUpdatePlanner::Context{MeetingPhase::review, false, false, true}}) {
        TranscriptUpdatePlanner planner;
        for (const auto& s : steps) {
            planner.apply(s.update, context);
            // A realtime rewrite would hold back the next row of the table, so it is ended first,
            // with the transcript that was just applied.
            if (planner.isReflowing())
                planner.endReflow(s.update, context);
            // Must hold for the row where everything goes as well: what is presented then is an
            // empty transcript, not the absence of one.
            ASSERT_TRUE(planner.presented()) << s.name;
            EXPECT_EQ(*planner.presented(), s.update) << s.name;
        }
    }
}
