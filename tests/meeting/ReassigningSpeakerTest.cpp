/*
 * Checks the reassignment of a stretch of a displayed block to another speaker. Stored segments
 * are grouped into blocks by makeHistorySegments, and a range in a block's text, together with the
 * block's text and start, goes to reassigningSpeaker. The result is a new list in which segments
 * are cut at word borders where needed, or no value when the request cannot be placed. Most
 * comparisons go through Cut, which reduces a segment to its text, times and speaker.
 */
#include "meeting/ReassigningSpeaker.h"

#include "history/HistorySegment.h"
#include "MeetingTestSegments.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::textSegment;
using test::wordSegment;

RecordingSegment spoken(RecordingSegment segment, qint64 speaker)
{
    segment.speaker = speaker;
    return segment;
}

/// Text, start, end and speaker of every segment, for readable comparisons.
struct Cut {
    QString text;
    float start;
    float end;
    std::optional<qint64> speaker;
    // Compares the floats exactly, without tolerance. The expected times are therefore written as
    // float expressions such as 4.0f / 3 and not as rounded decimals.
    bool operator==(const Cut&) const = default;
};

std::vector<Cut> cuts(const std::vector<RecordingSegment>& segments)
{
    std::vector<Cut> result;
    for (const auto& s : segments)
        result.push_back({s.text, s.start, s.end, s.speaker});
    return result;
}

// GoogleTest finds this function through the namespace of Cut and uses it in failure messages;
// without it a mismatch would be printed as raw bytes.
void PrintTo(const Cut& cut, std::ostream* os)
{
    *os << '"' << cut.text.toStdString() << "\" " << cut.start << '-' << cut.end << " speaker "
        << (cut.speaker ? std::to_string(*cut.speaker) : std::string("none"));
}

/// The block of `segments` that holds segment `index`, as the meeting views get it.
HistorySegment blockHolding(const std::vector<RecordingSegment>& segments, std::size_t index)
{
    // The search uses segment equality, so it finds a block only if the block holds the segment
    // unchanged. Of two equal segments, the first block wins.
    for (const auto& block : makeHistorySegments(segments, kMeetingBlockConfiguration)) {
        if (std::find(block.segments.begin(), block.segments.end(), segments[index]) != block.segments.end())
            return block;
    }
    ADD_FAILURE() << "no block holds segment " << index;
    // The fatal assertion macros cannot be used in a function that returns a value, so the failure
    // is recorded and an empty block returned. The caller's own checks then run on that empty
    // block.
    return {};
}

TEST(ReassigningSpeaker, MovesTheTouchedWordsOfUntimedSegments)
{
    // Two segments of speaker 0 form one block, "one two three four five six";
    // a third of speaker 1 is a block of its own and never changes.
    const std::vector<RecordingSegment> stored{
        spoken(textSegment(0, 4, QStringLiteral("one two three")), 0),
        spoken(textSegment(4, 6, QStringLiteral("four five six")), 0),
        spoken(textSegment(7, 8, QStringLiteral("other")), 1),
    };
    const HistorySegment block = blockHolding(stored, 0);
    ASSERT_EQ(block.text, QStringLiteral("one two three four five six"));
    // 27 code units: 13 for each segment and one for the space that joins them. That space belongs
    // to the block only and is stored in neither segment.
    const qsizetype whole = block.text.size();

    struct Case {
        const char* name;
        BlockTextRange range;
        std::vector<Cut> expected;
    };
    const Cut other{QStringLiteral("other"), 7, 8, 1};
    // Ranges are a location and a length in the block's text. Untimed words share their segment's
    // time equally: three words over 4 s take 4/3 s each, so "two" runs from 4/3 to 8/3. In the
    // second segment three words share 2 s, so "six" starts at 4 + 4/3. Neighbouring segments that
    // end up with the same speaker are not merged.
    const std::vector<Case> cases{
        {"the whole block keeps its segments whole",
         {0, whole},
         {{QStringLiteral("one two three"), 0, 4, 5}, {QStringLiteral("four five six"), 4, 6, 5}, other}},
        {"one word in the middle, times by word index",
         {4, 3},
         {{QStringLiteral("one"), 0, 4.0f / 3, 0},
          {QStringLiteral("two"), 4.0f / 3, 8.0f / 3, 5},
          {QStringLiteral("three"), 8.0f / 3, 4, 0},
          {QStringLiteral("four five six"), 4, 6, 0},
          other}},
        {"one character of a word takes the whole word, across the joining space",
         {12, 3}, // "e f": the end of "three", the space, the start of "four"
         {{QStringLiteral("one two"), 0, 8.0f / 3, 0},
          {QStringLiteral("three"), 8.0f / 3, 4, 5},
          {QStringLiteral("four"), 4, 4 + 2.0f / 3, 5},
          {QStringLiteral("five six"), 4 + 2.0f / 3, 6, 0},
          other}},
        {"the last word", {whole - 1, 1},
         {{QStringLiteral("one two three"), 0, 4, 0},
          {QStringLiteral("four five"), 4, 4 + 4.0f / 3, 0},
          {QStringLiteral("six"), 4 + 4.0f / 3, 6, 5},
          other}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = reassigningSpeaker(stored, block.text, block.start, c.range, 5);
        ASSERT_TRUE(result);
        EXPECT_EQ(cuts(*result), c.expected);
    }
}

TEST(ReassigningSpeaker, TimedPiecesTakeTheirWordsTimings)
{
    // Four words of 0.5 s starting at 10, so the last one ends at 12.0. The piece with "delta"
    // must nevertheless end at 12.4: the outer pieces keep the segment's own borders, and only the
    // inner cuts take word times.
    RecordingSegment segment = spoken(wordSegment(10, {"alpha", "beta", "gamma", "delta"}, 0.5f), 2);
    segment.end = 12.4f; // a little silence after the last word
    segment.confidence = 0.75f;
    const std::vector<RecordingSegment> stored{segment};
    const HistorySegment block = blockHolding(stored, 0);

    // "alpha" and its space fill units 0 to 5, so "beta gamma" starts at 6 and is 10 long. Speaker
    // 0 is a valid target; only negative ones are refused.
    const auto result = reassigningSpeaker(stored, block.text, block.start, {6, 10}, 0); // "beta gamma"
    ASSERT_TRUE(result);
    EXPECT_EQ(cuts(*result), (std::vector<Cut>{{QStringLiteral("alpha"), 10, 10.5f, 2},
                                               {QStringLiteral("beta gamma"), 10.5f, 11.5f, 0},
                                               {QStringLiteral("delta"), 11.5f, 12.4f, 2}}));
    ASSERT_TRUE((*result)[1].words);
    // The timed words are divided along with the text. If a piece kept the full list, its words
    // would no longer match its text and a later cut would go wrong.
    ASSERT_EQ((*result)[1].words->size(), 2u);
    EXPECT_EQ((*result)[1].words->at(0).text, QStringLiteral("beta"));
    EXPECT_EQ((*result)[2].words->at(0).text, QStringLiteral("delta"));
    for (const auto& piece : *result)
        EXPECT_EQ(piece.confidence, 0.75f) << "the pieces keep the segment's other fields";
}

TEST(ReassigningSpeaker, CountsCodeUnitsOfTheCleanedText)
{
    // Collapsed spaces and a character outside the basic plane (two code
    // units) must not shift the words the range lands on.
    const std::vector<RecordingSegment> stored{
        spoken(textSegment(0, 3, QStringLiteral("  \U0001F600\t  yes   no ")), 1)};
    const HistorySegment block = blockHolding(stored, 0);
    ASSERT_EQ(block.text, QStringLiteral("\U0001F600 yes no"));

    // In the cleaned text the emoji takes units 0 and 1 and the space unit 2, so "yes" starts at
    // 3. Counted in whole characters it would start at 2, and counted in the raw text still
    // further on.
    const auto result = reassigningSpeaker(stored, block.text, block.start, {3, 3}, 4);
    ASSERT_TRUE(result);
    EXPECT_EQ(cuts(*result), (std::vector<Cut>{{QStringLiteral("\U0001F600"), 0, 1, 1},
                                               {QStringLiteral("yes"), 1, 2, 4},
                                               {QStringLiteral("no"), 2, 3, 1}}));
}

// Without speaker separation a chunk's segment runs over several sentences,
// and the views cut it at a sentence end into two blocks: naming the second
// block's speaker moves only its words, the first block stays as it was.
TEST(ReassigningSpeaker, ABlockHoldingPartOfAStoredSegmentIsReassigned)
{
    QStringList first;
    for (int i = 0; i < 39; ++i)
        first << QStringLiteral("w%1").arg(i);
    first << QStringLiteral("done.");
    const QStringList second{QStringLiteral("Marcus"), QStringLiteral("will"),    QStringLiteral("draft"),
                             QStringLiteral("the"),    QStringLiteral("renewal"), QStringLiteral("letter.")};
    // 46 words of 0.3 s in a single stored segment without a speaker. The first sentence has 40 of
    // them, so the second starts at about 12 s, in the middle of the segment.
    const RecordingSegment chunk = wordSegment(0, first + second, 0.3f);
    const RecordingSegment later = wordSegment(20, {QStringLiteral("Later"), QStringLiteral("words.")});
    const std::vector<RecordingSegment> stored{chunk, later};
    const std::vector<HistorySegment> blocks = makeHistorySegments(stored, kMeetingBlockConfiguration);
    ASSERT_GE(blocks.size(), 2u);
    const HistorySegment& named = blocks[1];
    ASSERT_TRUE(named.text.startsWith(QStringLiteral("Marcus will draft"))) << named.text.toStdString();
    // named.start is the start of a word inside the chunk, not of a stored segment, so the block
    // has to be found by its words' times and text.
    const auto moved = reassigningSpeaker(stored, named.text, named.start, {0, named.text.size()}, 4);
    ASSERT_TRUE(moved) << "a block that is part of a segment could not be reassigned";
    const std::vector<HistorySegment> after = makeHistorySegments(*moved, kMeetingBlockConfiguration);
    // Blocks are built again from the changed segments, because the views will do the same: the
    // cut must fall exactly where the block border already was, or the number of blocks would
    // change.
    ASSERT_EQ(after.size(), blocks.size());
    EXPECT_EQ(after[0].text, blocks[0].text);
    EXPECT_EQ(after[0].speaker, std::nullopt);
    EXPECT_EQ(after[1].text, named.text);
    EXPECT_EQ(after[1].speaker, std::optional<qint64>(4));
    // Nothing lost or doubled.
    QStringList words;
    for (const RecordingSegment& segment : *moved)
        words << segment.text;
    // Joining the pieces with single spaces gives back both original texts, which fails if a word
    // is dropped, repeated or moved.
    EXPECT_EQ(words.join(u' '), chunk.text + QStringLiteral(" ") + later.text);
}

TEST(ReassigningSpeaker, RejectsWhatItCannotPlace)
{
    const std::vector<RecordingSegment> stored{spoken(textSegment(0, 2, QStringLiteral("one two")), 0)};
    const HistorySegment block = blockHolding(stored, 0);
    struct Case {
        const char* name;
        QString text;
        float start;
        BlockTextRange range;
        qint64 target;
    };
    // The text has 7 code units, so location 7 is already outside, and 4 + 4 = 8 reaches past the
    // end. Unit 3 is the space, which touches no word. The last two rows describe a block that the
    // stored segments do not contain, as can happen when a view is out of date; nothing may be
    // changed then.
    const std::vector<Case> cases{
        {"negative location", block.text, block.start, {-1, 2}, 1},
        {"location at the end", block.text, block.start, {7, 1}, 1},
        {"empty range", block.text, block.start, {0, 0}, 1},
        {"negative length", block.text, block.start, {2, -1}, 1},
        {"past the end", block.text, block.start, {4, 4}, 1},
        {"only the space between words", block.text, block.start, {3, 1}, 1},
        {"negative target", block.text, block.start, {0, 3}, -1},
        {"another start", block.text, block.start + 0.5f, {0, 3}, 1},
        {"another text", QStringLiteral("one tw0"), block.start, {0, 3}, 1},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(reassigningSpeaker(stored, c.text, c.start, c.range, c.target)) << c.name;
    EXPECT_FALSE(reassigningSpeaker({}, block.text, block.start, {0, 3}, 1)) << "no segments";
}

} // namespace
} // namespace velm
