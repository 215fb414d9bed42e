// The speaker-labelled transcript: building, smoothing, display blocks,
// native-turn attribution, acoustic word boundaries and the final pass.
#include "MeetingTestSegments.h"

#include "meeting/SpeakerAttribution.h"
#include "meeting/SpeakerTranscriptBuilder.h"

#include <gtest/gtest.h>

#include <limits>

namespace velm {
namespace {

using B = SpeakerTranscriptBuilder;
using test::textSegment;
using test::wordSegment;

// Checks how transcript segments and speaker turns become a speaker-labelled transcript. Each step
// is called on small hand-made input: build labels paragraphs, smoothedPieces merges doubtful
// pieces, blocks groups them for display, refineAcousticWordBoundaries and nativeTurnSegments
// split a segment between words, and attributeSpeakers gives the final segments with numeric
// speakers. The tests share only constants and helpers, so their order does not matter.
const MeetingTranscriptBlockPolicy::Configuration kConfiguration{3.0f, 10.0f, 40, 30.0f, 90};
const QString kBuilderPlaceholder = kIdentifyingSpeakersLabel;

// Yields one label per segment, in order and with repeats, so comparing the list also checks the
// number of segments.
QStringList speakersOf(const std::vector<AttributedTranscriptSegment>& segments)
{
    QStringList speakers;
    for (const auto& segment : segments)
        speakers << segment.speaker;
    return speakers;
}

AttributedTranscriptSegment piece(const QString& speaker, const QString& text, float start, float end,
                                  std::vector<RecordingWordTiming> words = {})
{
    return {speaker, text, start, end, std::move(words)};
}

TEST(SpeakerTranscriptBuilderTest, SpeakersForParagraphs)
{
    struct Case {
        const char* name;
        std::vector<RecordingSegment> paragraphs;
        std::vector<LiveSpeakerSegment> turns;
        bool isFinal;
        QStringList expected;
    };
    // Overlap decides first: in the last case the paragraph from 2 to 4 s shares 0.2 s with B and
    // 1.8 s with C, so C wins. Without overlap, a recording in progress carries the previous
    // speaker on, while the final pass takes the nearest turn if it is close enough: a gap of 6 -
    // 2 = 4 s gives A, 8 - 2 = 6 s the placeholder.
    const Case cases[] = {
        {"no turns at all",
         {textSegment(0, 2, "a"), textSegment(3, 4, "b")},
         {},
         false,
         {kBuilderPlaceholder, kBuilderPlaceholder}},
        {"recording: too far from any turn, the speaker before",
         {textSegment(0, 2, "a"), textSegment(5, 6, "b")},
         {{0, 2, "A"}},
         false,
         {"A", "A"}},
        {"recording: nothing heard yet", {textSegment(0, 1, "a")}, {{4, 6, "A"}}, false, {kBuilderPlaceholder}},
        {"final: 6 s after the last turn",
         {textSegment(0, 2, "a"), textSegment(8, 9, "b")},
         {{0, 2, "A"}, {0.5f, 1.5f, "B"}},
         true,
         {"A", kBuilderPlaceholder}},
        {"final: 4 s after the last turn, the nearest turn", {textSegment(6, 7, "b")}, {{0, 2, "A"}}, true, {"A"}},
        {"dominant speaker",
         {textSegment(0, 2, "a"), textSegment(2, 4, "b")},
         {{0, 2.2f, "B"}, {2.2f, 4, "C"}},
         false,
         {"B", "C"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(speakersOf(B::build(c.paragraphs, c.turns, c.isFinal, false, false)), c.expected) << c.name;

    // Texts are collapsed; every paragraph yields at least one segment.
    const auto built = B::build({textSegment(0, 1, "  a \t b  ")}, {}, false, false, false);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].text, "a b");
}

TEST(SpeakerTranscriptBuilderTest, SmoothingFlickersAndWeakPieces)
{
    // B's piece lasts 0.3 s between two of A. The first turn list backs it with 0.1 s, a third of
    // its length, so it is absorbed and A's pieces fuse; the second list covers it completely, so
    // all three stay.
    const std::vector<AttributedTranscriptSegment> flicker{piece("A", "x", 0, 1), piece("B", "y", 1, 1.3f),
                                                           piece("A", "z", 1.3f, 2.3f)};
    const auto merged = B::smoothedPieces(flicker, {{0, 1, "A"}, {1.3f, 2.3f, "A"}, {1.0f, 1.1f, "B"}});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0], piece("A", "x y z", 0, 2.3f));
    EXPECT_EQ(B::smoothedPieces(flicker, {{0, 1, "A"}, {1.3f, 2.3f, "A"}, {0.75f, 1.3f, "B"}}).size(), 3u);

    // A weak single piece after another speaker joins that speaker.
    const auto joined = B::smoothedPieces({piece("A", "x", 0, 2), piece("B", "y", 2, 3)}, {{0, 2, "A"}});
    // No turn backs B here. A piece of 1 s then goes to the speaker before it, while the 1.5 s
    // piece in the next check keeps its label without support.
    EXPECT_EQ(speakersOf(joined), QStringList{"A"});
    EXPECT_EQ(speakersOf(B::smoothedPieces({piece("A", "x", 0, 2), piece("B", "y", 2, 3.5f)}, {{0, 2, "A"}})),
              (QStringList{"A", "B"}));

    // Merging a piece without words drops the word list.
    const RecordingWordTiming w{"x", 0, 2};
    // A list holding just the word x would no longer spell the merged text x y, and the
    // word-splitting steps depend on that match.
    const auto noWords = B::smoothedPieces({piece("A", "x", 0, 2, {w}), piece("A", "y", 2, 3)}, {{0, 3, "A"}});
    ASSERT_EQ(noWords.size(), 1u);
    EXPECT_TRUE(noWords[0].words.empty());
    const auto withWords =
        B::smoothedPieces({piece("A", "x", 0, 2, {w}), piece("A", "y", 2, 3, {{"y", 2, 3}})}, {{0, 3, "A"}});
    EXPECT_EQ(withWords[0].words.size(), 2u);
}

TEST(SpeakerTranscriptBuilderTest, DisplayBlocksNeverMixSpeakers)
{
    const RecordingSegment first = wordSegment(0, {"one", "two"}, 0.5f);
    const RecordingSegment second = wordSegment(1.2f, {"three"}, 0.5f);
    const std::vector<AttributedTranscriptSegment> same{{"A", first.text, 0, 1, *first.words},
                                                        {"A", second.text, 1.2f, 1.7f, *second.words}};
    const auto blocks = B::blocks(same, kConfiguration);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].text, "one two three");
    EXPECT_FLOAT_EQ(blocks[0].end, 1.7f);
    EXPECT_EQ(blocks[0].words.size(), 3u);

    // The gaps are 0.2 s and 0.1 s, far below the 3 s pause limit, so the change of label alone
    // causes each break.
    const std::vector<AttributedTranscriptSegment> two{
        {"A", first.text, 0, 1, *first.words},
        {"B", second.text, 1.2f, 1.7f, *second.words},
        {kBuilderPlaceholder, "four", 1.8f, 2.0f, {{"four", 1.8f, 2.0f}}}};
    EXPECT_EQ(speakersOf(B::blocks(two, kConfiguration)), (QStringList{"A", "B", kBuilderPlaceholder}));

    // Numbers are handed out by first appearance and remembered in this map: B is asked for first
    // and gets 0, then A gets 1. Calls for one transcript must share the map, or the same speaker
    // could get different numbers.
    QHash<QString, qint64> numbers;
    EXPECT_EQ(B::numberedSegment(two[1], numbers).speaker, 0);
    EXPECT_EQ(B::numberedSegment(two[0], numbers).speaker, 1);
    EXPECT_EQ(B::numberedSegment(two[1], numbers).speaker, 0);
    EXPECT_FALSE(B::numberedSegment(piece("C", "x", 0, 1), numbers).words);
}

TEST(SpeakerTranscriptBuilderTest, AcousticWordBoundaries)
{
    const RecordingSegment words = wordSegment(0, {"one", "two", "three"}, 0.5f);
    const AttributedTranscriptSegment segment{"A", words.text, 0, 1.5f, *words.words};
    struct Case {
        const char* name;
        std::vector<LiveSpeakerSegment> turns;
        QStringList speakers;
    };
    // Each word lasts 0.5 s, so two runs from 0.5 to 1.0 s. The first B turn covers it fully but
    // just 0.15 / 0.5 = 30% of each neighbour, so one word changes hands. Covering the word is not
    // enough: the 0.5 s turn does so and still changes nothing. In the fourth case, 0.1 s of
    // placeholder turn blocks the B turn that succeeded in the first.
    const Case cases[] = {
        {"a B turn of 0.8 s over the middle word", {{0.35f, 1.15f, "B"}}, {"A", "B", "A"}},
        {"a B turn of 0.5 s", {{0.5f, 1.0f, "B"}}, {"A"}},
        {"80% B and 15% C", {{0.6f, 1.3f, "B"}, {0.5f, 0.575f, "C"}}, {"A"}},
        {"a placeholder turn over the word", {{0.35f, 1.15f, "B"}, {0.6f, 0.7f, kBuilderPlaceholder}}, {"A"}},
        {"the segment's own speaker", {{0.35f, 1.15f, "A"}}, {"A"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(speakersOf(B::refineAcousticWordBoundaries(segment, c.turns)), c.speakers) << c.name;
    const auto refined = B::refineAcousticWordBoundaries(segment, {{0.35f, 1.15f, "B"}});
    EXPECT_EQ(refined[1].text, "two");
    EXPECT_EQ(refined[1].words.size(), 1u);

    // Words that do not spell the text leave the segment alone.
    AttributedTranscriptSegment misspelt = segment;
    misspelt.text = "one two three four";
    // The same turn split the segment above; the extra word in the text is the sole difference.
    // The segment comes back with its words still attached.
    EXPECT_EQ(B::refineAcousticWordBoundaries(misspelt, {{0.35f, 1.15f, "B"}}), std::vector{misspelt});
}

TEST(SpeakerTranscriptBuilderTest, NativeTurnAttribution)
{
    const std::vector<RecordingSegment> segments{wordSegment(0, {"a", "b"}, 0.5f), wordSegment(1.0f, {"c"}, 0.5f)};
    const auto same = B::nativeTurnSegments(segments, {{0, 2, "A"}});
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0], piece("A", "a b", 0, 1, *segments[0].words));

    RecordingSegment misspelt = wordSegment(0, {"a", "b"}, 0.5f);
    misspelt.text = "a b c";
    const auto whole = B::nativeTurnSegments({misspelt}, {{0, 2, "A"}});
    ASSERT_EQ(whole.size(), 1u);
    // Unlike the acoustic step, this one drops word timings that do not match the text.
    EXPECT_TRUE(whole[0].words.empty());
    EXPECT_EQ(whole[0].text, "a b c");

    EXPECT_EQ(speakersOf(B::nativeTurnSegments(segments, {{0, 2, kBuilderPlaceholder}})),
              QStringList{kBuilderPlaceholder} << kBuilderPlaceholder);
    // Word a ends at 0.5 s, where B's turn starts, so the first segment is cut between its words.
    // Its second half and the next segment are both B and still stay apart.
    EXPECT_EQ(speakersOf(B::nativeTurnSegments(segments, {{0, 0.5f, "A"}, {0.5f, 2, "B"}})),
              (QStringList{"A", "B", "B"}));

    // With native turns the builder's result is exactly this.
    const std::vector<LiveSpeakerSegment> turns{{0, 0.5f, "A"}, {0.5f, 2, "B"}};
    EXPECT_EQ(B::build(segments, turns, true, true, true), B::nativeTurnSegments(segments, turns));
}

TEST(SpeakerTranscriptBuilderTest, FinalAttributionOfTheMeetingTranscript)
{
    struct Case {
        QString label;
        std::optional<qint64> number;
    };
    // The whole label must be ASCII digits with an optional sign, so blanks, a lone sign and other
    // digits give no number. The largest and smallest qint64 values parse, while one past the
    // largest is refused rather than wrapped.
    for (const Case& c : {Case{"3", 3}, Case{"+3", 3}, Case{"-0", 0}, Case{"-12", -12}, Case{"", std::nullopt},
                          Case{"Speaker 1", std::nullopt}, Case{"+", std::nullopt}, Case{" 1", std::nullopt},
                          Case{"9223372036854775807", 9223372036854775807LL}, Case{"9223372036854775808", std::nullopt},
                          Case{"-9223372036854775808", std::numeric_limits<qint64>::min()},
                          Case{QString::fromUtf8("٣"), std::nullopt}, Case{kBuilderPlaceholder, std::nullopt}})
        EXPECT_EQ(speakerNumber(c.label), c.number) << c.label.toStdString();

    RecordingSegment spoken = wordSegment(0, {"a", "b", "c", "d"}, 1.0f);
    spoken.confidence = 0.7f;
    spoken.language = "de";
    const RecordingSegment silent = textSegment(10, 11, "untimed");
    const std::vector<LabeledSegment> turns{{0, 2, "0"}, {2, 4, "1"}};
    // The words run from 0 to 4 s and the speaker changes at 2 s, so the first segment yields two
    // pieces; the untimed one stays whole and makes the third.
    const auto attributed = attributeSpeakers({spoken, silent}, turns, false);
    ASSERT_EQ(attributed.size(), 3u);
    EXPECT_EQ(attributed[0].text, "a b");
    EXPECT_EQ(attributed[0].speaker, 0);
    EXPECT_EQ(attributed[0].confidence, 0.7f);
    EXPECT_EQ(attributed[0].language, "de");
    EXPECT_EQ(attributed[1].text, "c d");
    EXPECT_EQ(attributed[1].speaker, 1);
    EXPECT_EQ(attributed[2].text, "untimed");
    EXPECT_EQ(attributed[2].speaker, std::nullopt); // the nearest turn is 6 s away

    // No turns: one segment per word-carrying segment, without a speaker.
    RecordingSegment spaced = spoken;
    spaced.text = "a  b c d";
    const auto plain = attributeSpeakers({spaced}, {}, false);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].text, "a b c d");
    EXPECT_FALSE(plain[0].speaker);

    const auto native = attributeSpeakers({spoken}, {{0, 2, "+0"}, {2, 4, "Speaker 1"}}, true);
    ASSERT_EQ(native.size(), 2u);
    EXPECT_EQ(native[0].speaker, 0);
    // A label that is not a number costs the segment its speaker, not its place in the result.
    EXPECT_FALSE(native[1].speaker);
    // The native path leaves confidence unset, although the input carried 0.7.
    EXPECT_FALSE(native[0].confidence);
    EXPECT_TRUE(attributeSpeakers({}, turns, true).empty());
}

} // namespace
} // namespace velm
