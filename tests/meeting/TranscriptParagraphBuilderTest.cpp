// Grouping transcript segments into paragraphs, and the text joining rules.
#include "MeetingTestSegments.h"

#include "meeting/TranscriptParagraphBuilder.h"
#include "transcription/SegmentText.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::numberedWords;
using test::wordSegment;

// Checks how timed words are grouped into paragraphs and how texts are joined. The builder takes
// segments apart into words, drops blank ones, and starts a new paragraph at a pause of 3 s, after
// a sentence end once 10 s or 40 tokens are reached, or when 30 s or 90 tokens would be exceeded.
// It keeps its last result, so a repeated call with equal input returns the stored paragraphs.
const MeetingTranscriptBlockPolicy::Configuration kConfiguration{3.0f, 10.0f, 40, 30.0f, 90};

// A new builder for each call keeps the stored result of one case out of the next.
std::vector<RecordingSegment> paragraphsOf(const std::vector<RecordingSegment>& segments)
{
    TranscriptParagraphBuilder builder;
    return builder.paragraphs(segments, kConfiguration);
}

TEST(TranscriptParagraphBuilderTest, WordsMergeBackIntoParagraphs)
{
    RecordingSegment two = wordSegment(1.0f, {"hello", "world"});
    two.confidence = 0.8f;
    two.speaker = 3;
    two.language = "en";
    const auto paragraphs = paragraphsOf({two});
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_EQ(paragraphs[0].text, "hello world");
    EXPECT_FLOAT_EQ(paragraphs[0].start, 1.0f);
    EXPECT_FLOAT_EQ(paragraphs[0].end, 1.6f);
    EXPECT_EQ(paragraphs[0].words->size(), 2u);
    // A paragraph rebuilt from words can span several segments, so fields that describe a single
    // segment are left unset, even when there was just one.
    EXPECT_FALSE(paragraphs[0].confidence);
    EXPECT_FALSE(paragraphs[0].speaker);
    EXPECT_FALSE(paragraphs[0].language);

    // Words that do not spell the text (a lost "!") keep the segment whole,
    // with all its fields, still free to join the paragraph before it.
    RecordingSegment shout = wordSegment(2.0f, {"stop", "now"});
    shout.text = "stop now!";
    shout.confidence = 0.5f;
    const auto joined = paragraphsOf({wordSegment(0.0f, {"and"}), shout});
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].text, "and stop now!");
    const auto alone = paragraphsOf({shout});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0], shout);
}

TEST(TranscriptParagraphBuilderTest, PausesSentencesAndLimits)
{
    struct Case {
        const char* name;
        std::vector<RecordingSegment> segments;
        std::size_t paragraphs;
    };
    // The given last word is included in the count. At 0.1 s each, 40 tokens end at 4.0 s, so the
    // 10 s rule cannot interfere with the token rule.
    const auto sentence = [](float start, int words, const QString& last) {
        QStringList list = numberedWords(words - 1);
        list << last;
        return wordSegment(start, list, 0.1f);
    };
    // The pause limit is inclusive: 3.5 - 0.5 = 3.0 s splits. The length limit is not: ten words
    // of 2.9 s end at 29.0 s, a last word ending at 30.0 s still fits, and one ending at 30.1 s
    // does not. The ideographic stop is just the second token but ends at 10.3 s, so time alone
    // allows the break.
    const Case cases[] = {
        {"gap of 2.9 s", {wordSegment(0, {"a"}, 0.5f), wordSegment(3.4f, {"b"})}, 1},
        {"gap of 3.0 s", {wordSegment(0, {"a"}, 0.5f), wordSegment(3.5f, {"b"})}, 2},
        {"question after 40 tokens", {sentence(0, 40, "why?"), wordSegment(4.5f, {"next"})}, 2},
        {"question after 39 tokens", {sentence(0, 39, "why?"), wordSegment(4.5f, {"next"})}, 1},
        {"ideographic stop after 10 s",
         {wordSegment(0, {"a"}, 10.0f), wordSegment(10.0f, {QString::fromUtf8("好。")}), wordSegment(10.5f, {"x"})},
         2},
        {"full stop before a closing quote", {sentence(0, 45, QString::fromUtf8("end.”")), wordSegment(5, {"x"})}, 2},
        {"full stop before a parenthesis", {sentence(0, 45, "end.)"), wordSegment(5, {"x"})}, 2},
        {"no sentence end", {sentence(0, 45, "end"), wordSegment(5, {"x"})}, 1},
        {"beyond 30 s", {wordSegment(0, numberedWords(10), 2.9f), wordSegment(29.5f, {"x"}, 0.6f)}, 2},
        {"within 30 s", {wordSegment(0, numberedWords(10), 2.9f), wordSegment(29.5f, {"x"}, 0.5f)}, 1},
        {"beyond 90 tokens", {wordSegment(0, numberedWords(90), 0.1f), wordSegment(9.0f, {"x"})}, 2},
        {"whole segments never join", {test::textSegment(0, 1, "a"), test::textSegment(1, 2, "b")}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paragraphsOf(c.segments).size(), c.paragraphs) << c.name;
}

TEST(TranscriptParagraphBuilderTest, BlankPiecesAreDroppedAndTheGapSkipsThem)
{
    RecordingSegment blank = test::textSegment(2.0f, 5.0f, "   ");
    blank.words = std::vector<RecordingWordTiming>{{"   ", 2.0f, 5.0f}};
    // The gap is measured from "a" (ends 0.3) to "b" (starts 3.4): 3.1 s.
    EXPECT_EQ(paragraphsOf({wordSegment(0, {"a"}), blank, wordSegment(3.4f, {"b"})}).size(), 2u);
    EXPECT_EQ(paragraphsOf({wordSegment(0, {"a"}), blank, wordSegment(3.0f, {"b"})}).size(), 1u);
}

TEST(TranscriptParagraphBuilderTest, TheLastResultIsKept)
{
    TranscriptParagraphBuilder builder;
    EXPECT_TRUE(builder.paragraphs({}, kConfiguration).empty());
    // A stored empty result differs from none stored, so empty input counts as computed.
    ASSERT_TRUE(builder.cachedPhrases);
    EXPECT_TRUE(builder.cachedPhrases->empty());

    std::vector<RecordingSegment> segments{wordSegment(0, {"a", "b"}), wordSegment(5, {"c"})};
    const auto first = builder.paragraphs(segments, kConfiguration);
    // A planted cache entry shows that equal input is not computed again.
    builder.cachedParagraphs = {test::textSegment(0, 1, "cached")};
    EXPECT_EQ(builder.paragraphs(segments, kConfiguration), builder.cachedParagraphs);
    (*segments[0].words)[1].end += 0.01f;
    // A shift of 0.01 s in one word forces a new computation, so word times are part of the
    // comparison.
    const auto recomputed = builder.paragraphs(segments, kConfiguration);
    EXPECT_EQ(recomputed.size(), first.size());
    EXPECT_FLOAT_EQ(recomputed[0].end, first[0].end + 0.01f);
    auto other = kConfiguration;
    other.pauseSeconds = 10;
    // The configuration is compared too. The pause of 5 - 0.6 = 4.4 s, which split the segments
    // under the 3 s limit, is below 10 s, so one paragraph remains.
    EXPECT_EQ(builder.paragraphs(segments, other).size(), 1u);
}

TEST(TranscriptParagraphBuilderTest, JoiningTexts)
{
    EXPECT_EQ(joinedSegmentText({" a\tb ", "", "c"}), "a b c");
    EXPECT_EQ(joinedSegmentText({"one\ntwo"}), "one\ntwo");
    EXPECT_EQ(joinedSegmentText({}), "");
    EXPECT_EQ(joinedSegmentText({"  ", "\n"}), "");
    struct Case {
        QString text;
        bool collapse;
    };
    // A single plain space or a line break, with or without spaces beside it, needs no work. Two
    // spaces in a row do, and so does a single no-break or ideographic space.
    for (const Case& c : {Case{"", false}, Case{"a b", false}, Case{"a  b", true}, Case{"a \n b", false},
                          Case{"a\u00A0b", true}, Case{"a\u3000b", true}, Case{"a\r\nb", false},
                          Case{QString::fromUtf8("שלום  עולם"), true}, Case{QString::fromUtf8("e\u0301 x"), false}})
        EXPECT_EQ(needsWhitespaceCollapse(c.text), c.collapse) << c.text.toStdString();
}

} // namespace
} // namespace velm
