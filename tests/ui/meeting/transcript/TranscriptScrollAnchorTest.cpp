/*
 * Checks where a transcript list scrolls when its rows, its reader or playback move, using plain
 * numbers in place of a view. placesOf builds row geometry for the static functions, which turn a
 * scroll value into an anchor and back, or centre a row. The other tests drive a
 * TranscriptScrollAnchor through calls whose effects build up in the object, so the steps in their
 * tables depend on the order they stand in. The current time is passed in, so nothing has to wait.
 */
#include "ui/meeting/transcript/TranscriptScrollAnchor.h"

#include <gtest/gtest.h>

using namespace velm;
using Anchor = TranscriptScrollAnchor::Anchor;

namespace {

/// Rows `ids` from `top` down, of the given heights (the last repeats).
TranscriptRowPlaces placesOf(std::vector<qint64> ids, std::vector<int> heights, int top = 12)
{
    // Rows touch without gaps, and bottom is the first position below the last one: three rows of
    // 60, 100 and 60 from 12 get the tops 12, 72 and 172 and the bottom 232. Empty ids leave
    // bottom equal to top. With any id at all, heights needs at least one entry, because its last
    // index is reckoned as size() - 1.
    TranscriptRowPlaces places;
    places.ids = std::move(ids);
    int y = top;
    for (size_t i = 0; i < places.ids.size(); ++i) {
        places.tops.push_back(y);
        y += heights[std::min(i, heights.size() - 1)];
    }
    places.bottom = y;
    return places;
}

// Both ends are included; a first above last gives an empty list.
std::vector<qint64> range(qint64 first, qint64 last)
{
    std::vector<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

} // namespace

TEST(TranscriptScrollAnchor, KeepsTheReadersRowAcrossARebuild)
{
    // Rows 10..49 of 60 points; the reader is scrolled into row 20.
    const TranscriptRowPlaces before = placesOf(range(10, 49), {60});
    // Index 10 is row 20, whose top is 12 + 10 * 60 = 612, so the view stands at 637. The distance
    // is top minus value, 612 - 637 = -25, negative for a row that starts above the view's edge.
    const int value = before.tops[10] + 25;
    const std::optional<Anchor> anchor = TranscriptScrollAnchor::capture(before, value);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->id, 20);
    EXPECT_EQ(anchor->distance, -25) << "a row straddling the top is the anchor";

    // Ids 1 to 5 followed by 10 to 49 leave a gap, so a row's place has to be found by its id and
    // can't be reckoned from it.
    std::vector<qint64> withEarlier = range(1, 5);
    const std::vector<qint64> later = range(10, 49);
    withEarlier.insert(withEarlier.end(), later.begin(), later.end());
    std::vector<qint64> withoutFirst = range(11, 49);
    std::vector<qint64> withoutReader = range(10, 19);
    const std::vector<qint64> afterReader = range(21, 49);
    withoutReader.insert(withoutReader.end(), afterReader.begin(), afterReader.end());
    // A restored value is the row's new top minus the distance. Five rows of 60 inserted above
    // move the top from 612 to 912 and the view from 637 to 937; ten rows above that each grow by
    // 30 give the same. When the anchor's row is gone no neighbour takes its place, and the result
    // is empty.
    const struct {
        const char* name;
        TranscriptRowPlaces after;
        std::optional<int> value; ///< Where the view goes; none: it stays.
    } cases[] = {
        {"rows inserted above", placesOf(withEarlier, {60}), value + 5 * 60},
        {"taller rows inserted above", placesOf(withEarlier, {200, 200, 200, 200, 200, 60}), value + 5 * 200},
        {"a row removed above", placesOf(withoutFirst, {60}), value - 60},
        {"rows above rewrapped", placesOf(range(10, 49), {90}), value + 10 * 30},
        {"the spacer grew", placesOf(range(10, 49), {60}, 48), value + 36},
        {"the reader's row gone", placesOf(withoutReader, {60}), std::nullopt},
        {"nothing left", placesOf({}, {60}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranscriptScrollAnchor::restoredValue(c.after, anchor), c.value);
        // Capturing at the restored value must give back an equal anchor, or repeated rebuilds
        // would let the text drift.
        if (c.value) {
            // The same row at the same distance from the top.
            const std::optional<Anchor> again = TranscriptScrollAnchor::capture(c.after, *c.value);
            ASSERT_TRUE(again);
            EXPECT_EQ(*again, *anchor);
        }
    }
    // The rows end at 12 + 40 * 60 = 2412, a position already outside the last one.
    EXPECT_FALSE(TranscriptScrollAnchor::capture(before, before.bottom)) << "below the last row";
    EXPECT_FALSE(TranscriptScrollAnchor::restoredValue(before, std::nullopt));
}

TEST(TranscriptScrollAnchor, HoldsThePlaceOrTheEndWhileARewriteSettles)
{
    const double now = 1000;
    const Anchor first{20, -25};
    const Anchor later{31, 0};

    TranscriptScrollAnchor reading;
    // The three flags stand for a live recording, a search and running playback, in that order, as
    // the step tables further down use them.
    reading.setContext({false, false, false});
    // The arguments are the place before the change, whether the view was at the end, how long the
    // rewrite takes and the current time. The hold runs to 1000.65 and excludes that moment: at
    // 1000.3 the first place wins, at 1000.65 the one just taken.
    reading.rowsReplaced(first, false, 0.65, now);
    EXPECT_EQ(reading.anchorToRestore(later, now + 0.3), first) << "the place before the first change";
    EXPECT_EQ(reading.anchorToRestore(later, now + 0.65), later) << "settled: the place just taken";
    EXPECT_FALSE(reading.pinsToEnd(false, now + 0.3));

    // A change that does not animate holds nothing.
    TranscriptScrollAnchor unanimated;
    // With a duration of 0 the hold is over at the moment it starts, so neither the old place nor
    // the end is kept, although the view was at the end.
    unanimated.rowsReplaced(first, true, 0, now);
    EXPECT_EQ(unanimated.anchorToRestore(later, now), later);
    EXPECT_FALSE(unanimated.pinsToEnd(true, now));

    // A reader at the end stays there until the rewrite has settled.
    TranscriptScrollAnchor atEnd;
    atEnd.setContext({false, false, false});
    atEnd.rowsReplaced(first, true, 0.65, now);
    EXPECT_TRUE(atEnd.pinsToEnd(true, now + 0.3));
    EXPECT_FALSE(atEnd.pinsToEnd(true, now + 0.7));
    // The first argument of the next call is false, so it is the recorded state that keeps the
    // end; leftTheEnd withdraws it while the rewrite is still settling.
    atEnd.setWasAtBottom(true);
    EXPECT_TRUE(atEnd.keepsEndWhileSettling(false, now + 0.3));
    atEnd.leftTheEnd();
    EXPECT_FALSE(atEnd.keepsEndWhileSettling(false, now + 0.3)) << "the reader scrolled away";

    // The reader's own scrolling ends the hold at once.
    atEnd.userScrolled(120, false);
    EXPECT_FALSE(atEnd.pinsToEnd(true, now + 0.3));
    EXPECT_EQ(atEnd.anchorToRestore(later, now + 0.3), later);
    // A changed query drops the held place just as scrolling does, again well before 1000.65.
    reading.searchChanged();
    EXPECT_EQ(reading.anchorToRestore(later, now + 0.3), later);
}

TEST(TranscriptScrollAnchor, FollowsTheLiveEnd)
{
    const struct {
        int fromEnd;
        bool atBottom;
    } ends[] = {{0, true}, {4, true}, {5, false}, {-3, true}};
    // The end counts as reached with less than 5 left: 896 of 900 is there, 895 is not. A value
    // past the maximum, 903, counts too.
    for (const auto& c : ends)
        EXPECT_EQ(TranscriptScrollAnchor::isAtBottom(900 - c.fromEnd, 900), c.atBottom) << c.fromEnd;

    TranscriptScrollAnchor scroll;
    // A new object follows from the start, but isFollowing is only half the condition:
    // followsLiveEnd also needs a live recording and no search.
    EXPECT_TRUE(scroll.isFollowing());
    scroll.setContext({true, false, false});
    EXPECT_TRUE(scroll.followsLiveEnd());
    // Following the live end pins the view even with the first argument false and no rewrite under
    // way.
    EXPECT_TRUE(scroll.pinsToEnd(false, 0));

    // A positive dy scrolls up and stops following; a negative one turns it on again only when it
    // reaches the end during a recording, which is why the last step stays false where the third
    // became true. A search or the recording's end leaves isFollowing alone and switches off
    // followsLiveEnd.
    const struct {
        const char* step;
        int dy; ///< A wheel gesture; 0: none.
        bool atBottom;
        TranscriptScrollAnchor::Context context;
        bool following;
        bool followsLiveEnd;
    } steps[] = {
        {"up towards earlier text", 120, false, {true, false, false}, false, false},
        {"down, not at the end", -120, false, {true, false, false}, false, false},
        {"down at the end", -120, true, {true, false, false}, true, true},
        {"sideways", 0, false, {true, false, false}, true, true},
        {"a search suspends it", 0, true, {true, true, false}, true, false},
        {"down at the end while searching", -120, true, {true, true, false}, true, false},
        {"the recording ended", 0, true, {false, false, false}, true, false},
        {"up after the recording", 120, true, {false, false, false}, false, false},
        {"down at the end after the recording", -120, true, {false, false, false}, false, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        scroll.setContext(s.context);
        if (s.dy != 0)
            scroll.userScrolled(s.dy, s.atBottom);
        EXPECT_EQ(scroll.isFollowing(), s.following);
        EXPECT_EQ(scroll.followsLiveEnd(), s.followsLiveEnd);
    }
    // The table ends with following off, and a live context alone does not bring it back.
    scroll.setContext({true, false, false});
    scroll.resumeFollowing();
    EXPECT_TRUE(scroll.followsLiveEnd()) << "the scroll-to-bottom button";
    scroll.searchChanged();
    EXPECT_FALSE(scroll.isFollowing()) << "typing a query stops following";
}

TEST(TranscriptScrollAnchor, FollowsPlayback)
{
    TranscriptScrollAnchor scroll;
    scroll.setContext({false, false, true});
    // `stopped` names the previous block when the block changes, and `centre` says whether to
    // scroll to the new one. Scrolling away before 23 stops the centring until the seek to 31,
    // which turns following on again. The second seek centres the same block with nothing stopped.
    // A search merely suspends centring: block 1 is centred after it without a seek.
    const struct {
        const char* step;
        std::optional<qint64> playing;
        bool seeked;
        int wheel; ///< Before the step.
        bool searching;
        bool centre;
        std::optional<qint64> stopped;
    } steps[] = {
        {"playback starts", 21, false, 0, false, true, std::nullopt},
        {"the same block plays on", 21, false, 0, false, false, std::nullopt},
        {"the next block", 22, false, 0, false, true, 21},
        {"scrolled away", 23, false, 120, false, false, 22},
        {"a seek brings the reader back", 31, true, 0, false, true, 23},
        {"a seek to the block playing", 31, true, 0, false, true, std::nullopt},
        {"searching", 32, false, 0, true, false, 31},
        {"before the first block", std::nullopt, false, 0, false, false, 32},
        {"the first block", 1, false, 0, false, true, std::nullopt},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        scroll.setContext({false, s.searching, true});
        if (s.wheel != 0)
            scroll.userScrolled(s.wheel, false);
        const TranscriptScrollAnchor::PlaybackStep step = scroll.followPlayback(s.playing, s.seeked);
        EXPECT_EQ(step.centre, s.centre);
        EXPECT_EQ(step.stoppedPlaying, s.stopped);
        // The block is recorded even when it isn't centred, so that the next step can name it as
        // stopped.
        EXPECT_EQ(scroll.followedPlaybackID(), s.playing);
    }
    // Paused, a new block is marked but not scrolled to.
    scroll.setContext({false, false, false});
    EXPECT_FALSE(scroll.followPlayback(2, false).centre);
    // Clearing a query stops following like any change of it; during
    // playback the played block is followed again.
    for (const bool playing : {false, true}) {
        scroll.setContext({false, false, playing});
        scroll.searchChanged();
        EXPECT_FALSE(scroll.isFollowing());
        scroll.searchCleared();
        EXPECT_EQ(scroll.isFollowing(), playing);
    }

    // Centring: the row's middle at the view's middle; near the top: 8 % down.
    const TranscriptRowPlaces rows = placesOf(range(1, 40), {60, 100, 60});
    const int height = 400;
    const std::optional<int> centred = TranscriptScrollAnchor::centredValue(rows, 2, 0, height);
    ASSERT_TRUE(centred);
    // Row 2 starts at 72 and is 100 high, so its middle is 72 + 49 = 121 and the value is 121 -
    // 200 = -79. The result is not clamped to a scroll range.
    EXPECT_EQ(*centred + height / 2, rows.tops[1] + (100 - 1) / 2);
    // The third argument is the current scroll value, which may sway the result by no more than a
    // pixel of rounding.
    const std::optional<int> fromFar = TranscriptScrollAnchor::centredValue(rows, 2, 500, height);
    ASSERT_TRUE(fromFar);
    EXPECT_NEAR(*fromFar, *centred, 1) << "from anywhere";
    const std::optional<int> nearTop = TranscriptScrollAnchor::nearTopValue(rows, 30, height);
    ASSERT_TRUE(nearTop);
    // Row 30 starts at 172 + 27 * 60 = 1792; 8 % of 400 is 32, so the value is 1760.
    EXPECT_EQ(rows.tops[29] - *nearTop, 32);
    EXPECT_FALSE(TranscriptScrollAnchor::centredValue(rows, 99, 0, height));
    EXPECT_FALSE(TranscriptScrollAnchor::nearTopValue(rows, 99, height));
}
