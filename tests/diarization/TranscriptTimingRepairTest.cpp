// Implausible word timings: which segments, which windows, which repairs.
#include "diarization/TranscriptTimingRepair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velm {
namespace {

using T = TranscriptTimingRepair;

// The segment text is the words joined by single spaces, so text and word list agree unless a test
// builds them apart. The segment's own start and end are given separately and aren't derived from
// the words, which lets a case put words anywhere in or outside it.
T::Segment timed(float start, float end, std::vector<T::Word> words)
{
    QStringList texts;
    for (const auto& w : words)
        texts << w.text;
    return T::Segment{texts.join(u' '), start, end, std::move(words)};
}

// Has no word list at all, which is not the same as an empty one. Without words a segment can only
// be judged by its own start against the one before it.
T::Segment plain(float start, float end)
{
    return T::Segment{QStringLiteral("text"), start, end, std::nullopt};
}

/// A segment whose one short word lasts too long.
T::Segment stretched(float start, float end)
{
    return timed(start, end, {{QStringLiteral("ok"), start, end}});
}

TEST(TranscriptTimingRepairTest, SuspiciousSegments)
{
    // Each ordered comparison with NaN is false, so a check made only of those would let such a
    // word through. The table expects it to be reported.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<T::Segment> segments;
        std::vector<int> expected;
    };
    // Taken together, the rows set the limits: a word is suspicious when it has at most three
    // characters and lasts one second or more. "ok" from 3 to 4 is reported, while 3 to 3.99 is
    // not, and neither is the four-letter "okay" at a full second. Characters are counted as a
    // reader sees them, after trimming: the two accented letters around a t make three, though
    // they are stored as five code points.
    const Case cases[] = {
        {"two letters over a second", {timed(3, 4, {{"ok", 3, 4}})}, {0}},
        {"four letters over a second", {timed(3, 4, {{"okay", 3, 4}})}, {}},
        {"two letters just under a second", {timed(3, 4, {{"ok", 3, 3.99f}})}, {}},
        {"counted after trimming", {timed(0, 2, {{"a.  ", 0, 1.5f}})}, {0}},
        {"a combining mark is no character of its own",
         {timed(0, 2, {{QString::fromUtf8("e\u0301te\u0301"), 0, 1.5f}})},
         {0}},
        {"an emoji family is one character",
         {timed(0, 2, {{QString::fromUtf8("👨‍👩‍👧‍👦ab"), 0, 1.5f}})},
         {0}},
        {"four right-to-left letters", {timed(0, 2, {{QString::fromUtf8("שלום"), 0, 1.5f}})}, {}},
        {"starts running backwards", {timed(0, 2, {{"one", 1.0f, 1.1f}, {"two", 0.8f, 0.9f}})}, {0}},
        {"word ends before it starts", {timed(0, 2, {{"word", 1.0f, 0.9f}})}, {0}},
        {"word time not finite", {timed(0, 2, {{"word", nan, 0.9f}})}, {0}},
        {"no words, in order", {plain(0, 1), plain(1, 2)}, {}},
        {"no words, starts before the one before", {plain(5, 6), plain(4, 7)}, {1}},
        {"empty word list is not suspicious", {T::Segment{"x", 0, 1, std::vector<T::Word>{}}}, {}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the name tells
    // which row it was.
    for (const Case& c : cases)
        EXPECT_EQ(T::suspiciousSegmentIndices(c.segments), c.expected) << c.name;
}

TEST(TranscriptTimingRepairTest, WindowsOverSegments)
{
    struct Case {
        const char* name;
        std::vector<T::Segment> segments;
        std::optional<T::Window> expected;
    };
    // The 12 s limit is inclusive and applies after the margin is added and the start is held at
    // zero. From 5 to 16.5 s becomes 4.5 to 17.0, which is 12.5 s and refused. From 0 to 11.5 s
    // becomes 0 to 12.0 and just fits, because there is no room for the margin in front. A segment
    // from 2 back to 1 would shrink to a window from 1.5 to 1.5.
    const Case cases[] = {
        {"half a second either side", {plain(10, 11)}, T::Window{0, 1, 9.5f, 11.5f}},
        {"never before zero", {plain(0.2f, 1.0f)}, T::Window{0, 1, 0.0f, 1.5f}},
        {"12.5 s is too long", {plain(5, 16.5f)}, std::nullopt},
        {"12.0 s is allowed", {plain(0, 11.5f)}, T::Window{0, 1, 0.0f, 12.0f}},
        {"end below start", {plain(2, 1)}, std::nullopt},
        {"not finite", {plain(0, std::numeric_limits<float>::infinity())}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::window(c.segments, 0, 1), c.expected) << c.name;
    // The range is half open, so 0 to 0 holds no segment and gives no window.
    EXPECT_FALSE(T::window({plain(0, 1)}, 0, 0));
}

TEST(TranscriptTimingRepairTest, SuspiciousWindows)
{
    // Segments of 1 s every 1.5 s; 3 and 6 are suspicious, three apart.
    std::vector<T::Segment> segments;
    for (int i = 0; i < 12; ++i) {
        const float start = float(i) * 1.5f;
        segments.push_back(i == 3 || i == 6 ? stretched(start, start + 1) : plain(start, start + 1));
    }
    // Around 3: back while the first starts after 2.5 s (2, 1), forward while
    // the last ends before 7.5 s (4, 5). Around 6 the window is 4..8, which
    // overlaps; merged, 1..8 would be 12.5 s long, so the second is dropped.
    const auto windows = T::suspiciousWindows(segments, 8);
    ASSERT_EQ(windows.size(), 1u);
    // The upper index is excluded, so this covers segments 1 to 5. Segment 1 starts at 1.5 and
    // segment 5 ends at 8.5; half a second on either side gives 1.0 to 9.0.
    EXPECT_EQ(windows[0], (T::Window{1, 6, 1.0f, 9.0f}));

    // Four apart, the two windows (0..3 and 3..7) merge within 12 s.
    std::vector<T::Segment> close;
    for (int i = 0; i < 8; ++i) {
        const float start = float(i) * 1.5f;
        close.push_back(i == 1 || i == 5 ? stretched(start, start + 1) : plain(start, start + 1));
    }
    const auto merged = T::suspiciousWindows(close, 2);
    ASSERT_EQ(merged.size(), 1u);
    // Segment 7 ends at 11.5, so with the margin the joined window is exactly 12.0 s long, the
    // longest one allowed. The two windows share segment 3, which is why they are merged rather
    // than kept side by side.
    EXPECT_EQ(merged[0], (T::Window{0, 8, 0.0f, 12.0f}));
    // A suspicious segment inside a window found already adds nothing.
    close[2] = stretched(3, 4);
    EXPECT_EQ(T::suspiciousWindows(close, 8), merged);

    // The second argument is the highest number of windows to return. Zero and negative limits
    // both give none, so a negative one must not turn into a huge unsigned count.
    EXPECT_TRUE(T::suspiciousWindows(segments, 0).empty());
    EXPECT_TRUE(T::suspiciousWindows(segments, -3).empty());

    // Far apart: two windows, and a limit of 1 keeps only the first.
    std::vector<T::Segment> apart{stretched(0, 1), plain(30, 31), stretched(60, 61)};
    // Neither window takes in the middle segment: reaching from 0 to 31.5 s would break the 12 s
    // limit, so each one keeps just its own suspicious segment.
    EXPECT_EQ(T::suspiciousWindows(apart, 8).size(), 2u);
    const auto limited = T::suspiciousWindows(apart, 1);
    ASSERT_EQ(limited.size(), 1u);
    EXPECT_EQ(limited[0].lower, 0);

    // Growth stops at the 12 s limit, keeping the last range that fitted.
    std::vector<T::Segment> long_{plain(0, 8.9f), plain(9, 10), stretched(10.5f, 12.0f)};
    const auto grown = T::suspiciousWindows(long_, 8);
    ASSERT_EQ(grown.size(), 1u);
    // Growth goes back from 10.5 s while the first segment starts after 8.5 s. Segment 1 starts at
    // 9, so segment 0 is tried too, but 0 to 12.5 s is too long and the range stays at segments 1
    // and 2.
    EXPECT_EQ(grown[0], (T::Window{1, 3, 8.5f, 12.5f}));

    // A suspicious segment too long for any window is left alone.
    EXPECT_TRUE(T::suspiciousWindows({stretched(5, 16.5f)}, 8).empty());
}

TEST(TranscriptTimingRepairTest, RepairsMayOnlyChangeTimings)
{
    // The word "to" lasts 1.3 s, which makes the first segment suspicious. A repair is accepted
    // only when there is something like this to repair, so the rows below depend on it.
    const std::vector<T::Segment> existing{timed(10, 12, {{"hello", 10, 10.5f}, {"to", 10.5f, 11.8f}}),
                                           timed(12, 13, {{"you", 12, 12.4f}})};
    // Times in a replacement count from the start of the window, not of the recording. The
    // defaults leave room for the words in good and end well inside a 4 s window.
    const auto replacement = [](QString text, std::vector<T::Word> words, float start = 0.2f, float end = 2.5f) {
        return T::Segment{std::move(text), start, end, std::move(words)};
    };
    const std::vector<T::Word> good{{"hello", 0.2f, 0.6f}, {"to", 0.7f, 0.9f}, {"you", 1.0f, 1.4f}};
    struct Case {
        const char* name;
        std::vector<T::Segment> replacement;
        float windowStart;
        float windowDuration;
        bool accepted;
    };
    // Only the first two rows pass: the words must be the same in the same order, while white
    // space may differ. Each other row breaks one rule. A segment end of 4.5 lies past the 4 s
    // window; a segment start of 0.3 lies after its first word at 0.2; "to" from 0.7 to 1.9 still
    // lasts 1.2 s. Where the first segment's list lacks "to", a second segment that brings the
    // word does not make up for it.
    const Case cases[] = {
        {"good", {replacement("hello to you", good)}, 9.5f, 4.0f, true},
        {"spacing and line breaks differ", {replacement(" hello\nto\t you ", good)}, 9.5f, 4.0f, true},
        {"a word changed",
         {replacement("hello two you", {{"hello", 0.2f, 0.6f}, {"two", 0.7f, 0.9f}, {"you", 1.0f, 1.4f}})},
         9.5f,
         4.0f,
         false},
        {"a word missing", {replacement("hello you", {{"hello", 0.2f, 0.6f}, {"you", 1.0f, 1.4f}})}, 9.5f, 4.0f, false},
        {"ends after the window", {replacement("hello to you", good, 0.2f, 4.5f)}, 9.5f, 4.0f, false},
        {"words spill out of the segment", {replacement("hello to you", good, 0.3f, 2.5f)}, 9.5f, 4.0f, false},
        {"no word list", {T::Segment{"hello to you", 0.2f, 2.5f, std::nullopt}}, 9.5f, 4.0f, false},
        {"words do not spell the segment",
         {replacement("hello to you", {{"hello", 0.2f, 0.6f}, {"you", 1.0f, 1.4f}}),
          replacement("to", {{"to", 1.5f, 1.6f}}, 1.5f, 1.6f)},
         9.5f,
         4.0f,
         false},
        {"still suspicious after moving",
         {replacement("hello to you", {{"hello", 0.2f, 0.6f}, {"to", 0.7f, 1.9f}, {"you", 1.9f, 2.2f}})},
         9.5f,
         4.0f,
         false},
        {"negative window start", {replacement("hello to you", good)}, -0.1f, 4.0f, false},
        {"window of no length", {replacement("hello to you", good)}, 9.5f, 0.0f, false},
        {"nothing to replace with", {}, 9.5f, 4.0f, false},
    };
    for (const Case& c : cases) {
        const auto repaired = T::applyRepair(c.replacement, existing, c.windowStart, c.windowDuration);
        EXPECT_EQ(repaired.has_value(), c.accepted) << c.name;
    }
    // One new segment takes the place of two old ones, so the words are compared across segment
    // borders and the division into segments may change.
    const auto moved = T::applyRepair({replacement("hello to you", good)}, existing, 9.5f, 4.0f);
    ASSERT_TRUE(moved);
    // Both segment and word times are moved by the window start: 9.5 + 0.2 is 9.7, and the third
    // word's end is 9.5 + 1.4, or 10.9.
    EXPECT_FLOAT_EQ((*moved)[0].start, 9.7f);
    EXPECT_FLOAT_EQ((*(*moved)[0].words)[2].end, 10.9f);
    EXPECT_EQ((*moved)[0].text, "hello to you");

    // Nothing suspicious in the existing segments: nothing to repair.
    const std::vector<T::Segment> fine{timed(10, 12, {{"hello", 10, 10.5f}, {"to", 10.5f, 10.8f}, {"you", 11, 11.4f}})};
    // The same replacement was accepted above. Here "to" lasts only 0.3 s, so good timings are not
    // swapped for other good ones.
    EXPECT_FALSE(T::applyRepair({replacement("hello to you", good)}, fine, 9.5f, 4.0f));
}

} // namespace
} // namespace velm
