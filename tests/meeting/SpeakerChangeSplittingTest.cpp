// Cutting paragraphs at speaker changes, and smoothing per-word labels.
#include "MeetingTestSegments.h"

#include "meeting/SpeakerTranscriptBuilder.h"
#include "meeting/WordRunSmoothing.h"

#include <gtest/gtest.h>

#include <random>

namespace velm {
namespace {

using B = SpeakerTranscriptBuilder;

// Names the words w0, w1 and so on by index, so a lost, repeated or moved word shows up in a
// comparison.
std::vector<RecordingWordTiming> wordsOf(const std::vector<std::pair<float, float>>& times)
{
    std::vector<RecordingWordTiming> words;
    for (std::size_t i = 0; i < times.size(); ++i)
        words.push_back({QStringLiteral("w%1").arg(i), times[i].first, times[i].second});
    return words;
}

/// Words of `seconds` each, back to back from 0.
std::vector<RecordingWordTiming> evenWords(std::size_t count, float seconds)
{
    std::vector<std::pair<float, float>> times;
    for (std::size_t i = 0; i < count; ++i)
        times.emplace_back(float(i) * seconds, float(i + 1) * seconds);
    return wordsOf(times);
}

// Each character becomes the label of one word, so "AAB" labels three words.
std::vector<QString> labelsOf(const QString& letters)
{
    std::vector<QString> labels;
    for (QChar c : letters)
        labels.push_back(QString(c));
    return labels;
}

// Joins one label per run, not per word: "ABA" means three runs, however many words each holds.
QString runLabels(const std::vector<SpeakerWordRun>& runs)
{
    QString labels;
    for (const auto& run : runs)
        labels += run.speaker;
    return labels;
}

TEST(SpeakerChangeSplittingTest, WordRunSmoothing)
{
    struct Case {
        const char* name;
        QString labels;
        std::vector<RecordingWordTiming> words;
        QString runs;
    };
    // The middle B run of two words stays at 2 x 0.75 = 1.5 s and goes at 2 x 0.5 = 1.0 s, while
    // three words stay at only 0.6 s in total. The ends follow a different limit: a single last
    // word of 1 s stays, one of 0.5 s goes. In "BCAAA" the first B joins C, and the two words
    // together remain as a run.
    const Case cases[] = {
        {"short flicker in the middle", "AABAA", evenWords(5, 0.4f), "A"},
        {"two words of 1.5 s stay", "AABBAA", evenWords(6, 0.75f), "ABA"},
        {"two words under 1.2 s go", "AABBAA", evenWords(6, 0.5f), "A"},
        {"three words stay", "AABBBAA", evenWords(7, 0.2f), "ABA"},
        {"short first word", "BAAA", evenWords(4, 0.5f), "A"},
        {"short last word", "AAAB", evenWords(4, 0.5f), "A"},
        {"long last word stays", "AAAB", wordsOf({{0, 1}, {1, 2}, {2, 3}, {3, 4}}), "AB"},
        {"a short first word joins the next run", "BCAAA", evenWords(5, 0.5f), "CA"},
        {"two long runs", "AAABBB", evenWords(6, 1.0f), "AB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runLabels(WordRunSmoothing::speakerRuns(labelsOf(c.labels), c.words)), c.runs) << c.name;
    // Two labels for three words do not match up, and the answer is no runs at all rather than a
    // partial result.
    EXPECT_TRUE(WordRunSmoothing::speakerRuns(labelsOf("AB"), evenWords(3, 1)).empty());
    EXPECT_TRUE(WordRunSmoothing::speakerRuns(std::vector<QString>{}, {}).empty());

    // Absent labels equal only absent labels.
    const std::vector<std::optional<QString>> optional{"A", std::nullopt, std::nullopt, "A"};
    // Each word lasts 1 s, so the two unlabelled words form a run of 2 s, long enough to survive
    // between the A runs.
    const auto runs = WordRunSmoothing::speakerRuns(optional, evenWords(4, 1.0f));
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_FALSE(runs[1].speaker);
    EXPECT_EQ(runs[1].words.size(), 2u);
}

TEST(SpeakerChangeSplittingTest, SmoothingNeverDropsDuplicatesOrReordersWords)
{
    // The fixed seed repeats the same rounds on each run with a given standard library, so the
    // round number printed on failure is enough to find the case again.
    std::mt19937 random(4072);
    std::uniform_int_distribution<int> label(0, 3);
    std::uniform_real_distribution<float> length(0.05f, 1.5f);
    std::uniform_int_distribution<int> count(1, 40);
    for (int round = 0; round < 500; ++round) {
        std::vector<std::optional<QString>> labels;
        std::vector<RecordingWordTiming> words;
        float t = 0;
        const int n = count(random);
        for (int i = 0; i < n; ++i) {
            const int l = label(random);
            // A draw of 3 becomes an absent label and 0 to 2 become A to C, so about a quarter of
            // the words have no speaker.
            labels.push_back(l == 3 ? std::nullopt : std::optional<QString>(QString(QChar(u'A' + l))));
            const float d = length(random);
            // Each word starts exactly where the previous one ended, so the input has no gaps or
            // overlaps.
            words.push_back({QStringLiteral("w%1").arg(i), t, t + d});
            t += d;
        }
        const auto runs = WordRunSmoothing::speakerRuns(labels, words);
        std::vector<RecordingWordTiming> rejoined;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            ASSERT_FALSE(runs[r].words.empty()) << round;
            if (r > 0) {
                // Neighbouring runs must differ in speaker, otherwise they should have been one
                // run.
                ASSERT_NE(runs[r].speaker, runs[r - 1].speaker) << round;
            }
            rejoined.insert(rejoined.end(), runs[r].words.begin(), runs[r].words.end());
        }
        // Joining the runs must give back the input list exactly, names and times included, which
        // rules out loss, repetition and reordering in one comparison.
        ASSERT_EQ(rejoined, words) << round;
    }
}

TEST(SpeakerChangeSplittingTest, CuttingAParagraphWithoutWords)
{
    // Ten words of four letters and nine spaces make 49 characters. The change at 6 s of 10 s
    // points to 0.6 x 49 = 29.4, and index 29 is the space after "uvwx", so the cut falls there
    // and the space belongs to neither piece.
    const QString text = "abcd efgh ijkl mnop qrst uvwx yzab cdef ghij klmn";
    const RecordingSegment paragraph = test::textSegment(0, 10, text);
    const auto pieces = B::splitAtSpeakerChanges(paragraph, {{0, 6, "A"}, {6, 10, "B"}});
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, "abcd efgh ijkl mnop qrst uvwx");
    EXPECT_EQ(pieces[1].text, "yzab cdef ghij klmn");
    EXPECT_EQ(pieces[0].end, 6.0f);
    EXPECT_EQ(pieces[1].start, 6.0f);

    struct Case {
        const char* name;
        std::vector<LiveSpeakerSegment> turns;
    };
    const Case unchanged[] = {
        {"a 0.3 s turn inside another", {{0, 10, "A"}, {4, 4.3f, "B"}}},
        {"boundary 0.2 s after the start", {{0, 0.4f, "A"}, {0, 10, "B"}}},
        {"one speaker", {{0, 5, "A"}, {5, 10, "A"}}},
        {"placeholder turns do not count", {{0, 6, "A"}, {6, 10, kIdentifyingSpeakersLabel}}},
    };
    // Comparing with the paragraph itself, not just counting pieces, also shows that its text and
    // times are untouched.
    for (const Case& c : unchanged)
        EXPECT_EQ(B::splitAtSpeakerChanges(paragraph, c.turns), std::vector<RecordingSegment>{paragraph}) << c.name;

    // Three speakers: cut twice.
    EXPECT_EQ(B::splitAtSpeakerChanges(paragraph, {{0, 3, "A"}, {3, 7, "B"}, {7, 10, "C"}}).size(), 3u);
    // Text without white space near the target is never cut.
    EXPECT_EQ(B::splitAtSpeakerChanges(test::textSegment(0, 10, "abcdefghij"), {{0, 6, "A"}, {6, 10, "B"}}).size(), 1u);
}

TEST(SpeakerChangeSplittingTest, CuttingAParagraphWithWords)
{
    // Eight words of 0.5 s fill 0 to 4 s, so w4 starts exactly at the change at 2 s.
    RecordingSegment paragraph = test::wordSegment(0, test::numberedWords(8), 0.5f);
    const auto pieces = B::splitAtSpeakerChanges(paragraph, {{0, 2, "A"}, {2, 4, "B"}});
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, "w0 w1 w2 w3");
    EXPECT_EQ(pieces[1].text, "w4 w5 w6 w7");
    EXPECT_EQ(pieces[1].start, 2.0f);
    EXPECT_EQ(pieces[1].words->size(), 4u);

    // B owns only the last 0.5 s word: the edge pass gives it back, no cut.
    EXPECT_EQ(B::splitAtSpeakerChanges(paragraph, {{0, 3.5f, "A"}, {3.3f, 4, "B"}}).size(), 1u);

    // A word on the boundary with equal overlaps goes to the second speaker.
    const RecordingSegment three = test::wordSegment(0, {"a", "b", "c"}, 1.0f);
    // The word "b" runs from 1 to 2 s, so the boundary at 1.5 s leaves 0.5 s of it on each side.
    const auto split = B::splitWords(three, *three.words, {0, 1.5f, "A"}, {1.5f, 3, "B"}, 1.5f);
    // Must hold before the result is dereferenced below; an empty optional stops the test here.
    ASSERT_TRUE(split);
    ASSERT_EQ(split->size(), 2u);
    EXPECT_EQ((*split)[0].text, "a");
    EXPECT_EQ((*split)[1].text, "b c");
}

TEST(SpeakerChangeSplittingTest, TextSplitPosition)
{
    struct Case {
        QString text;
        double fraction;
        // An offset in QString code units, or nothing when the text can't be cut.
        std::optional<qsizetype> expected;
    };
    // A space found to the left of the target gives its own index, one found to the right gives
    // the index after it: the space at 2 in "ab cd" yields 2 for fraction 0.5 but 3 for 0.0. The
    // target is counted in characters while the result is in code units: the thumbs text has 4
    // characters, 0.6 x 4 = 2.4 points to character 2, the space, and two surrogate pairs before
    // it make that offset 4.
    const Case cases[] = {
        {"a", 0.5, std::nullopt},
        {"abcdef", 0.5, std::nullopt},
        {"ab cd", 0.5, 2},                               // target 3 ("c"): left probe 2 is the space
        {"abc de", 0.9, 3},                              // target 5, clamped to 5; left probes find 3
        {"ab cd", 0.0, 3},                               // target clamped to 1; the right probe finds 2
        {QString::fromUtf8("e\u0301e\u0301 x"), 0.5, 4}, // characters, not code units
        {QString::fromUtf8("👍👍 👍"), 0.6, 4},
        {"ab cd", std::nan(""), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(B::textSplitIndex(c.text, c.fraction), c.expected) << c.text.toStdString() << " " << c.fraction;
}

} // namespace
} // namespace velm
