/*
 * Checks where a TranscriptView stands after its content, its width or the playhead changes. The
 * view is in one of two states: following, when it keeps to the live end or to the playing block,
 * or left by the reader, when the row at the top of the view keeps its place. The wheel leaves the
 * following state; reaching the end, the button or a seek restores it. Row heights away from the
 * view are settled later, so tests that need a final scroll range wait for heightsSettled().
 */
#include "TranscriptViewFixture.h"

#include "support/EventLoop.h"

#include "ui/kit/GlassIconButton.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::block;
using velm::testing::TranscriptViewFixture;

namespace {

// Positive dy turns the wheel up, towards earlier blocks, and 120 is one notch. The event goes
// straight to the viewport and is handled before this returns.
void wheel(TranscriptView& view, int dy)
{
    const QPointF at(view.viewport()->width() / 2.0, view.viewport()->height() / 2.0);
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(0, dy), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
}

QScrollBar& bar(TranscriptView& view)
{
    return *view.verticalScrollBar();
}

} // namespace

TEST(TranscriptViewScrolling, ReaderRowKeepsItsPlaceWhenRowsArriveAbove)
{
    TranscriptViewFixture f;
    auto segments = TranscriptViewFixture::blocks(60, 100, 100);
    f.view->setInput(TranscriptViewFixture::review(segments));
    // Somewhere in the middle, with rows above and below; the odd 7 makes it likely that the top
    // edge cuts through a row.
    bar(*f.view).setValue(bar(*f.view).maximum() / 2 + 7);
    // The row under the top edge is the one the reader is held to. Its distance from the edge can
    // be negative when the row is partly scrolled out.
    const std::optional<qint64> reading = f.view->rowAt({f.view->viewport()->width() / 2, 1});
    ASSERT_TRUE(reading);
    const int distance = f.view->rowRect(*reading).top();

    // IDs 1 to 5 start at 0 to 20, before the first old block at 100, so all five land above the
    // reader's row.
    auto earlier = TranscriptViewFixture::blocks(5, 1, 0);
    earlier.insert(earlier.end(), segments.begin(), segments.end());
    f.view->setInput(TranscriptViewFixture::review(earlier));
    EXPECT_EQ(f.view->rowIDs().size(), 65);
    EXPECT_EQ(f.view->rowRect(*reading).top(), distance);
    // Rows away from the view are measured while the list is idle.
    ASSERT_TRUE(velm::test::waitUntil([&] { return f.view->heightsSettled(); }));
    EXPECT_EQ(f.view->rowRect(*reading).top(), distance);

    // A narrower list rewraps every row; the reader's row stays put.
    f.view->resize(300, 400);
    EXPECT_EQ(f.view->rowRect(*reading).top(), distance);
}

TEST(TranscriptViewScrolling, FollowsTheLiveEndUntilTheReaderScrollsUp)
{
    TranscriptViewFixture f;
    auto segments = TranscriptViewFixture::blocks(20);
    f.view->setInput(TranscriptViewFixture::live(segments));
    EXPECT_TRUE(f.view->isAtBottom());
    // Makes sure the list is longer than the view; in a list that fits, being at the bottom would
    // say nothing.
    EXPECT_GT(bar(*f.view).maximum(), 0);

    segments.push_back(block(21, 200, "a new block at the live end"));
    f.view->setInput(TranscriptViewFixture::live(segments));
    EXPECT_TRUE(f.view->isAtBottom());
    EXPECT_FALSE(f.view->showsScrollToBottom());

    wheel(*f.view, 120);
    EXPECT_FALSE(f.view->isFollowing());
    const int place = bar(*f.view).value();
    segments.push_back(block(22, 205, "another block the reader does not follow"));
    f.view->setInput(TranscriptViewFixture::live(segments));
    EXPECT_EQ(bar(*f.view).value(), place);
    EXPECT_FALSE(f.view->isAtBottom());
    EXPECT_TRUE(f.view->showsScrollToBottom());

    // Down while not at the end keeps following off; at the end it resumes.
    wheel(*f.view, -120);
    EXPECT_FALSE(f.view->isFollowing());
    // The bar is at its end and the next notch cannot move it any further, yet that notch is what
    // turns following on again.
    bar(*f.view).setValue(bar(*f.view).maximum());
    wheel(*f.view, -120);
    EXPECT_TRUE(f.view->isFollowing());

    wheel(*f.view, 120);
    ASSERT_TRUE(f.view->scrollToBottomButton()->isVisible());
    emit f.view->scrollToBottomButton()->clicked(); // the button's press
    EXPECT_TRUE(f.view->isFollowing());
    EXPECT_FALSE(f.view->scrollToBottomButton()->isVisible());
    EXPECT_TRUE(f.view->isAtBottom());
    EXPECT_FALSE(f.view->showsScrollToBottom());
}

TEST(TranscriptViewScrolling, AtBottomWithinFourPoints)
{
    TranscriptViewFixture f;
    f.view->setInput(TranscriptViewFixture::review(TranscriptViewFixture::blocks(30)));
    // Heights still being measured would shift the maximum between the cases and spoil the
    // distances counted from it.
    ASSERT_TRUE(velm::test::waitUntil([&] { return f.view->heightsSettled(); }));
    const int maximum = bar(*f.view).maximum();
    // The limit is inclusive: 4 from the end still counts as the bottom, 5 does not. The last case
    // stands at the very top.
    const struct {
        int fromEnd;
        bool atBottom;
    } cases[] = {{0, true}, {4, true}, {5, false}, {maximum, false}};
    for (const auto& c : cases) {
        bar(*f.view).setValue(maximum - c.fromEnd);
        EXPECT_EQ(f.view->isAtBottom(), c.atBottom) << c.fromEnd;
    }
}

TEST(TranscriptViewScrolling, StaysPinnedToTheEndDuringARewrite)
{
    TranscriptViewFixture f;
    auto segments = TranscriptViewFixture::blocks(30);
    f.view->setInput(TranscriptViewFixture::review(segments));
    bar(*f.view).setValue(bar(*f.view).maximum());

    // A passage moved to another speaker rewrites an earlier block.
    segments[3].text = QStringLiteral("Block 4 says fewer words");
    f.view->setInput(TranscriptViewFixture::review(segments));
    EXPECT_TRUE(f.view->isAtBottom());
    // Still within the rewrite: while it runs, the pin to the end outweighs keeping the reader's
    // row.
    f.clock += 0.3;
    f.view->resize(320, 400); // rows rewrap while the rewrite animates
    EXPECT_TRUE(f.view->isAtBottom());

    f.clock += 0.5; // past the deadline the reader's row is kept instead
    // Taken after the clock has moved 0.8 in all since the rewrite, so the next resize is handled
    // as an ordinary one.
    const std::optional<qint64> reading = f.view->rowAt({f.view->viewport()->width() / 2, 1});
    ASSERT_TRUE(reading);
    const int distance = f.view->rowRect(*reading).top();
    const int height = f.view->rowRect(*reading).height();
    f.view->resize(200, 400);
    // If the rows did not get taller, the unchanged distance below would hold without the view
    // doing anything.
    ASSERT_GT(f.view->rowRect(*reading).height(), height) << "the rows rewrap onto more lines";
    EXPECT_EQ(f.view->rowRect(*reading).top(), distance);
    // The top row stays while the rows below it grow, so the end moves out of view.
    EXPECT_FALSE(f.view->isAtBottom());
}

TEST(TranscriptViewScrolling, EmptyStatesAndSearchFilter)
{
    TranscriptViewFixture f;
    f.view->setInput(TranscriptViewFixture::live({}));
    EXPECT_EQ(f.view->emptyText(), QString::fromUtf8("Listening…"));
    f.view->setInput(TranscriptViewFixture::review({}));
    EXPECT_TRUE(f.view->emptyText().isEmpty());

    auto input = TranscriptViewFixture::review(TranscriptViewFixture::blocks(40));
    input.searchOpen = true;
    // The spaces around the text are ignored, and among 40 blocks just one contains "Block 12".
    input.searchText = QStringLiteral("  Block 12 ");
    f.view->setInput(input);
    EXPECT_EQ(f.view->rowIDs(), QList<qint64>{12});
    EXPECT_EQ(f.view->searchResultCount(), 1);
    EXPECT_EQ(f.view->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(f.view->isFollowing());

    // Matches nothing in the blocks, which leads to the message that quotes the search text.
    input.searchText = QStringLiteral("?!");
    f.view->setInput(input);
    EXPECT_TRUE(f.view->rowIDs().isEmpty());
    EXPECT_EQ(f.view->emptyText(), QString::fromUtf8("No results for “?!”"));

    // The search stays open; an empty text filters nothing, so all 40 rows return.
    input.searchText.clear();
    f.view->setInput(input);
    EXPECT_EQ(f.view->rowIDs().size(), 40);
}

TEST(TranscriptViewScrolling, PlaybackCentresThePlayingBlockWhileFollowing)
{
    TranscriptViewFixture f;
    auto input = TranscriptViewFixture::review(TranscriptViewFixture::blocks(40));
    input.isPlaying = true;
    // Block n starts at 5 * (n - 1), so 101 falls one second into block 21, which starts at 100.
    input.playhead = 5 * 20 + 1; // block 21
    f.view->setInput(input);
    const auto centred = [&](qint64 id) {
        // One pixel of tolerance for the halves lost in integer coordinates.
        return std::abs(f.view->rowRect(id).center().y() - f.view->viewport()->height() / 2) <= 1;
    };
    EXPECT_TRUE(centred(21));
    EXPECT_TRUE(f.view->lookOf(21).playing);

    // Scrolled away, the list stays where the reader is...
    wheel(*f.view, 120);
    const int place = bar(*f.view).value();
    // From 101 to 106, into block 22: ordinary playback that moves on to the next block does not
    // pull the list back.
    input.playhead += 5;
    f.view->setInput(input);
    EXPECT_EQ(bar(*f.view).value(), place);
    // ...until a seek brings it back.
    input.playhead = 5 * 30 + 1;
    // A changed count is what marks a seek. The playhead alone would look like playback that has
    // moved on, and the list would stay with the reader.
    ++input.seekPulse;
    f.view->setInput(input);
    EXPECT_TRUE(f.view->isFollowing());
    EXPECT_TRUE(centred(31));
}

TEST(TranscriptViewScrolling, APlayheadAloneShowsWhatAWholeInputShows)
{
    // One list handed only the playhead, one handed every step whole.
    TranscriptViewFixture whole;
    TranscriptViewFixture alone;
    std::vector<MeetingTranscriptSegment> segments = TranscriptViewFixture::blocks(40);
    for (MeetingTranscriptSegment& segment : segments)
        segment.timedWords = velm::testing::evenTimings(segment.text, segment.start, 0.3);
    auto input = TranscriptViewFixture::review(segments);
    input.isPlaying = true;
    input.playhead = 5 * 20 + 1; // block 21
    whole.view->setInput(input);
    alone.view->setInput(input);

    const auto sameView = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(bar(*alone.view).value(), bar(*whole.view).value());
        EXPECT_EQ(alone.view->isFollowing(), whole.view->isFollowing());
        EXPECT_EQ(alone.view->input().playhead, whole.view->input().playhead);
        // Every block that plays in one of the steps, so both the block gaining the highlight and
        // the one losing it are compared.
        for (const qint64 id : {1, 21, 22, 23, 36}) {
            const TranscriptRowLook a = alone.view->lookOf(id);
            const TranscriptRowLook w = whole.view->lookOf(id);
            EXPECT_EQ(a.playing, w.playing) << id;
            EXPECT_EQ(a.tint, w.tint) << id;
            EXPECT_EQ(a.runs, w.runs) << id;
            EXPECT_EQ(a.textColor, w.textColor) << id;
        }
        EXPECT_EQ(alone.view->accessibleRows(), whole.view->accessibleRows());
    };
    // Moves both lists to the same time, one through a complete input and one through
    // setPlayhead(); whatever setPlayhead() leaves out shows as a difference in sameView().
    const auto step = [&](double playhead) {
        input.playhead = playhead;
        whole.view->setInput(input);
        alone.view->setPlayhead(playhead);
    };
    // Words last 0.3 each, so going from 101 to 102.5 moves from the fourth word of block 21 to
    // the ninth while the block stays the same.
    step(5 * 20 + 2.5);
    sameView("a later word of the same block");
    EXPECT_FALSE(alone.view->lookOf(21).runs.isEmpty());
    step(5 * 21 + 1);
    sameView("the next block");
    EXPECT_TRUE(alone.view->lookOf(22).playing);
    // Both lists get the same notch, so they leave the following state together and the later
    // steps compare lists that must not scroll.
    wheel(*whole.view, 120);
    wheel(*alone.view, 120);
    step(5 * 22 + 1);
    sameView("scrolled away: the list stays");
    // 176 lies in block 36, which starts at 175, thirteen blocks past the previous step; no seek
    // is marked.
    step(5 * 35 + 1);
    sameView("far on");
    // Time runs backwards here, so the search for the playing block cannot assume that it lies at
    // or after the last one.
    step(3);
    sameView("back to the start");
    EXPECT_TRUE(alone.view->lookOf(1).playing);
}
